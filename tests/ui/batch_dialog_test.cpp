// Batch sending in the window on the offscreen platform: "Hromadné odeslání" in the "Objednávka"
// menu opens `TDavkaF` over the orders folder; the keyboard adds and removes orders, Enter on the
// to-send list opens `TDatumF` and the chosen date goes into the file; the send button asks a
// customer for the delivery details in `TOdeslatHF`, whose "Zrušit hromadné odesílání" sends
// nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "catalog/price_tables.h"
#include "config/settings_file.h"
#include "mirvoctl/demo.h"
#include "order/order_file.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "text/files.h"
#include "ui/batch_dialog.h"
#include "ui/main_window.h"
#include "ui/program.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

namespace fs = std::filesystem;
using testing::BoxAnswerer;
using testing::PressKey;
using testing::ProcessEventsFor;
using testing::WhenModalOpens;

// The same passphrase builds files_ and options_.passphrase, so the started program can open the
// containers the fixture writes through files_.
constexpr char kPassphrase[] = "heslo kontejneru davky v okne";

class BatchDialogTest : public ::testing::Test {
 protected:
  // Builds a 60-item demo folder with seed 9, changes c.dez and writes two orders, a.obj and
  // b.obj; the counts of 2 that the dialog shows come from these two files.
  void SetUp() override {
    mirvoctl::DemoOptions demo;
    demo.sources = mirvoctl::DefaultDemoSources();
    demo.target = root_ / "program";
    demo.items = 60;
    demo.seed = 9;
    ASSERT_TRUE(mirvoctl::WriteDemoFolder(demo, files_).ok());
    tables::TINIStringList config;
    const fs::path c = root_ / "program" / "Data" / "c.dez";
    // c.dez is read, edited and saved through files_, so it stays readable with kPassphrase;
    // WriteStringAt puts ZmenaDataDoruceni=1 at position 0 of the Klient section.
    ASSERT_TRUE(config.LoadFromZIPDes(files_, c).ok());
    config.WriteStringAt("Klient", 0, "ZmenaDataDoruceni=1");
    ASSERT_TRUE(config.SaveToZIPDes(files_, c).ok());
    for (const char* name : {"a.obj", "b.obj"}) WriteOrder(orders_ / name);
  }
  // Destroys the program before the fixture's members, while the temporary folder it works in
  // still exists.
  void TearDown() override { program_.reset(); }

  // Each test calls this itself after SetUp, and the connection probe always answers false.
  void Start() {
    options_.folder = root_ / "program";
    options_.executable = root_ / "program" / "mirvo";
    options_.user_settings_file = root_ / "user" / "user.ini";
    options_.passphrase = kPassphrase;
    options_.connection_probe = [] { return false; };
    // The answerer lives only through the start and its first 20 ms of events; after the reset,
    // any dialog that opens is left to the test's own WhenModalOpens handlers.
    auto start_boxes = std::make_unique<BoxAnswerer>();
    program_ = std::make_unique<Program>(options_);
    ASSERT_TRUE(program_->Start());
    ProcessEventsFor(20);
    start_boxes.reset();
    config::SettingsFile& s = program_->session().settings();
    // Written after the start, into the running session's settings: ObjDir is the folder the batch
    // dialog shows, and the single default address is what the details dialog lists beside the
    // firm Železářství Novák.
    ASSERT_TRUE(s.WriteString("Odberatel", "ObjDir", orders_.string()).ok());
    for (auto [k, v] :
         std::vector<std::pair<std::string, std::string>>{{"Pocet", "1"},
                                                          {"Vychozi", "1"},
                                                          {"Firma1", "Železářství Novák"},
                                                          {"Ulice1", "Dlouhá 5"},
                                                          {"Mesto1", "Brno"}})
      ASSERT_TRUE(s.WriteString("Adresy", k, v).ok());
  }

