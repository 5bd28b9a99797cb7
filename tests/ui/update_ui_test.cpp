// The price-list update through the window's actions against the running reference server:
// "Stažení ceníku" (F5) installs the newer price list into the grid, "Hromadná aktualizace" (F7)
// runs it from the step timer, a damaged pack leaves the price list as it was and says so from
// the step timer, and browse-only mode refuses both.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/file_choice.h"
#include "app/session.h"
#include "config/passwords.h"
#include "config/settings_file.h"
#include "mirvoctl/demo.h"
#include "securefile/securefile.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"
#include "text/cp1250.h"
#include "ui/main_window.h"
#include "ui/program.h"
#include "ui/update_dialogs.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

namespace fs = std::filesystem;
using mirvo::testing::ReadFile;
using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;
using mirvo::testing::WriteFile;
using testing::ProcessEventsFor;

// The passphrase used for the demo folders, the pack on the server, the customer's profile and the
// running program.
constexpr char kPassphrase[] = "heslo kontejneru aktualizace";

// Answers the message boxes (not the update's own dialogs) while it lives, recording their texts.
class MessageAnswerer {
 public:
  // Polls every 5 ms like BoxAnswerer, but answers only dialogs named "MessageF" or "QuestionF".
  // The update's own dialogs are left for the WhenModalOpens callbacks.
  MessageAnswerer() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return;
      const QString name = dialog->objectName();
      if (name != QStringLiteral("MessageF") && name != QStringLiteral("QuestionF")) return;
      if (auto* area = dialog->findChild<QPlainTextEdit*>(QStringLiteral("QuestionM")))
        seen << area->toPlainText().replace(QChar('\n'), QChar('\r'));
      dialog->accept();
    });
    timer_.start();
  }
  // Public, so that tests can wait on it and compare it with the expected messages.
  QStringList seen;

 private:
  QTimer timer_;
};

// The file dialog, answered by the test.
class ChosenFile : public app::FileChooser {
 public:
  explicit ChosenFile(fs::path file) : file_(std::move(file)) {}
  // Records the filter it is offered and returns the fixed file, whatever the choice asks for.
  std::optional<fs::path> Choose(const app::FileChoice& choice) override {
    filter = choice.filter;
    return file_;
  }
  std::string filter;

 private:
  fs::path file_;
};

class UpdateUiTest : public ::testing::Test {
 protected:
  // The server and the newer demo folder are built once for the whole suite. They are held through
  // static pointers and deleted in TearDownTestSuite.
  static void SetUpTestSuite() {
    SupplierServerOptions o;
    o.user = "demo";
    o.password = "demo-2026";
    o.rights = {"default=read"};
    server_ = new SupplierServer(o);
    newer_ = new mirvo::testing::TempDir("mirvo-updateui-newer");
    // The supplier offers the batch update.
    sources_ = new fs::path(newer_->path() / "sources");
    fs::copy(mirvoctl::DefaultDemoSources(), *sources_, fs::copy_options::recursive);
    std::string config = ReadFile(*sources_ / "supplier.ini");
    // 9 is the length of "[Klient]\n", so "HromadnaAktualizace=1" becomes the first line of that
    // section.
    config.insert(config.find("[Klient]\n") + 9, "HromadnaAktualizace=1\n");
    WriteFile(*sources_ / "supplier.ini", config);
    const securefile::SecureFiles files(kPassphrase);
    // The newer program is built from seed 6, while each test's own is built from seed 5.
    // PriceListActionInstallsTheNewerPriceList checks that their first codes differ.
    ASSERT_TRUE(WriteDemo(newer_->path() / "program", 6, files).ok());
    std::vector<std::string> names;
    // Every file name of the newer Data folder is packed into ceniky/VO.cen in the server's area.
    for (const auto& e : fs::directory_iterator(newer_->path() / "program" / "Data"))
      names.push_back(e.path().filename().string());
    fs::create_directories(server_->area() / "ceniky");
    fs::create_directories(server_->area() / "odberatele");
    ASSERT_TRUE(files
                    .PackFilesToSecureFile(newer_->path() / "program" / "Data", names,
                                           server_->area() / "ceniky" / "VO.cen")
                    .ok());
    // The good pack is kept in memory, so each SetUp can write it back after a test has damaged
    // it.
    good_pack_ = new std::string(ReadFile(server_->area() / "ceniky" / "VO.cen"));
  }
  static void TearDownTestSuite() {
    delete server_;
    delete newer_;
    delete good_pack_;
    delete sources_;
  }
  // Both programs come from the edited sources with 200 items and differ only in target and seed.
  static Status WriteDemo(const fs::path& target, uint64_t seed, const securefile::SecureFiles& f) {
    mirvoctl::DemoOptions demo;
    demo.sources = *sources_;
    demo.target = target;
    demo.items = 200;
    demo.seed = seed;
    return mirvoctl::WriteDemoFolder(demo, f);
  }

