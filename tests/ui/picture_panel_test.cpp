// The picture panel beside the price list in the running window, on a demo folder with pictures:
// what it shows for each picture state, a damaged picture deleted, a decoding result for a record
// that is no longer current dropped, the download choice through its hook, and the picture
// viewer with its "Smazat"; plus the decoder's second try through the scrambled-head decoder.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_session.h"
#include "catalog/item_pictures.h"
#include "catalog/price_tables.h"
#include "mirvoctl/demo.h"
#include "securefile/securefile.h"
#include "support/fake_prompts.h"
#include "support/temp_files.h"
#include "ui/main_window.h"
#include "ui/picture_decoder.h"
#include "ui/picture_panel.h"
#include "ui/picture_viewer.h"
#include "ui/price_grid.h"
#include "ui/program.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

namespace fs = std::filesystem;
using catalog::PictureNotice;
using testing::BoxAnswerer;
using testing::ProcessEventsFor;

constexpr char kPassphrase[] = "heslo kontejneru obrazku";

// Lets the event loop run until `done` holds or two seconds have passed.
bool WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 2000) return false;
    ProcessEventsFor(10);
  }
  return true;
}

// Encodes a flat darkCyan image of the given size as JPEG bytes in memory. The tests use it for a
// real picture and, cut short, for a damaged one.
QByteArray JpegBytes(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes;
}

// Each test gets a fresh 300-item demo folder built with seed 5 and a started Program. The
// BoxAnswerer is made before the program, so that boxes shown during Start are answered too.
class PicturePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const securefile::SecureFiles files(kPassphrase);
    mirvoctl::DemoOptions demo;
    demo.sources = mirvoctl::DefaultDemoSources();
    demo.target = root_ / "program";
    demo.items = 300;
    demo.seed = 5;
    ASSERT_TRUE(mirvoctl::WriteDemoFolder(demo, files).ok());
    app::SessionOptions options;
    options.folder = root_ / "program";
    options.executable = root_ / "program" / "mirvo";
    options.user_settings_file = root_ / "user" / "user.ini";
    options.passphrase = kPassphrase;
    options.connection_probe = [] { return false; };
    boxes_ = std::make_unique<BoxAnswerer>();
    program_ = std::make_unique<Program>(options);
    ASSERT_TRUE(program_->Start());
    // The window is given a real size, so the picture label has a size to fit pictures into.
    program_->window()->resize(1200, 800);
    ProcessEventsFor(50);
  }
  void TearDown() override { program_.reset(); }

  PicturePanel& panel() { return *program_->window()->picturePanel(); }
  PriceGrid* grid() { return program_->window()->priceGrid(); }
  tables::MemTable& data() { return program_->catalog().data(); }
  // The first grid row whose item has picture state `state` (and, for a picture that should be
  // here, its file).
  std::optional<int> RowWithState(int state, int skip = 0) {
    for (int r = 0; r < grid()->model()->rowCount(); ++r) {
      const uint32_t record = *grid()->tableModel().recordAt(r);
      if (static_cast<int>(data().NumberAt(record, catalog::kOBR)) != state) continue;
      const PictureItem item = PictureItemOfRow(program_->catalog(), record);
      if (state != catalog::kPictureMissing && state != catalog::kPictureNone &&
          !QFile::exists(item.path)) {
        continue;
      }
      if (skip-- == 0) return r;
    }
    return std::nullopt;
  }
  // Makes `row` current as the user would and waits for the display.
  void Select(int row) {
    // When the row is already current, the current index is cleared first. Setting the same index
    // again would otherwise be no change, the display timer would not start, and the next
    // assertion would fail.
    if (grid()->currentIndex().row() == row) grid()->setCurrentIndex({});
    grid()->setCurrentIndex(grid()->model()->index(row, 0));
    // The panel shows a picture only after its display timer runs out. Select requires that the
    // timer started and then waits until it has stopped.
    ASSERT_TRUE(panel().displayTimer().isActive());
    ASSERT_TRUE(WaitUntil([this] { return !panel().displayTimer().isActive(); }));
  }
  bool WaitForPicture() {
    return WaitUntil([this] { return !panel().shownPicture().isNull(); });
  }
  QLabel* NoticeLabel() {
    return program_->window()->findChild<QLabel*>(QStringLiteral("ObrazekL"));
  }

  mirvo::testing::TempDir temp_{"mirvo-pictures"};
  // A reference into temp_. It is declared after temp_, so the folder exists before the reference
  // is bound.
  const fs::path& root_ = temp_.path();
  // Declared before program_, so it is destroyed after the program and answers boxes until the
  // program is gone.
  std::unique_ptr<BoxAnswerer> boxes_;
  std::unique_ptr<Program> program_;
};

