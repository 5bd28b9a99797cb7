// The picture rules without images: the notice for each picture state, fitting a picture into
// the panel and into a thumbnail, the thumbnail list PicPrew.ini and what makes a thumbnail
// again, and the icons of attached files.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalog/item_pictures.h"
#include "support/temp_files.h"
#include "text/files.h"

namespace mirvo::catalog {
namespace {

namespace fs = std::filesystem;

struct DecisionCase {
  int state;
  bool off;
  bool present;
  bool clicked;
  bool load;
  PictureNotice notice;
};

TEST(DecidePictureTest, FollowsTheStateTheSwitchAndTheFile) {
  using N = PictureNotice;
  const DecisionCase cases[] = {
      {kPictureCurrent, false, true, false, true, N::None},
      {kPictureOlder, false, true, false, true, N::NewOnServer},
      // A click on the picture silences the new-picture notice for this display.
      {kPictureOlder, false, true, true, true, N::None},
      // Counted as here but gone from the folder: offered for download, nothing is read.
      {kPictureCurrent, false, false, false, false, N::NotDownloaded},
      {kPictureOlder, false, false, false, false, N::NotDownloaded},
      {kPictureMissing, false, false, false, false, N::NotDownloaded},
      {kPictureNone, false, false, false, false, N::NoPicture},
      {kPictureNone, true, false, false, false, N::PicturesOff},
      {kPictureCurrent, true, true, false, false, N::PicturesOff},
  };
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "state " << c.state << " off " << c.off << " present "
                                    << c.present << " clicked " << c.clicked);
    const PictureDecision d = DecidePicture(c.state, c.off, c.present, c.clicked);
    EXPECT_EQ(d.load, c.load);
    EXPECT_EQ(d.notice, c.notice);
  }
}

TEST(DecidePictureTest, NoticesHaveTheirKeysTextsAndDownloadChoice) {
  struct Case {
    PictureNotice notice;
    std::string_view key;
    std::string_view czech;
    bool download;
  };
  const Case cases[] = {
      {PictureNotice::NotDownloaded, "NotDownPicture", "Obrázek není stažen.", true},
      {PictureNotice::NewOnServer, "NewPicture", "Na serveru je nový obrázek.", true},
      {PictureNotice::PicturesOff, "FalsePicture", "Obrázky jsou zakázány.", false},
      {PictureNotice::NoPicture, "NoPicture", "Obrázek není k dispozici", false},
      {PictureNotice::Corrupted, "CorruptedPicture",
       "Obrázek je poškozen a proto byl smazán, stáhněte jej znovu.", true},
      {PictureNotice::Current, "OKPicture", "Na Vašem počítači je nejnovější obrázek.", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextOfNotice(c.notice).key, c.key);
    EXPECT_EQ(TextOfNotice(c.notice).czech, c.czech);
    EXPECT_EQ(NoticeOffersDownload(c.notice), c.download) << c.key;
  }
}

TEST(PictureSizeTest, ShrinksOnlyAndFitsTheRelativelyLongerSide) {
  struct Case {
    PixelSize picture;
    PixelSize box;
    PixelSize shown;
  };
  const Case cases[] = {
      {{50, 40}, {200, 100}, {50, 40}},       // smaller: never enlarged
      {{200, 100}, {200, 100}, {200, 100}},   // exactly the panel
      {{400, 200}, {200, 150}, {200, 100}},   // wider
      {{300, 600}, {200, 150}, {75, 150}},    // taller
      {{401, 300}, {200, 200}, {200, 149}},   // 300 * 200 / 401 = 149.6: truncated
      {{1000, 3}, {100, 100}, {100, 1}},      // a sliver keeps one pixel
      {{0, 10}, {100, 100}, {0, 0}},          // no image
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitPicture(c.picture, c.box), c.shown)
        << c.picture.width << "x" << c.picture.height << " in " << c.box.width << "x"
        << c.box.height;
  }
  EXPECT_EQ(ThumbnailSize({400, 200}, 100), (PixelSize{100, 50}));
  EXPECT_EQ(ThumbnailSize({50, 40}, 100), (PixelSize{50, 40}));
  EXPECT_EQ(ThumbnailSize({120, 360}, 100), (PixelSize{33, 100}));
}

