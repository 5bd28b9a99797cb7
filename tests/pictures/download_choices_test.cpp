// The download choice lists: what the radio group writes, byte for byte, and that the file goes
// when its last entry goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/download_choices.h"
#include "support/temp_files.h"

namespace mirvo::pictures {
namespace {

using mirvo::testing::ReadFile;
using mirvo::testing::TempDir;
using mirvo::testing::WriteFile;

TEST(DownloadChoicesTest, ItemChoicesAreWrittenAfterEveryChangeAndTheEmptyListIsDeleted) {
  TempDir dir("mirvo-choices");
  const fs::path file = dir / "mirvo.dlp";
  DownloadChoices list(file, ListMode::Items);
  ASSERT_TRUE(list.SetItem("A1", "a1.jpg", kLowQuality).ok());
  ASSERT_TRUE(list.SetItem("B2", "B2.JPG", kHighQuality).ok());
  // "¶" is byte 0xB6 on disk; the name is kept in lower case.
  EXPECT_EQ(ReadFile(file),
            "A1=1\xB6"
            "a1.jpg\r\nB2=2\xB6"
            "b2.jpg\r\n");
  // A known code keeps its place; a record without a picture name changes nothing.
  ASSERT_TRUE(list.SetItem("a1", "a1.jpg", kHighQuality).ok());
  ASSERT_TRUE(list.SetItem("C3", "", kLowQuality).ok());
  EXPECT_EQ(ReadFile(file),
            "a1=2\xB6"
            "a1.jpg\r\nB2=2\xB6"
            "b2.jpg\r\n");
  EXPECT_EQ(list.ChoiceOf("A1"), kHighQuality);
  EXPECT_EQ(list.ChoiceOf("C3"), kDontDownload);

  DownloadChoices again(file, ListMode::Items);
  ASSERT_TRUE(again.Load().ok());
  EXPECT_EQ(again.lines(), list.lines());
  EXPECT_EQ(again.EntryAt(1).file, "b2.jpg");
  EXPECT_EQ(again.EntryAt(1).quality, kHighQuality);

  // "Nestahovat" takes the entry out; the last one deletes the file.
  ASSERT_TRUE(again.SetItem("A1", "a1.jpg", kDontDownload).ok());
  EXPECT_TRUE(fs::exists(file));
  ASSERT_TRUE(again.SetItem("B2", "b2.jpg", kDontDownload).ok());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(again.empty());
}

TEST(DownloadChoicesTest, AttachmentChoicesAreKeyedByTheLowerCaseFileName) {
  TempDir dir("mirvo-choices");
  const fs::path file = dir / "mirvo.dld";
  DownloadChoices list(file, ListMode::Attachments);
  ASSERT_TRUE(list.SetAttachment("Foto-1.JPG", kHighQuality).ok());
  ASSERT_TRUE(list.SetAttachment("foto-2.jpg", kLowQuality).ok());
  EXPECT_EQ(ReadFile(file), "foto-1.jpg=2\r\nfoto-2.jpg=1\r\n");
  EXPECT_EQ(list.ChoiceOf("FOTO-1.jpg"), kHighQuality);
  EXPECT_EQ(list.EntryAt(0).file, "foto-1.jpg");
  EXPECT_EQ(list.EntryAt(0).quality, kHighQuality);
  // A choice other than the three items is refused and nothing changes.
  EXPECT_FALSE(list.SetAttachment("foto-3.jpg", 7).ok());
  EXPECT_EQ(list.size(), 2u);
}

TEST(DownloadChoicesTest, ListsLeftByAnEarlierRunAreRead) {
  TempDir dir("mirvo-choices");
  struct Case {
    ListMode mode;
    std::string bytes;
    std::vector<SelectionEntry> entries;
  };
  const std::vector<Case> cases = {
      {ListMode::Items, "X=1\xB6x.jpg\r\nY=2\xB6y.jpg", {{"x.jpg", 1}, {"y.jpg", 2}}},
      {ListMode::Items, "\r\nZ=9\xB6z.jpg\n", {{"z.jpg", 0}}},
      {ListMode::Attachments, "p.jpg=2\nq.jpg=1\r\n", {{"p.jpg", 2}, {"q.jpg", 1}}},
  };
  for (const Case& c : cases) {
    WriteFile(dir / "list", c.bytes);
    DownloadChoices list(dir / "list", c.mode);
    ASSERT_TRUE(list.Load().ok());
    ASSERT_EQ(list.size(), c.entries.size()) << c.bytes;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(list.EntryAt(i).file, c.entries[i].file) << c.bytes;
      EXPECT_EQ(list.EntryAt(i).quality, c.entries[i].quality) << c.bytes;
    }
  }
  DownloadChoices missing(dir / "none", ListMode::Items);
  EXPECT_TRUE(missing.Load().ok());
  EXPECT_TRUE(missing.empty());
}

}  // namespace
}  // namespace mirvo::pictures