TEST_F(PicturePanelTest, ShowsThePictureOrWhatStandsForIt) {
  struct Case {
    int state;
    bool picture;
    PictureNotice notice;
    QString text;
  };
  // There is one case for each picture state. Each names the notice the panel must report and the
  // label text, which is empty where no notice label is shown.
  const Case cases[] = {
      {catalog::kPictureCurrent, true, PictureNotice::None, {}},
      {catalog::kPictureOlder, true, PictureNotice::NewOnServer,
       QStringLiteral("Na serveru je nový obrázek.")},
      {catalog::kPictureMissing, false, PictureNotice::NotDownloaded,
       QStringLiteral("Obrázek není stažen.")},
      {catalog::kPictureNone, false, PictureNotice::NoPicture,
       QStringLiteral("Obrázek není k dispozici")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    const auto row = RowWithState(c.state);
    ASSERT_TRUE(row.has_value());
    Select(*row);
    if (c.picture) {
      ASSERT_TRUE(WaitForPicture());
      auto* label = program_->window()->findChild<QLabel*>(QStringLiteral("ObrazekImg"));
      // Fitted into the label, never larger.
      EXPECT_LE(panel().shownPicture().width(), label->width());
      EXPECT_LE(panel().shownPicture().height(), label->height());
      // The ObrDatumL text must be exactly six digits.
      EXPECT_TRUE(program_->window()
                      ->findChild<QLabel*>(QStringLiteral("ObrDatumL"))
                      ->text()
                      .contains(QRegularExpression(QStringLiteral("^\\d{6}$"))));
    } else {
      EXPECT_TRUE(panel().shownPicture().isNull());
    }
    EXPECT_EQ(panel().notice(), c.notice);
    // isVisibleTo judges visibility against the window itself, whether or not the window is on
    // screen. The notice label must be visible exactly when a text is expected.
    EXPECT_EQ(NoticeLabel()->isVisibleTo(program_->window()), !c.text.isEmpty());
    if (!c.text.isEmpty()) {
      EXPECT_EQ(NoticeLabel()->text(), c.text);
    }
    // The StahnoutGB group shows only for NewOnServer and NotDownloaded, the two states where a
    // download is possible.
    auto* group = program_->window()->findChild<QGroupBox*>(QStringLiteral("StahnoutGB"));
    EXPECT_EQ(group->isVisibleTo(program_->window()),
              c.notice == PictureNotice::NewOnServer || c.notice == PictureNotice::NotDownloaded);
  }
}

TEST_F(PicturePanelTest, ADamagedPictureIsDeletedAndSaidSo) {
  const auto row = RowWithState(catalog::kPictureCurrent);
  ASSERT_TRUE(row.has_value());
  const PictureItem item =
      PictureItemOfRow(program_->catalog(), *grid()->tableModel().recordAt(*row));
  {
    // The head of a real JPEG and nothing more: no image in it.
    QFile file(item.path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The first 24 bytes of a 40x30 JPEG replace the file, so it begins like a JPEG but holds no
    // image.
    file.write(JpegBytes(40, 30).left(24));
  }
  Select(*row);
  // Decoding runs in the background, so the test waits until the notice turns Corrupted before
  // checking that the file was deleted.
  ASSERT_TRUE(WaitUntil([this] { return panel().notice() == PictureNotice::Corrupted; }));
  EXPECT_FALSE(QFile::exists(item.path));
  EXPECT_TRUE(panel().shownPicture().isNull());
  EXPECT_EQ(NoticeLabel()->text(),
            QStringLiteral("Obrázek je poškozen a proto byl smazán, stáhněte jej znovu."));
}

TEST_F(PicturePanelTest, APictureForARecordNoLongerCurrentIsDropped) {
  const auto with_picture = RowWithState(catalog::kPictureCurrent);
  const auto without = RowWithState(catalog::kPictureNone);
  ASSERT_TRUE(with_picture && without);
  // Both displays run before the event loop can deliver the first decoding.
  grid()->setCurrentIndex(grid()->model()->index(*with_picture, 0));
  // DisplayPicture is called directly instead of waiting for the timer, so both requests are
  // issued before any decoding result arrives. waitForIdle and the event loop then deliver the
  // result for the first record, which must not replace what the second record shows.
  panel().DisplayPicture();
  grid()->setCurrentIndex(grid()->model()->index(*without, 0));
  panel().DisplayPicture();
  panel().decoder().waitForIdle();
  ProcessEventsFor(100);
  EXPECT_TRUE(panel().shownPicture().isNull());
  EXPECT_EQ(panel().notice(), PictureNotice::NoPicture);
  // The decoded picture was kept: showing its record again needs no second decoding.
  grid()->setCurrentIndex(grid()->model()->index(*with_picture, 0));
  // No waiting happens here: the kept decoded image must appear at once.
  panel().DisplayPicture();
  EXPECT_FALSE(panel().shownPicture().isNull());
}

// The window's own hook: the choice lands in the picture download's list file at once, and
// "Nestahovat" for the only entry deletes the file.
TEST_F(PicturePanelTest, TheWindowsChoiceIsWrittenToTheDownloadList) {
  const auto row = RowWithState(catalog::kPictureMissing);
  ASSERT_TRUE(row.has_value());
  Select(*row);
  const PictureItem item = *panel().item();
  auto* high = program_->window()->findChild<QRadioButton*>(QStringLiteral("VysokaKvalitaRB"));
  auto* none = program_->window()->findChild<QRadioButton*>(QStringLiteral("NestahovatRB"));
  ASSERT_TRUE(high->isEnabled());
  high->click();
  const bool attachments = program_->session().pictures().AttachmentMode();
  // The list file depends on the session's attachment mode: mirvo.dld when it is on and mirvo.dlp
  // when it is off.
  const fs::path list = root_ / "program" / (attachments ? "mirvo.dld" : "mirvo.dlp");
  ASSERT_TRUE(fs::exists(list));
  // VysokaKvalitaRB stands for choice 2. In attachment mode the line is picture=2 followed by
  // CRLF; otherwise it is ean=2, then byte 0xB6, then picture, then CRLF.
  const std::string expected =
      attachments ? item.picture + "=2\r\n" : item.ean + "=2\xB6" + item.picture + "\r\n";
  EXPECT_EQ(mirvo::testing::ReadFile(list), expected);
  EXPECT_EQ(program_->session().pictures().ChoiceOfPicture(item.ean, item.picture), 2);
  none->click();
  // Because this was the only entry, choosing Nestahovat removes the file entirely instead of
  // leaving it empty.
  EXPECT_FALSE(fs::exists(list));
}

TEST_F(PicturePanelTest, TheDownloadChoiceGoesThroughItsHook) {
  std::map<std::string, int> choices;
  std::vector<std::string> written;
  // The reader returns the stored choice for an EAN, or 0 when there is none. The writer logs each
  // call as "ean=choice|picture" and forgets the EAN when the choice is 0.
  panel().setDownloadChoiceHook(
      {[&](const std::string& ean, const std::string&) {
         return choices.count(ean) ? choices[ean] : 0;
       },
       [&](const std::string& ean, const std::string& picture, int choice) {
         written.push_back(ean + "=" + std::to_string(choice) + "|" + picture);
         if (choice == 0) {
           choices.erase(ean);
         } else {
           choices[ean] = choice;
         }
       }});
  const auto first = RowWithState(catalog::kPictureMissing);
  // skip 1 picks the second row whose picture is missing, so the two items are different.
  const auto second = RowWithState(catalog::kPictureMissing, 1);
  ASSERT_TRUE(first && second);
  Select(*first);
  const PictureItem item = *panel().item();
  auto* high = program_->window()->findChild<QRadioButton*>(QStringLiteral("VysokaKvalitaRB"));
  auto* none = program_->window()->findChild<QRadioButton*>(QStringLiteral("NestahovatRB"));
  ASSERT_TRUE(high->isEnabled());
  high->click();
  // One click reaches the hook exactly once, with choice 2.
  ASSERT_EQ(written, (std::vector<std::string>{item.ean + "=2|" + item.picture}));
  // Another item shows its own choice; coming back shows the one made.
  Select(*second);
  // The second item has no stored choice, so the reader gives 0 and Nestahovat is checked.
  EXPECT_TRUE(none->isChecked());
  Select(*first);
  EXPECT_TRUE(high->isChecked());
}

TEST_F(PicturePanelTest, TheViewerShowsThePictureAndDeletesItAfterAsking) {
  const auto row = RowWithState(catalog::kPictureCurrent);
  ASSERT_TRUE(row.has_value());
  const PictureItem item =
      PictureItemOfRow(program_->catalog(), *grid()->tableModel().recordAt(*row));
  const fs::path thumbnail = root_ / "thumb.jpg";
  // A copy of the picture serves as the viewer's thumbnail file. Deleting the picture must remove
  // this copy as well.
  QFile(item.path).copy(QString::fromStdString(thumbnail.string()));
  mirvo::testing::FakePrompts prompts;
  // The viewer is built from the panel's decoder and download hook with FakePrompts, so its
  // question is answered from a queue instead of a real box.
  PictureViewer viewer(item, panel().decoder(), panel().downloadChoiceHook(),
                       program_->session().messages(), prompts,
                       QString::fromStdString(thumbnail.string()));
  viewer.show();
  ASSERT_TRUE(WaitUntil([&] { return !viewer.picture().isNull(); }));
  EXPECT_EQ(viewer.notice(), PictureNotice::Current);
  EXPECT_EQ(viewer.findChild<QLabel*>(QStringLiteral("StavL"))->text(),
            QStringLiteral("Na Vašem počítači je nejnovější obrázek."));

  prompts.QueueAnswer(false);  // "Ne": nothing is deleted
  viewer.DeletePicture();
  EXPECT_TRUE(QFile::exists(item.path));
  // The second attempt is answered yes.
  prompts.QueueAnswer(true);
  viewer.DeletePicture();
  // Both attempts asked a question, and the last one names the item.
  ASSERT_EQ(prompts.CallsOf(mirvo::testing::FakePrompts::Kind::Question).size(), 2u);
  EXPECT_EQ(prompts.calls().back().text, "Opravdu chcete smazat obrázek zboží " + item.name + "?");
  EXPECT_FALSE(QFile::exists(item.path));
  EXPECT_FALSE(fs::exists(thumbnail));
  EXPECT_EQ(viewer.notice(), PictureNotice::NotDownloaded);
  // The panel no longer finds the picture either.
  const auto other = RowWithState(catalog::kPictureNone);
  ASSERT_TRUE(other.has_value());
  // Selecting another row and then coming back makes the panel display the row afresh instead of
  // keeping what it showed before.
  Select(*other);
  Select(*row);
  EXPECT_EQ(panel().notice(), PictureNotice::NotDownloaded);
}

TEST_F(PicturePanelTest, TheAttachmentMenuListsTheFilesAndOpensACurrentCopy) {
  // The first item with an attached file (the demo's "Technický list").
  std::optional<int> row;
  // Selects rows in order and stops at the first one whose item has attached files.
  for (int r = 0; r < grid()->model()->rowCount() && !row; ++r) {
    Select(r);
    if (!panel().attachedFiles().empty()) row = r;
  }
  ASSERT_TRUE(row.has_value());
  auto* button = program_->window()->findChild<QToolButton*>(QStringLiteral("PrilohyBtn"));
  EXPECT_TRUE(button->isEnabled());
  const catalog::AttachedFile file = panel().attachedFiles()[0];
  EXPECT_EQ(file.icon, 2);  // not here yet

  // A copy at least as new as the server's: the menu shows it current and opens it.
  std::unique_ptr<QMenu> menu = panel().BuildAttachmentMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(fs::is_directory(root_ / "program" / "Prilohy"));
  std::ofstream(file.local) << "%PDF-1.4";
  // The write time is set to now, so the local copy is at least as new as the server's and the
  // menu gives it icon index 0.
  fs::last_write_time(file.local, fs::file_time_type::clock::now());
  menu = panel().BuildAttachmentMenu();
  // The menu has one action per attached file, in the panel's order, and each caption is the
  // file's caption.
  ASSERT_EQ(menu->actions().size(), static_cast<qsizetype>(panel().attachedFiles().size()));
  EXPECT_EQ(menu->actions()[0]->text(), QString::fromStdString(file.caption));
  EXPECT_EQ(menu->actions()[0]->property("icon_index").toInt(), 0);
  std::vector<QUrl> opened;
  // The opener is replaced, so no outside program is started; it records each URL and reports
  // success.
  panel().setFileOpener([&opened](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  EXPECT_EQ(panel().ChooseAttachment(0), catalog::AttachmentOutcome::Opened);
  ASSERT_EQ(opened.size(), 1u);
  // The URL that is opened is the local copy's path.
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(file.local.string())));
}

TEST_F(PicturePanelTest, TheArrowsWalkTheItemsFurtherPictures) {
  std::optional<int> row;
  for (int r = 0; r < grid()->model()->rowCount() && !row; ++r) {
    Select(r);
    // Looks for the first row whose item has further pictures and whose own picture is current.
    if (panel().furtherPictureCount() > 0 && panel().item()->state == catalog::kPictureCurrent)
      row = r;
  }
  ASSERT_TRUE(row.has_value());
  auto* previous = program_->window()->findChild<QToolButton*>(QStringLiteral("ObrPredchoziBtn"));
  auto* next = program_->window()->findChild<QToolButton*>(QStringLiteral("ObrDalsiBtn"));
  const std::string own = panel().item()->picture;
  // On the item's own picture the previous button is disabled, since there is nothing before it.
  EXPECT_FALSE(previous->isEnabled());
  ASSERT_TRUE(next->isEnabled());
  std::vector<std::string> walked = {own};
  // Each step waits for the deferred display, records the picture name, and requires it to be
  // shown with no notice.
  while (next->isEnabled()) {
    next->click();
    ASSERT_TRUE(WaitUntil([this] { return !panel().displayTimer().isActive(); }));
    walked.push_back(panel().item()->picture);
    EXPECT_TRUE(previous->isEnabled());
    ASSERT_TRUE(WaitForPicture());
    EXPECT_EQ(panel().notice(), PictureNotice::None);
  }
  // The item's own picture, then its further ones ("code_2.jpg" and on).
  ASSERT_EQ(walked.size(), static_cast<size_t>(panel().furtherPictureCount()) + 1);
  // The code is the name without its last four characters. For example, own "A1.jpg" gives code
  // "A1", and the walk must list "A1_2.jpg", "A1_3.jpg" and so on, where walked[k] is
  // code_(k+1).jpg.
  const std::string code = own.substr(0, own.size() - 4);
  for (size_t k = 1; k < walked.size(); ++k) {
    EXPECT_EQ(walked[k], code + "_" + std::to_string(k + 1) + ".jpg");
  }
  while (previous->isEnabled()) {
    previous->click();
    ASSERT_TRUE(WaitUntil([this] { return !panel().displayTimer().isActive(); }));
  }
  EXPECT_EQ(panel().item()->picture, own);
  // Back on the item's own picture, furtherPicture reports -1.
  EXPECT_EQ(panel().furtherPicture(), -1);
}

TEST(PictureDecoderTest, AScrambledHeadIsDecodedOnTheSecondTry) {
  mirvo::testing::TempDir dir("mirvo-scrambled");
  QByteArray bytes = JpegBytes(64, 48);
  // A stand-in for the supplier's cipher: the first 300 bytes inverted.
  const auto invert = [](std::string& b) {
    if (b.size() < 300) return false;
    for (size_t i = 0; i < 300; ++i) b[i] = static_cast<char>(~b[i]);
    return true;
  };
  std::string scrambled(bytes.constData(), static_cast<size_t>(bytes.size()));
  ASSERT_TRUE(invert(scrambled));
  const QString path = QString::fromStdString((dir.path() / "a.jpg").string());
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(scrambled.data(), static_cast<qint64>(scrambled.size()));
  }
  // With no head decoder the scrambled file fails to decode and is reported damaged.
  EXPECT_TRUE(DecodePictureFile(path, {}, 2048).damaged);
  const DecodedPicture decoded = DecodePictureFile(path, invert, 2048);
  EXPECT_FALSE(decoded.damaged);
  EXPECT_EQ(decoded.image.size(), QSize(64, 48));
  // Larger pictures are decoded straight into the bound.
  EXPECT_EQ(DecodePictureFile(path, invert, 32).image.size(), QSize(32, 24));
  // A file that does not exist is reported unreadable.
  EXPECT_TRUE(DecodePictureFile(path + QStringLiteral(".gone"), invert, 2048).unreadable);
}

}  // namespace
}  // namespace mirvo::ui
