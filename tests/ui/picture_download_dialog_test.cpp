// `TObrazkyF` reached through `ObrazkyA` ("Stažení obrázků") against the running reference
// server: the counts on the two choices, the quality panel that follows them, the update actions
// held back while the dialog is open, a dialog that refuses to close while a picture comes down,
// the picture in the picture folder afterwards, and an action that does nothing when the user
// switched pictures off.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <memory>
#include <string>

#include "app/session.h"
#include "config/settings_file.h"
#include "mirvoctl/demo.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "ui/main_window.h"
#include "ui/picture_download_dialog.h"
#include "ui/program.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

namespace fs = std::filesystem;
using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;
using testing::ProcessEventsFor;

constexpr char kPassphrase[] = "heslo kontejneru obrazku";

class PictureDownloadDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SupplierServerOptions o;
    o.user = "demo";
    o.password = "demo-2026";
    o.rights = {"default=read"};
    server_ = new SupplierServer(o);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    server_->ClearFaults();
    const securefile::SecureFiles files(kPassphrase);
    mirvoctl::DemoOptions demo;
    demo.sources = mirvoctl::DefaultDemoSources();
    demo.target = root_ / "program";
    demo.items = 200;
    demo.seed = 5;
    ASSERT_TRUE(mirvoctl::WriteDemoFolder(demo, files).ok());
    // The price list's own pictures (the demo's attachments are all current).
    AddKlientKey("Prilohy=0");
    config::SettingsFile settings(root_ / "program" / "mirvo.ini");
    ASSERT_TRUE(settings.WriteString("Setup", "Server", server_->base_url()).ok());
    ASSERT_TRUE(settings.WriteString("Setup", "CAFile", server_->ca_file().string()).ok());
  }
  // A `Klient` key first in the section, so that it wins over the demo's own line.
  void AddKlientKey(const std::string& line) {
    const securefile::SecureFiles files(kPassphrase);
    tables::TINIStringList config;
    ASSERT_TRUE(config.LoadFromZIPDes(files, root_ / "program" / "Data" / "c.dez").ok());
    config.WriteStringAt("Klient", 0, line);
    ASSERT_TRUE(config.SaveToZIPDes(files, root_ / "program" / "Data" / "c.dez").ok());
  }
  void Start() {
    options_.folder = root_ / "program";
    options_.executable = root_ / "program" / "mirvo";
    options_.user_settings_file = root_ / "user" / "user.ini";
    options_.passphrase = kPassphrase;
    options_.connection_probe = [] { return false; };
    program_ = std::make_unique<Program>(options_);
    ASSERT_TRUE(program_->Start());
    ProcessEventsFor(20);
  }
  void TearDown() override { program_.reset(); }
  // The closed dialog is deleted as the window's own event loop would.
  static void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProcessEventsFor(20);
  }
  QAction* Action(const char* name) {
    return program_->window()->findChild<QAction*>(QString::fromLatin1(name));
  }
  template <typename T>
  T* Child(QWidget* dialog, const char* name) {
    return dialog->findChild<T*>(QString::fromLatin1(name));
  }

  static SupplierServer* server_;
  mirvo::testing::TempDir root_{"mirvo-ui-pictures"};
  app::SessionOptions options_;
  std::unique_ptr<Program> program_;
};

SupplierServer* PictureDownloadDialogTest::server_ = nullptr;

