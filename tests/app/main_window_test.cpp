/*
 * Tests the main window's logic without a window: layout sizes and window geometry kept in an INI
 * settings file, the reset of stored grid column widths, and which actions the full or simplified
 * mode shows. It also covers the status bar texts, the online indicator, the timer table with its
 * download percentage, and the detection of an internet connection from a network snapshot.
 * SettingsFixture writes a fresh `mirvo.ini` into a temporary folder for each test. Round-trip
 * tests then open the same path with a second SettingsFile, so they check what reached the disk
 * rather than what one object holds.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "app/connection.h"
#include "app/timers.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "support/temp_files.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

class SettingsFixture : public ::testing::Test {
 protected:
  // Writes the text in binary mode so the `\r\n` endings reach the disk unchanged. The temporary
  // stream is closed at the end of the statement, so a SettingsFile built from the returned path
  // already sees the content. Each call overwrites the same file.
  fs::path Ini(std::string_view text) {
    std::ofstream(dir_ / "mirvo.ini", std::ios::binary) << text;
    return dir_ / "mirvo.ini";
  }
  // `temp_` is declared before `dir_`, so it exists when the reference `dir_` is bound to its
  // path; swapping the two would bind to an object not yet built.
  testing::TempDir temp_{"mirvo-mainwindow"};
  const fs::path& dir_ = temp_.path();
};

// Each field is read on its own, and a value that is not a number, is zero or is negative falls
// back to that field's default. Here `DWidth=abc` gives 441, `OHeight=0` gives 187 and
// `FHeight=-5` gives 119, while 200 and 90 are kept.
TEST_F(SettingsFixture, LayoutDefaultsAndStoredValues) {
  config::SettingsFile empty(Ini(""));
  EXPECT_EQ(ReadLayout(empty), LayoutSizes{});
  EXPECT_EQ(ReadLayout(empty).o_height, 187);

  config::SettingsFile stored(
      Ini("[Setup]\r\nGWidth=200\r\nDWidth=abc\r\nOHeight=0\r\nFHeight=-5\r\nFiHeight=90\r\n"));
  const LayoutSizes sizes = ReadLayout(stored);
  EXPECT_EQ(sizes.g_width, 200);
  EXPECT_EQ(sizes.d_width, 441);   // not a number
  EXPECT_EQ(sizes.o_height, 187);  // a stored 0
  EXPECT_EQ(sizes.f_height, 119);
  EXPECT_EQ(sizes.fi_height, 90);
}

// LayoutSizes has seven fields, so saving beside the existing `Verze` key leaves eight entries in
// `[Setup]` and `Verze` unchanged.
TEST_F(SettingsFixture, LayoutIsSavedAsSevenKeysAndReadBack) {
  config::SettingsFile settings(Ini("[Setup]\r\nVerze=1.000\r\n"));
  const LayoutSizes sizes{1, 2, 3, 4, 5, 6, 7};
  ASSERT_TRUE(SaveLayout(settings, sizes));
  config::SettingsFile again(dir_ / "mirvo.ini");
  EXPECT_EQ(ReadLayout(again), sizes);
  EXPECT_EQ(again.ReadString("Setup", "Verze"), "1.000");
  EXPECT_EQ(again.ReadSection("Setup").size(), 8u);
}

// StandardLayout keeps every default and raises only `o_height` to the given minimum: 0 and 150
// both stay at 187, and 250 gives 250.
TEST(StandardLayoutTest, IsTheLayoutOfAFirstStart) {
  struct Case {
    int min_height;
    int o_height;
  };
  for (const Case& c : {Case{0, 187}, Case{150, 187}, Case{250, 250}}) {
    SCOPED_TRACE(c.min_height);
    LayoutSizes expected;  // what a start without stored sizes has
    expected.o_height = c.o_height;
    EXPECT_EQ(StandardLayout(c.min_height), expected);
  }
}

// A negative x is kept as a valid position, and a maximized window is stored as `OknoMax=1`.
// Saving leaves the other `[Setup]` keys, such as `GWidth`, in place.
TEST_F(SettingsFixture, WindowGeometryIsKeptBesideTheLayout) {
  config::SettingsFile settings(Ini("[Setup]\r\nGWidth=200\r\n"));
  EXPECT_EQ(ReadWindowGeometry(settings), std::nullopt);  // a first start
  const WindowGeometry geometry{-1200, 40, 1000, 700, true};
  ASSERT_TRUE(SaveWindowGeometry(settings, geometry));
  config::SettingsFile again(dir_ / "mirvo.ini");
  EXPECT_EQ(ReadWindowGeometry(again), geometry);
  EXPECT_EQ(again.ReadString("Setup", "OknoMax"), "1");
  EXPECT_EQ(again.ReadInteger("Setup", "GWidth"), 200);

  struct Bad {
    const char* key;
    const char* value;
  };
  // Each case rewrites the file with four valid keys and then spoils one: a zero width, a negative
  // height, a word for x or an empty y. Any one of them makes the whole geometry unreadable, not
  // just that field.
  for (const Bad& bad :
       {Bad{"OknoSirka", "0"}, Bad{"OknoVyska", "-3"}, Bad{"OknoX", "vlevo"}, Bad{"OknoY", ""}}) {
    SCOPED_TRACE(bad.key);
    config::SettingsFile broken(
        Ini("[Setup]\r\nOknoX=10\r\nOknoY=20\r\nOknoSirka=800\r\n"
            "OknoVyska=600\r\n"));
    ASSERT_TRUE(broken.WriteString("Setup", bad.key, bad.value));
    EXPECT_EQ(ReadWindowGeometry(broken), std::nullopt);
  }
}

// Every key of `[DataGrid]` and `[ObjGrid]` is set to 0 with its name and order kept, while
// `[Setup]` is not touched.
TEST_F(SettingsFixture, StandardLayoutResetsStoredColumnWidths) {
  config::SettingsFile settings(
      Ini("[DataGrid]\r\nNazev=200\r\nCena=80\r\n[ObjGrid]\r\nKs=40\r\n[Setup]\r\nGWidth=9\r\n"));
  ASSERT_TRUE(ResetStoredColumnWidths(settings));
  EXPECT_EQ(settings.ReadSection("DataGrid"), (std::vector<std::string>{"Nazev=0", "Cena=0"}));
  EXPECT_EQ(settings.ReadSection("ObjGrid"), (std::vector<std::string>{"Ks=0"}));
  EXPECT_EQ(settings.ReadString("Setup", "GWidth"), "9");
}

// Builds a supplier configuration whose `[Klient]` section holds just the given lines, loaded the
// same way as a real configuration list.
config::SupplierConfig Supplier(std::vector<std::string> klient_lines) {
  std::vector<std::string> lines = {"[Klient]"};
  lines.insert(lines.end(), klient_lines.begin(), klient_lines.end());
  config::SupplierConfig supplier;
  supplier.LoadFromList(tables::TINIStringList(lines));
  return supplier;
}

// Even with the points system, the reports folder and `Letaky` all switched on, simplified mode
// hides each action. The map has exactly as many entries as the simplified-mode table, so
// ActionVisibility reports each of those actions and nothing else.
TEST(SimplifiedModeTest, SimplifiedHidesEveryActionOfTheTable) {
  ActionVisibilityInputs in;
  in.simplified = true;
  in.points_system = true;
  in.reports_folder_exists = true;
  in.letaky = "1";
  const auto visible = ActionVisibility(in);
  EXPECT_EQ(visible.size(), SimplifiedModeActions().size());
  for (const auto& [name, shown] : visible) EXPECT_FALSE(shown) << name;
}

TEST(SimplifiedModeTest, FullModeRules) {
  struct Case {
    std::string_view action;
    std::vector<std::string> klient;
    config::Role role;
    bool online, points, reports;
    bool shown;
  };
  using config::Role;
  // Each row gives the action, the `[Klient]` lines, the role, the online, points and reports
  // flags, and the expected visibility. The hide keys are role-specific: `SchovatObjExportKlient`
  // hides the export only for a Klient, and `SchovatHromadneOdeslani` hides bulk send only for a
  // Klient. `ZakazatTiskZbozi=2` hides printing where 0 does not, and `HromadnaAktualizace` shows
  // only for 1.
  const Case cases[] = {
      {action::kStatistics, {}, Role::Klient, false, false, false, true},
      {action::kExport, {"SchovatObjExportKlient=1"}, Role::Klient, false, false, false, false},
      {action::kExport, {"SchovatObjExportKlient=1"}, Role::Dealer, false, false, false, true},
      {action::kExport, {"SchovatObjExportDealer=1"}, Role::Dealer, false, false, false, false},
      {action::kWriteToUs, {"SchovatNapisteNamDealer=1"}, Role::Dealer, false, false, false, false},
      {action::kWriteToUs, {"SchovatNapisteNamDealer=1"}, Role::Klient, false, false, false, true},
      {action::kVersionHistory,
       {"SchovatHistorieVerziKlient=1"},
       Role::Klient,
       false,
       false,
       false,
       false},
      {action::kBulkSend, {}, Role::Klient, false, false, false, true},
      {action::kBulkSend, {"SchovatHromadneOdeslani=1"}, Role::Klient, false, false, false, false},
      {action::kBulkSend, {"SchovatHromadneOdeslani=1"}, Role::Dealer, false, false, false, true},
      {action::kBulkSend, {}, Role::Dealer, true, false, false, false},  // never online
      {action::kPrintItems, {"ZakazatTiskZbozi=2"}, Role::Klient, false, false, false, false},
      {action::kPrintItems, {"ZakazatTiskZbozi=0"}, Role::Klient, false, false, false, true},
      {action::kPrintOrder, {"ZakazatTiskObjednavek=1"}, Role::Klient, false, false, false, false},
      {action::kOutputs, {}, Role::Klient, false, false, false, false},
      {action::kOutputs, {}, Role::Klient, false, false, true, true},
      {action::kLeaflets, {}, Role::Klient, false, false, false, false},
      {action::kLeaflets, {"Letaky=1"}, Role::Klient, false, false, false, true},
      {action::kBulkUpdate, {"HromadnaAktualizace=1"}, Role::Klient, false, false, false, true},
      {action::kBulkUpdate, {"HromadnaAktualizace=2"}, Role::Klient, false, false, false, false},
      {action::kViewer, {"DalsiRezimObj=1"}, Role::Klient, false, false, false, true},
      {action::kViewer, {}, Role::Klient, false, false, false, false},
      {action::kPoints, {}, Role::Klient, false, true, false, true},
      {action::kPoints, {}, Role::Klient, false, false, false, false},
  };
  for (const Case& c : cases) {
    config::RunModes modes;
    modes.role = c.role;
    modes.online = c.online;
    const auto in =
        ActionVisibilityInputsFrom(Supplier(c.klient), modes, false, c.points, c.reports);
    const auto visible = ActionVisibility(in);
    // An ASSERT, so a missing action stops the test before `find()->second` would read past the
    // end of the map.
    ASSERT_TRUE(visible.count(c.action)) << c.action;
    EXPECT_EQ(visible.find(c.action)->second, c.shown)
        << c.action << (c.klient.empty() ? "" : " " + c.klient[0]);
  }
}

// The caption and hint offer the other mode: while simplified mode is on, the toggle offers the
// full version.
TEST(SimplifiedModeTest, ToggleTexts) {
  text::MessageCatalogue messages;
  EXPECT_EQ(SimplifiedToggleTexts(true, messages).caption, "Plná verze");
  EXPECT_EQ(SimplifiedToggleTexts(true, messages).hint, "Přepnout do plné verze");
  EXPECT_EQ(SimplifiedToggleTexts(false, messages).caption, "Zjednodušená verze");
  EXPECT_EQ(SimplifiedToggleTexts(false, messages).hint, "Přepnout do zjednodušené verze programu");
}

// The time is zero-padded and the date is not (3.2.2020). The prefixes come from the catalogue
// entries `#Time` and `#Date` once these are set. StartPanelText splits the value by 1000 with
// three digits after the colon: 7 gives `0:007` and 61005 gives `61:005`, with no wrap into
// minutes.
TEST(StatusBarTest, PanelTexts) {
  text::MessageCatalogue messages;
  const LocalDateTime now{2020, 2, 3, 14, 5, 9, 42};
  EXPECT_EQ(TimePanelText(messages, now), "Čas: 14:05:09");
  EXPECT_EQ(TimerCasuText(messages, now), "Čas: 14:05:09");
  EXPECT_EQ(DatePanelText(messages, now), "Datum: 3.2.2020");
  messages.SetMessages({"#Time=Time:", "#Date=Date:"});
  EXPECT_EQ(TimePanelText(messages, now), "Time: 14:05:09");
  EXPECT_EQ(DatePanelText(messages, now), "Date: 3.2.2020");
  EXPECT_EQ(VersionPanelText(), "1.000");
  EXPECT_EQ(StartPanelText(1234), "Start: 1:234");
  EXPECT_EQ(StartPanelText(7), "Start: 0:007");
  EXPECT_EQ(StartPanelText(61'005), "Start: 61:005");
}

// Only a hybrid dealer gets a panel; a plain Klient and a plain dealer get a width of 0. With the
// second argument false the panel says OnLine, is 60 wide, is green and sets the online state.
// With true it says OffLine, is 70 wide, is red and leaves the state alone.
TEST(StatusBarTest, OnlineIndicator) {
  config::RunModes klient;
  EXPECT_EQ(OnlineIndicatorFor(klient, false).panel_width, 0);
  config::RunModes dealer;
  dealer.role = config::Role::Dealer;
  EXPECT_EQ(OnlineIndicatorFor(dealer, false).panel_width, 0);
  config::RunModes hybrid = dealer;
  hybrid.hybrid_dealer = true;
  const OnlineIndicator on = OnlineIndicatorFor(hybrid, false);
  EXPECT_EQ(on.text, "OnLine");
  EXPECT_EQ(on.panel_width, 60);
  EXPECT_EQ(on.colour, OnlineIndicator::Colour::Green);
  EXPECT_TRUE(on.sets_online);
  const OnlineIndicator off = OnlineIndicatorFor(hybrid, true);
  EXPECT_EQ(off.text, "OffLine");
  EXPECT_EQ(off.panel_width, 70);
  EXPECT_EQ(off.colour, OnlineIndicator::Colour::Red);
  EXPECT_FALSE(off.sets_online);
}

// Only `TimerCasu` starts active. FindTimer gives nothing for an unknown name.
TEST(TimersTest, TheEightTimers) {
  ASSERT_EQ(kMainWindowTimers.size(), 8u);
  struct Expect {
    std::string_view name;
    int interval;
    bool on;
  };
  const Expect expected[] = {{"TimerCasu", 500, true},
                             {"PripojeniTimer", 3000, false},
                             {"TimerExitAppli", 200, false},
                             {"OdpojitTimer", 200, false},
                             {"BannerTimer", 50, false},
                             {"TimerDown", 100, false},
                             {"AktualizovatStavyAuto", 1000, false},
                             {"KontrolaAuto", 1000, false}};
  for (const Expect& e : expected) {
    const auto row = FindTimer(e.name);
    ASSERT_TRUE(row) << e.name;
    EXPECT_EQ(row->interval_ms, e.interval) << e.name;
    EXPECT_EQ(row->active_at_creation, e.on) << e.name;
  }
  EXPECT_FALSE(FindTimer("Nic"));
  // The percentage is rounded to the nearest whole number: 1 of 3 gives 33 and 2 of 3 gives 67. A
  // total of 0 gives 0 without dividing, and a count above the total is capped at 100.
  EXPECT_EQ(DownloadProgressPercent(0, 0), 0);
  EXPECT_EQ(DownloadProgressPercent(1, 3), 33);
  EXPECT_EQ(DownloadProgressPercent(2, 3), 67);
  EXPECT_EQ(DownloadProgressPercent(5, 3), 100);
}

TEST(ConnectionTest, InterfaceUpWithAddressAndDefaultRoute) {
  // The IPv4 text follows the tab-separated layout of Linux `/proc/net/route`. `default_eth0` has
  // a route with zero destination and zero mask through eth0, while `local_only` has only a
  // network route with a mask.
  const std::string route_header =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  const std::string default_eth0 =
      route_header + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
  const std::string local_only =
      route_header + "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
  // `lo` differs from `eth0` only in its fourth flag. The two copies of `eth0` each clear a single
  // named field, so each case tests one condition.
  const NetworkInterface lo{"lo", true, true, true, true};
  const NetworkInterface eth0{"eth0", true, true, false, true};
  NetworkInterface eth0_down = eth0;
  eth0_down.running = false;
  NetworkInterface eth0_no_address = eth0;
  eth0_no_address.has_address = false;
  // Both IPv6 lines have an all-zero destination and prefix. The first goes out through wlan0 with
  // a next hop, while the second sits on `lo` with other flags and must not count as a way out.
  const std::string v6_default =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
      "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 wlan0\n";
  const std::string v6_unreachable =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
      "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200 lo\n";

  struct Case {
    std::vector<NetworkInterface> interfaces;
    std::string v4, v6;
    bool connected;
  };
  // A connection needs an interface that is running and has an address together with a default
  // route: a default route on `lo` alone, an unreachable IPv6 default or an empty snapshot all
  // give false.
  const Case cases[] = {
      {{lo, eth0}, default_eth0, "", true},
      {{lo, eth0_down}, default_eth0, "", false},
      {{lo, eth0_no_address}, default_eth0, "", false},
      {{lo, eth0}, local_only, "", false},  // a LAN without a way out
      {{lo},
       route_header + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
       "",
       false},
      {{lo, {"wlan0", true, true, false, true}}, route_header, v6_default, true},
      {{lo, eth0}, route_header, v6_unreachable, false},
      {{}, "", "", false},
  };
  // The cases have no names, so the index is printed to tell which one failed.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const NetworkSnapshot snapshot{cases[i].interfaces, cases[i].v4, cases[i].v6};
    EXPECT_EQ(HasInternetConnection(snapshot), cases[i].connected) << "case " << i;
  }
}

// The first Tick always reports, because there is no earlier state to compare with. After that,
// Tick returns a value only when the probe's answer differs from the last one reported.
TEST(ConnectionTest, WatchReportsOnlyChanges) {
  bool connected = true;
  ConnectionWatch watch([&] { return connected; });
  text::MessageCatalogue messages;
  auto first = watch.Tick(messages);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->connected);
  EXPECT_EQ(first->hint, "Připojen k internetu");
  EXPECT_FALSE(watch.Tick(messages));
  connected = false;
  auto second = watch.Tick(messages);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->hint, "Odpojen od internetu");
  EXPECT_FALSE(watch.Tick(messages));
}

}  // namespace
}  // namespace mirvo::app
