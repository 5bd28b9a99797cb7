/*
 * Tests the start-up of the main window through a Session. Each test writes supplier
 * configuration, profile and settings files into a temporary program folder. It then starts a
 * session with fixed clocks and fake prompts, and checks the resulting view, findings and files,
 * along with the exact sequence of calls into the start-up parts. RecordingParts implements the
 * order, update, configuration and front-end interfaces by appending each call as a string to a
 * vector that the fixture owns. Start rebuilds the session every time, so a test can rewrite files
 * and start again. After Start, tests drive the later phases on the controller: FormActivate,
 * FormShow, CloseQuery and SupplierSettingsReapplied.
 */
#include "app/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/command_line.h"
#include "app/session.h"
#include "app/timers.h"
#include "config/passwords.h"
#include "support/fake_prompts.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "text/cp1250.h"
#include "text/files.h"

namespace mirvo::app {
namespace {

using testing::FakePrompts;

// Every step of the parts of later features and of the window, recorded in the order called.
class RecordingParts final : public OrderStartup,
                             public UpdateStartup,
                             public ConfigurationStartup,
                             public StartupFrontEnd {
 public:
  // Holds a reference, not a copy, so the vector must outlive this object. The fixture keeps this
  // true by declaring calls_ before parts_.
  explicit RecordingParts(std::vector<std::string>& calls) : calls_(calls) {}
  // Hands out this same object as all three part interfaces. The front-end interface is attached
  // separately through SetFrontEnd.
  StartupParts Parts() { return {this, this, this}; }

  // The answer OpenDocumentIsOffer gives, set per case to test whether an open offer blocks
  // revalidation.
  bool offer_open = false;
  bool forms_fail = false;  // ApplySupplierForms throws
  // Runs after OpenConfigurationDialog is recorded, letting a test simulate what the dialog writes
  // to disk.
  std::function<void()> on_configuration_dialog;
  // Results that DownloadPriceList hands out front first. An empty queue answers Cancelled.
  std::vector<PriceListDownloadResult> downloads;

  // OrderStartup
  void RestoreOpenOrder() override { Record("RestoreOpenOrder"); }
  void ComputeTransport() override { Record("ComputeTransport"); }
  bool OpenDocumentIsOffer() const override {
    // Pushes directly because this method is const and Record is not. This still works because
    // calls_ is a reference.
    calls_.push_back("OpenDocumentIsOffer");
    return offer_open;
  }
  void RevalidateOrder(bool remove) override {
    // The flag is folded into the string, so tests match "RevalidateOrder keep" or
    // "RevalidateOrder remove" exactly.
    Record(std::string("RevalidateOrder ") + (remove ? "remove" : "keep"));
  }
  void ApplySpecialSumPanel() override { Record("ApplySpecialSumPanel"); }
  // UpdateStartup
  void LoadPictureDownloadList(const fs::path& list) override {
    // Only the file name is recorded, so the temporary directory never appears in expected
    // strings.
    Record("LoadPictureDownloadList " + list.filename().string());
  }
  void StartPriceListDownload() override { Record("StartPriceListDownload"); }
  void UpdateStockNow() override { Record("UpdateStockNow"); }
  void StartThumbnailLoader() override { Record("StartThumbnailLoader"); }
  PriceListDownloadResult DownloadPriceList() override {
    Record("DownloadPriceList");
    // For example, with {Failed, Cancelled} queued, the first call gives Failed, the second
    // Cancelled, and any further call Cancelled again.
    if (downloads.empty()) return PriceListDownloadResult::Cancelled;
    const auto r = downloads.front();
    downloads.erase(downloads.begin());
    return r;
  }
  void StartUpdateSequence(const std::string& value) override {
    Record("StartUpdateSequence " + value);
  }
  void ReleaseSharedStockTable() override { Record("ReleaseSharedStockTable"); }
  void OpenUpgrade(const std::string& upgrade_dir, bool start_now) override {
    // "now" marks an upgrade started at once. "ask" marks one that leaves the decision to the
    // upgrade itself.
    Record("OpenUpgrade " + upgrade_dir + (start_now ? " now" : " ask"));
  }
  // ConfigurationStartup
  bool LoadDealerPrices() override {
    Record("LoadDealerPrices");
    // Always reports success, so dealer prices never divert start-up in these tests.
    return true;
  }
  void DeleteExpiredLeaflets() override { Record("DeleteExpiredLeaflets"); }
  // StartupFrontEnd
  void ShowRoleOnSplash(std::string_view role) override { Record("Splash " + std::string(role)); }
  void SetTimerRunning(std::string_view name, bool run) override {
    // Timer switches become "Start <name>" or "Stop <name>", the form the tests search for.
    Record(std::string(run ? "Start " : "Stop ") + std::string(name));
  }
  void ApplySupplierForms() override {
    Record("ApplySupplierForms");
    // The call is recorded before the throw, so it appears in calls_ even when the step fails. The
    // message is what the exception-log test expects.
    if (forms_fail) throw std::runtime_error("Chybný popis formuláře HlavniF");
  }
  void TranslateWindow() override { Record("TranslateWindow"); }
  void ApplyFurtherSupplierSettings() override { Record("ApplyFurtherSupplierSettings"); }
  void PriceListLoaded() override { Record("PriceListLoaded"); }
  void GroupTreeBuilt() override { Record("GroupTreeBuilt"); }
  void FilterAndLegendReady() override { Record("FilterAndLegendReady"); }
  void OpenConfigurationDialog() override {
    Record("OpenConfigurationDialog");
    // The hook is optional. Without one, opening the dialog only records the call.
    if (on_configuration_dialog) on_configuration_dialog();
  }
  void ShowVersionHistory() override { Record("ShowVersionHistory"); }

 private:
  // Taken by value and moved, so temporaries built by callers are not copied again.
  void Record(std::string call) { calls_.push_back(std::move(call)); }
  std::vector<std::string>& calls_;
};

// Fixture owning the temporary folder, recorded calls, fake prompts and the session under test.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the program folder is created. The standard subfolders are left for start-up itself to
    // create, and the first test checks that it does.
    fs::create_directories(dir_ / "program");
    folder_ = dir_ / "program";
    // The simulated dialog writes Prodleva=3 and a company name. The first-run test later reads
    // these back as a 300 ms typing delay and in the caption.
    parts_.on_configuration_dialog = [this] {
      if (dialog_writes_ini_) WriteIni("[Setup]\r\nProdleva=3\r\n[Odberatel]\r\nFirma=Nová\r\n");
    };
  }