TEST(DescriptionPaneTest, FollowsTheLongTextTheNoteOrTheSupplier) {
  // long descriptions on, has long text, has note, always shown → visible
  const std::array<std::array<bool, 5>, 6> cases = {{
      {true, true, false, false, true},
      {true, false, true, false, false},
      {false, false, true, false, true},
      {false, true, false, false, false},
      {false, false, false, true, true},
      {true, false, false, true, true},
  }};
  for (const auto& c : cases) {
    EXPECT_EQ(DescriptionPaneVisible(c[0], c[1], c[2], c[3]), c[4])
        << c[0] << c[1] << c[2] << c[3];
  }
}

TEST(ThumbnailListTest, ReadsAndWritesTheFileByteForByte) {
  const std::string bytes = "a.jpg=1\r\n\xE8" "ep.jpg=0\r\n$MaxVelikost=100\r\n";
  const ThumbnailList list = ThumbnailList::Parse(bytes);
  EXPECT_EQ(list.limit(), 100);
  EXPECT_EQ(list.Written("A.JPG"), true);
  EXPECT_EQ(list.Written("\xC4\x8D" "ep.jpg"), false);  // "čep.jpg" inside
  EXPECT_EQ(list.Written("b.jpg"), std::nullopt);
  EXPECT_EQ(list.Serialize(), bytes);

  mirvo::testing::TempDir dir("mirvo-picprew");
  const fs::path file = dir.path() / "PicPrew.ini";
  auto missing = ThumbnailList::Read(file);
  ASSERT_TRUE(missing.ok());
  EXPECT_TRUE(missing.value().entries().empty());
  EXPECT_EQ(missing.value().limit(), std::nullopt);
  ASSERT_TRUE(list.Write(file).ok());
  auto back = ThumbnailList::Read(file);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value().Serialize(), bytes);
}

TEST(ThumbnailListTest, PlansTheMissingOnesOrAllOfThem) {
  const std::vector<std::string> pictures = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
  const std::string made = "a.jpg=1\r\nb.jpg=0\r\nc.jpg=1\r\n$MaxVelikost=100\r\n";
  struct Case {
    std::string file;
    bool yes;
    int limit;
    std::vector<std::string> work;
  };
  const Case cases[] = {
      // Only what is not marked "1": the failed one and the new one.
      {made, false, 100, {"b.jpg", "d.jpg"}},
      // The user's Yes makes them all again.
      {made, true, 100, pictures},
      // A new limit makes them all again.
      {made, false, 120, pictures},
      // A list without a limit was made under another one.
      {"a.jpg=1\r\n", false, 100, pictures},
      {"", false, 100, pictures},
  };
  for (const Case& c : cases) {
    ThumbnailList list = ThumbnailList::Parse(c.file);
    EXPECT_EQ(PlanThumbnails(list, pictures, c.yes, c.limit), c.work)
        << c.file << " yes " << c.yes << " limit " << c.limit;
  }
}

TEST(ThumbnailListTest, ListsTheJpegFilesOfTheFolder) {
  mirvo::testing::TempDir dir("mirvo-jpegs");
  for (const char* name : {"B.JPG", "a.jpg", "c.png", ".jpg", "d.jpg.txt"}) {
    std::ofstream(dir.path() / name) << "x";
  }
  fs::create_directory(dir.path() / "e.jpg");
  EXPECT_EQ(JpegFilesOf(dir.path()), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_TRUE(JpegFilesOf(dir.path() / "missing").empty());
}

TEST(AttachmentIconTest, ComparesTheDosTimes) {
  EXPECT_EQ(AttachmentIcon(std::nullopt, 100), 2);
  EXPECT_EQ(AttachmentIcon(100u, 100), 0);
  EXPECT_EQ(AttachmentIcon(101u, 100), 0);
  EXPECT_EQ(AttachmentIcon(99u, 100), 1);
}

}  // namespace
}  // namespace mirvo::catalog
