// The transport dialog `TDopravaF` reached through `DopravaA` in the "Objednávka" menu: the
// customer's methods with price, limit and note, confirming with the keyboard, the totals'
// "Doprava" row and the order header in `mirvo.ord` following the choice, and the method
// coming back after a restart.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "config/settings_file.h"
#include "mirvoctl/demo.h"
#include "order/item_entry.h"
#include "order/order_transport.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "ui/main_window.h"
#include "ui/price_grid.h"
#include "ui/program.h"
#include "ui/transport_dialog.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

namespace fs = std::filesystem;
using testing::BoxAnswerer;
using testing::ProcessEventsFor;

// The same passphrase writes the demo folder through SecureFiles, opens the program through
// options_, and reads mirvo.ord back in WrittenHeader.
constexpr char kPassphrase[] = "heslo kontejneru dopravy";

// The demo customer's codes are "OSOBNE;PPL": methods 1 to 3 are his, method 4 is not.
constexpr char kMethods[] =
    "ZpusobyDopravyPocet=4\n"
    "ZpusobyDopravy1Nazev=PPL balík\nZpusobyDopravy1Typodb=PPL\nZpusobyDopravy1Cena=150\n"
    "ZpusobyDopravy1Limit=3000\nZpusobyDopravy1DPH=21\n"
    "ZpusobyDopravy2Nazev=PPL expres\nZpusobyDopravy2Typodb=PPL\nZpusobyDopravy2Cena=80,5\n"
    "ZpusobyDopravy2Limit=5 000\nZpusobyDopravy2DPH=21\n"
    "ZpusobyDopravy2Poznamka=Doručení do druhého dne.~Platba předem.\n"
    "ZpusobyDopravy3Nazev=Osobní odběr\nZpusobyDopravy3Typodb=OSOBNE\n"
    "ZpusobyDopravy4Nazev=Paleta\nZpusobyDopravy4Typodb=PALETA\nZpusobyDopravy4Cena=900\n";

// Confirms every item dialog with 3 pieces at 10.
class FixedItemDialog : public order::ItemEntryDialog {
 public:
  // Ignores the request and returns the same accepted entry every time, so AddItem's check of
  // exactly one order row depends on this entry being taken.
  std::optional<order::ItemEntry> Show(const order::ItemDialogRequest& /*request*/) override {
    order::ItemEntry entry;
    entry.result = 1;
    entry.quantity = 3;
    entry.unit_price = 10;
    entry.no_discount = "0";
    return entry;
  }
};

