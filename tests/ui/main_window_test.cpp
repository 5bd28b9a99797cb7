// The program started on prepared folders, as a user would start it: the splash, the start-up
// sequence, the main window with its caption, panels, status bar and timers.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/timers.h"
#include "config/passwords.h"
#include "config/settings_file.h"
#include "config/user_settings.h"
#include "securefile/securefile.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "ui/main_window.h"
#include "ui/price_grid.h"
#include "ui/program.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

namespace fs = std::filesystem;
using testing::BoxAnswerer;
using testing::DragSplitter;
using testing::ProcessEventsFor;

// Passphrase shared by every container the fixture writes (supplier configuration, profile,
// language file) and also handed to the program through Options, so the program can open what the
// test prepared.
constexpr char kPassphrase[] = "zkusebni heslo kontejneru";

// Each test gets its own temporary root, with the program folder under it and the user settings
// file in a sibling "user" folder. The program exists only after Start, or after a test builds it
// directly.
class ProgramTest : public ::testing::Test {
 protected:
  // The program folder must exist before any Write helper puts a file into it.
  void SetUp() override { fs::create_directories(folder_); }
  // Destroys the program, with its windows and timers, while the temporary folders still exist.
  void TearDown() override { program_.reset(); }

  // The supplier's configuration as the supplier ships it: a compressed container in Data.
  void WriteSupplierConfig(const std::vector<std::string>& lines) {
    // Data is made here because a fresh folder only gets it from the program's own start-up, as
    // the empty-folder test shows.
    fs::create_directories(folder_ / "Data");
    const securefile::SecureFiles files(kPassphrase);
    // ASSERT_TRUE in a void helper only leaves the helper; the calling test keeps running after a
    // failed write.
    ASSERT_TRUE(tables::TINIStringList(lines).SaveToZIPDes(files, folder_ / "Data" / "c.dez").ok());
  }
  void WriteProfile(const std::vector<std::string>& lines) {
    const securefile::SecureFiles files(kPassphrase);
    // The customer profile lies in the program folder itself, not in Data, and uses the same
    // passphrase.
    ASSERT_TRUE(tables::TINIStringList(lines).SaveToZIPDes(files, folder_ / "mirvo.adr").ok());
  }
  void WriteSetting(const char* section, const char* key, const std::string& value) {
    // Each call opens mirvo.ini anew and writes one key, so tests can set several keys before
    // Start shapes the first run.
    config::SettingsFile settings(folder_ / "mirvo.ini");
    ASSERT_TRUE(settings.WriteString(section, key, value).ok());
  }
  // A new reader on each call, so checks read mirvo.ini as it is on disk at that moment.
  config::SettingsFile Settings() const { return config::SettingsFile(folder_ / "mirvo.ini"); }

  app::SessionOptions Options() {
    app::SessionOptions options;
    options.folder = folder_;
    options.executable = folder_ / "mirvo";
    options.user_settings_file = root_ / "user" / "user.ini";
    options.passphrase = kPassphrase;
    // This wall clock gives the panels "Čas: 14:07:09" and "Datum: 5.3.2024"; today below names
    // the same day.
    options.clock = [] { return app::LocalDateTime{2024, 3, 5, 14, 7, 9, 0}; };
    // Start-up takes 1.234 s on this clock.
    options.monotonic = [calls = 0]() mutable {
      const auto base = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
      return calls++ == 0 ? base : base + std::chrono::milliseconds(1234);
    };
    options.today = [] {
      return std::chrono::year_month_day{std::chrono::year{2024}, std::chrono::March,
                                         std::chrono::day{5}};
    };
    // Reads connected_ when called, not when Options is built, so a test can flip it after start
    // and the next connection check sees the change.
    options.connection_probe = [this] { return connected_; };
    // Only with writable_ false is every read-write open refused, which puts the program into
    // browse-only mode; otherwise the option keeps its default.
    if (!writable_) options.can_open_read_write = [](const fs::path&) { return false; };
    return options;
  }

  // Starts the program and lets the first events (show, activation) run.
  bool Start() {
    // Assigning destroys any earlier program first, so a test that starts twice gets a fresh one.
    program_ = std::make_unique<Program>(Options());
    const bool started = program_->Start();
    // 50 ms of events let the window show and activate; the first activation writes mirvo.ini,
    // which several tests read right after Start.
    ProcessEventsFor(50);
    return started;
  }

  // Precondition: program_ has been made, by Start or directly; before that this dereferences
  // null.
  MainWindow* window() { return program_->window(); }
  template <class W>
  W* Find(const char* name) {
    // findChild searches every descendant by object name and returns null when the name is absent
    // or the object is not of type W.
    return window()->findChild<W*>(QString::fromLatin1(name));
  }
  // Panels used below: 0 time, 1 date, 2 status tip, 4 version, 5 online indicator, 6 start-up
  // time.
  QString Panel(int index) { return window()->statusPanel(index)->text(); }