  // Per test: restore the good pack, write a fresh program, put the customer's profile on the
  // server, point mirvo.ini at the server, and start the program.
  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    WriteFile(server_->area() / "ceniky" / "VO.cen", *good_pack_);
    const securefile::SecureFiles files(kPassphrase);
    ASSERT_TRUE(WriteDemo(root_ / "program", 5, files).ok());
    // The profile on the server: the customer's own, with a newer price-list version.
    auto lines = files.LoadListFromZipSecureFile(root_ / "program" / "mirvo.adr");
    ASSERT_TRUE(lines.ok());
    for (std::string& line : *lines)
      if (line.rfind("VerzeCeniku=", 0) == 0) line = "VerzeCeniku=2";
    ASSERT_TRUE(
        files.SaveListToZipSecureFile(*lines, server_->area() / "odberatele" / "DEMO001.dez").ok());
    config::SettingsFile settings(root_ / "program" / "mirvo.ini");
    // The program is pointed at the test server, and at the certificate file the server gives,
    // through the Setup section.
    ASSERT_TRUE(settings.WriteString("Setup", "Server", server_->base_url()).ok());
    ASSERT_TRUE(settings.WriteString("Setup", "CAFile", server_->ca_file().string()).ok());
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

  QAction* Action(const char* name) {
    return program_->window()->findChild<QAction*>(QString::fromLatin1(name));
  }
  // The EAN of record 0 tells which of the two price lists is installed.
  std::string FirstCode() {
    const tables::MemTable& data = program_->session().catalog().tables().data;
    return data.TextAt(0, data.FieldIndex("EAN"));
  }
  // Opens a separate read-only Session on the newer folder with its own user settings file, to
  // learn the code that the installed newer list must show.
  std::string NewerFirstCode() {
    app::SessionOptions o;
    o.folder = newer_->path() / "program";
    o.executable = o.folder / "mirvo";
    o.user_settings_file = root_ / "user" / "other.ini";
    o.passphrase = kPassphrase;
    o.order_read_only = true;
    app::Session s(std::move(o));
    EXPECT_EQ(s.Start(), app::StartupResult::Running);
    const tables::MemTable& data = s.catalog().tables().data;
    return data.TextAt(0, data.FieldIndex("EAN"));
  }
  // Waits (the event loop running) until `done` or about five seconds passed.
  static void WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) ProcessEventsFor(10);
  }

  static SupplierServer* server_;
  static mirvo::testing::TempDir* newer_;
  static std::string* good_pack_;
  static fs::path* sources_;
  mirvo::testing::TempDir temp_{"mirvo-updateui"};
  const fs::path& root_ = temp_.path();
  app::SessionOptions options_;
  std::unique_ptr<Program> program_;
};
// Null until SetUpTestSuite builds them.
SupplierServer* UpdateUiTest::server_ = nullptr;
mirvo::testing::TempDir* UpdateUiTest::newer_ = nullptr;
std::string* UpdateUiTest::good_pack_ = nullptr;
fs::path* UpdateUiTest::sources_ = nullptr;

TEST_F(UpdateUiTest, PriceListActionInstallsTheNewerPriceList) {
  QAction* action = Action("CenikA");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->shortcut(), QKeySequence(Qt::Key_F5));
  const std::string old_code = FirstCode();
  const std::string new_code = NewerFirstCode();
  // If both codes matched, the later comparison would prove nothing.
  ASSERT_NE(old_code, new_code);

  // Created before the trigger, so any message box during the update is recorded. The test expects
  // none.
  MessageAnswerer boxes;
  bool opened = false;
  testing::WhenModalOpens([&](QDialog* dialog) {
    auto* update = qobject_cast<PriceListDialog*>(dialog);
    if (update == nullptr) {
      dialog->reject();
      ADD_FAILURE() << "not the price-list dialog";
      return;
    }
    opened = true;
    EXPECT_EQ(update->windowTitle(), QStringLiteral("Aktualizace ceníku"));
    // The download runs while the dialog is open. trigger() returns after the dialog closes, so
    // the checks see the finished install.
    update->downloadButton()->click();
  });
  action->trigger();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join(" | ").toStdString();
  EXPECT_EQ(FirstCode(), new_code);
  EXPECT_TRUE(program_->session().updating().update_result());
  // No d.rar is left behind in the program folder after the install.
  EXPECT_FALSE(fs::exists(root_ / "program" / "d.rar"));
}