// Each test gets its own temporary folder: demo sources with the transport methods, a demo program
// written from them, and a started Program. TearDown stops that program.
class TransportDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The demo sources with the transport methods added to the supplier's `Klient`.
    const fs::path sources = root_ / "sources";
    // The sources are copied first, so the edit below changes only this test's copy of
    // supplier.ini.
    fs::copy(mirvoctl::DefaultDemoSources(), sources, fs::copy_options::recursive);
    std::ifstream in(sources / "supplier.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string supplier = text.str();
    // The methods go in right after the "[Klient]" header line: line_end + 1 is the start of the
    // line that follows the header.
    const size_t klient = supplier.find("[Klient]");
    ASSERT_NE(klient, std::string::npos);
    const size_t line_end = supplier.find('\n', klient);
    std::string methods = kMethods;
    // If supplier.ini uses CRLF endings, every "\n" of kMethods becomes "\r\n", so the inserted
    // lines end the same way as the file's own.
    if (supplier.find("\r\n") != std::string::npos) {
      std::string crlf;
      for (char c : methods) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      methods = crlf;
    }
    supplier.insert(line_end + 1, methods);
    std::ofstream(sources / "supplier.ini", std::ios::binary | std::ios::trunc) << supplier;

    const securefile::SecureFiles files(kPassphrase);
    mirvoctl::DemoOptions demo;
    demo.sources = sources;
    demo.target = root_ / "program";
    demo.items = 200;
    demo.seed = 5;
    // 200 items from seed 5, encrypted with kPassphrase. The assertion stops SetUp here if the
    // folder cannot be written.
    ASSERT_TRUE(mirvoctl::WriteDemoFolder(demo, files).ok());
    config::SettingsFile settings(root_ / "program" / "mirvo.ini");
    // Written into the program's mirvo.ini before StartProgram, so the program finds it when it
    // starts.
    ASSERT_TRUE(settings.WriteString("Odberatel", "NefiltrovatSkupiny", "1").ok());
    options_.folder = root_ / "program";
    options_.executable = root_ / "program" / "mirvo";
    options_.user_settings_file = root_ / "user" / "user.ini";
    options_.passphrase = kPassphrase;
    // The probe always answers false, so starting does not depend on a network.
    options_.connection_probe = [] { return false; };
    // Created before the start so that any boxes the start-up shows are accepted. RunDialog
    // removes it while the transport dialog is open.
    boxes_ = std::make_unique<BoxAnswerer>();
    StartProgram();
  }
  void TearDown() override { StopProgram(); }

  // The item dialog is attached only after Start succeeds. The 20 ms of event processing let the
  // start-up's queued events run before the test goes on.
  void StartProgram() {
    program_ = std::make_unique<Program>(options_);
    ASSERT_TRUE(program_->Start());
    program_->session().AttachItemDialog(&dialog_);
    ProcessEventsFor(20);
  }
  // Returns at once when no program exists, so TearDown after a restart, or after a failed start,
  // does no harm. The item dialog is detached before the program is destroyed.
  void StopProgram() {
    if (!program_) return;
    program_->session().AttachItemDialog(nullptr);
    program_.reset();
  }

  QAction* transportAction() {
    return program_->window()->findChild<QAction*>(QStringLiteral("DopravaA"));
  }
  // Gives an empty string when the label is absent, so comparisons fail with a message instead of
  // dereferencing null.
  QString transportRow() {
    auto* label = program_->window()->findChild<QLabel*>(QStringLiteral("DopravaL"));
    return label == nullptr ? QString() : label->text();
  }
  // The number of the current method, counted from 1 as in kMethods, so the first list row is
  // method 1.
  int currentMethod() { return program_->session().open_order().transport().current(); }

  // Adds the first orderable item of the price list (3 pieces at 10).
  void AddItem() {
    PriceGrid* prices = program_->window()->priceGrid();
    const tables::MemTable& data = program_->catalog().data();
    // Walks the grid in view order, skips records whose kOdmena or kNeobjednat field is 1, selects
    // the first other row and presses Return. That leads to the attached FixedItemDialog.
    for (int r = 0; r < prices->model()->rowCount(); ++r) {
      const uint32_t record = *prices->tableModel().recordAt(r);
      if (data.NumberAt(record, catalog::kOdmena) == 1 ||
          data.NumberAt(record, catalog::kNeobjednat) == 1)
        continue;
      prices->selectionModel()->setCurrentIndex(
          prices->model()->index(r, 0),
          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      testing::PressKey(prices, Qt::Key_Return);
      break;
    }
    // Fails here if no row qualified, since then no key was pressed.
    ASSERT_EQ(program_->session().order().obj().TotalRowCount(), 1u);
  }

  // The section `Doruceni` of `mirvo.ord` as it is on the disk.
  tables::TINIStringList WrittenHeader() {
    // Reads mirvo.ord from disk with a fresh SecureFiles, so the checks see what was saved, not
    // the session's memory.
    tables::TINIStringList file;
    EXPECT_TRUE(
        file.LoadFromDes(securefile::SecureFiles(kPassphrase), root_ / "program" / "mirvo.ord")
            .ok());
    tables::TINIStringList header;
    file.ReadSectionValues("Doruceni", header);
    return header;
  }

  // Opens the dialog through the action and lets `answer` work it (it must close it).
  void RunDialog(const std::function<void(TransportDialog*)>& answer) {
    // The start-up's box answerer would take this dialog too.
    boxes_.reset();
    // Stays false if the dialog never opened, which the check after trigger() reports.
    bool answered = false;
    testing::WhenModalOpens([&](QDialog* dialog) {
      answered = true;
      auto* transport = qobject_cast<TransportDialog*>(dialog);
      // Any other modal dialog is rejected, so trigger() returns and the test fails instead of
      // waiting forever.
      if (transport == nullptr) {
        dialog->reject();
        ADD_FAILURE() << "not the transport dialog";
        return;
      }
      answer(transport);
    });
    // trigger() returns only after the modal dialog has closed, so the callback has already run by
    // the next line.
    transportAction()->trigger();
    EXPECT_TRUE(answered);
    // The answerer comes back for boxes shown after the dialog.
    boxes_ = std::make_unique<BoxAnswerer>();
  }

  // temp_ is declared before root_, and members are built in declaration order, so the reference
  // binds to a path that already exists.
  mirvo::testing::TempDir temp_{"mirvo-transportui"};
  const fs::path& root_ = temp_.path();
  app::SessionOptions options_;
  FixedItemDialog dialog_;
  std::unique_ptr<BoxAnswerer> boxes_;
  // Declared last, so it is destroyed first, before dialog_ and boxes_.
  std::unique_ptr<Program> program_;
};

