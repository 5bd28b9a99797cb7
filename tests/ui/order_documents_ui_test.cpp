// The order's file actions from the main window on the offscreen platform: "Uložit...",
// "Otevřít...", "Nová", "Kopie objednávky" and "Export..." in the "Objednávka" menu with their
// keys, and the service decoders, with a scripted file chooser in place of QFileDialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "app/file_choice.h"
#include "app/session.h"
#include "catalog/price_tables.h"
#include "config/settings_file.h"
#include "mirvoctl/demo.h"
#include "order/item_entry.h"
#include "support/temp_files.h"
#include "text/cp1250.h"
#include "text/files.h"
#include "ui/file_dialogs.h"
#include "ui/main_window.h"
#include "ui/program.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

namespace fs = std::filesystem;
using testing::BoxAnswerer;
using testing::ProcessEventsFor;

// The same passphrase seals the demo folder in SetUp and is handed to the program in Start(), so
// the program can open the files the demo wrote.
constexpr char kPassphrase[] = "heslo kontejneru dokladu v okne";

// Stands in for the file dialog: every request is recorded in `choices`, and the answers are
// handed out in the order the test queued them.
class ScriptedChooser : public app::FileChooser {
 public:
  std::optional<fs::path> Choose(const app::FileChoice& choice) override {
    // Recorded before any answer is taken, so a test can count and inspect requests even when they
    // were cancelled.
    choices.push_back(choice);
    // An exhausted queue behaves like a cancelled dialog and returns no path.
    if (answers.empty()) return std::nullopt;
    std::optional<fs::path> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // A queued `std::nullopt` also means cancel; the dealer test uses one to stop after the folder
  // is offered.
  std::deque<std::optional<fs::path>> answers;
  std::vector<app::FileChoice> choices;
};

// Confirms every item dialog without showing it, always at unit price 25.
class FixedEntry : public order::ItemEntryDialog {
 public:
  std::optional<order::ItemEntry> Show(const order::ItemDialogRequest&) override {
    order::ItemEntry entry;
    entry.result = 1;
    // Post-increment gives a rising quantity: the first item gets 1, the second 2, the third 3, so
    // lines added in one test differ in "ks".
    entry.quantity = quantity++;
    entry.unit_price = 25;
    entry.no_discount = "0";
    return entry;
  }
  double quantity = 1;
};

// The part of an order line the tests compare before and after save, open and reload: its EAN and
// its quantity "ks".
struct LineFacts {
  std::string ean;
  double ks;
  bool operator==(const LineFacts&) const = default;
};

class OrderDocumentsUiTest : public ::testing::Test {
 protected:
  // Each test gets a fresh demo folder under its own temporary directory; the program itself is
  // started later by Start(), so a test can change the supplier configuration first.
  void SetUp() override {
    const securefile::SecureFiles files(kPassphrase);
    mirvoctl::DemoOptions demo;
    demo.sources = mirvoctl::DefaultDemoSources();
    demo.target = root_ / "program";
    demo.items = 150;
    demo.seed = 4;
    ASSERT_TRUE(mirvoctl::WriteDemoFolder(demo, files).ok());
  }
  void Start() {
    options_.folder = root_ / "program";
    options_.executable = root_ / "program" / "mirvo";
    options_.user_settings_file = root_ / "user" / "user.ini";
    options_.passphrase = kPassphrase;
    // The probe reports no connection every time it is asked.
    options_.connection_probe = [] { return false; };
    // Whatever start-up asks (a dealer's first start does) is answered; the tests' own boxes
    // are recorded by their own answerer.
    auto start_boxes = std::make_unique<BoxAnswerer>();
    program_ = std::make_unique<Program>(options_);
    ASSERT_TRUE(program_->Start());
    ProcessEventsFor(20);
    // The start-up answerer is read and destroyed before the test's own answerer exists, so a
    // test's `seen()` holds only its own boxes.
    start_seen_ = start_boxes->seen();
    start_boxes.reset();
    // The fake item dialog and the scripted chooser are attached only after start-up, so nothing
    // during start consults them.
    program_->session().AttachItemDialog(&entry_);
    program_->session().documents().AttachChooser(&chooser_);
    ProcessEventsFor(20);
  }
  void TearDown() override {
    // The item dialog is detached before the program is destroyed.
    if (program_) program_->session().AttachItemDialog(nullptr);
    program_.reset();
  }
  // Rewrites the sealed supplier configuration `c.dez`, writing each line at position 0 of the
  // "Klient" section; the tests call it before Start() so that the started program loads it.
  void AddKlientKeys(const std::vector<std::string>& lines) {
    const securefile::SecureFiles files(kPassphrase);
    tables::TINIStringList config;
    const fs::path c = root_ / "program" / "Data" / "c.dez";
    ASSERT_TRUE(config.LoadFromZIPDes(files, c).ok());
    for (const std::string& line : lines) config.WriteStringAt("Klient", 0, line);
    ASSERT_TRUE(config.SaveToZIPDes(files, c).ok());
  }
  // Returns null when the window has no action of that object name; most tests dereference the
  // result directly.
  QAction* Action(const char* name) {
    return program_->window()->findChild<QAction*>(QString::fromLatin1(name));
  }
  tables::MemTable& obj() { return program_->session().order().obj(); }
  // Adds exactly `count` items from the price list, in visible order, and fails the test if fewer
  // are added.
  void AddItems(int count) {
    tables::MemTable& data = program_->catalog().data();
    int added = 0;
    // Iterates a copy of the visible row numbers that is taken before any item is added.
    for (uint32_t row : std::vector<uint32_t>(data.VisibleRows())) {
      if (added == count) break;
      // Rows with `kOdmena` or `kNeobjednat` equal to 1 are skipped; the tests do not add these
      // items.
      if (data.NumberAt(row, catalog::kOdmena) == 1 ||
          data.NumberAt(row, catalog::kNeobjednat) == 1)
        continue;
      ASSERT_TRUE(data.GotoRow(row));
      // `added` comes from the add call's own result, so a row that adds nothing does not count
      // toward `count`.
      added += static_cast<int>(program_->session().order().PridatAExecute().added);
    }
    ASSERT_EQ(added, count);
  }
  // Reads the lines in storage order 0..TotalRowCount-1, so two calls compare equal only when
  // order, EANs and quantities all match.
  std::vector<LineFacts> Lines() {
    std::vector<LineFacts> out;
    for (uint32_t r = 0; r < obj().TotalRowCount(); ++r) {
      const tables::RowView row(obj(), r);
      out.push_back({row.AsString("EAN"), row.AsFloat("ks")});
    }
    return out;
  }
  // The amount to pay as the window's label shows it; the tests compare it as text.
  QString ToPay() {
    return program_->window()->findChild<QLabel*>(QStringLiteral("KUhradeL"))->text();
  }