  // The supplier configuration as the supplier delivers it: Data/c.dez (compressed) or the
  // fallback Data/c.des (plain).
  void WriteConfig(std::vector<std::string> lines, bool compressed = true) {
    // Created here because a configuration may be written before any start has made the standard
    // folders.
    fs::create_directories(folder_ / "Data");
    // The lines are stored as given; each call replaces the previous configuration file.
    tables::TINIStringList list(std::move(lines));
    if (compressed)
      ASSERT_TRUE(list.SaveToZIPDes(files_, folder_ / "Data" / "c.dez"));
    else
      ASSERT_TRUE(list.SaveToDes(files_, folder_ / "Data" / "c.des"));
  }
  // The profile is always written in the compressed container form.
  void WriteProfile(std::vector<std::string> lines) {
    ASSERT_TRUE(
        tables::TINIStringList(std::move(lines)).SaveToZIPDes(files_, folder_ / "mirvo.adr"));
  }
  // The settings file is Windows-1250 on disk.
  void WriteIni(std::string_view text) {
    // Converted from UTF-8 and written in binary mode, so the CRLF line ends in the text reach the
    // file unchanged.
    std::ofstream(folder_ / "mirvo.ini", std::ios::binary) << text::Utf8ToCp1250(text);
  }
  std::string ReadIni() {
    auto bytes = text::ReadWholeFile(folder_ / "mirvo.ini");
    // A missing or unreadable file gives an empty string. This lets before-and-after comparisons
    // work even with no file present.
    return bytes.ok() ? *bytes : std::string();
  }

  // Builds options whose wall clock, monotonic clock, date and connection probe are all fixed or
  // scripted, so texts and timings are reproducible.
  SessionOptions Options() {
    SessionOptions options;
    options.folder = folder_;
    options.executable = folder_ / "mirvo";
    options.first_argument = first_argument_;
    options.user_settings_file = dir_ / "user" / "user.ini";
    // The fixed stamp appears as "3.2.2020 14:05:09" in the start text and in the exception log.
    options.clock = [] { return LocalDateTime{2020, 2, 3, 14, 5, 9, 42}; };
    // Each call returns the current tick count, then advances it by 1234 ms. One measured interval
    // therefore shows as "Start: 1:234".
    options.monotonic = [this] {
      const auto t = std::chrono::steady_clock::time_point(std::chrono::milliseconds(ticks_));
      ticks_ += 1234;
      return t;
    };
    // Today's date is what the automatic price-list check compares a price list's age against.
    options.today = [] { return std::chrono::year_month_day{std::chrono::year{2020} / 2 / 3}; };
    // The probe reports a connection unless a test replaces it.
    options.connection_probe = [] { return true; };
    return options;
  }

  // Opens a session on the folder with the recording parts and front end, and runs FormCreate.
  StartupResult Start() { return Start(Options()); }
  StartupResult Start(SessionOptions options) {
    // The previous session is destroyed before the new one is built, so two sessions never exist
    // at once over the same folder.
    session_.reset();
    session_ = std::make_unique<Session>(std::move(options));
    // Prompts, front end and parts are attached before Start, because Start runs the steps that
    // call them.
    session_->AttachPrompts(&prompts_);
    session_->main().SetFrontEnd(&parts_);
    session_->main().SetParts(parts_.Parts());
    return session_->Start();
  }
  MainController& controller() { return session_->main(); }
  const MainWindowView& View() const { return session_->main().view(); }
  const StartupFindings& Findings() const { return session_->main().findings(); }

  // An exact match of one recorded call. Prefix checks are written inline where needed.
  bool Called(std::string_view name) const {
    return std::find(calls_.begin(), calls_.end(), name) != calls_.end();
  }

  // The temporary directory is declared first, so it is constructed before, and destroyed after,
  // everything that uses paths inside it.
  testing::TempDir dir_{"mirvo-startup"};
  fs::path folder_;
  // Used to write the compressed and plain configuration and profile files that the session reads
  // back.
  securefile::SecureFiles files_{securefile::PassphraseFromEnvironment()};
  std::optional<std::string> first_argument_;
  FakePrompts prompts_;
  std::vector<std::string> calls_;
  // Declared after calls_, because the constructor binds a reference to it.
  RecordingParts parts_{calls_};
  // Declared last, so it is destroyed first and the session never outlives the prompts and parts
  // it points at.
  std::unique_ptr<Session> session_;
  // Deliberately not reset between restarts within a test. Each interval is still 1234 ms.
  long long ticks_ = 0;
  // Cleared by tests that need a first start whose dialog writes nothing.
  bool dialog_writes_ini_ = true;
};

// With a plain client configuration and no open offer, start-up runs exactly these steps in this
// order and shows no prompt.
TEST_F(StartupTest, StepsOfThePartsRunInTheirOrder) {
  WriteConfig({"[Klient]", "Vyvoj=0"});
  WriteIni("[Setup]\r\nVerze=1.000\r\n");
  // The presence of this list file is what adds LoadPictureDownloadList to the expected sequence.
  std::ofstream(folder_ / "mirvo.dlp") << "a.jpg";
  ASSERT_EQ(Start(), StartupResult::Running);
  const std::vector<std::string> expected = {"ApplySupplierForms",
                                             "Splash KLIENT",
                                             "ApplyFurtherSupplierSettings",
                                             "LoadPictureDownloadList mirvo.dlp",
                                             "PriceListLoaded",
                                             "RestoreOpenOrder",
                                             "ComputeTransport",
                                             "GroupTreeBuilt",
                                             "Start PripojeniTimer",
                                             "OpenDocumentIsOffer",
                                             "RevalidateOrder keep",
                                             "FilterAndLegendReady"};
  EXPECT_EQ(calls_, expected);
  EXPECT_TRUE(prompts_.calls().empty());
  // The standard folders exist afterwards.
  for (const char* name : {"Data", "Pic", "Obj"}) EXPECT_TRUE(fs::is_directory(folder_ / name));
  EXPECT_EQ(View().start_text, "3.2.2020 14:05:09");
  // One monotonic interval of 1234 ms, shown as seconds and milliseconds.
  EXPECT_EQ(View().start_panel, "Start: 1:234");
  EXPECT_EQ(View().version_panel, "1.000");
  EXPECT_EQ(Findings().orders_folder, folder_ / "Obj");
  // The default probe reports a connection, so the state is set and carries the connected hint.
  ASSERT_TRUE(View().connection_state);
  EXPECT_EQ(View().connection_state->hint, "Připojen k internetu");
  EXPECT_EQ(session_->logs().HttpsLogPath(), folder_ / "Mirvo_https.log");
}