  mirvo::testing::TempDir temp_{"mirvo-ui"};
  // Valid because temp_ is declared, and so built, before this reference and folder_, which
  // depends on it.
  const fs::path& root_ = temp_.path();
  const fs::path folder_ = root_ / "program";
  // Starts true, so the connection icon first reads as connected.
  bool connected_ = true;
  bool writable_ = true;
  std::unique_ptr<Program> program_;
};

// Index 5 is "Dealer=0", the registered-customer role; the trailing blank line lets tests insert
// keys with end() - 1 so they fall into the [Klient] section.
std::vector<std::string> CustomerConfig() {
  return {"[Dodavatel]",
          "Firma=Velkoobchod Novák s.r.o.",
          "[FTP]",
          "Server=localhost",
          "[Klient]",
          "Dealer=0",
          ""};
}

// BoxAnswerer records the text of every box shown while it lives and answers it, so Start never
// waits on the user.
TEST_F(ProgramTest, EmptyFolderStartsWithCzechShellAndReportsMissingData) {
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());

  // The supplier's configuration is missing and so is the price list: both are said.
  ASSERT_GE(boxes.seen().size(), 2) << boxes.seen().join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(boxes.seen()[0].startsWith(QStringLiteral("Chyba: Chyba v konfigura")))
      << boxes.seen()[0].toStdString();
  EXPECT_TRUE(boxes.seen().last().contains(QStringLiteral("nový ceník")));

  EXPECT_TRUE(window()->isVisible());
  // No company name: the caption ends with the role, not with a blank.
  EXPECT_EQ(window()->windowTitle(), QStringLiteral("MIRVO - registrovaný zákazník"));
  EXPECT_EQ(program_->splashRoleText(), "KLIENT");
  // Start-up creates these three folders even in an empty program folder.
  for (const char* folder : {"Data", "Pic", "Obj"}) EXPECT_TRUE(fs::is_directory(folder_ / folder));

  EXPECT_EQ(Panel(0), QStringLiteral("Čas: 14:07:09"));
  EXPECT_EQ(Panel(1), QStringLiteral("Datum: 5.3.2024"));
  // 1234 ms of start-up are shown as seconds, a colon, then milliseconds.
  EXPECT_EQ(Panel(6), QStringLiteral("Start: 1:234"));
  // No mirvo.ini: the first activation is the first run and asks nothing further; it writes the
  // settings file, with the layout and the window's place, so that the next start is no first
  // start again.
  EXPECT_TRUE(program_->session().main().activated());
  ASSERT_TRUE(fs::exists(folder_ / "mirvo.ini"));
  // A first run stores the default layout, a default-built LayoutSizes.
  EXPECT_EQ(app::ReadLayout(Settings()), app::LayoutSizes{});
  const auto geometry = app::ReadWindowGeometry(Settings());
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->width, window()->width());
  EXPECT_EQ(geometry->height, window()->height());
  EXPECT_FALSE(geometry->maximised);
}

TEST_F(ProgramTest, CustomerFolderShowsCaptionPanelsStatusBarAndTimers) {
  // CustomerConfig carries the company name used in the title, and the profile enables the price
  // list.
  WriteSupplierConfig(CustomerConfig());
  WriteProfile({"Cenik=1"});
  WriteSetting("Odberatel", "Firma", "Železářství Dvořák");
  WriteSetting("Setup", "Verze", "0.500");
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());

  EXPECT_EQ(window()->windowTitle(),
            QStringLiteral("MIRVO - registrovaný zákazník Železářství Dvořák"));
  EXPECT_EQ(program_->splashRoleText(), "KLIENT");

  for (const char* name :
       {"LevyP", "GridPanel", "ObjednavkaP", "DataGrid", "ObjGrid", "FiltrE", "OdeslatB"}) {
    auto* widget = Find<QWidget>(name);
    ASSERT_NE(widget, nullptr) << name;
    EXPECT_TRUE(widget->isVisible()) << name;
  }
  // Without a tree file the group tree stays hidden and the catalogue shows all items.
  ASSERT_NE(Find<QWidget>("SkupinyTree"), nullptr);
  EXPECT_FALSE(Find<QWidget>("SkupinyTree")->isVisible());
  EXPECT_EQ(Find<QRadioButton>("VseR")->text(), QStringLiteral("Vše"));
  EXPECT_EQ(Find<QRadioButton>("SkupinyR")->text(), QStringLiteral("Skupiny"));
  EXPECT_TRUE(Find<QRadioButton>("VseR")->isChecked());
  // Without the supplier's switches: no favourites, no additional filters, no developer panel.
  EXPECT_FALSE(Find<QWidget>("OblibeneTree")->isVisible());
  EXPECT_FALSE(Find<QWidget>("FiltryP")->isVisible());
  EXPECT_FALSE(Find<QWidget>("PanePomVyvoj")->isVisible());

  EXPECT_EQ(Panel(0), QStringLiteral("Čas: 14:07:09"));
  EXPECT_EQ(Panel(1), QStringLiteral("Datum: 5.3.2024"));
  EXPECT_EQ(Panel(4), QStringLiteral("1.000"));
  EXPECT_FALSE(window()->statusPanel(5)->isVisible());  // customers have no OnLine/OffLine
  EXPECT_EQ(Panel(6), QStringLiteral("Start: 1:234"));
  EXPECT_EQ(window()->connectionIcon()->toolTip(), QStringLiteral("Připojen k internetu"));

  // Each row of the timer table gives a name, an interval and whether the timer runs from
  // creation.
  for (const auto& row : app::kMainWindowTimers) {
    QTimer* timer = window()->timer(row.name);
    ASSERT_NE(timer, nullptr) << row.name;
    EXPECT_EQ(timer->interval(), row.interval_ms) << row.name;
    // All are as created, except the connection watch, which the first check started, and the
    // step timer: the folder has no price list, so its download waits for the next turn.
    const bool running = row.active_at_creation || row.name == app::timer::kPripojeniTimer ||
                         row.name == app::timer::kOdpojitTimer;
    EXPECT_EQ(timer->isActive(), running) << row.name;
  }

  // The step left waiting is opening the price-list update.
  EXPECT_EQ(program_->session().updating().steps().pending_action(),
            update::pending::kOpenPriceListUpdate);

  // The first activation stored the running version.
  EXPECT_EQ(Settings().ReadString("Setup", "Verze"), "1.000");
  EXPECT_EQ(Find<QAction>("ZjednodusitA")->text(), QStringLiteral("Zjednodušená verze"));
  EXPECT_TRUE(Find<QAction>("HesloA")->isVisible());
}