// The dialog is reached only through the ObrazkyA action, as a user would, and the dialog it
// opened is taken from the window afterwards.
TEST_F(PictureDownloadDialogTest, TheActionOpensTheDialogAndItsDownloadFetchesANewPicture) {
  Start();
  QAction* pictures = Action("ObrazkyA");
  ASSERT_NE(pictures, nullptr);
  ASSERT_TRUE(Action("ConfigA") != nullptr);
  // The enabled state of ConfigA is recorded before the dialog opens, so the end of the test can
  // check that it is put back as it was rather than forced on.
  const bool config_enabled = Action("ConfigA")->isEnabled();
  pictures->trigger();
  PictureDownloadDialog* dialog = program_->window()->pictureDownloadDialog();
  ASSERT_NE(dialog, nullptr);
  // A QPointer turns null once the dialog object is deleted, which is how the test later sees that
  // the dialog has really gone.
  const QPointer<PictureDownloadDialog> alive(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // While the dialog is open, both ObrazkyA and ConfigA are disabled, so neither can be started a
  // second time.
  EXPECT_FALSE(pictures->isEnabled());
  EXPECT_FALSE(Action("ConfigA")->isEnabled());

  app::PictureDownloading& logic = program_->session().pictures();
  const auto& candidates = logic.candidates().entries;
  ASSERT_FALSE(candidates.empty());
  auto* all_new = Child<QRadioButton>(dialog, "VsechnyR");
  auto* selected = Child<QRadioButton>(dialog, "VybraneR");
  // The caption of VsechnyR carries the number of candidates that the session's picture logic
  // found.
  EXPECT_EQ(all_new->text(),
            QStringLiteral("Všechny nové obrázky (%1)").arg(static_cast<int>(candidates.size())));
  EXPECT_TRUE(all_new->isChecked());
  // Nothing is chosen yet, so VybraneR reads 0 and cannot be picked.
  EXPECT_EQ(selected->text(), QStringLiteral("Vybrané obrázky (0)"));
  EXPECT_FALSE(selected->isEnabled());
  QWidget* quality = Child<QWidget>(dialog, "KvalitaP");
  EXPECT_TRUE(quality->isVisible());
  EXPECT_TRUE(Child<QRadioButton>(dialog, "LowQ")->isChecked());

  // One new picture is on the server (low quality); the others are missing there.
  const std::string file = candidates.front().file;
  // Only the first candidate's file is placed on the server. The others are missing there, so the
  // run ends with exactly one picture fetched.
  fs::create_directories(server_->area() / "obrazky");
  mirvo::testing::WriteFile(server_->area() / "obrazky" / file, "new picture");
  // Each request takes its time, so that the window can be asked to close meanwhile.
  server_->SetFaults({.delay = 1, .delay_ms = 300, .command = "download"});
  bool visible_while_downloading = false;
  bool downloading = false;
  QString state;
  // The timer fires 100 ms after the click, inside the first 300 ms request. It records whether a
  // download is running, asks the dialog to close, and records whether the dialog is still visible
  // and what the status label says.
  QTimer::singleShot(100, [&] {
    downloading = dialog->downloading();
    dialog->close();
    visible_while_downloading = dialog->isVisible();
    state = Child<QLabel>(dialog, "StavL")->text();
  });
  // The flags set by the timer are checked only after Settle, because the timer can fire only
  // while events are being processed.
  Child<QPushButton>(dialog, "StahnoutB")->click();
  Settle();
  EXPECT_TRUE(downloading);
  EXPECT_TRUE(visible_while_downloading);
  // At that moment the status shows the first of all candidates. With seven candidates, for
  // example, it reads "Stahuji obrázek 1/7".
  EXPECT_EQ(state, QStringLiteral("Stahuji obrázek 1/%1").arg(static_cast<int>(candidates.size())));
  // The close was refused while the picture came down, yet by the time Settle returns the dialog
  // has been deleted.
  EXPECT_TRUE(alive.isNull());
  // The bytes placed on the server appear unchanged under the same file name in the catalogue's
  // picture folder.
  EXPECT_EQ(mirvo::testing::ReadFile(program_->session().catalog().PictureFolder() / file),
            "new picture");
  // Once the dialog is gone, ObrazkyA is enabled again and ConfigA is back to its recorded state.
  EXPECT_TRUE(pictures->isEnabled());
  EXPECT_EQ(Action("ConfigA")->isEnabled(), config_enabled);
}

// There are two rounds. With the default configuration the quality panel follows the VsechnyR
// choice; with SkrytCDKvalitu it stays hidden whichever choice is made.
TEST_F(PictureDownloadDialogTest, TheQualityPanelFollowsTheChoiceAndTheSwitch) {
  struct Case {
    bool hide_quality;
    bool visible_with_all_new;
  };
  // Both Case fields are single bools, so each Case is taken by value.
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    // Only the second round resets the program. Resetting it drops the program from the first
    // round, so that the key is written to c.dez before the next Start reads it.
    if (c.hide_quality) {
      // The supplier hides the quality choice: `SkrytCDKvalitu` first in `Klient`.
      program_.reset();
      AddKlientKey("SkrytCDKvalitu=1");
    }
    Start();
    // One chosen picture makes "Vybrané obrázky" available.
    ASSERT_TRUE(program_->session().pictures().SetChoiceOfDataRow(0, 1).ok());
    Action("ObrazkyA")->trigger();
    PictureDownloadDialog* dialog = program_->window()->pictureDownloadDialog();
    ASSERT_NE(dialog, nullptr);
    QWidget* quality = Child<QWidget>(dialog, "KvalitaP");
    EXPECT_EQ(quality->isVisible(), c.visible_with_all_new);
    auto* selected = Child<QRadioButton>(dialog, "VybraneR");
    EXPECT_EQ(selected->text(), QStringLiteral("Vybrané obrázky (1)"));
    // Picking VybraneR hides the quality panel in both rounds.
    selected->click();
    EXPECT_FALSE(quality->isVisible());
    Child<QRadioButton>(dialog, "VsechnyR")->click();
    EXPECT_EQ(quality->isVisible(), c.visible_with_all_new);
    // ZrusitB closes the dialog. After the deferred delete the window holds no dialog and the
    // action is usable again.
    Child<QPushButton>(dialog, "ZrusitB")->click();
    Settle();
    EXPECT_EQ(program_->window()->pictureDownloadDialog(), nullptr);
    EXPECT_TRUE(Action("ObrazkyA")->isEnabled());
  }
}