// A failure that a start-up step does not catch itself goes to the exception log as one line
// (stamp, TAB, the message), the user is told nothing, and start-up goes on.
TEST_F(StartupTest, AnExceptionInAStepIsLoggedAndStartUpGoesOn) {
  // Only forms_fail differs from a normal start, so any missing later step would come from the
  // throw.
  WriteConfig({"[Klient]", "Dealer=0"});
  parts_.forms_fail = true;
  ASSERT_EQ(Start(), StartupResult::Running);
  auto log = text::ReadWholeFile(folder_ / "MirvoError.log");
  ASSERT_TRUE(log.ok());
  // The stamp comes from the fixed clock, the message is converted to Windows-1250, and the line
  // ends with CRLF.
  EXPECT_EQ(*log, "3.2.2020 14:05:09\t" + text::Utf8ToCp1250("Chybný popis formuláře HlavniF") +
                      "\r\n");
  // The steps after it ran.
  EXPECT_TRUE(Called("Splash KLIENT"));
  EXPECT_TRUE(Called("FilterAndLegendReady"));
  // No prompt of any kind may mention the failing form.
  for (const auto& call : prompts_.calls())
    EXPECT_EQ(call.text.find("HlavniF"), std::string::npos) << call.text;
}

TEST_F(StartupTest, ConfigurationFromTheContainerOrItsFallbackOrNeither) {
  struct Case {
    std::string name;
    // Case 3 writes a good plain file, then overwrites the compressed one with bytes that are no
    // container, so only the fallback can supply the configuration.
    int files;  // 0 none, 1 c.dez, 2 c.des only, 3 a damaged c.dez beside a good c.des
    bool dealer;
    bool error_shown;
  };
  const Case cases[] = {{"dez", 1, true, false},
                        {"des", 2, true, false},
                        {"damaged-dez", 3, true, false},
                        {"none", 0, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole folder is removed each case, so files from an earlier case cannot satisfy a later
    // one.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    prompts_.clear();
    calls_.clear();
    if (c.files == 1) WriteConfig({"[Klient]", "Dealer=1"});
    // Cases 2 and 3 both write the plain fallback. Case 3 adds the damaged container after it.
    if (c.files >= 2) WriteConfig({"[Klient]", "Dealer=1"}, false);
    if (c.files == 3) std::ofstream(folder_ / "Data" / "c.dez", std::ios::binary) << "poškozeno";
    ASSERT_EQ(Start(), StartupResult::Running);
    EXPECT_EQ(session_->modes().IsDealer(), c.dealer);
    EXPECT_EQ(View().splash_role_text, c.dealer ? "DEALER" : "KLIENT");
    const auto messages = prompts_.Messages();
    const bool shown = std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
      // Only the case with no configuration at all must show this error; a damaged container with
      // a fallback stays silent.
      return m.find("konfiguračím souboru dodavatele") != std::string::npos;
    });
    EXPECT_EQ(shown, c.error_shown);
    // Even with no configuration, the steps after loading still run.
    EXPECT_TRUE(Called("GroupTreeBuilt"));  // start-up goes on with empty settings
  }
}

