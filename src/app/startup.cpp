#include "app/startup.h"

#include "app/session.h"

#include "app/channel_logs.h"
#include "app/command_line.h"
#include "app/timers.h"
#include "app/version.h"
#include "config/language.h"
#include "config/passwords.h"
#include "text/files.h"

namespace mirvo::app {
namespace {

constexpr std::string_view kSetup = "Setup";
constexpr std::string_view kOdberatel = "Odberatel";

// The window's side when there is no window.
StartupFrontEnd& Headless() {
  static StartupFrontEnd none;
  return none;
}

// The file part of a name the settings hold: older settings files may carry a whole path of
// another computer, while the language files always lie in the program folder.
std::string LastComponent(std::string_view name) {
  const size_t cut = name.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

}  // namespace

MainController::MainController(Session& session, StartupParts parts)
    : session_(session), parts_(parts), front_(&Headless()) {}

void MainController::SetFrontEnd(StartupFrontEnd* front_end) {
  front_ = front_end != nullptr ? front_end : &Headless();
}

const std::vector<MainController::Step>& MainController::StartupSteps() {
  // Steps 2, 18 and 19 (the restart script and the TLS libraries of the original platform) do
  // not exist where OpenSSL is a system library; steps 3, 4 and 10 set fixed formats and sizes
  // that are constants here (regional.h, main_window.h).
  static const std::vector<Step> kSteps = {
      {1, "InstallLogs", &MainController::InstallLogs},
      {5, "CheckBrowseOnly", &MainController::CheckBrowseOnly},
      {6, "ReadCommandLine", &MainController::ReadCommandLine},
      {7, "InitSecureFiles", &MainController::InitSecureFiles},
      {8, "PreparePriceListTable", &MainController::PreparePriceListTable},
      {9, "SetLanguageFileNames", &MainController::SetLanguageFileNames},
      {11, "CreateFolders", &MainController::CreateFolders},
      {12, "AskAccessPassword", &MainController::AskAccessPassword},
      {13, "ReadConfiguration", &MainController::ReadConfiguration},
      {14, "ShowRoleAndTakeOrderArgument", &MainController::ShowRoleAndTakeOrderArgument},
      {15, "ReadSettings", &MainController::ReadSettings},
      {16, "DeleteLogsAtStart", &MainController::DeleteLogsAtStart},
      {17, "ChooseHttpsServer", &MainController::ChooseHttpsServer},
      {20, "ApplyModeAndFilterDelay", &MainController::ApplyModeAndFilterDelay},
      {21, "ShowImportModule", &MainController::ShowImportModule},
      {22, "LoadLanguageFile", &MainController::LoadLanguageFile},
      {23, "ApplyFurtherSettingsAndCaption", &MainController::ApplyFurtherSettingsAndCaption},
      {24, "RestoreLayout", &MainController::RestoreLayout},
      {25, "ReadDiagnostics", &MainController::ReadDiagnostics},
      {26, "LoadDataAndOrder", &MainController::LoadDataAndOrder},
      {27, "OrdersFolderAndConnection", &MainController::OrdersFolderAndConnection},
      {28, "FinishStatusBar", &MainController::FinishStatusBar},
  };
  return kSteps;
}

StartupResult MainController::Run(StartupScope scope) {
  // The request channel needs the settings, the configuration and the server in force.
  constexpr int kLastServerStep = 17;
  for (const Step& step : StartupSteps()) {
    if (scope == StartupScope::ServerCommands && step.number > kLastServerStep) break;
    // What a step does not catch itself goes to the exception log, as anywhere else in the
    // program, and start-up goes on with the next step.
    try {
      if (!(this->*step.run)()) return StartupResult::Terminate;
    } catch (const std::exception& error) {
      session_.logs().ApplicationEvents1Exception(error);
    } catch (...) {
      session_.logs().ApplicationEvents1Exception(kUnknownException);
    }
  }
  return StartupResult::Running;
}

void MainController::SetTimer(std::string_view name, bool run) {
  front().SetTimerRunning(name, run);
}

// 1. The exception handler itself is installed by the application object, which hands every
// exception escaped from an event to Logs::ApplicationEvents1Exception; Run does the same for
// the steps of start-up.
bool MainController::InstallLogs() {
  session_.logs().SetHttpsLogName(std::string(kHttpsCommandLogName));
  const LocalDateTime now = session_.run().Now();
  view_.start_text = FormatShortDate(now) + " " + FormatLongTime(now);
  return true;
}

// 5. Browse-only: a supplier configuration that exists but cannot be opened for writing.
bool MainController::CheckBrowseOnly() {
  session_.modes().browse_only = config::BrowseOnlyCheck(
      session_.folder(),
      [this](const fs::path& file) { return session_.run().CanOpenReadWrite(file); });
  view_.order_panel_hidden = session_.modes().browse_only;
  return true;
}

// 6.
bool MainController::ReadCommandLine() {
  session_.modes().report_design = session_.run().first_argument() &&
                                   config::IsReportDesignArgument(*session_.run().first_argument());
  return true;
}

// 7. The cipher, the request channel and the catalogue were made with the session; the time
// of start-up counts from here, as it always has.
bool MainController::InitSecureFiles() {
  start_instant_ = session_.run().Monotonic();
  return true;
}

// 8. The price-list tables, empty until step 26 loads them.
bool MainController::PreparePriceListTable() {
  session_.catalog().CreateTables();
  return true;
}

// 9.
bool MainController::SetLanguageFileNames() {
  findings_.default_language_files = {session_.folder().Root() / config::kCzechLanguageFile,
                                      session_.folder().Root() / config::kEnglishLanguageFile};
  return true;
}

// 11. A folder that cannot be created is reported; start-up goes on.
bool MainController::CreateFolders() {
  Status created = session_.folder().CreateStandardFolders();
  if (!created.ok()) session_.prompts().ShowTyped(created.message(), text::MessageType::Error);
  return true;
}

// 12. Without a confirmed access password the program ends here.
bool MainController::AskAccessPassword() {
  if (session_.user_settings().AccessDigest().empty()) return true;
  config::PasswordContext context{
      session_.prompts(), session_.messages(), session_.user_settings(),
      config::ServicePassword::FromEnvironment(session_.user_settings()), std::string()};
  const auto asked = session_.run().Monotonic();
  const bool confirmed = config::AskPassword(config::PasswordMode::Access, context);
  // "Start:" tells how long the program took, not how long the user took to type.
  start_instant_ += session_.run().Monotonic() - asked;
  return confirmed;
}

// 13.
bool MainController::ReadConfiguration() {
  session_.modes().simplified = false;
  config::ProcessContext context(session_.files(), session_.folder(), session_.settings(),
                                 session_.messages(), session_.prompts(), session_.run().Today());
  context.browse_only = session_.modes().browse_only;
  context.executable_base_name = session_.run().executable_base_name();
  context.first_argument = session_.run().first_argument();
  // Decrypted copies are not made while reading the configuration at start: the diagnostic
  // switch is not known yet (step 25).
  context.dump = securefile::DumpOptions{};
  context.diagnostic_note = [this](std::string_view note) {
    (void)session_.logs().LogNote({}, note);
  };
  if (ConfigurationStartup* part = parts_.configuration) {
    context.load_dealer_prices = [part] { return part->LoadDealerPrices(); };
    context.delete_expired_leaflets = [part] { part->DeleteExpiredLeaflets(); };
  }

  findings_.configuration =
      config::ProcessDIniFile(context, session_.supplier(), session_.profile());

  config::ModeInputs inputs;
  inputs.klient_dealer = session_.supplier().Klient("Dealer");
  inputs.klient_hybrid_dealer = session_.supplier().Klient("HybridDealer");
  inputs.klient_online = session_.supplier().Klient("Online");
  inputs.klient_vyvoj = session_.supplier().Klient("Vyvoj");
  inputs.klient_mereni_casu = session_.supplier().Klient("MereniCasu");
  inputs.setup_jv = session_.settings().ReadString(kSetup, "JV");
  inputs.profile_pda_mode = session_.profile().Value("PDAMode");
  inputs.browse_only = session_.modes().browse_only;
  inputs.first_argument = session_.run().first_argument();
  const config::RunModes decided = config::DecideModes(inputs);
  // The role and the working modes are fixed now; simplified mode follows in step 20, the
  // diagnostic switch in step 25 and time measurement in step 28, as the sequence has it.
  session_.modes().role = decided.role;
  session_.modes().hybrid_dealer = decided.hybrid_dealer;
  session_.modes().online = decided.online;
  session_.modes().pda = decided.pda;

  front().ApplySupplierForms();
  return true;
}

// 14. An order file named on the command line becomes the open order.
bool MainController::ShowRoleAndTakeOrderArgument() {
  view_.splash_role_text = session_.modes().IsDealer() ? "DEALER" : "KLIENT";
  front().ShowRoleOnSplash(view_.splash_role_text);
  if (NamesExistingFile(session_.run().first_argument())) {
    Status copied = CopyOrderFileArgument(*session_.run().first_argument(), session_.folder());
    if (!copied.ok()) (void)session_.logs().LogError(copied.message());
  }
  view_.web_action_caption = session_.supplier().Value("Dodavatel", "Firma") + " na WWW";
  return true;
}

// 15.
bool MainController::ReadSettings() {
  (void)session_.settings().Reload();
  if (session_.KlientFlag("AktualizovatStavy"))
    view_.stock_update_header = session_.settings().ReadString(
        "AktualizovatStavy", "CasAktualizovatStavy", "-- neaktualizováno --");
  else
    view_.stock_update_header.reset();
  return true;
}

// 16.
bool MainController::DeleteLogsAtStart() {
  if (session_.KlientFlag("StartMazatLog")) session_.logs().DeleteStartupLogs();
  return true;
}

// 17.
bool MainController::ChooseHttpsServer() {
  findings_.https_server = config::EffectiveHttpsServer(session_.settings(), session_.supplier());
  session_.channel().RefreshActiveServer();
  return true;
}

void MainController::ApplyFilterDelay() {
  // One rule for the delay, the search box's own: it reads the settings again.
  session_.catalog().ReadTypingDelay();
}

void MainController::ApplyCaption() {
  view_.caption = MainWindowCaption(
      session_.modes(), session_.messages(),
      RegisteredCompanyName(session_.supplier(), session_.profile(), session_.settings()));
}

void MainController::ApplySimplifiedMode() {
  std::error_code ec;
  const fs::path reports = session_.folder().ResolveOrEmpty("Reports");
  const bool reports_exist = !reports.empty() && fs::is_directory(reports, ec);
  view_.action_visible = ActionVisibility(
      ActionVisibilityInputsFrom(session_.supplier(), session_.modes(), session_.modes().simplified,
                                 findings_.configuration.values.points_system, reports_exist));
  view_.simplified_toggle = SimplifiedToggleTexts(session_.modes().simplified, session_.messages());
}

// 20.
bool MainController::ApplyModeAndFilterDelay() {
  session_.modes().simplified = session_.settings().ReadFlag(kSetup, "JV");
  ApplySimplifiedMode();
  ApplyFilterDelay();
  return true;
}

// 21.
bool MainController::ShowImportModule() {
  view_.import_module_visible = session_.profile().ImportModule();
  return true;
}

// 22.
bool MainController::LoadLanguageFile() {
  const std::string name = LastComponent(session_.settings().ReadString(kOdberatel, "Jazyk"));
  if (name.empty() || !text::IsPlainName(name)) return true;
  const fs::path file = session_.folder().ResolveOrEmpty(name);
  if (!IsRegularFile(file)) return true;
  findings_.language_loaded =
      session_.language().Load(session_.files(), file, session_.messages()).ok();
  if (findings_.language_loaded) front().TranslateWindow();
  return true;
}

// 23.
bool MainController::ApplyFurtherSettingsAndCaption() {
  front().ApplyFurtherSupplierSettings();
  findings_.minimum_version =
      config::CheckMinimumVersion(session_.supplier(), ProgramVersion(), session_.messages());
  // Orders cannot be sent with a client this old: the user learns it now, not at sending.
  if (findings_.minimum_version.too_old)
    session_.prompts().ShowTyped(findings_.minimum_version.message, text::MessageType::Warning);
  ApplyCaption();
  return true;
}

// 24.
bool MainController::RestoreLayout() {
  view_.layout = ReadLayout(session_.settings());
  view_.window_geometry = ReadWindowGeometry(session_.settings());
  const int64_t min_height = session_.supplier().KlientInteger("ObjPanelMinHeight");
  view_.order_panel_min_height =
      min_height > 0 && min_height < 100000 ? static_cast<int>(min_height) : 0;
  return true;
}

// 25.
bool MainController::ReadDiagnostics() {
  findings_.dalsi_dod = session_.settings().ReadInteger(kSetup, "DalsiDod");
  for (std::string_view name : {std::string_view("mirvo.dlp"), std::string_view("mirvo.dld")}) {
    const fs::path list = session_.folder().ResolveOrEmpty(name);
    if (!IsRegularFile(list)) continue;
    session_.pictures().LoadPictureDownloadList(list);
    if (parts_.update != nullptr) parts_.update->LoadPictureDownloadList(list);
  }
  session_.modes().diagnostic = session_.KlientFlag("Vyvoj");
  session_.logs().SetDiagnostic(session_.modes().diagnostic);
  // The configuration and the profile were read before the switch was known: their copies are
  // made now (the price-list files follow as they are read).
  if (session_.modes().diagnostic) {
    if (!session_.supplier().Source().empty())
      (void)session_.logs().DumpDecryptedList(session_.supplier().Source(),
                                              session_.supplier().All().Lines());
    const fs::path profile = session_.folder().ResolveOrEmpty("mirvo.adr");
    if (!profile.empty() && !session_.profile().All().Lines().empty())
      (void)session_.logs().DumpDecryptedList(profile, session_.profile().All().Lines());
  }
  return true;
}

// 26. `NotLogWrite` follows the configuration from the first price-list load on.
bool MainController::LoadDataAndOrder() {
  LoadPriceList();
  session_.logs().SetNotLogWrite(session_.KlientFlag("NotLogWrite"));
  if (parts_.order != nullptr) {
    parts_.order->RestoreOpenOrder();
    parts_.order->ComputeTransport();
  }
  BuildGroupTree();
  return true;
}

// The catalogue's loading with the window told before and after; a list that cannot be read is
// the catalogue's error box, and the grid shows what there is.
void MainController::LoadPriceList() {
  catalog::CatalogSession& catalog = session_.catalog();
  catalog.SetRole(session_.modes().role);
  front().PriceListLoading(true);
  (void)catalog.LoadPriceList(
      [this](std::string_view text, int64_t, int64_t) { front().ShowLoadStatus(text); });
  front().PriceListLoading(false);
  front().PriceListLoaded();
}

void MainController::ReloadAfterPriceListInstall() {
  const config::RunModes kept = session_.modes();
  (void)ReadConfiguration();
  session_.modes() = kept;
  config::ApplyLocalServerOverrides(session_.settings(), session_.supplier());
  session_.channel().RefreshActiveServer();
  LoadPriceList();
  BuildGroupTree();
  session_.catalog().SetUpFilterAndLegend();
  front().FilterAndLegendReady();
}

// A tree file that breaks off is the error handler's; the nodes read so far are shown.
void MainController::BuildGroupTree() {
  if (Status built = session_.catalog().BuildGroupTree(); !built.ok())
    (void)session_.logs().LogError(built.message());
  front().GroupTreeBuilt();
}

// 27. A folder the user chose stands as given; a relative one lies in the program folder.
bool MainController::OrdersFolderAndConnection() {
  const std::string chosen = session_.settings().ReadString(kOdberatel, "ObjDir");
  if (!chosen.empty()) {
    const fs::path path(chosen);
    findings_.orders_folder = path.is_absolute() ? path : session_.folder().Root() / path;
  } else {
    const fs::path obj = session_.folder().ResolveOrEmpty("Obj");
    findings_.orders_folder = obj.empty() ? session_.folder().Root() / "Obj" : obj;
  }
  (void)ConnectionTick();
  SetTimer(timer::kPripojeniTimer, true);
  return true;
}

// 28.
bool MainController::FinishStatusBar() {
  view_.new_version_indicator =
      config::NewVersionAvailable(findings_.configuration.values, ProgramVersion());
  view_.version_panel =
      view_.new_version_indicator ? std::string("Nová verze!") : VersionPanelText();
  view_.online_indicator =
      OnlineIndicatorFor(session_.modes(), session_.KlientFlag("OffLineCenyIC"));
  if (view_.online_indicator.sets_online) findings_.hybrid_online = true;
  config::ApplyLocalServerOverrides(session_.settings(), session_.supplier());

  OrderStartup* order = parts_.order;
  const bool offer = order != nullptr && order->OpenDocumentIsOffer();
  if (order != nullptr && !session_.KlientFlag("NeprepocistObjPriStartu") &&
      !session_.modes().online && !offer)
    order->RevalidateOrder(session_.KlientFlag("OdstranitPolzObjPriStartu"));

  view_.background_colour =
      config::ParseColourOr(session_.settings().ReadString(kOdberatel, "PozadiApliColor"),
                            config::Colour::FromSystem(config::SystemColour::BtnFace));
  session_.catalog().SetUpFilterAndLegend();
  front().FilterAndLegendReady();
  view_.help_file =
      session_.KlientFlag("HelpExterni") ? fs::path() : session_.folder().Root() / "mirvo.hlp";
  view_.pda_window = session_.modes().pda;
  view_.developer_panel_visible = session_.modes().diagnostic;
  view_.load_online_prices = session_.supplier().Klient("NenacitatOnlineCeny") != "1";
  view_.export_dez_actions = session_.KlientFlag("ExportDez");
  session_.modes().time_measurement = session_.KlientFlag("MereniCasu");
  session_.logs().SetTimeMeasurement(session_.modes().time_measurement);
  view_.catalogue_view = session_.KlientFlag("KatalogView");

  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      session_.run().Monotonic() - start_instant_);
  view_.start_panel = StartPanelText(elapsed.count());
  return true;
}

FormShowResult MainController::FormShow() {
  FormShowResult result;
  if (parts_.order != nullptr) parts_.order->ApplySpecialSumPanel();
  const bool present = IsRegularFile(
      config::LanguageDataFile(session_.folder(), "z", session_.messages().LanguageCode()));
  if (!present) {
    result.price_list_missing = true;
    session_.prompts().ShowInfo(session_.messages().LookupText(
        "GNotExNewVer",
        "Pravděpodobně jste přešli na novou verzi aplikace, která vyžaduje nový formát dat. "
        "Stáhněte si prosím nový ceník po odklepnutí klávesou ENTER."));
    if (parts_.update != nullptr) parts_.update->StartPriceListDownload();
  }
  result.pda_window = session_.modes().pda;
  if (session_.supplier().KlientInteger("AktualizovatStavyMaxLimit") > 0) {
    ShowWait(true, session_.messages().LookupWord("aktualizuji stav zásob..."));
    if (parts_.update != nullptr) parts_.update->UpdateStockNow();
    ShowWait(false);
  }
  if (session_.modes().online) SetTimer(timer::kOdpojitTimer, true);
  if (view_.catalogue_view && parts_.update != nullptr) parts_.update->StartThumbnailLoader();
  return result;
}

ActivationResult MainController::FormActivate() {
  ActivationResult result;
  if (activated_) return result;
  activated_ = true;
  result.ran = true;
  (void)session_.logs().TraceStep("FormActivate - zacatek");

  // 1. First run: the configuration dialog, then the settings as it left them. Nothing else
  // happens, so the closing trace is not written either.
  if (!session_.settings().Exists()) {
    result.first_run = true;
    front().OpenConfigurationDialog();
    (void)session_.settings().Reload();
    // Left without a settings file, every start would be a first start again; the layout the
    // window started with makes it.
    if (!session_.settings().Exists()) {
      if (Status saved = SaveLayout(session_.settings(), view_.layout); !saved.ok())
        (void)session_.logs().LogError(saved.message());
    }
    ApplyFilterDelay();
    ApplyCaption();
    return result;
  }

  // 2. A new program version: the stored and the running version in the same "0.000" form.
  const std::string running = ProgramVersionText();
  if (session_.settings().ReadString(kSetup, "Verze") != running) {
    result.version_changed = true;
    if (session_.KlientFlag("HistorieVerzi")) front().ShowVersionHistory();
    Status written = session_.settings().WriteString(kSetup, "Verze", running);
    if (!written.ok()) (void)session_.logs().LogError(written.message());
  }

  // 3. The price list: the profile's prompt, else the automatic check.
  if (const auto prompt = session_.profile().PriceListPrompt()) {
    result.price_list_prompt = true;
    if (*prompt == 1) {
      // Repeated until it succeeds or the user gives up; the pending steps then run from the
      // step machine, and this activation ends here.
      PriceListDownloadResult download = PriceListDownloadResult::Failed;
      while (parts_.update != nullptr &&
             (download = parts_.update->DownloadPriceList()) == PriceListDownloadResult::Failed) {
      }
      SetTimer(timer::kOdpojitTimer, true);
      // Without the price list the supplier requires there is nothing to work with: giving the
      // download up ends the program.
      if (parts_.update != nullptr && download == PriceListDownloadResult::Cancelled) {
        result.program_ends = true;
        SetTimer(timer::kTimerExitAppli, true);
      }
      return result;
    }
    if (parts_.update != nullptr) (void)parts_.update->DownloadPriceList();
  } else {
    const config::PriceListCheckDecision decision =
        config::CheckPriceListAtStart(config::PriceListCheckInputsFrom(
            session_.supplier(), session_.folder(), session_.messages().LanguageCode(),
            ProgramVersion(), session_.run().Today()));
    if (decision.start_update) {
      if (session_.modes().diagnostic && !decision.diagnostic_text.empty())
        session_.prompts().ShowInfo(decision.diagnostic_text);
      result.update_started = true;
      if (parts_.update != nullptr) parts_.update->StartUpdateSequence(decision.update_value);
    }
  }

  // 4.
  result.focus_catalogue_view = view_.catalogue_view;
  (void)session_.logs().TraceStep("FormActivate - konec");
  return result;
}

void MainController::ToggleSimplifiedMode() {
  session_.modes().simplified = !session_.modes().simplified;
  Status written =
      session_.settings().WriteString(kSetup, "JV", session_.modes().simplified ? "1" : "0");
  if (!written.ok()) (void)session_.logs().LogError(written.message());
  ApplySimplifiedMode();
}

LayoutSizes MainController::ApplyStandardLayout() {
  view_.layout = StandardLayout(view_.order_panel_min_height);
  if (Status saved = SaveLayout(session_.settings(), view_.layout); !saved.ok())
    (void)session_.logs().LogError(saved.message());
  if (Status reset = ResetStoredColumnWidths(session_.settings()); !reset.ok())
    (void)session_.logs().LogError(reset.message());
  return view_.layout;
}

void MainController::LayoutChanged(const LayoutSizes& sizes) {
  if (sizes == view_.layout) return;
  view_.layout = sizes;
  if (Status saved = SaveLayout(session_.settings(), sizes); !saved.ok())
    (void)session_.logs().LogError(saved.message());
}

void MainController::WindowGeometryChanged(const WindowGeometry& geometry) {
  if (view_.window_geometry == geometry) return;
  view_.window_geometry = geometry;
  if (Status saved = SaveWindowGeometry(session_.settings(), geometry); !saved.ok())
    (void)session_.logs().LogError(saved.message());
}

std::optional<ConnectionWatch::Change> MainController::ConnectionTick() {
  auto change = session_.connection().Tick(session_.messages());
  if (change) view_.connection_state = change;
  return change;
}

void MainController::CloseQuery() {
  if (parts_.update != nullptr) parts_.update->ReleaseSharedStockTable();
  SetTimer(timer::kTimerCasu, false);
}

void MainController::ShowWait(bool show, std::string_view message) {
  if (session_.KlientFlag("ZakazCekaciForm")) return;
  if (!show) {
    session_.prompts().ShowWait(false, {});
    return;
  }
  const std::string text = message.empty() ? session_.messages().LookupText(
                                                 "WaitMessDef", "Čekejte prosím, načítám data...")
                                           : std::string(message);
  session_.prompts().ShowWait(true, text);
}

bool MainController::SupplierSettingsReapplied() {
  // The prompt needs the indicator (a newer version on the server) and somewhere to upgrade to.
  if (!session_.KlientFlag("NovaVerzeVyzva") || !view_.new_version_indicator ||
      parts_.update == nullptr)
    return false;
  std::string question = session_.supplier().Klient("NovaVerzeHlaska");
  if (question.empty())
    question = session_.messages().LookupText(
        "NewVersion",
        "Na serveru je nová verze systému. Nové verze nabízejí vylepšené funkce. Přejete si "
        "stáhnout novou verzi?");
  if (!session_.prompts().AskQuestion(question)) return false;
  parts_.update->OpenUpgrade(session_.supplier().Value("FTP", "UpgradeDir"), true);
  return true;
}

void MainController::OpenUpgrade() {
  if (parts_.update == nullptr) {
    session_.prompts().ShowTyped("Aktualizace programu není v této instalaci k dispozici.",
                                 text::MessageType::Info);
    return;
  }
  parts_.update->OpenUpgrade(session_.supplier().Value("FTP", "UpgradeDir"), false);
}

}  // namespace mirvo::app