  app::SessionOptions options_;
  QStringList start_seen_;
  mirvo::testing::TempDir temp_{"mirvo-documentsui"};
  // Binds to `temp_`'s path; this works only because `temp_` is declared, and so constructed,
  // before `root_`.
  const fs::path& root_ = temp_.path();
  ScriptedChooser chooser_;
  FixedEntry entry_;
  // Declared last, so the program is destroyed before the chooser, the item dialog and the
  // temporary folder it uses.
  std::unique_ptr<Program> program_;
};

// The Open and Save items have Ctrl+O and Ctrl+S, New has Ctrl+N, and Copy and Export have no
// shortcut (an empty sequence).
TEST_F(OrderDocumentsUiTest, TheFileActionsAreInTheOrderMenuWithTheirKeys) {
  Start();
  auto* menu = program_->window()->findChild<QMenu*>(QStringLiteral("ObjednavkaM"));
  ASSERT_NE(menu, nullptr);
  struct Row {
    const char* name;
    QString text;
    QKeySequence keys;
  };
  const Row rows[] = {
      {"NovaA", QStringLiteral("Nová"), QKeySequence(Qt::CTRL | Qt::Key_N)},
      {"NacistA", QStringLiteral("Otevřít..."), QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"UlozitA", QStringLiteral("Uložit..."), QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"DupliA", QStringLiteral("Kopie objednávky"), QKeySequence()},
      {"ExportA", QStringLiteral("Export..."), QKeySequence()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QAction* action = Action(row.name);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(menu->actions().contains(action));
    EXPECT_EQ(action->text(), row.text);
    EXPECT_EQ(action->shortcut(), row.keys);
  }
  EXPECT_EQ(Action("NacistA")->statusTip(), QStringLiteral("Načíst objednávku"));
  EXPECT_EQ(Action("UlozitA")->statusTip(), QStringLiteral("Uložit objednávku"));
  // The data-file exports wait for the supplier's `ExportDez`.
  EXPECT_FALSE(Action("ExportDezToFileA")->isVisible());
}

TEST_F(OrderDocumentsUiTest, SaveNewAndOpenFromTheMenuGiveTheSameLinesAndTotals) {
  Start();
  AddItems(3);
  const std::vector<LineFacts> lines = Lines();
  const QString to_pay = ToPay();
  const fs::path saved = root_ / "okno.obj";
  // Only one box is expected: the confirmation that New asks before it clears the lines.
  BoxAnswerer boxes;  // "Ano" to every question
  chooser_.answers = {saved};
  Action("UlozitA")->trigger();
  ASSERT_TRUE(fs::exists(saved));
  Action("NovaA")->trigger();
  EXPECT_EQ(obj().TotalRowCount(), 0u);
  // After New the order is empty, so the label must differ from the total of three items.
  EXPECT_NE(ToPay(), to_pay);
  chooser_.answers = {saved};
  Action("NacistA")->trigger();
  EXPECT_EQ(Lines(), lines);
  EXPECT_EQ(ToPay(), to_pay);
  ASSERT_EQ(boxes.seen().size(), 1) << boxes.seen().join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(boxes.seen()[0].startsWith(QStringLiteral("Potvrzení: Opravdu si přejete vymazat")));
  // Save and Open each ask the chooser once, and New never does; the second request is Open's,
  // which gets the open filter.
  ASSERT_EQ(chooser_.choices.size(), 2u);
  EXPECT_EQ(chooser_.choices[1].filter, app::kOpenFilter);
}

TEST_F(OrderDocumentsUiTest, ADamagedFileOpenedFromTheMenuChangesNothing) {
  Start();
  AddItems(2);
  const std::vector<LineFacts> lines = Lines();
  const QString to_pay = ToPay();
  // A header followed by junk, written to the file that Open will be given.
  ASSERT_TRUE(text::WriteFileAtomic(root_ / "poskozena.obj", "[Objednavka]\r\nx").ok());
  BoxAnswerer boxes;
  chooser_.answers = {root_ / "poskozena.obj"};
  Action("NacistA")->trigger();
  EXPECT_EQ(Lines(), lines);
  EXPECT_EQ(ToPay(), to_pay);
  // The load error is the second box; the text of the first box is not checked here.
  ASSERT_EQ(boxes.seen().size(), 2) << boxes.seen().join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(boxes.seen()[1],
            QStringLiteral("Chyba: Chyba při načítání souboru \"poskozena.obj\"."));
}

TEST_F(OrderDocumentsUiTest, ACopyFromTheMenuHasNewLineIdentifiers) {
  Start();
  AddItems(2);
  // Gives each line a marked identifier ("stary1", "stary2" from RecNo) so that the copy's
  // identifiers can be told apart.
  for (obj().First(); !obj().Eof(); obj().Next()) {
    ASSERT_TRUE(obj().Edit().ok());
    ASSERT_TRUE(
        obj().SetString("UUID_DOKLAD_X_ZBOZI", "stary" + std::to_string(obj().RecNo())).ok());
    ASSERT_TRUE(obj().Post().ok());
  }
  BoxAnswerer boxes;
  chooser_.answers = {root_ / "vzor.obj"};
  Action("UlozitA")->trigger();
  chooser_.answers = {root_ / "vzor.obj"};
  // The copy is read from the file that was just saved.
  Action("DupliA")->trigger();
  ASSERT_EQ(obj().TotalRowCount(), 2u);
  for (uint32_t r = 0; r < 2; ++r) {
    const std::string id = tables::RowView(obj(), r).AsString("UUID_DOKLAD_X_ZBOZI");
    EXPECT_EQ(id.size(), 22u);
    // `rfind(prefix, 0)` matches only at position 0, so this checks that the identifier does not
    // start with "stary".
    EXPECT_EQ(id.rfind("stary", 0), std::string::npos);
  }
  EXPECT_EQ(program_->session().documents().order_id().size(), 22u);
}

TEST_F(OrderDocumentsUiTest, ADealersSaveFromTheMenuLandsInTodaysSubfolder) {
  AddKlientKeys({"Dealer=1"});
  Start();
  AddItems(1);
  BoxAnswerer boxes;
  // Cancels the dialog: the test needs only the folder that Save offers, and nothing gets written.
  chooser_.answers = {std::nullopt};
  Action("UlozitA")->trigger();
  ASSERT_EQ(chooser_.choices.size(), 1u);
  const fs::path folder = chooser_.choices[0].folder;
  EXPECT_EQ(folder.parent_path(), root_ / "program" / "Obj");
  // The offered folder under "Obj" has a six-character name and already exists before the dialog
  // answers.
  EXPECT_EQ(folder.filename().string().size(), 6u);
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(OrderDocumentsUiTest, TheExportFromTheMenuWritesSemicolonLines) {
  Start();
  AddItems(2);
  chooser_.answers = {root_ / "export.txt"};
  Action("ExportA")->trigger();
  auto bytes = text::ReadWholeFile(root_ / "export.txt");
  ASSERT_TRUE(bytes.ok());
  // The export is read back as CP1250 and converted to UTF-8 before searching, so Czech text
  // compares correctly.
  const std::string content = text::Cp1250ToUtf8(*bytes);
  // The second item appears as a line "2=<EAN>;" that starts after a CRLF; the export has no
  // "[Odberatel]" section.
  EXPECT_NE(content.find("\r\n2=" + Lines()[1].ean + ";"), std::string::npos);
  EXPECT_EQ(content.find("[Odberatel]"), std::string::npos);
}

TEST_F(OrderDocumentsUiTest, TheServiceDecodersOnGoodAndBadFiles) {
  // With `ExportDez=1` the data-file actions are visible and `ExportDezToFilesA` sits in the
  // "NastrojeM" menu.
  AddKlientKeys({"ExportDez=1"});
  Start();
  EXPECT_TRUE(Action("ExportDezToFileA")->isVisible());
  auto* tools = program_->window()->findChild<QMenu*>(QStringLiteral("NastrojeM"));
  EXPECT_TRUE(tools->actions().contains(Action("ExportDezToFilesA")));
  AddItems(1);
  BoxAnswerer boxes;
  chooser_.answers = {root_ / "nahled.obj"};
  Action("UlozitA")->trigger();

  // `OtevriObj`: the sealed file's lines in the information window, or the one line saying no.
  ASSERT_TRUE(text::WriteFileAtomic(root_ / "spatny.obj", "nic").ok());
  // The same action is run on a file the program saved and on plain text; the information window's
  // title carries the file name in both cases.
  for (const char* name : {"nahled.obj", "spatny.obj"}) {
    chooser_.answers = {root_ / name};
    Action("OtevriObj")->trigger();
    auto* info = program_->window()->findChild<QDialog*>(QStringLiteral("InfoF"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->windowTitle(),
              QStringLiteral("Otevřená objendávka - ") + QString::fromLatin1(name));
    const QString text =
        info->findChild<QPlainTextEdit*>(QStringLiteral("InfoMemo"))->toPlainText();
    if (std::string(name) == "nahled.obj") {
      EXPECT_TRUE(text.contains(QStringLiteral("[Polozky]")));
    } else {
      EXPECT_EQ(text, QStringLiteral("Soubor se nepodařilo otevřít.\n"));
    }
  }

  // A pack unpacked into a folder, and a file that is no table.
  const securefile::SecureFiles& files = program_->session().files();
  ASSERT_TRUE(text::WriteFileAtomic(root_ / "a.txt", "obsah").ok());
  // A real pack made with the session's own `SecureFiles`, so the unpacking action can open it.
  ASSERT_TRUE(files.PackFilesToSecureFile(root_, {"a.txt"}, root_ / "balik.des").ok());
  fs::create_directory(root_ / "ven");
  // Unpacking asks the chooser twice: first for the pack, then for the target folder.
  chooser_.answers = {root_ / "balik.des", root_ / "ven"};
  Action("RozbalDesFiles")->trigger();
  EXPECT_EQ(*text::ReadWholeFile(root_ / "ven" / "a.txt"), "obsah");
  chooser_.answers = {root_ / "spatny.obj"};
  Action("ExportDezToFileA")->trigger();
  ProcessEventsFor(20);
  // The last two boxes are the unpack report followed by the format error that `ExportDezToFileA`
  // gives for "spatny.obj".
  ASSERT_GE(boxes.seen().size(), 2);
  EXPECT_EQ(boxes.seen()[boxes.seen().size() - 2],
            QStringLiteral("Informace: Rozbaleno do ") +
                QString::fromStdString((root_ / "ven").string()));
  EXPECT_EQ(boxes.seen().last(), QStringLiteral("Informace: Chybný formát souboru !"));
}

// The import module rewrites `mirvo.ord` while it runs: coming back to the window shows it.
TEST_F(OrderDocumentsUiTest, TheWindowsNextActivationReloadsAnOrderChangedOnDisk) {
  Start();
  AddItems(3);
  const std::vector<LineFacts> three = Lines();
  const fs::path working = root_ / "program" / "mirvo.ord";
  // Keeps the three-line working file before New and one added item overwrite it.
  fs::copy_file(working, root_ / "tri.ord");
  BoxAnswerer boxes;
  Action("NovaA")->trigger();
  AddItems(1);
  ASSERT_EQ(obj().TotalRowCount(), 1u);

  MainWindow* window = program_->window();
  window->show();
  window->activateWindow();
  ProcessEventsFor(50);
  // The reload is triggered by an activation event, so the test first makes sure the window is
  // active.
  ASSERT_TRUE(window->isActiveWindow());
  fs::copy_file(root_ / "tri.ord", working, fs::copy_options::overwrite_existing);
  // Setting the flag alone does not reload anything; the activation event below must follow, and
  // afterwards the flag reads false again.
  program_->session().documents().MarkChangedOnDisk();
  QEvent activation(QEvent::ActivationChange);
  QCoreApplication::sendEvent(window, &activation);
  ProcessEventsFor(20);
  EXPECT_FALSE(program_->session().documents().changed_on_disk());
  EXPECT_EQ(Lines(), three);
}

// The name filters the window's file dialog gets from the actions' filters.
TEST(QtNameFiltersTest, PatternsAreSeparatedByBlanksInsideTheLastParentheses) {
  EXPECT_EQ(QtNameFilters(std::string(app::kOpenFilter)),
            (QStringList{QStringLiteral("Soubory pro Mirvo (*.obj *.nab)"),
                         QStringLiteral("Soubory s objednávkami (*.obj)"),
                         QStringLiteral("Soubory s nabídkami (*.nab)"),
                         QStringLiteral("Všechny soubory (*.*)")}));
  // A "description|pattern;pattern" filter becomes "description (pattern pattern)".
  EXPECT_EQ(QtNameFilters("Soubory OBJ|*.obj;*.ord"),
            QStringList{QStringLiteral("Soubory OBJ (*.obj *.ord)")});
  // A string without "|" is passed through unchanged as a single filter.
  EXPECT_EQ(QtNameFilters("Soubory *.obj"), QStringList{QStringLiteral("Soubory *.obj")});
}

}  // namespace
}  // namespace mirvo::ui