TEST_F(ProgramTest, HybridDealerShowsRoleAndOnLineIndicator) {
  auto lines = CustomerConfig();
  // Replaces "Dealer=0" in place; HybridDealer=1 is appended after the blank line with no new
  // header, so it stays in the [Klient] section.
  lines[5] = "Dealer=1";
  lines.push_back("HybridDealer=1");
  WriteSupplierConfig(lines);
  WriteSetting("Odberatel", "Firma", "Obchodní zástupce");
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());

  EXPECT_EQ(window()->windowTitle(), QStringLiteral("MIRVO - Dealer Obchodní zástupce"));
  EXPECT_EQ(program_->splashRoleText(), "DEALER");
  QLabel* indicator = window()->statusPanel(5);
  EXPECT_TRUE(indicator->isVisible());
  EXPECT_EQ(indicator->text(), QStringLiteral("OnLine"));
  EXPECT_EQ(indicator->width(), 60);
  // The indicator appears only for this role: 60 px wide, with "OnLine" in green.
  EXPECT_EQ(indicator->palette().color(QPalette::WindowText), QColor(0, 128, 0));
}

TEST_F(ProgramTest, OnlineModeCaptionAndDisconnectTimer) {
  auto lines = CustomerConfig();
  lines.push_back("Online=1");
  WriteSupplierConfig(lines);
  WriteSetting("Odberatel", "Firma", "Firma");
  BoxAnswerer boxes;
  // Built without Start, so no events run; title and timer are checked right after Program::Start
  // returns.
  program_ = std::make_unique<Program>(Options());
  ASSERT_TRUE(program_->Start());
  EXPECT_EQ(window()->windowTitle(), QStringLiteral("MIRVO online - registrovaný zákazník Firma"));
  // In online mode kOdpojitTimer is running at once.
  EXPECT_TRUE(window()->timer(app::timer::kOdpojitTimer)->isActive());
}

TEST_F(ProgramTest, BrowseOnlyHidesTheOrderPanel) {
  WriteSupplierConfig(CustomerConfig());
  // Must be set before Start, because Options reads writable_ when the program is built.
  writable_ = false;
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());
  EXPECT_TRUE(program_->session().modes().browse_only);
  EXPECT_FALSE(Find<QWidget>("ObjednavkaP")->isVisible());
  // Only the order panel goes; the price list stays.
  EXPECT_TRUE(Find<QWidget>("GridPanel")->isVisible());
}