TEST_F(UpdateUiTest, BatchRunsThePriceListFromTheStepTimer) {
  const std::string new_code = NewerFirstCode();
  MessageAnswerer boxes;
  bool opened = false;
  testing::WhenModalOpens([&](QDialog* dialog) {
    auto* batch = qobject_cast<BatchUpdateDialog*>(dialog);
    if (batch == nullptr) {
      dialog->reject();
      ADD_FAILURE() << "not the batch dialog";
      return;
    }
    opened = true;
    EXPECT_EQ(batch->windowTitle(), QStringLiteral("Hromadná aktualizace dat"));
    // The start button follows the boxes.
    batch->priceListBox()->setChecked(false);
    EXPECT_FALSE(batch->startButton()->isEnabled());
    batch->priceListBox()->setChecked(true);
    ASSERT_TRUE(batch->startButton()->isEnabled());
    batch->startButton()->click();
  });
  Action("AktualVseA")->trigger();
  ASSERT_TRUE(opened);
  // The price-list dialog opens from the step timer and starts by itself.
  WaitFor([&] { return !boxes.seen.isEmpty(); });
  EXPECT_EQ(boxes.seen, QStringList{QStringLiteral("Hromadná aktualizace byla dokončena.")});
  EXPECT_EQ(FirstCode(), new_code);
  EXPECT_FALSE(program_->session().updating().steps().busy());
}

// Step 2 of the batch opens the picture download with the batch's choice once the price list
// is in; the batch ends only after that window has closed.
TEST_F(UpdateUiTest, BatchDownloadsThePicturesAfterThePriceList) {
  // The server offers every picture of the newer price list.
  fs::create_directories(server_->area() / "obrazky");
  for (const auto& e : fs::directory_iterator(newer_->path() / "program" / "Pic"))
    if (e.is_regular_file())
      fs::copy_file(e.path(), server_->area() / "obrazky" / e.path().filename(),
                    fs::copy_options::overwrite_existing);
  // Only pictures the server has and this program lacks can prove a download, so the list must not
  // be empty.
  const fs::path local = program_->session().catalog().PictureFolder();
  std::vector<fs::path> missing;
  for (const auto& e : fs::directory_iterator(server_->area() / "obrazky"))
    if (!fs::exists(local / e.path().filename())) missing.push_back(e.path().filename());
  ASSERT_FALSE(missing.empty());
  MessageAnswerer boxes;
  testing::WhenModalOpens([&](QDialog* dialog) {
    auto* batch = qobject_cast<BatchUpdateDialog*>(dialog);
    if (batch == nullptr) {
      dialog->reject();
      ADD_FAILURE() << "not the batch dialog";
      return;
    }
    auto* pictures = batch->findChild<QCheckBox*>(QStringLiteral("ObrazkyCB"));
    auto* all = batch->findChild<QRadioButton*>(QStringLiteral("VsechnyR"));
    ASSERT_TRUE(pictures != nullptr && all != nullptr);
    ASSERT_TRUE(pictures->isEnabled());
    pictures->setChecked(true);
    all->setChecked(true);
    // With the picture box checked and "VsechnyR" chosen, the dialog's selection reports 2 for
    // pictures.
    EXPECT_EQ(batch->selection().pictures, 2);
    batch->startButton()->click();
  });
  Action("AktualVseA")->trigger();
  bool dialog_seen = false;
  WaitFor([&] {
    // The picture window exists only while the batch runs, so its appearance is noted on every
    // round of the wait.
    dialog_seen = dialog_seen || program_->window()->pictureDownloadDialog() != nullptr;
    return !boxes.seen.isEmpty();
  });
  EXPECT_TRUE(dialog_seen);
  EXPECT_EQ(boxes.seen, QStringList{QStringLiteral("Hromadná aktualizace byla dokončena.")});
  EXPECT_EQ(program_->window()->pictureDownloadDialog(), nullptr);
  EXPECT_FALSE(program_->session().updating().steps().busy());
  // Pictures of the new price list that were missing here came from the server's low-quality
  // folder.
  int arrived = 0;
  // A picture counts only if it now exists here with exactly the server's bytes.
  for (const fs::path& name : missing)
    if (fs::exists(local / name) &&
        ReadFile(local / name) == ReadFile(server_->area() / "obrazky" / name))
      ++arrived;
  EXPECT_GT(arrived, 0);
}

