// The main window's life without the window: the start-up sequence (`FormCreate`) as named steps
// in their order, `FormShow`, the first activation (`FormActivate`), the simplified-mode toggle
// and the ending. It works on the parts of a Session; the steps of parts that come with later
// features go through their StartupParts interfaces, the window's side through StartupFrontEnd.
// What start-up decided for the window is kept in MainWindowView, which the window renders.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/connection.h"
#include "app/main_window.h"
#include "app/startup_parts.h"
#include "config/supplier_config.h"
#include "config/values.h"

namespace mirvo::app {

class Session;

// What start-up decided for the main window; the window shows it as it is.
struct MainWindowView {
  std::string caption;
  std::string start_text;                          // start date and time, "d.M.yyyy h:mm:ss"
  std::string splash_role_text;                    // "DEALER" / "KLIENT"
  std::string web_action_caption;                  // `WebDodA`: supplier's `Firma` + " na WWW"
  bool order_panel_hidden = false;                 // browse-only mode
  std::optional<std::string> stock_update_header;  // time of the last stock update
  std::map<std::string, bool, std::less<>> action_visible;
  ToggleTexts simplified_toggle;
  bool import_module_visible = false;  // `ImportA` and the menu `ModulyM`
  LayoutSizes layout;
  std::optional<WindowGeometry> window_geometry;  // none stored: the window's own default
  int order_panel_min_height = 0;
  std::optional<ConnectionWatch::Change> connection_state;  // the last reported change
  std::string version_panel;
  // The supplier's current version (`AktualniVerze`) is newer than this program: the version
  // panel reads "Nová verze!" and opens the upgrade.
  bool new_version_indicator = false;
  OnlineIndicator online_indicator;
  std::string start_panel;  // "Start: s:zzz"
  config::Colour background_colour = config::Colour::FromSystem(config::SystemColour::BtnFace);
  fs::path help_file;  // empty when the supplier uses its own help (`HelpExterni`)
  bool pda_window = false;
  bool developer_panel_visible = false;
  bool load_online_prices = true;
  bool export_dez_actions = false;
  bool catalogue_view = false;
};

// What start-up found that the rest of the program reads.
struct StartupFindings {
  config::ProcessOutcome configuration;          // what reading the configuration found
  std::vector<fs::path> default_language_files;  // mirclcze.lng, mircleng.lng
  bool language_loaded = false;
  std::string https_server;
  config::MinimumVersionCheck minimum_version;
  int64_t dalsi_dod = 0;
  fs::path orders_folder;
  bool hybrid_online = false;  // the hybrid dealer works against the live data
};

enum class StartupResult { Running, Terminate };

struct FormShowResult {
  bool price_list_missing = false;
  bool pda_window = false;
};

struct ActivationResult {
  bool ran = false;        // false on every activation after the first
  // No mirvo.ini: the configuration dialog was opened, and when it wrote no settings file, one
  // with the layout was written.
  bool first_run = false;
  bool version_changed = false;
  bool price_list_prompt = false;
  bool program_ends = false;  // the required price-list download was given up
  bool update_started = false;
  bool focus_catalogue_view = false;  // else the price-list grid
};

// How far start-up goes: the whole sequence, or as far as the request channel needs it.
enum class StartupScope { Whole, ServerCommands };

class MainController {
 public:
  MainController(Session& session, StartupParts parts = {});

  // The window's side of start-up; null: none (headless).
  void SetFrontEnd(StartupFrontEnd* front_end);
  // The parts of later features; those not given are skipped.
  void SetParts(StartupParts parts) { parts_ = parts; }

  const MainWindowView& view() const { return view_; }
  const StartupFindings& findings() const { return findings_; }
  // Whether the first activation has run.
  bool activated() const { return activated_; }

  // --- FormCreate --------------------------------------------------------------------------
  struct Step {
    int number;  // the step's place in the sequence
    std::string_view name;
    bool (MainController::*run)();  // false ends the start-up (the program terminates)
  };
  static const std::vector<Step>& StartupSteps();
  StartupResult Run(StartupScope scope = StartupScope::Whole);

  bool InstallLogs();                     // 1
  bool CheckBrowseOnly();                 // 5
  bool ReadCommandLine();                 // 6
  bool InitSecureFiles();                 // 7
  bool PreparePriceListTable();           // 8
  bool SetLanguageFileNames();            // 9
  bool CreateFolders();                   // 11
  bool AskAccessPassword();               // 12
  bool ReadConfiguration();               // 13
  bool ShowRoleAndTakeOrderArgument();    // 14
  bool ReadSettings();                    // 15
  bool DeleteLogsAtStart();               // 16
  bool ChooseHttpsServer();               // 17
  bool ApplyModeAndFilterDelay();         // 20
  bool ShowImportModule();                // 21
  bool LoadLanguageFile();                // 22
  bool ApplyFurtherSettingsAndCaption();  // 23
  bool RestoreLayout();                   // 24
  bool ReadDiagnostics();                 // 25
  bool LoadDataAndOrder();                // 26
  bool OrdersFolderAndConnection();       // 27
  bool FinishStatusBar();                 // 28

  // --- After start-up ------------------------------------------------------------------------
  FormShowResult FormShow();
  ActivationResult FormActivate();

  // `ZjednodusitA`: toggles `JV`, stores it in `Setup` and applies the mode again.
  void ToggleSimplifiedMode();
  // `StandardA`: stores and returns the default layout (a first start's) and resets the stored
  // column widths.
  LayoutSizes ApplyStandardLayout();
  // Whenever a splitter or panel size changed after start-up.
  void LayoutChanged(const LayoutSizes& sizes);
  // Whenever the user moved or resized the window: kept beside the layout sizes.
  void WindowGeometryChanged(const WindowGeometry& geometry);
  // `PripojeniTimer`: the connection check; returns the change to show, if any.
  std::optional<ConnectionWatch::Change> ConnectionTick();
  // `FormCloseQuery`: frees the shared stock table and stops `TimerCasu`. Closing saves
  // nothing: the settings file and the open order were written whenever they changed.
  void CloseQuery();

  // `ApplySupplierSettings` after the configuration was read again (a new price list was
  // installed): the new-version prompt, which the first call at start-up leaves out. True when
  // the upgrade was started.
  bool SupplierSettingsReapplied();
  // After a new price list was installed: the supplier configuration (as step 13 reads it, the
  // working modes kept), the server in force, the price list and its views, the group tree, the
  // filters and the legend.
  void ReloadAfterPriceListInstall();
  // A click on the "Nová verze!" indicator: opens the upgrade.
  void OpenUpgrade();

  // The wait window with `message` (default "Čekejte prosím, načítám data...", `WaitMessDef`),
  // or closes it; suppressed everywhere when the supplier sets `ZakazCekaciForm`.
  void ShowWait(bool show, std::string_view message = {});

 private:
  void LoadPriceList();
  void BuildGroupTree();
  void ApplyFilterDelay();
  void ApplyCaption();
  void ApplySimplifiedMode();
  void SetTimer(std::string_view name, bool run);
  StartupFrontEnd& front() { return *front_; }

  Session& session_;
  StartupParts parts_;
  StartupFrontEnd* front_;
  MainWindowView view_;
  StartupFindings findings_;
  std::chrono::steady_clock::time_point start_instant_{};
  bool activated_ = false;
};

}  // namespace mirvo::app