// Diagnostic mode shows the developer panel; its buttons list the price list's columns.
TEST_F(ProgramTest, TheDeveloperPanelListsThePriceListColumns) {
  std::vector<std::string> config = CustomerConfig();
  // Inserted before the trailing blank line, so the key lands in [Klient].
  config.insert(config.end() - 1, "Vyvoj=1");
  WriteSupplierConfig(config);
  WriteSetting("Setup", "Verze", "1.000");
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Find<QWidget>("PanePomVyvoj")->isVisible());
  // Counting from here leaves out the boxes from start-up.
  const qsizetype before = boxes.seen().size();
  Find<QPushButton>("ButPomVyvoj")->click();
  ProcessEventsFor(20);
  ASSERT_EQ(boxes.seen().size(), before + 1);
  // Box text after its first ": " holds one column per line. Each line starts with the number
  // right-aligned to two places: index 0 gives " 1EAN" and index 9 gives "10".
  const QStringList fields = boxes.seen().back().section(QStringLiteral(": "), 1).split('\n');
  ASSERT_GT(fields.size(), 10);
  EXPECT_EQ(fields[0], QStringLiteral(" 1EAN"));
  EXPECT_EQ(fields[1], QStringLiteral(" 2Nazev"));
  EXPECT_TRUE(fields[9].startsWith(QStringLiteral("10"))) << fields[9].toStdString();
  EXPECT_TRUE(boxes.seen().back().startsWith(QStringLiteral("Informace: ")));

  // The second button lists the same columns by name alone, so both lists have the same length.
  Find<QPushButton>("BitBtn2")->click();
  ProcessEventsFor(20);
  ASSERT_EQ(boxes.seen().size(), before + 2);
  const QStringList names = boxes.seen().back().section(QStringLiteral(": "), 1).split('\n');
  ASSERT_EQ(names.size(), fields.size());
  EXPECT_EQ(names[0], QStringLiteral("EAN"));

  // The developer's query window (closed again by the box answerer).
  Find<QPushButton>("ButDotaz")->click();
  ProcessEventsFor(20);
  ASSERT_EQ(boxes.seen().size(), before + 3);
  EXPECT_EQ(boxes.seen().back(), QStringLiteral("Dotaz: "));
}

// With the supplier's stock update on, the price list's header tells when stock was last
// updated (or that it never was); without it the header says nothing about stock.
TEST_F(ProgramTest, ThePriceListHeaderShowsTheLastStockUpdate) {
  struct Case {
    const char* supplier_key;
    const char* stored;  // CasAktualizovatStavy, null: none
    const char* shown;   // null: the label is hidden
  };
  // Stock update on with a stored time shows that time; on with none shows the not-updated text;
  // off hides the label even when a time is stored.
  const Case cases[] = {
      {"AktualizovatStavy=1", "5.3.2024 13:55:02", "Stav zásob: 5.3.2024 13:55:02"},
      {"AktualizovatStavy=1", nullptr, "Stav zásob: -- neaktualizováno --"},
      {"AktualizovatStavy=0", "5.3.2024 13:55:02", nullptr},
  };
  // Each case writes its own config, restarts the program, and destroys it before the next case
  // writes files.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.supplier_key) + " " + (c.stored ? c.stored : "-"));
    std::vector<std::string> config = CustomerConfig();
    config.insert(config.end() - 1, c.supplier_key);
    WriteSupplierConfig(config);
    // Removed so a time stored by the previous case cannot leak into this one.
    fs::remove(folder_ / "mirvo.ini");
    WriteSetting("Setup", "Verze", "1.000");
    if (c.stored != nullptr) WriteSetting("AktualizovatStavy", "CasAktualizovatStavy", c.stored);
    BoxAnswerer boxes;
    ASSERT_TRUE(Start());
    auto* label = Find<QLabel>("StavyL");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->isVisible(), c.shown != nullptr);
    if (c.shown != nullptr) {
      EXPECT_EQ(label->text(), QString::fromUtf8(c.shown));
    }
    // Destroys this case's program before the next case rewrites the files it read.
    program_.reset();
  }
}

// The import module is offered where the customer's profile enables it: `ImportA` in the menu
// `ModulyM` starts the program "velta" of the program folder, or says that it is not there.
TEST_F(ProgramTest, TheImportModuleIsOfferedByTheProfileAndStartedFromTheProgramFolder) {
  WriteSupplierConfig(CustomerConfig());
  WriteSetting("Setup", "Verze", "1.000");
  {
    // First start: no profile at all, so both the action and its menu stay hidden.
    BoxAnswerer boxes;
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Find<QAction>("ImportA")->isVisible());
    EXPECT_FALSE(Find<QMenu>("ModulyM")->menuAction()->isVisible());
    // Reset inside the block so the first program and its answerer end before the second start.
    program_.reset();
  }
  WriteProfile({"Cenik=1", "Velta=1"});
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());
  QAction* import = Find<QAction>("ImportA");
  ASSERT_TRUE(import->isVisible());
  EXPECT_TRUE(Find<QMenu>("ModulyM")->menuAction()->isVisible());
  QStringList started;
  // Replaces the real launcher; it records the program and folder it is given and reports success.
  window()->setProgramStarter([&started](const QString& program, const QString& folder) {
    started << program << folder;
    return true;
  });
  const qsizetype before = boxes.seen().size();
  import->trigger();
  ProcessEventsFor(20);
  // With no velta file the starter is never called, the open order is not marked changed, and one
  // box says so.
  EXPECT_TRUE(started.isEmpty());
  EXPECT_FALSE(program_->session().documents().changed_on_disk());
  ASSERT_EQ(boxes.seen().size(), before + 1);
  EXPECT_TRUE(boxes.seen().back().endsWith(QStringLiteral("Soubor velta nebyl nalezen.")))
      << boxes.seen().back().toStdString();

  {
    // The scoped stream is flushed and closed before permissions are set.
    std::ofstream(folder_ / "velta") << "#!/bin/sh\n";
  }
  // owner_all includes the execute bit, which turns the file into a program that can be started.
  fs::permissions(folder_ / "velta", fs::perms::owner_all);
  import->trigger();
  ProcessEventsFor(20);
  // The program is the full path of velta, and the folder is the program folder.
  EXPECT_EQ(started, (QStringList{QString::fromStdString((folder_ / "velta").string()),
                                  QString::fromStdString(folder_.string())}));
  // A successful start shows no box.
  EXPECT_EQ(boxes.seen().size(), before + 1);
  // The module may rewrite the open order: the next activation reads it again.
  EXPECT_TRUE(program_->session().documents().changed_on_disk());
}