// The dialog is opened by the batch path rather than by the action, and startPreset with both
// flags set runs it without any click.
TEST_F(PictureDownloadDialogTest, TheBatchStartsTheDialogWithItsChoices) {
  Start();
  ASSERT_TRUE(program_->session().pictures().SetChoiceOfDataRow(0, 1).ok());
  // The chosen row's own picture name decides which file is placed on the server.
  const std::string file = program_->session().catalog().PictureFileNameOf(0);
  fs::create_directories(server_->area() / "obrazky");
  mirvo::testing::WriteFile(server_->area() / "obrazky" / file, "chosen picture");
  PictureDownloadDialog* dialog = program_->window()->openPictureDownload(true);
  ASSERT_NE(dialog, nullptr);
  const QPointer<PictureDownloadDialog> alive(dialog);
  dialog->startPreset(true, true);
  Settle();
  // A batch run closes and deletes the dialog by itself once the download is done.
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(mirvo::testing::ReadFile(program_->session().catalog().PictureFolder() / file),
            "chosen picture");
  // After the batch run no mirvo.dlp list file is left in the program folder.
  EXPECT_FALSE(fs::exists(root_ / "program" / "mirvo.dlp"));
}

TEST_F(PictureDownloadDialogTest, NothingToDownloadWarnsOutsideTheBatchOnly) {
  // Every attachment picture made current here, and nothing chosen.
  AddKlientKey("Prilohy=1");
  Start();
  app::PictureDownloading& pictures = program_->session().pictures();
  (void)pictures.Prepare();
  const fs::path folder = program_->session().catalog().PictureFolder();
  for (const pictures::Candidate& c : pictures.candidates().entries)
    mirvo::testing::WriteFile(folder / c.file, "current picture");
  // The second Prepare, run after every candidate file exists locally, counts zero new pictures.
  ASSERT_EQ(pictures.Prepare().new_count, 0);
  {
    // This BoxAnswerer lives only for this block, so the batch part that follows starts with an
    // empty record of boxes.
    testing::BoxAnswerer boxes;
    Action("ObrazkyA")->trigger();
    Settle();
    EXPECT_EQ(program_->window()->pictureDownloadDialog(), nullptr);
    // Triggering the action opens no dialog; it shows exactly one box with the warning, and the
    // action stays enabled.
    ASSERT_EQ(boxes.seen().size(), 1);
    EXPECT_TRUE(boxes.seen()[0].contains(QStringLiteral("Žádné nové obrázky nejsou k dispozici")))
        << boxes.seen()[0].toStdString();
    EXPECT_TRUE(Action("ObrazkyA")->isEnabled());
  }
  testing::BoxAnswerer boxes;
  PictureDownloadDialog* dialog = program_->window()->openPictureDownload(true);
  ASSERT_NE(dialog, nullptr);
  // On the batch path the dialog is still created and reports nothingToDo, with no box shown.
  EXPECT_TRUE(dialog->nothingToDo());
  EXPECT_TRUE(boxes.seen().isEmpty());
  // Started by the batch all the same, it reloads (so that the batch goes on) and closes.
  bool reloaded = false;
  // The after-reload hook only records that the reload ran. It is cleared at the end so that it no
  // longer refers to this test's local variable.
  program_->session().pictures().SetAfterReload([&] { reloaded = true; });
  const QPointer<PictureDownloadDialog> alive(dialog);
  dialog->startPreset(true, true);
  Settle();
  EXPECT_TRUE(reloaded);
  EXPECT_TRUE(alive.isNull());
  EXPECT_TRUE(boxes.seen().isEmpty());
  // An empty function is set as the hook, so no later reload calls back into this finished test.
  program_->session().pictures().SetAfterReload({});
}

TEST_F(PictureDownloadDialogTest, PicturesSwitchedOffLeaveTheActionWithoutEffect) {
  // ObrazkyZakaz is written to the Odberatel section before Start, so the program reads it from
  // the start.
  config::SettingsFile settings(root_ / "program" / "mirvo.ini");
  ASSERT_TRUE(settings.WriteString("Odberatel", "ObrazkyZakaz", "1").ok());
  Start();
  Action("ObrazkyA")->trigger();
  // A short spin gives the event loop a chance to open a dialog that was posted for later; none
  // appears.
  ProcessEventsFor(10);
  EXPECT_EQ(program_->window()->pictureDownloadDialog(), nullptr);
  EXPECT_TRUE(Action("ObrazkyA")->isEnabled());
}

}  // namespace
}  // namespace mirvo::ui