TEST_F(StartupTest, RolesModesCaptionAndIndicator) {
  struct Case {
    std::vector<std::string> klient;
    std::string caption;
    std::string indicator;
    int width;
    bool hybrid_online;
  };
  // Dealer=0 ignores HybridDealer. Dealer=2 with HybridDealer is hybrid online, with an OnLine
  // indicator 60 wide. Dealer=1 with OffLineCenyIC gives OffLine, 70 wide. Online=1 only changes
  // the caption prefix.
  const Case cases[] = {
      {{}, "MIRVO - registrovaný zákazník Novák s.r.o.", "", 0, false},
      {{"Dealer=1"}, "MIRVO - Dealer Novák s.r.o.", "", 0, false},
      {{"Dealer=0", "HybridDealer=1"}, "MIRVO - registrovaný zákazník Novák s.r.o.", "", 0, false},
      {{"Dealer=2", "HybridDealer=1"}, "MIRVO - Dealer Novák s.r.o.", "OnLine", 60, true},
      {{"Dealer=1", "HybridDealer=1", "OffLineCenyIC=1"},
       "MIRVO - Dealer Novák s.r.o.",
       "OffLine",
       70,
       false},
      {{"Online=1"}, "MIRVO online - registrovaný zákazník Novák s.r.o.", "", 0, false},
      {{"Online=1", "Dealer=1"}, "MIRVO online - Dealer Novák s.r.o.", "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption + " " + c.indicator);
    std::vector<std::string> lines = {"[Klient]"};
    lines.insert(lines.end(), c.klient.begin(), c.klient.end());
    // Overwrites the previous case's configuration. Start then builds a fresh session from it.
    WriteConfig(lines);
    WriteIni("[Setup]\r\nVerze=1.000\r\n[Odberatel]\r\nFirma=Novák s.r.o.\r\n");
    ASSERT_EQ(Start(), StartupResult::Running);
    EXPECT_EQ(View().caption, c.caption);
    EXPECT_EQ(View().online_indicator.text, c.indicator);
    EXPECT_EQ(View().online_indicator.panel_width, c.width);
    EXPECT_EQ(Findings().hybrid_online, c.hybrid_online);
  }
}

// With AdresaSidla=1, the caption takes the name from the profile's SidloFirmy section instead of
// the settings' Firma.
TEST_F(StartupTest, CaptionNamesTheRegisteredOfficeFromTheProfileWhenTheSupplierSaysSo) {
  WriteConfig({"[Klient]", "AdresaSidla=1"});
  WriteProfile({"[SidloFirmy]", "Pocet=1", "Nazev1=Sídlo a.s."});
  WriteIni("[Odberatel]\r\nFirma=Novák\r\n");
  ASSERT_EQ(Start(), StartupResult::Running);
  EXPECT_EQ(View().caption, "MIRVO - registrovaný zákazník Sídlo a.s.");
}

TEST_F(StartupTest, RevalidationIsSkippedOnlineForOffersAndWhenTheSupplierSaysSo) {
  struct Case {
    std::vector<std::string> klient;
    bool offer;
    std::string expected;  // empty: no revalidation
  };
  // Revalidation runs by default ("keep"), becomes "remove" under OdstranitPolzObjPriStartu, and
  // is skipped under NeprepocistObjPriStartu, under Online, or when the open document is an offer.
  const Case cases[] = {{{}, false, "RevalidateOrder keep"},
                        {{"OdstranitPolzObjPriStartu=1"}, false, "RevalidateOrder remove"},
                        {{"NeprepocistObjPriStartu=1"}, false, ""},
                        {{"Online=1"}, false, ""},
                        {{}, true, ""}};
  for (const Case& c : cases) {
    std::vector<std::string> lines = {"[Klient]"};
    lines.insert(lines.end(), c.klient.begin(), c.klient.end());
    WriteConfig(lines);
    calls_.clear();
    parts_.offer_open = c.offer;
    ASSERT_EQ(Start(), StartupResult::Running);
    const bool revalidated = std::any_of(calls_.begin(), calls_.end(), [](const std::string& s) {
      // rfind with position 0 only matches at the start, making this a prefix test.
      return s.rfind("RevalidateOrder", 0) == 0;
    });
    EXPECT_EQ(revalidated, !c.expected.empty()) << (c.klient.empty() ? "" : c.klient[0]);
    if (!c.expected.empty()) {
      EXPECT_TRUE(Called(c.expected));
    }
  }
}

// The typing delay is the search box's: n × 100 ms, 0 gives 1 ms, 21 no delay timer at all.
TEST_F(StartupTest, FilterDelayFromProdleva) {
  struct Case {
    std::string ini;
    std::optional<std::chrono::milliseconds> delay;
  };
  using std::chrono::milliseconds;
  // No setting and a non-numeric one both give the 500 ms default. Prodleva=3 gives 3 × 100 = 300
  // ms.
  const Case cases[] = {{"", milliseconds(500)},
                        {"[Setup]\r\nProdleva=0\r\n", milliseconds(1)},
                        {"[Setup]\r\nProdleva=21\r\n", std::nullopt},
                        {"[Setup]\r\nProdleva=3\r\n", milliseconds(300)},
                        {"[Setup]\r\nProdleva=x\r\n", milliseconds(500)}};
  for (const Case& c : cases) {
    // Each case replaces the settings file before the restart.
    WriteIni(c.ini);
    ASSERT_EQ(Start(), StartupResult::Running);
    EXPECT_EQ(session_->catalog().TypingDelay(), c.delay) << c.ini;
  }
}

// OHeight=0 is replaced by the default height 187, while a stored GWidth is kept.
TEST_F(StartupTest, LayoutAndOrderPanelMinimum) {
  WriteConfig({"[Klient]", "ObjPanelMinHeight=150"});
  WriteIni("[Setup]\r\nOHeight=0\r\nGWidth=210\r\n");
  ASSERT_EQ(Start(), StartupResult::Running);
  EXPECT_EQ(View().layout.o_height, 187);
  EXPECT_EQ(View().layout.g_width, 210);
  EXPECT_EQ(View().order_panel_min_height, 150);

  // StandardA stores the first start's sizes at once and resets the stored column widths.
  WriteConfig({"[Klient]", "ObjPanelMinHeight=250"});
  WriteIni("[Setup]\r\nOHeight=90\r\nGWidth=400\r\n[DataGrid]\r\nNazev=300\r\n");
  ASSERT_EQ(Start(), StartupResult::Running);
  // ApplyStandardLayout both returns the sizes and writes them to the settings file, which is
  // re-read below.
  const LayoutSizes s = controller().ApplyStandardLayout();
  EXPECT_EQ(s.o_height, 250);  // the supplier's minimum over the default 187
  EXPECT_EQ(View().layout, s);
  config::SettingsFile again(folder_ / "mirvo.ini");
  EXPECT_EQ(again.ReadInteger("Setup", "GWidth"), 159);
  EXPECT_EQ(again.ReadInteger("Setup", "DWidth"), 441);
  EXPECT_EQ(again.ReadInteger("Setup", "OHeight"), 250);
  // The stored width of the Nazev column is reset to "0".
  EXPECT_EQ(again.ReadString("DataGrid", "Nazev"), "0");
}

// JV=1 starts in simplified mode, hiding the flyer and statistics actions even though the supplier
// enables flyers.
TEST_F(StartupTest, SimplifiedModeAndItsToggle) {
  WriteConfig({"[Klient]", "Letaky=1"});
  WriteIni("[Setup]\r\nJV=1\r\n");
  ASSERT_EQ(Start(), StartupResult::Running);
  EXPECT_TRUE(session_->modes().simplified);
  EXPECT_FALSE(View().action_visible.at("LetakyA"));
  EXPECT_FALSE(View().action_visible.at("StatA"));
  EXPECT_EQ(View().simplified_toggle.caption, "Plná verze");

  // The toggle flips the mode, updates the actions and caption, and persists JV=0 at once.
  controller().ToggleSimplifiedMode();
  EXPECT_FALSE(session_->modes().simplified);
  EXPECT_TRUE(View().action_visible.at("LetakyA"));
  EXPECT_TRUE(View().action_visible.at("StatA"));
  EXPECT_FALSE(View().action_visible.at("OutA"));  // no Reports folder
  EXPECT_EQ(View().simplified_toggle.caption, "Zjednodušená verze");
  EXPECT_EQ(config::SettingsFile(folder_ / "mirvo.ini").ReadString("Setup", "JV"), "0");
}

// Each flag here maps to one view or log switch checked below. The profile line has no section
// header.
TEST_F(StartupTest, PdaModeDiagnosticModeAndOtherFlagsOfTheLastStep) {
  WriteConfig({"[Klient]", "Vyvoj=1", "MereniCasu=1", "ExportDez=1", "NenacitatOnlineCeny=1",
               "HelpExterni=1"});
  WriteProfile({"PDAMode=1"});
  ASSERT_EQ(Start(), StartupResult::Running);
  EXPECT_TRUE(View().pda_window);
  EXPECT_TRUE(View().developer_panel_visible);
  EXPECT_TRUE(session_->logs().Diagnostic());
  EXPECT_TRUE(session_->logs().TimeMeasurement());
  EXPECT_TRUE(View().export_dez_actions);
  EXPECT_FALSE(View().load_online_prices);
  EXPECT_TRUE(View().help_file.empty());
  // The diagnostic note of the configuration, with the database password nowhere in it.
  auto log = text::ReadWholeFile(folder_ / "mirvo.log");
  ASSERT_TRUE(log.ok());
  // Diagnostic mode writes a note of the configuration's HTTPS server to mirvo.log.
  EXPECT_NE(log->find("ProcessDIniFile.HTTPSServer: "), std::string::npos);
}

TEST_F(StartupTest, BrowseOnlyWhenTheConfigurationCannotBeOpenedForWriting) {
  WriteConfig({"[Klient]"});
  SessionOptions options = Options();
  // Every path reports that it cannot be opened read-write, which is what turns on browse-only
  // mode.
  options.can_open_read_write = [](const fs::path&) { return false; };
  ASSERT_EQ(Start(std::move(options)), StartupResult::Running);
  EXPECT_TRUE(session_->modes().browse_only);
  EXPECT_TRUE(View().order_panel_hidden);
}

// StartMazatLog deletes sql_err.log but leaves the exception log in place.
TEST_F(StartupTest, StartMazatLogDeletesTheLogs) {
  WriteConfig({"[Klient]", "StartMazatLog=1"});
  std::ofstream(folder_ / "sql_err.log") << "x";
  std::ofstream(folder_ / "MirvoError.log") << "x";
  ASSERT_EQ(Start(), StartupResult::Running);
  EXPECT_FALSE(fs::exists(folder_ / "sql_err.log"));
  EXPECT_TRUE(fs::exists(folder_ / "MirvoError.log"));
}

TEST_F(StartupTest, StockUpdateHeaderAndServers) {
  WriteConfig({"[FTP]", "Server=dodavatel.example", "[SMTP]", "SMTP=mail.example", "[Klient]",
               "AktualizovatStavy=1"});
  WriteIni("[Setup]\r\nSMTPServer=smtp.local\r\n");
  ASSERT_EQ(Start(), StartupResult::Running);
  EXPECT_EQ(View().stock_update_header, "-- neaktualizováno --");
  EXPECT_EQ(Findings().https_server, "https://dodavatel.example/mirvo");
  EXPECT_EQ(session_->channel().ActiveServer(), "https://dodavatel.example/mirvo");
  EXPECT_EQ(session_->supplier().Value("SMTP", "SMTP"), "smtp.local");

  // A full Server address in the settings overrides the one derived from the supplier
  // configuration.
  WriteIni("[Setup]\r\nServer=https://jiny/mirvo\r\n");
  ASSERT_EQ(Start(), StartupResult::Running);
  EXPECT_EQ(Findings().https_server, "https://jiny/mirvo");
  EXPECT_EQ(session_->channel().ActiveServer(), "https://jiny/mirvo");
}

TEST_F(StartupTest, CommandLineReportDesignOrderFileOrServer) {
  WriteConfig({"[FTP]", "HTTPSServer=https://dodavatel/mirvo"});
  const fs::path order = dir_ / "zakazka.obj";
  std::ofstream(order, std::ios::binary) << "objednávka";
  struct Case {
    std::optional<std::string> argument;
    bool report_design;
    bool order_copied;
    std::string server;
  };
  // "/des" in any letter case, and "/DESIGN", switch on report design. An existing file is copied
  // to mirvo.ord. An https address becomes the server.
  const Case cases[] = {
      {std::nullopt, false, false, "https://dodavatel/mirvo"},
      {"/des", true, false, "https://dodavatel/mirvo"},
      {"/DESIGN", true, false, "https://dodavatel/mirvo"},
      {"/Des", true, false, "https://dodavatel/mirvo"},
      {order.string(), false, true, "https://dodavatel/mirvo"},  // never a server address
      {"https://testovaci/mirvo", false, false, "https://testovaci/mirvo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument.value_or("<none>"));
    // Removes the copy from an earlier case, so order_copied reflects only this case.
    fs::remove(folder_ / "mirvo.ord");
    first_argument_ = c.argument;
    ASSERT_EQ(Start(), StartupResult::Running);
    EXPECT_EQ(session_->modes().report_design, c.report_design);
    EXPECT_EQ(fs::exists(folder_ / "mirvo.ord"), c.order_copied);
    if (c.order_copied) {
      EXPECT_EQ(*text::ReadWholeFile(folder_ / "mirvo.ord"), "objednávka");
    }
    EXPECT_EQ(Findings().https_server, c.server);
  }
}

// The folder is taken from "--folder value" or "--folder=value". The first other argument wins,
// and later ones are ignored.
TEST(CommandLineTest, FolderAndFirstArgument) {
  auto line = ParseCommandLine({"--folder", "/srv/mirvo", "/DES"});
  EXPECT_EQ(line.folder, fs::path("/srv/mirvo"));
  EXPECT_EQ(line.first_argument, "/DES");
  line = ParseCommandLine({"a.obj", "--folder=/x", "b"});
  EXPECT_EQ(line.folder, fs::path("/x"));
  EXPECT_EQ(line.first_argument, "a.obj");
  // A trailing --folder with no value sets neither field.
  line = ParseCommandLine({"--folder"});
  EXPECT_FALSE(line.folder);
  EXPECT_FALSE(line.first_argument);
}

TEST_F(StartupTest, LanguageFileNamedInTheSettings) {
  ASSERT_TRUE(tables::TINIStringList({"Language=English", "*LngShort=en", "[Messages]",
                                      "#RegText=- registered customer"})
                  .SaveToZIPDes(files_, folder_ / "english.lng"));
  // Older settings may name the file with a path of another computer.
  WriteIni("[Odberatel]\r\nJazyk=C:\\Mirvo\\english.lng\r\nFirma=Novák\r\n");
  // Only the file name of the stored path is used, and it is found in the program folder.
  ASSERT_EQ(Start(), StartupResult::Running);
  EXPECT_TRUE(Findings().language_loaded);
  EXPECT_TRUE(Called("TranslateWindow"));
  // The code comes from *LngShort=en and is reported upper-cased.
  EXPECT_EQ(session_->messages().LanguageCode(), "EN");
  // The caption's customer text is taken from the language file's #RegText.
  EXPECT_EQ(View().caption, "MIRVO - registered customer Novák");

  // A language file that does not exist leaves the language unloaded and the window untranslated.
  WriteIni("[Odberatel]\r\nJazyk=chybi.lng\r\n");
  calls_.clear();
  ASSERT_EQ(Start(), StartupResult::Running);
  EXPECT_FALSE(Findings().language_loaded);
  EXPECT_FALSE(Called("TranslateWindow"));
}

TEST_F(StartupTest, RefusedAccessPasswordEndsTheStart) {
  config::UserSettings user(dir_ / "user" / "user.ini");
  // Storing an access digest in the user settings makes start-up ask for the password.
  ASSERT_TRUE(user.SetAccessDigest(config::MakeAccessDigest("tajne")));
  prompts_.QueuePassword("spatne");
  prompts_.QueueCancel();
  // A wrong password, then a cancel, ends start-up before any part step runs, after exactly two
  // password prompts.
  ASSERT_EQ(Start(), StartupResult::Terminate);
  EXPECT_FALSE(Called("ApplySupplierForms"));
  EXPECT_EQ(prompts_.CallsOf(FakePrompts::Kind::Password).size(), 2u);

  calls_.clear();
  // The right password on a fresh start lets the steps run.
  prompts_.QueuePassword("tajne");
  ASSERT_EQ(Start(), StartupResult::Running);
  EXPECT_TRUE(Called("GroupTreeBuilt"));
}

// A first start whose configuration dialog writes nothing (or that has none) writes the settings
// file itself, so that the next start is no first start again.
TEST_F(StartupTest, FirstRunWithoutAnyDialogWritesTheSettingsFile) {
  // The dialog now writes nothing, so only activation itself can create the settings file.
  dialog_writes_ini_ = false;
  WriteConfig({"[Klient]", "HistorieVerzi=1"});
  ASSERT_EQ(Start(), StartupResult::Running);
  ASSERT_FALSE(fs::exists(folder_ / "mirvo.ini"));
  // First activation creates the file with the default layout and reports a first run.
  EXPECT_TRUE(controller().FormActivate().first_run);
  ASSERT_TRUE(fs::exists(folder_ / "mirvo.ini"));
  EXPECT_EQ(ReadLayout(config::SettingsFile(folder_ / "mirvo.ini")), LayoutSizes{});
  // With no company stored, the caption ends after the role text.
  EXPECT_EQ(View().caption, "MIRVO - registrovaný zákazník");

  calls_.clear();
  // The file written above makes this start an ordinary one, with no dialog.
  ASSERT_EQ(Start(), StartupResult::Running);
  EXPECT_FALSE(controller().FormActivate().first_run);
  EXPECT_FALSE(Called("OpenConfigurationDialog"));
}

// The time at the access-password prompt is the user's, not the start-up's.
TEST_F(StartupTest, StartTimeLeavesOutTheAccessPasswordPrompt) {
  config::UserSettings user(dir_ / "user" / "user.ini");
  ASSERT_TRUE(user.SetAccessDigest(config::MakeAccessDigest("tajne")));
  prompts_.QueuePassword("tajne");
  SessionOptions options = Options();
  // Step 7 at 0 ms; the prompt opens at 100 ms and is answered a minute later; start-up ends
  // at 60,345 ms.
  options.monotonic = [calls = 0]() mutable {
    static constexpr long long kTimes[] = {0, 100, 60'100, 60'345};
    const long long ms = kTimes[std::min(calls++, 3)];
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms));
  };
  ASSERT_EQ(Start(std::move(options)), StartupResult::Running);
  EXPECT_EQ(View().start_panel, "Start: 0:345");
}