TEST_F(ProgramTest, SimplifiedModeHidesActionsAndToggles) {
  WriteSupplierConfig(CustomerConfig());
  // JV=1 makes the program start in simplified mode.
  WriteSetting("Setup", "JV", "1");
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());
  QAction* toggle = Find<QAction>("ZjednodusitA");
  EXPECT_FALSE(Find<QAction>("HesloA")->isVisible());
  // Every search command is gone, with its menu and its shortcut.
  const char* searches[] = {"HledatA", "HledatDaleA", "HledatSkupinyA", "HledatZboziA"};
  for (const char* name : searches) {
    EXPECT_FALSE(Find<QAction>(name)->isVisible()) << name;
    EXPECT_FALSE(Find<QAction>(name)->isEnabled()) << name;
  }
  EXPECT_FALSE(Find<QMenu>("HledatM")->menuAction()->isVisible());
  EXPECT_EQ(toggle->text(), QStringLiteral("Plná verze"));
  EXPECT_EQ(toggle->statusTip(), QStringLiteral("Přepnout do plné verze"));

  // Switching to full mode shows the actions again, swaps the toggle's text and stores JV=0 at
  // once.
  toggle->trigger();
  EXPECT_TRUE(Find<QAction>("HesloA")->isVisible());
  for (const char* name : searches) EXPECT_TRUE(Find<QAction>(name)->isEnabled()) << name;
  EXPECT_EQ(toggle->text(), QStringLiteral("Zjednodušená verze"));
  EXPECT_EQ(Settings().ReadString("Setup", "JV"), "0");
}

TEST_F(ProgramTest, LayoutIsRestoredStoredWhenMovedAndReset) {
  WriteSupplierConfig(CustomerConfig());
  WriteSetting("Setup", "GWidth", "200");
  WriteSetting("Setup", "DWidth", "380");
  // Worked case: OHeight 0 gives the order panel 187 px.
  WriteSetting("Setup", "OHeight", "0");  // a stored 0 gives the default 187
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());
  EXPECT_EQ(Find<QWidget>("LevyP")->width(), 200);
  // The price-list width is kept in the layout even though the picture panel is hidden.
  EXPECT_EQ(window()->currentLayout().d_width, 380);  // kept for the picture panel
  EXPECT_EQ(Find<QWidget>("ObjednavkaP")->height(), 187);

  // The user drags the splitter in twenty steps: the seven keys are written together, in one
  // write of the file, once the handle is let go.
  auto* splitter = Find<QSplitter>("HlavniSplitter");
  // Snapshot of the settings file's write count, so the drag can be shown to cost exactly one
  // write.
  const uint64_t writes = program_->session().settings().WriteCount();
  // A 40 px drag takes the left panel from 200 to 240 px and writes once, on release.
  DragSplitter(splitter, 40, 20);
  EXPECT_EQ(Find<QWidget>("LevyP")->width(), 240);
  EXPECT_EQ(program_->session().settings().WriteCount(), writes + 1);
  EXPECT_EQ(Settings().ReadInteger("Setup", "GWidth"), 240);
  EXPECT_EQ(Settings().ReadInteger("Setup", "OHeight"), 187);

  // `StandardA`: the first start's sizes, stored at once.
  Find<QAction>("StandardA")->trigger();
  ProcessEventsFor(20);
  EXPECT_EQ(Find<QWidget>("LevyP")->width(), 159);
  EXPECT_EQ(Settings().ReadInteger("Setup", "GWidth"), 159);
  EXPECT_EQ(Settings().ReadInteger("Setup", "DWidth"), 441);
  EXPECT_EQ(Settings().ReadInteger("Setup", "OHeight"), 187);
}

// The window's width goes to the price list: the picture panel has nothing to show yet.
TEST_F(ProgramTest, ThePriceListTakesTheWidthOfTheWindow) {
  WriteSupplierConfig(CustomerConfig());
  // Stored width 300, yet with the picture panel hidden the price-list panel fills the whole right
  // splitter.
  WriteSetting("Setup", "DWidth", "300");
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());
  EXPECT_FALSE(Find<QWidget>("ObrPoznP")->isVisible());
  auto* right = Find<QSplitter>("ObrSplitter");
  for (int width : {900, 1400}) {
    SCOPED_TRACE(width);
    window()->resize(width, 700);
    ProcessEventsFor(20);
    EXPECT_EQ(Find<QWidget>("GridPanel")->width(), right->width());
  }
  // The width it had is kept for the day the picture panel shows.
  auto* left = Find<QSplitter>("HlavniSplitter");
  // Dragging writes the layout again, but DWidth keeps the stored 300 and not the panel's current
  // width.
  DragSplitter(left, 30);
  EXPECT_EQ(Settings().ReadInteger("Setup", "DWidth"), 300);
}