TEST_F(UpdateUiTest, DamagedPackKeepsThePriceListAndSaysSo) {
  std::string damaged = *good_pack_;
  // XOR with 0x04 flips one bit in the middle of the pack, which is enough for it to be reported
  // as damaged.
  damaged[damaged.size() / 2] ^= 0x04;
  WriteFile(server_->area() / "ceniky" / "VO.cen", damaged);
  const std::string old_code = FirstCode();
  // z.dez is read before the update, so the test can show that the data files were not touched.
  const fs::path z = root_ / "program" / "Data" / "z.dez";
  const std::string old_z = ReadFile(z);

  MessageAnswerer boxes;
  testing::WhenModalOpens([&](QDialog* dialog) {
    // Any other modal dialog is rejected so that trigger() can return.
    if (auto* update = qobject_cast<PriceListDialog*>(dialog)) {
      update->downloadButton()->click();
    } else {
      dialog->reject();
    }
  });
  Action("CenikA")->trigger();
  // The message comes from the step timer once the dialog has closed.
  WaitFor([&] { return !boxes.seen.isEmpty(); });
  EXPECT_EQ(boxes.seen,
            QStringList{QStringLiteral("Stažený soubor je poškozen. Stáhněte jej prosím znovu.")});
  EXPECT_EQ(FirstCode(), old_code);
  EXPECT_EQ(ReadFile(z), old_z);
  EXPECT_FALSE(fs::exists(root_ / "program" / "d.rar"));
}

TEST_F(UpdateUiTest, BrowseOnlyModeRefusesBothActions) {
  // Browse-only mode is switched on directly in the session's modes after the start.
  program_->session().modes().browse_only = true;
  for (const char* name : {"CenikA", "AktualVseA"}) {
    // A new answerer for each action, so seen holds only that action's message.
    MessageAnswerer boxes;
    Action(name)->trigger();
    WaitFor([&] { return !boxes.seen.isEmpty(); });
    EXPECT_EQ(boxes.seen,
              QStringList{QStringLiteral("Tato funkce není v režimu pro prohlížení povolena.")})
        << name;
  }
}

TEST_F(UpdateUiTest, LoadButtonInstallsAChosenFile) {
  const fs::path file = root_ / "novy.cen";
  WriteFile(file, *good_pack_);
  ChosenFile chooser(file);
  // With this chooser attached, the load button asks it instead of showing a file dialog.
  program_->window()->updates()->setFileChooser(&chooser);
  const std::string new_code = NewerFirstCode();
  MessageAnswerer boxes;
  testing::WhenModalOpens([&](QDialog* dialog) {
    if (auto* update = qobject_cast<PriceListDialog*>(dialog)) {
      update->loadButton()->click();
    } else {
      dialog->reject();
    }
  });
  Action("CenikA")->trigger();
  // The filter pairs a description with a pattern, separated by "|".
  EXPECT_EQ(chooser.filter, "Soubory s ceníky (*.cen)|*.cen|Všechny soubory (*.*)|*.*");
  EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join(" | ").toStdString();
  EXPECT_EQ(FirstCode(), new_code);
}

TEST_F(UpdateUiTest, CancelDuringTheDownloadLeavesNoPackAndTheOldPriceList) {
  const std::string old_code = FirstCode();
  const fs::path z = root_ / "program" / "Data" / "z.dez";
  const std::string old_z = ReadFile(z);
  // The server takes its time over every download (the profile's, then the pack's): long enough
  // for the cancel to land in the middle of the pack's.
  server_->SetFaults({.delay = -1, .delay_ms = 4000, .command = "download"});
  MessageAnswerer boxes;
  QTimer cancel_when_downloading;
  PriceListDialog* open = nullptr;
  cancel_when_downloading.setInterval(20);
  // Checks the status label every 20 ms and clicks cancel once it reads "Stahuji ceník". It then
  // stops itself, and the isActive check below relies on that.
  QObject::connect(&cancel_when_downloading, &QTimer::timeout, [&] {
    if (open != nullptr && open->statusLabel()->text() == QStringLiteral("Stahuji ceník")) {
      open->cancelButton()->click();
      cancel_when_downloading.stop();
    }
  });
  testing::WhenModalOpens([&](QDialog* dialog) {
    open = qobject_cast<PriceListDialog*>(dialog);
    if (open == nullptr) {
      dialog->reject();
      return;
    }
    cancel_when_downloading.start();
    // The click returns only after the download has ended, so the result can be read inside the
    // callback.
    open->downloadButton()->click();
    EXPECT_EQ(open->result(), app::PriceListDownloadResult::Cancelled);
  });
  Action("CenikA")->trigger();
  // The faults are cleared right after the dialog closes, so the next tests get undelayed
  // downloads.
  server_->ClearFaults();
  EXPECT_NE(open, nullptr);
  EXPECT_FALSE(cancel_when_downloading.isActive());  // the cancel was pressed
  EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join(" | ").toStdString();
  EXPECT_EQ(FirstCode(), old_code);
  EXPECT_EQ(ReadFile(z), old_z);
  EXPECT_FALSE(fs::exists(root_ / "program" / "d.rar"));
  // The cancelled update leaves no update result, the old price list, and no d.rar.
  EXPECT_FALSE(program_->session().updating().update_result());
}

}  // namespace
}  // namespace mirvo::ui