TEST_F(TransportDialogTest, TheChosenMethodIsChargedAndWrittenIntoTheOrder) {
  QAction* action = transportAction();
  ASSERT_NE(action, nullptr);
  auto* menu = program_->window()->findChild<QMenu*>(QStringLiteral("ObjednavkaM"));
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->actions().contains(action));
  EXPECT_TRUE(action->isVisible());

  // A new session takes the first of the customer's methods.
  EXPECT_EQ(currentMethod(), 1);
  AddItem();
  // 150,00 is method 1's price of 150 from kMethods, shown with a decimal comma.
  EXPECT_EQ(transportRow(), QStringLiteral("Doprava: 150,00"));
  // Adding the item has already written the header with the method to disk.
  EXPECT_EQ(WrittenHeader().Values("DopravaKod"), "1");

  RunDialog([](TransportDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Nastavení dopravy"));
    QListWidget* list = dialog->findChild<QListWidget*>(QStringLiteral("SeznamLB"));
    ASSERT_NE(list, nullptr);
    // Only the customer's methods, the current one preselected.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("PPL balík"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Osobní odběr"));
    EXPECT_EQ(list->currentRow(), 0);
    auto* price_panel = dialog->findChild<QFrame*>(QStringLiteral("DopravaP"));
    auto* free_panel = dialog->findChild<QFrame*>(QStringLiteral("ZdarmaP"));
    auto* price = dialog->findChild<QLineEdit*>(QStringLiteral("CenaE"));
    auto* limit = dialog->findChild<QLineEdit*>(QStringLiteral("LimitE"));
    auto* note = dialog->findChild<QPlainTextEdit*>(QStringLiteral("PoznamkaM"));
    ASSERT_TRUE(price_panel && free_panel && price && limit && note);
    // The pick-up has neither price nor limit: it is not charged.
    testing::PressKey(dialog, Qt::Key_End);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_TRUE(price_panel->isHidden());
    EXPECT_FALSE(free_panel->isHidden());
    // Up to the express, with its price, limit and note.
    testing::PressKey(dialog, Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_FALSE(price_panel->isHidden());
    EXPECT_TRUE(free_panel->isHidden());
    // "80,5" is shown with two decimals. The limit "5 000", written with a space, reads as 5000,
    // and the note's "~" has become a line break.
    EXPECT_EQ(price->text(), QStringLiteral("80,50"));
    EXPECT_EQ(limit->text(), QStringLiteral("5000,00"));
    EXPECT_EQ(note->toPlainText(), QStringLiteral("Doručení do druhého dne.\nPlatba předem."));
    // Return accepts the dialog with the highlighted row.
    testing::PressKey(dialog, Qt::Key_Return);
  });

  // Row 1 is method 2, because numbering starts at 1.
  EXPECT_EQ(currentMethod(), 2);
  EXPECT_EQ(transportRow(), QStringLiteral("Doprava: 80,50"));
  const tables::TINIStringList header = WrittenHeader();
  // Both ZpusobDopravy and DopravaKod hold the method's number. DopravaNazev and DopravaDPH come
  // from that method's Nazev and DPH lines.
  EXPECT_EQ(header.Values("ZpusobDopravy"), "2");
  EXPECT_EQ(header.Values("DopravaKod"), "2");
  EXPECT_EQ(header.Values("DopravaNazev"), "PPL expres");
  EXPECT_EQ(header.Values("DopravaDPH"), "21");

  // The free pick-up: nothing charged.
  RunDialog([](TransportDialog* dialog) {
    testing::PressKey(dialog, Qt::Key_End);
    testing::PressKey(dialog, Qt::Key_Return);
  });
  EXPECT_EQ(currentMethod(), 3);
  // The pick-up has no price, so the row shows 0,00.
  EXPECT_EQ(transportRow(), QStringLiteral("Doprava: 0,00"));
  EXPECT_EQ(WrittenHeader().Values("DopravaKod"), "3");
}

TEST_F(TransportDialogTest, EscapeChangesNothing) {
  AddItem();
  RunDialog([](TransportDialog* dialog) {
    // Down highlights method 2, but Escape closes the dialog without taking it.
    testing::PressKey(dialog, Qt::Key_Down);
    testing::PressKey(dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(currentMethod(), 1);
  EXPECT_EQ(transportRow(), QStringLiteral("Doprava: 150,00"));
  EXPECT_EQ(WrittenHeader().Values("DopravaKod"), "1");
}

// The session started again takes the method from the order header of `mirvo.ord`.
TEST_F(TransportDialogTest, TheChosenMethodSurvivesARestart) {
  AddItem();
  RunDialog([](TransportDialog* dialog) {
    testing::PressKey(dialog, Qt::Key_Down);
    testing::PressKey(dialog, Qt::Key_Return);
  });
  ASSERT_EQ(currentMethod(), 2);
  // The program is destroyed and built again from the same folder and options, so the order and
  // its method can come only from the files on disk.
  StopProgram();
  StartProgram();
  ASSERT_EQ(program_->session().order().obj().TotalRowCount(), 1u);
  EXPECT_EQ(currentMethod(), 2);
  EXPECT_EQ(transportRow(), QStringLiteral("Doprava: 80,50"));
}

}  // namespace
}  // namespace mirvo::ui