// The window of the last run comes back where it was, at its size; it is written once the user
// has left it alone for a moment.
TEST_F(ProgramTest, TheWindowsPlaceAndSizeAreRemembered) {
  WriteSupplierConfig(CustomerConfig());
  WriteSetting("Setup", "Verze", "1.000");
  {
    BoxAnswerer boxes;
    ASSERT_TRUE(Start());
    window()->resize(700, 520);
    window()->move(30, 40);
    // 700 ms of events let the pause after the last move pass before the file is read.
    ProcessEventsFor(700);
    const auto kept = app::ReadWindowGeometry(Settings());
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, (app::WindowGeometry{30, 40, 700, 520, false}));
    EXPECT_EQ(Settings().ReadString("Setup", "Verze"), "1.000");  // beside the other keys

    // Maximised, it keeps the place it returns to.
    window()->setWindowState(Qt::WindowMaximized);
    ProcessEventsFor(700);
    EXPECT_EQ(app::ReadWindowGeometry(Settings()), (app::WindowGeometry{30, 40, 700, 520, true}));
    window()->setWindowState(Qt::WindowNoState);
    ProcessEventsFor(700);
    // Closed while normal, so the second start below gets the non-maximised geometry back.
    window()->close();
  }
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());
  EXPECT_EQ(window()->pos(), QPoint(30, 40));
  EXPECT_EQ(window()->size(), QSize(700, 520));
  EXPECT_EQ(window()->currentGeometry(), (app::WindowGeometry{30, 40, 700, 520, false}));
}

TEST_F(ProgramTest, AWindowKeptForALargerScreenComesBackOntoThisOne) {
  WriteSupplierConfig(CustomerConfig());
  // A rectangle far off and larger than any screen; on start the window must sit inside the
  // available geometry and fit within it.
  for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
           {"OknoX", "5000"}, {"OknoY", "-4000"}, {"OknoSirka", "9000"}, {"OknoVyska", "7000"}})
    WriteSetting("Setup", key, value);
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());
  const QRect screen = window()->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(window()->pos())) << window()->x() << "," << window()->y();
  EXPECT_LE(window()->width(), screen.width());
  EXPECT_LE(window()->height(), screen.height());
}

TEST_F(ProgramTest, PriceGridTakesTheSuppliersColumnsAndStoredWidths) {
  std::vector<std::string> config = CustomerConfig();
  // Each field line gives name, caption, width and two flags, separated by ¶; the stock field is
  // not shown to a Klient.
  config.insert(config.end(), {"[Fields]", "FieldCount=3", "Field1=EAN¶Kód¶80¶1¶1",
                               "Field2=Nazev¶Název¶200¶1¶1", "Field3=Sklad¶Skladem¶40¶0¶1", ""});
  WriteSupplierConfig(config);
  // Stored widths 300 and 100 override the 80 and 200 of the descriptions.
  WriteSetting("DataGrid", "@EAN", "300");
  WriteSetting("DataGrid", "@Nazev", "100");
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());

  auto* grid = Find<PriceGrid>("DataGrid");
  ASSERT_NE(grid, nullptr);
  const MemTableModel& model = grid->tableModel();
  ASSERT_EQ(model.columnCount(), 2);  // a Klient does not see the stock column
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Kód"));
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Název"));
  EXPECT_EQ(model.rowCount(), 0);  // no price list loaded yet
  const int available = grid->availableWidth();
  // EAN gets 300/400 of the space: with 800 px available, that is 600.
  EXPECT_NEAR(grid->columnWidths()[0], available * 300 / 400.0, 1.0);

  // `StandardA` forgets the stored widths: the descriptions' 80 : 200 again.
  Find<QAction>("StandardA")->trigger();
  ProcessEventsFor(20);
  EXPECT_EQ(Settings().ReadString("DataGrid", "@EAN"), "0");
  EXPECT_NEAR(grid->columnWidths()[0], grid->availableWidth() * 80 / 280.0, 1.0);

  // The group tree the catalogue loads goes into `SkupinyTree`.
  window()->setGroupTree(catalog::GroupTree::Parse({"Nářadí", " Kladiva", "Barvy"}, {}));
  QAbstractItemModel* groups = Find<QTreeView>("SkupinyTree")->model();
  ASSERT_EQ(groups->rowCount(), 2);
  EXPECT_EQ(groups->rowCount(groups->index(0, 0)), 1);
}

