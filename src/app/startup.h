// The main window's life without the window: the start-up sequence (`FormCreate`) as named steps
// in their order, `FormShow`, the first activation (`FormActivate`), the simplified-mode toggle
// and the ending. Steps that belong to later features are calls through LaterFeatureHooks, empty
// by default and called in the order given; the window's own work goes through WindowHooks.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "text/user_prompts.h"

namespace mirvo::app {

enum class PriceListDownloadResult { Succeeded, Failed, Cancelled };

struct LaterFeatureHooks {
  // Step 8 (price list): the shared lists, the activation handler, the price-list memory table.
  std::function<void()> PreparePriceListTable;
  // Step 13 (configuration): `Data\p.dez` for a Dealer (returns success), expired leaflets.
  std::function<bool()> LoadDealerPrices;
  std::function<void()> DeleteExpiredLeaflets;
  // Step 13: the supplier settings applied to the window and the program-wide flags.
  std::function<void()> ApplySupplierSettings;
  // Step 22: the main window translated after a language file was loaded.
  std::function<void()> TranslateMainWindow;
  // Step 23: filters, points and history visibility.
  std::function<void()> ApplyFurtherSupplierSettings;
  // Step 25: a picture-download list (`mirvo.dlp`, `mirvo.dld`) that exists.
  std::function<void(const fs::path&)> LoadPictureDownloadList;
  // Step 26, in this order.
  std::function<void()> LoadPriceList;
  std::function<void()> RestoreOpenOrder;
  std::function<void()> ComputeTransport;
  std::function<void()> BuildGroupTree;
  // Step 28: whether the open document is a price offer; the revalidation of the open order
  // (`remove_missing` from `OdstranitPolzObjPriStartu`); the colour legend and the filter.
  std::function<bool()> OpenDocumentIsOffer;
  std::function<void(bool remove_missing)> RevalidateOrder;
  std::function<void()> SetUpFilterAndLegend;
  // FormShow.
  std::function<void()> ApplySpecialSumPanel;
  std::function<bool()> PriceListFilesPresent;  // empty: `Data\z.dez` (language variant) exists
  std::function<void()> StartPriceListDownload;
  std::function<void()> UpdateStockNow;
  std::function<void()> StartThumbnailLoader;
  // FormActivate.
  std::function<void()> OpenConfigurationDialog;
  std::function<void()> ShowVersionHistory;
  std::function<PriceListDownloadResult()> DownloadPriceList;
  std::function<void(const std::string& aktualizace_pri_startu)> StartUpdateSequence;
  // Ending.
  std::function<void()> ReleaseSharedStockTable;
};

struct WindowHooks {
  // Step 14: "DEALER" or "KLIENT" on the splash.
  std::function<void(std::string_view)> ShowRoleOnSplash;
  // Starts or stops one of the main window's timers (by its name in kMainWindowTimers).
  std::function<void(std::string_view name, bool run)> SetTimerRunning;
};

enum class StartupResult { Running, Terminate };

struct FormShowResult {
  bool price_list_missing = false;
  bool pda_window = false;
};

struct ActivationResult {
  bool ran = false;        // false on every activation after the first
  bool first_run = false;  // no mirvo.ini: the configuration dialog was opened
  bool version_changed = false;
  bool price_list_prompt = false;
  bool update_started = false;
  bool focus_catalogue_view = false;  // else the price-list grid
};

class MainController {
 public:
  MainController(AppState& state, text::UserPrompts& prompts, LaterFeatureHooks hooks = {},
                 WindowHooks window = {});

  // --- FormCreate --------------------------------------------------------------------------
  struct Step {
    int number;  // the step's place in the sequence
    std::string_view name;
    bool (MainController::*run)();  // false ends the start-up (the program terminates)
  };
  static const std::vector<Step>& StartupSteps();
  StartupResult Run();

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
  // `StandardA`, after the window was maximised when StandardLayoutMaximises asked for it:
  // computes, stores and returns the default layout and resets the stored column widths.
  LayoutSizes ApplyStandardLayout(StandardLayoutInputs inputs);
  // Whenever a splitter or panel size changed after start-up.
  void LayoutChanged(const LayoutSizes& sizes);
  // `PripojeniTimer`: the connection check; returns the change to show, if any.
  std::optional<ConnectionWatch::Change> ConnectionTick();
  // `FormCloseQuery`: frees the shared stock table and stops `TimerCasu`. Closing saves
  // nothing: the settings file and the open order were written whenever they changed.
  void CloseQuery();

  // The wait window with `message` (default "Čekejte prosím, načítám data...", `WaitMessDef`),
  // or closes it; suppressed everywhere when the supplier sets `ZakazCekaciForm`.
  void ShowWait(bool show, std::string_view message = {});

 private:
  void ApplyFilterDelay();
  void ApplyCaption();
  void ApplySimplifiedMode();
  void SetTimer(std::string_view name, bool run);

  AppState& state_;
  text::UserPrompts& prompts_;
  LaterFeatureHooks hooks_;
  WindowHooks window_;
};

}  // namespace mirvo::app