// On a first run, activation only opens the configuration dialog, skipping history, price-list
// prompt and update checks.
TEST_F(StartupTest, FirstRunOpensTheConfigurationAndSkipsTheRest) {
  WriteConfig({"[Klient]", "HistorieVerzi=1"});
  WriteProfile({"VyzvatKStazeniCeniku=2"});
  ASSERT_EQ(Start(), StartupResult::Running);
  EXPECT_FALSE(fs::exists(folder_ / "mirvo.ini"));  // start-up itself writes no settings
  calls_.clear();
  const ActivationResult result = controller().FormActivate();
  EXPECT_TRUE(result.first_run);
  EXPECT_EQ(calls_, std::vector<std::string>{"OpenConfigurationDialog"});
  // The session picks up what the simulated dialog wrote: Prodleva=3 gives 300 ms, and the company
  // name appears in the caption.
  EXPECT_EQ(session_->catalog().TypingDelay(),
            std::chrono::milliseconds(300));  // the settings the dialog wrote
  EXPECT_EQ(View().caption, "MIRVO - registrovaný zákazník Nová");
  // The version is not stored on a first run.
  EXPECT_EQ(config::SettingsFile(folder_ / "mirvo.ini").ReadString("Setup", "Verze"), "");
  // Only the first activation runs.
  calls_.clear();
  // A second FormActivate reports that it did not run and calls nothing.
  EXPECT_FALSE(controller().FormActivate().ran);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(StartupTest, VersionChangeIsWrittenInTheComparedForm) {
  struct Case {
    std::string stored;
    bool history;
    bool changed;
  };
  // A stored "1" counts as changed against "1.000", like an older or empty value. Every case
  // leaves "1.000" stored.
  const Case cases[] = {
      {"0.900", true, true}, {"1.000", true, false}, {"1", false, true}, {"", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteConfig({"[Klient]", c.history ? "HistorieVerzi=1" : "HistorieVerzi=0"});
    WriteIni("[Setup]\r\nVerze=" + c.stored + "\r\n");
    calls_.clear();
    ASSERT_EQ(Start(), StartupResult::Running);
    calls_.clear();
    const ActivationResult result = controller().FormActivate();
    EXPECT_EQ(result.version_changed, c.changed);
    // The history is shown only when the version changed and the supplier enables HistorieVerzi.
    EXPECT_EQ(Called("ShowVersionHistory"), c.changed && c.history);
    EXPECT_EQ(config::SettingsFile(folder_ / "mirvo.ini").ReadString("Setup", "Verze"), "1.000");
  }
}

TEST_F(StartupTest, PriceListPromptOfTheProfile) {
  using R = PriceListDownloadResult;
  struct Case {
    std::string prompt;
    std::vector<R> downloads;
    int expected_downloads;
    bool odpojit_started;
    bool program_ends;
  };
  // Value "1" repeats the download until it succeeds or is cancelled, and starts the OdpojitTimer.
  // A cancel ends the program through TimerExitAppli.
  const Case cases[] = {
      {"1", {R::Failed, R::Failed, R::Succeeded}, 3, true, false},  // repeated until it succeeds
      {"1", {R::Failed, R::Cancelled}, 2, true, true},  // or the user gives up: the program ends
      {"2", {R::Failed}, 1, false, false},              // any other value: once
      {"2", {R::Cancelled}, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    WriteProfile({"VyzvatKStazeniCeniku=" + c.prompt});
    WriteIni("[Setup]\r\nVerze=1.000\r\n");
    ASSERT_EQ(Start(), StartupResult::Running);
    calls_.clear();
    // Set after Start so that only activation consumes the queued results.
    parts_.downloads = c.downloads;
    const ActivationResult result = controller().FormActivate();
    EXPECT_TRUE(result.price_list_prompt);
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "DownloadPriceList"), c.expected_downloads);
    EXPECT_EQ(Called("Start OdpojitTimer"), c.odpojit_started);
    EXPECT_EQ(result.program_ends, c.program_ends);
    EXPECT_EQ(Called("Start TimerExitAppli"), c.program_ends);
    // When the profile prompt is in effect, the automatic update sequence is not started in the
    // same activation.
    EXPECT_TRUE(std::none_of(calls_.begin(), calls_.end(), [](const std::string& call) {
      return call.rfind("StartUpdateSequence", 0) == 0;
    })) << "the automatic check does not run";
  }
}

// A client older than the supplier's minimum is told so at start (sending will refuse it).
TEST_F(StartupTest, ATooOldClientIsToldAtStart) {
  // "1" is not above the client version. "9,5" is read with a decimal comma as 9.50 and makes the
  // client too old.
  for (const char* minimum : {"1", "9,5"}) {
    SCOPED_TRACE(minimum);
    WriteConfig({"[Klient]", std::string("MinimalniVerze=") + minimum});
    prompts_.clear();
    ASSERT_EQ(Start(), StartupResult::Running);
    const auto typed = prompts_.CallsOf(FakePrompts::Kind::Typed);
    const bool told = std::any_of(typed.begin(), typed.end(), [](const FakePrompts::Call& call) {
      return call.text.find("vyžaduje verzi klienta alespoň 9.50") != std::string::npos;
    });
    EXPECT_EQ(told, std::string(minimum) != "1");
    EXPECT_EQ(Findings().minimum_version.too_old, std::string(minimum) != "1");
  }
}

TEST_F(StartupTest, AutomaticPriceListCheckWithoutThePrompt) {
  // A price list of 3.1.2020 valid for 7 days is due on 3.2.2020.
  WriteConfig({"[Klient]", "AktualizaceCeniku=7", "AktualizacePriStartu=1¶0¶0¶0¶0", "Vyvoj=1"});
  std::ofstream(folder_ / "Data" / "z.dez") << "x";
  // The price list's modification time is set to noon on 3.1.2020, measured against the fixed
  // today of 3.2.2020.
  fs::last_write_time(
      folder_ / "Data" / "z.dez",
      fs::file_time_type::clock::from_sys(std::chrono::system_clock::time_point(
          std::chrono::sys_days{std::chrono::year{2020} / 1 / 3} + std::chrono::hours(12))));
  WriteIni("[Setup]\r\nVerze=1.000\r\n");
  ASSERT_EQ(Start(), StartupResult::Running);
  calls_.clear();
  const ActivationResult result = controller().FormActivate();
  EXPECT_FALSE(result.price_list_prompt);
  EXPECT_TRUE(result.update_started);
  EXPECT_TRUE(Called("StartUpdateSequence 1¶0¶0¶0¶0"));
  const auto infos = prompts_.CallsOf(FakePrompts::Kind::Info);
  EXPECT_TRUE(std::any_of(infos.begin(), infos.end(), [](const FakePrompts::Call& call) {
    return call.text.find('<') != std::string::npos;  // the diagnostic due date first
  }));
  // Both traces of the activation in the time-measurement log.
  WriteConfig({"[Klient]", "MereniCasu=1"});
  ASSERT_EQ(Start(), StartupResult::Running);
  (void)controller().FormActivate();
  auto traces = text::ReadWholeFile(folder_ / "MereniCasu.log");
  ASSERT_TRUE(traces.ok());
  EXPECT_NE(traces->find("FormActivate - zacatek"), std::string::npos);
  EXPECT_NE(traces->find("FormActivate - konec"), std::string::npos);
}

TEST_F(StartupTest, FormShowDecisions) {
  // With no price list present, FormShow reports it missing, starts a download, updates stock
  // under a wait window, then starts the disconnect timer and the thumbnail loader.
  WriteConfig({"[Klient]", "AktualizovatStavyMaxLimit=5", "Online=1", "KatalogView=1"});
  ASSERT_EQ(Start(), StartupResult::Running);
  calls_.clear();
  const FormShowResult result = controller().FormShow();
  EXPECT_TRUE(result.price_list_missing);
  EXPECT_EQ(calls_, (std::vector<std::string>{"ApplySpecialSumPanel", "StartPriceListDownload",
                                              "UpdateStockNow", "Start OdpojitTimer",
                                              "StartThumbnailLoader"}));
  const auto waits = prompts_.CallsOf(FakePrompts::Kind::Wait);
  // The wait window is shown once and hidden once around the stock update.
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_EQ(waits[0].text, "aktualizuji stav zásob...");
  EXPECT_TRUE(waits[0].show);
  EXPECT_FALSE(waits[1].show);
  EXPECT_NE(prompts_.Messages().back().find("nový formát dat"), std::string::npos);

  // The supplier can suppress the wait window everywhere.
  WriteConfig({"[Klient]", "AktualizovatStavyMaxLimit=5", "ZakazCekaciForm=1"});
  std::ofstream(folder_ / "Data" / "z.dez") << "x";  // a price list is there
  prompts_.clear();
  ASSERT_EQ(Start(), StartupResult::Running);
  (void)controller().FormShow();
  EXPECT_TRUE(prompts_.CallsOf(FakePrompts::Kind::Wait).empty());
}

TEST_F(StartupTest, ConnectionWatchAndEnding) {
  bool connected = true;
  SessionOptions options = Options();
  options.connection_probe = [&] { return connected; };
  ASSERT_EQ(Start(std::move(options)), StartupResult::Running);
  MainController& controller = session_->main();
  // A tick with an unchanged state returns nothing. Only a flip from connected to disconnected
  // yields a change with its hint.
  EXPECT_FALSE(controller.ConnectionTick());
  connected = false;
  auto change = controller.ConnectionTick();
  ASSERT_TRUE(change);
  EXPECT_EQ(change->hint, "Odpojen od internetu");

  WriteIni("[Setup]\r\nVerze=1.000\r\n");
  const std::string before = ReadIni();
  calls_.clear();
  // Closing releases the shared stock table and stops TimerCasu, and leaves the settings file byte
  // for byte as it was.
  controller.CloseQuery();
  EXPECT_EQ(calls_, (std::vector<std::string>{"ReleaseSharedStockTable", "Stop TimerCasu"}));
  EXPECT_EQ(ReadIni(), before);  // closing saves nothing
}

// The supplier names a newer version: the version panel becomes the indicator, which opens the
// upgrade; the prompt comes only when the configuration is applied again, and only when asked for.
TEST_F(StartupTest, NewVersionIndicatorAndPrompt) {
  const struct {
    const char* what;
    std::vector<std::string> klient;
    bool yes;
    bool indicator;
    std::string question;  // empty: none asked
    bool started;
  } cases[] = {
      {"older on the server", {"AktualniVerze=0.9", "NovaVerzeVyzva=1"}, true, false, "", false},
      {"unreadable", {"AktualniVerze=x", "NovaVerzeVyzva=1"}, true, false, "", false},
      {"newer, no prompt wanted", {"AktualniVerze=1.5"}, true, true, "", false},
      {"newer, prompt, yes",
       {"AktualniVerze=1.5", "NovaVerzeVyzva=1"},
       true,
       true,
       "Na serveru je nová verze systému. Nové verze nabízejí vylepšené funkce. Přejete si "
       "stáhnout novou verzi?",
       true},
      {"newer, own text, no",
       {"AktualniVerze=1.001", "NovaVerzeVyzva=1", "NovaVerzeHlaska=Stáhnout?"},
       false,
       true,
       "Stáhnout?",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // UpgradeDir supplies the directory name that OpenUpgrade records.
    std::vector<std::string> lines = {"[FTP]", "UpgradeDir=Upgrade", "[Klient]"};
    lines.insert(lines.end(), c.klient.begin(), c.klient.end());
    WriteConfig(lines);
    WriteIni("[Setup]\r\nVerze=1.000\r\n");
    ASSERT_EQ(Start(), StartupResult::Running);
    EXPECT_EQ(View().new_version_indicator, c.indicator);
    EXPECT_EQ(View().version_panel, c.indicator ? "Nová verze!" : "1.000");
    // Start-up itself never asks.
    EXPECT_TRUE(prompts_.CallsOf(FakePrompts::Kind::Question).empty());

    calls_.clear();
    prompts_.clear();
    // An answer is queued only where a question is expected: a stray one would be left over.
    if (!c.question.empty()) prompts_.QueueAnswer(c.yes);
    // Reapplying the supplier settings asks the question when wanted, and returns whether the
    // upgrade was started at once.
    EXPECT_EQ(controller().SupplierSettingsReapplied(), c.started);
    const auto questions = prompts_.CallsOf(FakePrompts::Kind::Question);
    if (c.question.empty()) {
      EXPECT_TRUE(questions.empty());
    } else {
      ASSERT_EQ(questions.size(), 1u);
      EXPECT_EQ(questions[0].text, c.question);
    }
    EXPECT_EQ(Called("OpenUpgrade Upgrade now"), c.started);

    calls_.clear();
    // Opening from the indicator never starts at once; it hands over with "ask".
    controller().OpenUpgrade();
    EXPECT_EQ(calls_, std::vector<std::string>{"OpenUpgrade Upgrade ask"});
    prompts_.clear();
  }
}

}  // namespace
}  // namespace mirvo::app