  // Writes a one-line order (EAN 8590001, 2 pieces at 100) for customer ID=1001 with a stored
  // total of 242, which the dialog's overview shows as 242,00.
  void WriteOrder(const fs::path& path) {
    tables::MemTable obj;
    ASSERT_TRUE(obj.AddFields(catalog::ObjFieldDefs()).ok());
    tables::MemTableCursor c(obj);
    ASSERT_TRUE(c.Append().ok());
    ASSERT_TRUE(c.SetString("EAN", "8590001").ok());
    ASSERT_TRUE(c.SetFloat("Cena", 100).ok());
    ASSERT_TRUE(c.SetFloat("ks", 2).ok());
    ASSERT_TRUE(c.Post().ok());
    order::OrderFileLists lists;
    lists.customer = {"ID=1001"};
    order::OrderFileWrite write;
    write.date = "3.4.2026";
    write.time = "9:05:07";
    write.totals.total = 242;
    // create_directories does nothing when the folder already exists, so the second order reuses
    // the folder the first one made.
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(order::WriteOrderFile(obj, path, true, lists, write, files_).ok());
  }

  securefile::SecureFiles files_{kPassphrase};
  app::SessionOptions options_;
  // root_ is a reference into temp_, and orders_ is built from root_, so these members must keep
  // this order of declaration.
  mirvo::testing::TempDir temp_{"mirvo-batchui"};
  const fs::path& root_ = temp_.path();
  fs::path orders_ = root_ / "objednavky";
  std::unique_ptr<Program> program_;
};

TEST_F(BatchDialogTest, TheDialogWorksFromTheKeyboardAndSendsNothingWhenCancelled) {
  Start();
  auto* menu = program_->window()->findChild<QMenu*>(QStringLiteral("ObjednavkaM"));
  ASSERT_NE(menu, nullptr);
  auto* action = program_->window()->findChild<QAction*>(QStringLiteral("DavkaA"));
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(menu->actions().contains(action));
  EXPECT_EQ(action->text(), QStringLiteral("Hromadné odeslání"));
  // Reads a file whole, or gives <missing> when it cannot be read, so the before-and-after
  // comparison also holds when mirvo.ord does not exist.
  auto bytes = [](const fs::path& p) {
    auto b = text::ReadWholeFile(p);
    return b.ok() ? *b : std::string("<missing>");
  };
  const std::string ord_before = bytes(root_ / "program" / "mirvo.ord");

  // Set only as the handler's last step, so the check after trigger() also fails when the dialog
  // never opened or a failed ASSERT left the handler early.
  bool checked = false;
  // Registered before trigger(), since the dialog runs modally and trigger() returns only after
  // the handler rejects it.
  WhenModalOpens([&](QDialog* d) {
    auto* dialog = qobject_cast<BatchDialog*>(d);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Hromadné odeslání objednávek"));
    EXPECT_EQ(dialog->folderEdit()->text(), QString::fromStdString(orders_.string()));
    EXPECT_EQ(dialog->countLabel()->text(), QStringLiteral("Objednávky (2]"));
    EXPECT_EQ(dialog->toSendLabel()->text(), QStringLiteral("K odeslání (2]"));
    EXPECT_EQ(dialog->overview()->item(0, 3)->text(), QStringLiteral("ne"));
    EXPECT_EQ(dialog->overview()->item(0, 2)->text(), QStringLiteral("242,00"));
    EXPECT_FALSE(dialog->toSend()->isColumnHidden(3));

    // Delete on the to-send list removes its current order, Enter on the overview adds it back.
    dialog->toSend()->setFocus();
    dialog->toSend()->setCurrentCell(0, 0);
    PressKey(dialog, Qt::Key_Delete);
    // Deleting row 0 leaves one order to send, so the count drops from 2 to 1.
    EXPECT_EQ(dialog->toSendLabel()->text(), QStringLiteral("K odeslání (1]"));
    dialog->overview()->setFocus();
    dialog->overview()->setCurrentCell(0, 0);
    PressKey(dialog, Qt::Key_Return);
    EXPECT_EQ(dialog->toSendLabel()->text(), QStringLiteral("K odeslání (2]"));
    // Once more only beeps.
    dialog->overview()->setCurrentCell(0, 0);
    PressKey(dialog, Qt::Key_Return);
    EXPECT_EQ(dialog->toSendLabel()->text(), QStringLiteral("K odeslání (2]"));

    // Enter on the to-send list: the delivery date.
    dialog->toSend()->setFocus();
    dialog->toSend()->setCurrentCell(0, 0);
    // The file name is taken before Enter, to find the order file whose header must then carry the
    // chosen date.
    const QString first = dialog->toSend()->item(0, 0)->text();
    // The date handler is registered before the key press that opens the date dialog.
    WhenModalOpens([](QDialog* date) {
      auto* calendar = date->findChild<QCalendarWidget*>(QStringLiteral("DatumC"));
      ASSERT_NE(calendar, nullptr);
      EXPECT_EQ(date->windowTitle(), QStringLiteral("Nsatavení datumu"));
      calendar->setSelectedDate(QDate(2026, 12, 24));
      date->accept();
    });
    PressKey(dialog, Qt::Key_Return);
    EXPECT_EQ(dialog->toSend()->item(0, 3)->text(), QStringLiteral("24.12.2026"));
    // Read back through files_: the date is written into the order file itself, not only shown in
    // column 3.
    auto content = order::ParseOrderFile(files_, orders_ / first.toStdString());
    ASSERT_TRUE(content.ok());
    EXPECT_EQ(content->lists.header.Values("Datum"), "24.12.2026");

    // The send button asks for the delivery details; cancelling them sends nothing.
    WhenModalOpens([](QDialog* details) {
      EXPECT_EQ(details->windowTitle(), QStringLiteral("Odeslání více objednávek"));
      auto* addresses = details->findChild<QComboBox*>(QStringLiteral("Seznam"));
      ASSERT_NE(addresses, nullptr);
      EXPECT_EQ(addresses->currentText(), QStringLiteral("Dlouhá 5, Brno - výchozí"));
      auto* firm = details->findChild<QLabel*>(QStringLiteral("Firma"));
      ASSERT_NE(firm, nullptr);
      EXPECT_EQ(firm->text(), QStringLiteral("Železářství Novák"));
      auto* caption = details->findChild<QLabel*>(QStringLiteral("SouborL"));
      ASSERT_NE(caption, nullptr);
      EXPECT_TRUE(caption->text().startsWith(QStringLiteral("Odeslat objednávku ")));
      auto* cancel = details->findChild<QPushButton*>(QStringLiteral("CancelB"));
      ASSERT_NE(cancel, nullptr);
      EXPECT_EQ(cancel->text(), QStringLiteral("Zrušit hromadné odesílání"));
      cancel->click();
    });
    dialog->sendButton()->click();
    // After the cancel, the send leaves a result that never reached the transfer, no pending pack,
    // and both orders still on the list.
    ASSERT_TRUE(dialog->lastResult().has_value());
    EXPECT_FALSE(dialog->lastResult()->reached_transfer);
    EXPECT_TRUE(dialog->batch().PendingBatches().empty());
    EXPECT_EQ(dialog->toSendLabel()->text(), QStringLiteral("K odeslání (2]"));
    checked = true;
    // Rejecting the batch dialog ends its modal run, so trigger() returns.
    dialog->reject();
  });
  action->trigger();
  EXPECT_TRUE(checked);
  // b.obj gets no ASAP header value, and mirvo.ord keeps the bytes it had before the dialog
  // opened.
  auto b = order::ParseOrderFile(files_, orders_ / "b.obj");
  ASSERT_TRUE(b.ok());
  EXPECT_TRUE(b->lists.header.Values("ASAP").empty());
  EXPECT_EQ(bytes(root_ / "program" / "mirvo.ord"), ord_before);
}