TEST_F(ProgramTest, LanguageFileTranslatesWindowAndMessages) {
  WriteSupplierConfig(CustomerConfig());
  const securefile::SecureFiles files(kPassphrase);
  // "#" entries in [Messages] replace message texts; [MainF] entries name controls, and "@" sets a
  // control's status tip.
  ASSERT_TRUE(
      tables::TINIStringList({"Language=English", "*LngShort=EN", "[Messages]",
                              "#RegText=- registered customer", "#Time=Time:", "[MainF]",
                              "VseR=All", "@FiltrE=Search the price list", "ZobrazitM=View", ""})
          .SaveToZIPDes(files, folder_ / "english.lng")
          .ok());
  // The language file is chosen by its name under Odberatel/Jazyk.
  WriteSetting("Odberatel", "Jazyk", "english.lng");
  WriteSetting("Odberatel", "Firma", "Acme");
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());
  EXPECT_EQ(window()->windowTitle(), QStringLiteral("MIRVO - registered customer Acme"));
  EXPECT_EQ(Find<QRadioButton>("VseR")->text(), QStringLiteral("All"));
  EXPECT_EQ(Find<QLineEdit>("FiltrE")->statusTip(), QStringLiteral("Search the price list"));
  EXPECT_EQ(Panel(0), QStringLiteral("Time: 14:07:09"));
  // Untranslated controls stay Czech.
  EXPECT_EQ(Find<QRadioButton>("SkupinyR")->text(), QStringLiteral("Skupiny"));
}

TEST_F(ProgramTest, SupplierAndProfileFormBlocksCustomiseTheWindow) {
  auto lines = CustomerConfig();
  // "!" lines create a control of a type under a parent, "*" lines set a property, and blocks run
  // from -MainF- to -Konec-.
  for (const char* line :
       {"[Forms]", "-MainF-", "!AkceTydneL=TLabel;GridPanel", "*AkceTydneL.Caption=Akce týdne",
        "*OdeslatB.Hint=Odeslat dodavateli", "!Spatne=TMainMenu;", "-Konec-"})
    lines.push_back(line);
  WriteSupplierConfig(lines);
  // The profile's block is applied after the supplier's, so its caption wins.
  WriteProfile({"Cenik=1", "[Forms]", "-MainF-", "*AkceTydneL.Caption=Jen pro vás", "-Konec-"});
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());
  auto* label = Find<QLabel>("AkceTydneL");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->parentWidget(), Find<QWidget>("GridPanel"));
  EXPECT_EQ(label->text(), QStringLiteral("Jen pro vás"));
  EXPECT_EQ(Find<QWidget>("OdeslatB")->toolTip(), QStringLiteral("Odeslat dodavateli"));
  // The Spatne line creates nothing.
  EXPECT_EQ(Find<QObject>("Spatne"), nullptr);
}

TEST_F(ProgramTest, StatusTipGoesToPanelTwoAndConnectionChangesTheIcon) {
  WriteSupplierConfig(CustomerConfig());
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());
  QStatusTipEvent tip(QStringLiteral("Vyhledávání v ceníku"));
  // A status tip sent to any control ends up in panel 2.
  QCoreApplication::sendEvent(Find<QWidget>("FiltrE"), &tip);
  EXPECT_EQ(Panel(2), QStringLiteral("Vyhledávání v ceníku"));

  connected_ = false;
  // Runs one connection check by hand; with connected_ false the icon's tooltip changes, and the
  // watch timer keeps running.
  window()->connectionTick();
  EXPECT_EQ(window()->connectionIcon()->toolTip(), QStringLiteral("Odpojen od internetu"));
  EXPECT_TRUE(window()->timer(app::timer::kPripojeniTimer)->isActive());
}

TEST_F(ProgramTest, AccessPasswordIsSetThroughHesloA) {
  WriteSupplierConfig(CustomerConfig());
  {
    // This answerer ends before the dialog opens, so the dialog is handled only by WhenModalOpens.
    BoxAnswerer start_up_boxes;
    ASSERT_TRUE(Start());
  }
  // Each flag starts opposite to its expected value, so the checks fail if the callback never
  // runs.
  bool ok_while_different = true;
  bool hint_while_different = false;
  bool hint_while_same = true;
  QString hint;
  testing::WhenModalOpens([&](QDialog* dialog) {
    EXPECT_EQ(dialog->objectName(), QStringLiteral("SetPwdF"));
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OKB"));
    auto* mismatch = dialog->findChild<QLabel*>(QStringLiteral("NeshodaL"));
    ASSERT_NE(mismatch, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("NewPwd"))->setText(QStringLiteral("tajné"));
    // The two texts differ by one character, so OK must be disabled and the mismatch hint shown.
    dialog->findChild<QLineEdit*>(QStringLiteral("ConPwd"))->setText(QStringLiteral("tajn"));
    ok_while_different = ok->isEnabled();
    hint_while_different = mismatch->isVisible();
    hint = mismatch->text();
    dialog->findChild<QLineEdit*>(QStringLiteral("ConPwd"))->setText(QStringLiteral("tajné"));
    hint_while_same = mismatch->isVisible();
    ok->click();
  });
  Find<QAction>("HesloA")->trigger();
  EXPECT_FALSE(ok_while_different);
  // The dialog says why OK is disabled, and only while it is.
  EXPECT_TRUE(hint_while_different);
  EXPECT_EQ(hint, QStringLiteral("Nové heslo a jeho potvrzení se neshodují."));
  EXPECT_FALSE(hint_while_same);
  // The digest lands in the user settings file outside the program folder, and it matches only the
  // confirmed password.
  const std::string digest = config::UserSettings(root_ / "user" / "user.ini").AccessDigest();
  ASSERT_FALSE(digest.empty());
  EXPECT_TRUE(config::VerifyAccessDigest("tajné", digest).match);
  EXPECT_FALSE(config::VerifyAccessDigest("tajn", digest).match);
}

