#include "app/startup.h"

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

template <class F, class... Args>
void Call(const F& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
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

MainController::MainController(AppState& state, text::UserPrompts& prompts, LaterFeatureHooks hooks,
                               WindowHooks window)
    : state_(state), prompts_(prompts), hooks_(std::move(hooks)), window_(std::move(window)) {}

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

StartupResult MainController::Run() {
  for (const Step& step : StartupSteps()) {
    if (!(this->*step.run)()) return StartupResult::Terminate;
  }
  return StartupResult::Running;
}

void MainController::SetTimer(std::string_view name, bool run) {
  Call(window_.SetTimerRunning, name, run);
}

// 1. The exception handler itself is installed by the application object, which hands every
// escaped exception to Logs::ApplicationEvents1Exception.
bool MainController::InstallLogs() {
  state_.logs.SetHttpsLogName(std::string(kHttpsCommandLogName));
  const LocalDateTime now = state_.Now();
  state_.start_text = FormatShortDate(now) + " " + FormatLongTime(now);
  return true;
}

// 5. Browse-only: a supplier configuration that exists but cannot be opened for writing.
bool MainController::CheckBrowseOnly() {
  state_.modes.browse_only = config::BrowseOnlyCheck(state_.folder, state_.can_open_read_write);
  state_.order_panel_hidden = state_.modes.browse_only;
  return true;
}

// 6.
bool MainController::ReadCommandLine() {
  state_.modes.report_design =
      state_.first_argument && config::IsReportDesignArgument(*state_.first_argument);
  return true;
}

// 7.
bool MainController::InitSecureFiles() {
  state_.start_instant = state_.monotonic();
  state_.files = std::make_unique<securefile::SecureFiles>(state_.passphrase);
  // The request channel reads the supplier's configuration and the settings when it sends, so
  // it can exist before they are loaded.
  state_.channel_log = MakeChannelLog(state_.logs);
  state_.channel = std::make_unique<channel::HttpsChannel>(
      state_.supplier, state_.settings, *state_.files,
      channel::ChannelOptions{.program_folder = state_.folder.Root(), .timeouts = {}, .clock = {}});
  state_.channel->SetLog(state_.channel_log.get());
  return true;
}

// 8.
bool MainController::PreparePriceListTable() {
  Call(hooks_.PreparePriceListTable);
  return true;
}

// 9.
bool MainController::SetLanguageFileNames() {
  state_.default_language_files = {state_.folder.Root() / config::kCzechLanguageFile,
                                   state_.folder.Root() / config::kEnglishLanguageFile};
  return true;
}

// 11. A folder that cannot be created is reported; start-up goes on.
bool MainController::CreateFolders() {
  Status created = state_.folder.CreateStandardFolders();
  if (!created.ok()) prompts_.ShowTyped(created.message(), text::MessageType::Error);
  return true;
}

// 12. Without a confirmed access password the program ends here.
bool MainController::AskAccessPassword() {
  if (state_.user_settings.AccessDigest().empty()) return true;
  config::PasswordContext context{prompts_, state_.messages, state_.user_settings,
                                  config::ServicePassword::FromEnvironment(state_.user_settings),
                                  std::string()};
  return config::AskPassword(config::PasswordMode::Access, context);
}

// 13.
bool MainController::ReadConfiguration() {
  state_.modes.simplified = false;
  config::ProcessContext context(*state_.files, state_.folder, state_.settings, state_.messages,
                                 prompts_, state_.today());
  context.browse_only = state_.modes.browse_only;
  context.executable_base_name = state_.executable_base_name;
  context.first_argument = state_.first_argument;
  // Decrypted copies are not made while reading the configuration at start: the diagnostic
  // switch is not known yet (step 25).
  context.dump = securefile::DumpOptions{};
  context.diagnostic_note = [this](std::string_view note) { (void)state_.logs.LogNote({}, note); };
  context.load_dealer_prices = hooks_.LoadDealerPrices;
  context.delete_expired_leaflets = hooks_.DeleteExpiredLeaflets;

  state_.configuration = config::ProcessDIniFile(context, state_.supplier, state_.profile);

  config::ModeInputs inputs;
  inputs.klient_dealer = state_.supplier.Klient("Dealer");
  inputs.klient_hybrid_dealer = state_.supplier.Klient("HybridDealer");
  inputs.klient_online = state_.supplier.Klient("Online");
  inputs.klient_vyvoj = state_.supplier.Klient("Vyvoj");
  inputs.klient_mereni_casu = state_.supplier.Klient("MereniCasu");
  inputs.setup_jv = state_.settings.ReadString(kSetup, "JV");
  inputs.profile_pda_mode = state_.profile.Value("PDAMode");
  inputs.browse_only = state_.modes.browse_only;
  inputs.first_argument = state_.first_argument;
  const config::RunModes decided = config::DecideModes(inputs);
  // The role and the working modes are fixed now; simplified mode follows in step 20, the
  // diagnostic switch in step 25 and time measurement in step 28, as the sequence has it.
  state_.modes.role = decided.role;
  state_.modes.hybrid_dealer = decided.hybrid_dealer;
  state_.modes.online = decided.online;
  state_.modes.pda = decided.pda;

  Call(hooks_.ApplySupplierSettings);
  return true;
}

// 14. An order file named on the command line becomes the open order.
bool MainController::ShowRoleAndTakeOrderArgument() {
  state_.splash_role_text = state_.modes.IsDealer() ? "DEALER" : "KLIENT";
  Call(window_.ShowRoleOnSplash, std::string_view(state_.splash_role_text));
  if (NamesExistingFile(state_.first_argument)) {
    Status copied = CopyOrderFileArgument(*state_.first_argument, state_.folder);
    if (!copied.ok()) (void)state_.logs.LogError(copied.message());
  }
  state_.web_action_caption = state_.supplier.Value("Dodavatel", "Firma") + " na WWW";
  return true;
}

// 15.
bool MainController::ReadSettings() {
  (void)state_.settings.Reload();
  if (state_.KlientFlag("AktualizovatStavy"))
    state_.stock_update_header = state_.settings.ReadString(
        "AktualizovatStavy", "CasAktualizovatStavy", "-- neaktualizováno --");
  else
    state_.stock_update_header.reset();
  return true;
}

// 16.
bool MainController::DeleteLogsAtStart() {
  if (state_.KlientFlag("StartMazatLog")) state_.logs.DeleteStartupLogs();
  return true;
}

// 17.
bool MainController::ChooseHttpsServer() {
  state_.https_server = config::EffectiveHttpsServer(state_.settings, state_.supplier);
  if (state_.channel) state_.channel->RefreshActiveServer();
  return true;
}

void MainController::ApplyFilterDelay() {
  state_.filter_delay_ms =
      config::FilterDelayMs(state_.settings.ReadInteger(kSetup, "Prodleva", 5));
}

void MainController::ApplyCaption() {
  state_.caption =
      MainWindowCaption(state_.modes, state_.messages,
                        RegisteredCompanyName(state_.supplier, state_.profile, state_.settings));
}

void MainController::ApplySimplifiedMode() {
  std::error_code ec;
  const fs::path reports = state_.folder.ResolveOrEmpty("Reports");
  const bool reports_exist = !reports.empty() && fs::is_directory(reports, ec);
  state_.action_visible = ActionVisibility(
      ActionVisibilityInputsFrom(state_.supplier, state_.modes, state_.modes.simplified,
                                 state_.configuration.values.points_system, reports_exist));
  state_.simplified_toggle = SimplifiedToggleTexts(state_.modes.simplified, state_.messages);
}

// 20.
bool MainController::ApplyModeAndFilterDelay() {
  state_.modes.simplified = state_.settings.ReadFlag(kSetup, "JV");
  ApplySimplifiedMode();
  ApplyFilterDelay();
  return true;
}

// 21.
bool MainController::ShowImportModule() {
  state_.import_module_visible = state_.profile.ImportModule();
  return true;
}

// 22.
bool MainController::LoadLanguageFile() {
  const std::string name = LastComponent(state_.settings.ReadString(kOdberatel, "Jazyk"));
  if (name.empty() || !text::IsPlainName(name)) return true;
  const fs::path file = state_.folder.ResolveOrEmpty(name);
  if (!IsRegularFile(file)) return true;
  state_.language_loaded = config::LoadLanguage(*state_.files, file, state_.messages).ok();
  if (state_.language_loaded) Call(hooks_.TranslateMainWindow);
  return true;
}

// 23.
bool MainController::ApplyFurtherSettingsAndCaption() {
  Call(hooks_.ApplyFurtherSupplierSettings);
  state_.minimum_version =
      config::CheckMinimumVersion(state_.supplier, ProgramVersion(), state_.messages);
  ApplyCaption();
  return true;
}

// 24.
bool MainController::RestoreLayout() {
  state_.layout = ReadLayout(state_.settings);
  const int64_t min_height = state_.supplier.KlientInteger("ObjPanelMinHeight");
  state_.order_panel_min_height =
      min_height > 0 && min_height < 100000 ? static_cast<int>(min_height) : 0;
  return true;
}

// 25.
bool MainController::ReadDiagnostics() {
  state_.dalsi_dod = state_.settings.ReadInteger(kSetup, "DalsiDod");
  for (std::string_view name : {std::string_view("mirvo.dlp"), std::string_view("mirvo.dld")}) {
    const fs::path list = state_.folder.ResolveOrEmpty(name);
    if (IsRegularFile(list)) Call(hooks_.LoadPictureDownloadList, list);
  }
  state_.modes.diagnostic = state_.KlientFlag("Vyvoj");
  state_.logs.SetDiagnostic(state_.modes.diagnostic);
  return true;
}

// 26. `NotLogWrite` follows the configuration from the first price-list load on.
bool MainController::LoadDataAndOrder() {
  Call(hooks_.LoadPriceList);
  state_.logs.SetNotLogWrite(state_.KlientFlag("NotLogWrite"));
  Call(hooks_.RestoreOpenOrder);
  Call(hooks_.ComputeTransport);
  Call(hooks_.BuildGroupTree);
  return true;
}

// 27. A folder the user chose stands as given; a relative one lies in the program folder.
bool MainController::OrdersFolderAndConnection() {
  const std::string chosen = state_.settings.ReadString(kOdberatel, "ObjDir");
  if (!chosen.empty()) {
    const fs::path path(chosen);
    state_.orders_folder = path.is_absolute() ? path : state_.folder.Root() / path;
  } else {
    const fs::path obj = state_.folder.ResolveOrEmpty("Obj");
    state_.orders_folder = obj.empty() ? state_.folder.Root() / "Obj" : obj;
  }
  (void)ConnectionTick();
  SetTimer(timer::kPripojeniTimer, true);
  return true;
}

// 28.
bool MainController::FinishStatusBar() {
  state_.version_panel = VersionPanelText();
  state_.online_indicator = OnlineIndicatorFor(state_.modes, state_.KlientFlag("OffLineCenyIC"));
  if (state_.online_indicator.sets_online) state_.hybrid_online = true;
  config::ApplyLocalServerOverrides(state_.settings, state_.supplier);

  const bool offer = hooks_.OpenDocumentIsOffer && hooks_.OpenDocumentIsOffer();
  if (!state_.KlientFlag("NeprepocistObjPriStartu") && !state_.modes.online && !offer)
    Call(hooks_.RevalidateOrder, state_.KlientFlag("OdstranitPolzObjPriStartu"));

  state_.background_colour =
      config::ParseColourOr(state_.settings.ReadString(kOdberatel, "PozadiApliColor"),
                            config::Colour::FromSystem(config::SystemColour::BtnFace));
  Call(hooks_.SetUpFilterAndLegend);
  state_.help_file =
      state_.KlientFlag("HelpExterni") ? fs::path() : state_.folder.Root() / "mirvo.hlp";
  state_.pda_window = state_.modes.pda;
  state_.developer_panel_visible = state_.modes.diagnostic;
  state_.load_online_prices = state_.supplier.Klient("NenacitatOnlineCeny") != "1";
  state_.export_dez_actions = state_.KlientFlag("ExportDez");
  state_.modes.time_measurement = state_.KlientFlag("MereniCasu");
  state_.logs.SetTimeMeasurement(state_.modes.time_measurement);
  state_.catalogue_view = state_.KlientFlag("KatalogView");

  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(state_.monotonic() -
                                                                             state_.start_instant);
  state_.start_panel = StartPanelText(elapsed.count());
  return true;
}

FormShowResult MainController::FormShow() {
  FormShowResult result;
  Call(hooks_.ApplySpecialSumPanel);
  bool present = true;
  if (hooks_.PriceListFilesPresent) {
    present = hooks_.PriceListFilesPresent();
  } else {
    present =
        IsRegularFile(config::LanguageDataFile(state_.folder, "z", state_.messages.LanguageCode()));
  }
  if (!present) {
    result.price_list_missing = true;
    prompts_.ShowInfo(state_.messages.LookupText(
        "GNotExNewVer",
        "Pravděpodobně jste přešli na novou verzi aplikace, která vyžaduje nový formát dat. "
        "Stáhněte si prosím nový ceník po odklepnutí klávesou ENTER."));
    Call(hooks_.StartPriceListDownload);
  }
  result.pda_window = state_.modes.pda;
  if (state_.supplier.KlientInteger("AktualizovatStavyMaxLimit") > 0) {
    ShowWait(true, state_.messages.LookupWord("aktualizuji stav zásob..."));
    Call(hooks_.UpdateStockNow);
    ShowWait(false);
  }
  if (state_.modes.online) SetTimer(timer::kOdpojitTimer, true);
  if (state_.catalogue_view) Call(hooks_.StartThumbnailLoader);
  return result;
}

ActivationResult MainController::FormActivate() {
  ActivationResult result;
  if (state_.activated) return result;
  state_.activated = true;
  result.ran = true;
  (void)state_.logs.TraceStep("FormActivate - zacatek");

  // 1. First run: the configuration dialog, then the settings as it left them. Nothing else
  // happens, so the closing trace is not written either.
  if (!state_.settings.Exists()) {
    result.first_run = true;
    Call(hooks_.OpenConfigurationDialog);
    (void)state_.settings.Reload();
    ApplyFilterDelay();
    ApplyCaption();
    return result;
  }

  // 2. A new program version: the stored and the running version in the same "0.000" form.
  const std::string running = ProgramVersionText();
  if (state_.settings.ReadString(kSetup, "Verze") != running) {
    result.version_changed = true;
    if (state_.KlientFlag("HistorieVerzi")) Call(hooks_.ShowVersionHistory);
    Status written = state_.settings.WriteString(kSetup, "Verze", running);
    if (!written.ok()) (void)state_.logs.LogError(written.message());
  }

  // 3. The price list: the profile's prompt, else the automatic check.
  if (const auto prompt = state_.profile.PriceListPrompt()) {
    result.price_list_prompt = true;
    if (*prompt == 1) {
      // Repeated until it succeeds or the user gives up; the pending steps then run from the
      // step machine, and this activation ends here.
      while (hooks_.DownloadPriceList &&
             hooks_.DownloadPriceList() == PriceListDownloadResult::Failed) {
      }
      SetTimer(timer::kOdpojitTimer, true);
      return result;
    }
    if (hooks_.DownloadPriceList) (void)hooks_.DownloadPriceList();
  } else {
    const config::PriceListCheckDecision decision =
        config::CheckPriceListAtStart(config::PriceListCheckInputsFrom(
            state_.supplier, state_.folder, state_.messages.LanguageCode(), ProgramVersion(),
            state_.today()));
    if (decision.start_update) {
      if (state_.modes.diagnostic && !decision.diagnostic_text.empty())
        prompts_.ShowInfo(decision.diagnostic_text);
      result.update_started = true;
      Call(hooks_.StartUpdateSequence, decision.update_value);
    }
  }

  // 4.
  result.focus_catalogue_view = state_.catalogue_view;
  (void)state_.logs.TraceStep("FormActivate - konec");
  return result;
}

void MainController::ToggleSimplifiedMode() {
  state_.modes.simplified = !state_.modes.simplified;
  Status written = state_.settings.WriteString(kSetup, "JV", state_.modes.simplified ? "1" : "0");
  if (!written.ok()) (void)state_.logs.LogError(written.message());
  ApplySimplifiedMode();
}

LayoutSizes MainController::ApplyStandardLayout(StandardLayoutInputs inputs) {
  inputs.order_panel_min_height = state_.order_panel_min_height;
  inputs.current = state_.layout;
  state_.layout = StandardLayout(inputs);
  if (Status saved = SaveLayout(state_.settings, state_.layout); !saved.ok())
    (void)state_.logs.LogError(saved.message());
  if (Status reset = ResetStoredColumnWidths(state_.settings); !reset.ok())
    (void)state_.logs.LogError(reset.message());
  return state_.layout;
}

void MainController::LayoutChanged(const LayoutSizes& sizes) {
  if (sizes == state_.layout) return;
  state_.layout = sizes;
  if (Status saved = SaveLayout(state_.settings, sizes); !saved.ok())
    (void)state_.logs.LogError(saved.message());
}

std::optional<ConnectionWatch::Change> MainController::ConnectionTick() {
  auto change = state_.connection.Tick(state_.messages);
  if (change) state_.connection_state = change;
  return change;
}

void MainController::CloseQuery() {
  Call(hooks_.ReleaseSharedStockTable);
  SetTimer(timer::kTimerCasu, false);
}

void MainController::ShowWait(bool show, std::string_view message) {
  if (state_.KlientFlag("ZakazCekaciForm")) return;
  if (!show) {
    prompts_.ShowWait(false, {});
    return;
  }
  const std::string text =
      message.empty() ? state_.messages.LookupText("WaitMessDef", "Čekejte prosím, načítám data...")
                      : std::string(message);
  prompts_.ShowWait(true, text);
}

}  // namespace mirvo::app