// A pack sent earlier waits for the server: the dialog says so, and its send button (which
// finishes that pack first) stays usable with an empty to-send list.
TEST_F(BatchDialogTest, APendingPackIsShownAndCanBeFinished) {
  Start();
  send::SendRecord record;
  record.id = "ABCDEFGHIJKLMNO";
  record.file = record.id + ".des";
  record.batch = true;
  // The record goes into the journal before the dialog is built, so the dialog finds it when it is
  // constructed.
  ASSERT_TRUE(program_->session().sending().journal().Save(record).ok());
  // Built directly and never run modally, so no handler is needed for it.
  BatchDialog dialog(program_->session(), program_->window());
  EXPECT_FALSE(dialog.pendingLabel()->isHidden());
  dialog.toSend()->setFocus();
  for (int i = 0; i < 2; ++i) {
    // Row 0 each time, because after a delete the remaining order moves up into it.
    dialog.toSend()->setCurrentCell(0, 0);
    PressKey(&dialog, Qt::Key_Delete);
  }
  EXPECT_EQ(dialog.toSendLabel()->text(), QStringLiteral("K odeslání (0]"));
  EXPECT_FALSE(dialog.removeButton()->isEnabled());
  EXPECT_TRUE(dialog.sendButton()->isEnabled());
}

}  // namespace
}  // namespace mirvo::ui