// "Dodavatel na WWW" opens the supplier's pages; where it cannot, it says so.
struct WebCase {
  const char* name;
  const char* address;  // `Dodavatel` `WWW`
  bool browser;
  const char* message;  // the box shown, empty for none
};

// Runs the same test once for each WebCase below.
class SupplierWebTest : public ProgramTest, public ::testing::WithParamInterface<WebCase> {};

TEST_P(SupplierWebTest, OpensThePagesOrSaysWhyNot) {
  std::vector<std::string> config = CustomerConfig();
  // Inserted at begin() + 2, inside [Dodavatel] and before [FTP].
  config.insert(config.begin() + 2, std::string("WWW=") + GetParam().address);
  WriteSupplierConfig(config);
  {
    BoxAnswerer start_up_boxes;
    ASSERT_TRUE(Start());
  }
  // The folder has no price list: its download would open from the step timer in the middle of
  // this test.
  window()->setTimerRunning(app::timer::kOdpojitTimer, false);
  QStringList opened;
  const bool browser = GetParam().browser;
  // Records every address it is given and answers with the case's browser flag; false stands for
  // no browser.
  window()->setUrlOpener([&opened, browser](const QUrl& url) {
    opened << url.toString();
    return browser;
  });
  BoxAnswerer boxes;
  QAction* web = Find<QAction>("WebDodA");
  EXPECT_EQ(web->text(), QStringLiteral("Velkoobchod Novák s.r.o. na WWW"));
  web->trigger();
  ProcessEventsFor(50);
  if (*GetParam().address != '\0') {
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://www.novak.invalid")});
  } else {
    EXPECT_TRUE(opened.isEmpty());
  }
  const QString expected = QString::fromUtf8(GetParam().message);
  // An empty message means the case expects no box at all.
  if (expected.isEmpty()) {
    EXPECT_TRUE(boxes.seen().isEmpty()) << boxes.seen().join(QStringLiteral(" | ")).toStdString();
  } else {
    ASSERT_EQ(boxes.seen().size(), 1) << boxes.seen().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(boxes.seen()[0], expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SupplierWebTest,
    ::testing::Values(
        WebCase{"Browser", "www.novak.invalid", true, ""},
        WebCase{"NoBrowser", "www.novak.invalid", false,
                "Upozornění: Stránky dodavatele www.novak.invalid nelze otevřít, v počítači není "
                "nastaven webový prohlížeč."},
        WebCase{"NoAddress", "", true,
                "Upozornění: Dodavatel nemá v konfiguraci uvedenou webovou adresu."}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ProgramTest, RefusedAccessPasswordEndsTheProgram) {
  WriteSupplierConfig(CustomerConfig());
  config::UserSettings user(root_ / "user" / "user.ini");
  // A stored access digest makes start-up ask for the password first.
  ASSERT_TRUE(user.SetAccessDigest(config::MakeAccessDigest("tajne")).ok());
  // The refusing answerer rejects the prompt, so Start returns false and the window stays hidden.
  BoxAnswerer refuse(/*accept=*/false);
  program_ = std::make_unique<Program>(Options());
  EXPECT_FALSE(program_->Start());
  ASSERT_FALSE(refuse.seen().isEmpty());
  EXPECT_TRUE(refuse.seen()[0].startsWith(QStringLiteral("Autorizace")));
  EXPECT_FALSE(window()->isVisible());
}

TEST_F(ProgramTest, ClosingStopsTheTimersAndSavesNothing) {
  WriteSupplierConfig(CustomerConfig());
  WriteSetting("Setup", "Verze", "1.000");
  BoxAnswerer boxes;
  ASSERT_TRUE(Start());
  // Its modification time is taken before closing so the check can show that closing writes
  // nothing.
  const auto before = fs::last_write_time(folder_ / "mirvo.ini");
  EXPECT_TRUE(window()->close());
  // Closing stops every timer in the table.
  for (const auto& row : app::kMainWindowTimers)
    EXPECT_FALSE(window()->timer(row.name)->isActive()) << row.name;
  EXPECT_EQ(fs::last_write_time(folder_ / "mirvo.ini"), before);
}

}  // namespace
}  // namespace mirvo::ui
