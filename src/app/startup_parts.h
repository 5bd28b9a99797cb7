// The steps of start-up that belong to other parts of the program, one small interface per part:
// the session wires in the parts it owns, start-up calls their steps in the order of the
// sequence, and a part that is not there is skipped. The window's side of start-up is the last
// interface here: without a window (mirvoctl, tests) nothing needs showing and it stays silent.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mirvo::app {

namespace fs = std::filesystem;

enum class PriceListDownloadResult { Succeeded, Failed, Cancelled };

// The open order (and the price offer it may be).
class OrderStartup {
 public:
  virtual ~OrderStartup() = default;
  // Step 26: the open order from `mirvo.ord`, then its transport.
  virtual void RestoreOpenOrder() = 0;
  virtual void ComputeTransport() = 0;
  // Step 28: whether the open document is a price offer, and the order checked against the
  // price list just loaded (`remove_missing` drops lines whose item is gone).
  virtual bool OpenDocumentIsOffer() const = 0;
  virtual void RevalidateOrder(bool remove_missing) = 0;
  // FormShow: the special-sum panel.
  virtual void ApplySpecialSumPanel() = 0;
};

// Fresh data from the supplier: the price list, stock, pictures and thumbnails.
class UpdateStartup {
 public:
  virtual ~UpdateStartup() = default;
  // Step 25: a picture-download list (`mirvo.dlp`, `mirvo.dld`) left by an earlier run.
  virtual void LoadPictureDownloadList(const fs::path& list) = 0;
  // FormShow: the price list is missing; stock on start; the thumbnail loader.
  virtual void StartPriceListDownload() = 0;
  virtual void UpdateStockNow() = 0;
  virtual void StartThumbnailLoader() = 0;
  // FormActivate: the profile asks for a price-list download; the automatic update.
  virtual PriceListDownloadResult DownloadPriceList() = 0;
  virtual void StartUpdateSequence(const std::string& aktualizace_pri_startu) = 0;
  // Closing: the stock table shared with other programs.
  virtual void ReleaseSharedStockTable() = 0;
  // The program upgrade from the supplier's `upgrade_dir`: the "Nová verze!" indicator opens it,
  // the new-version prompt opens it and starts it at once (`start_now`).
  virtual void OpenUpgrade(const std::string& upgrade_dir, bool start_now) = 0;
};

// What the supplier's configuration brings along when it is read (step 13).
class ConfigurationStartup {
 public:
  virtual ~ConfigurationStartup() = default;
  // `Data\p.dez` for a Dealer; true when loaded.
  virtual bool LoadDealerPrices() = 0;
  // Leaflets past their date, when the supplier asks for it.
  virtual void DeleteExpiredLeaflets() = 0;
};

// The window's side of start-up. Each call tells the window what start-up just did, so that it
// shows it; the default does nothing, which is what a session without a window needs.
class StartupFrontEnd {
 public:
  virtual ~StartupFrontEnd() = default;
  // Step 14: "DEALER" or "KLIENT" on the splash.
  virtual void ShowRoleOnSplash(std::string_view /*role*/) {}
  // Starts or stops one of the main window's timers (by its name in kMainWindowTimers).
  virtual void SetTimerRunning(std::string_view /*name*/, bool /*run*/) {}
  // Step 13: the supplier's form blocks applied to the window.
  virtual void ApplySupplierForms() {}
  // Step 22: a language file was loaded.
  virtual void TranslateWindow() {}
  // Step 23: filters, points and history visibility.
  virtual void ApplyFurtherSupplierSettings() {}
  // Step 26: the price list is loading (`busy`), with its status texts, and has loaded.
  virtual void PriceListLoading(bool /*busy*/) {}
  virtual void ShowLoadStatus(std::string_view /*text*/) {}
  virtual void PriceListLoaded() {}
  virtual void GroupTreeBuilt() {}
  // Step 28: the search box, its buttons, the legend and the lists are set up.
  virtual void FilterAndLegendReady() {}
  // FormActivate: the first run's configuration dialog; the version history.
  virtual void OpenConfigurationDialog() {}
  virtual void ShowVersionHistory() {}
};

// The parts start-up calls besides those every session has; null: not part of this program.
struct StartupParts {
  OrderStartup* order = nullptr;
  UpdateStartup* update = nullptr;
  ConfigurationStartup* configuration = nullptr;
};

}  // namespace mirvo::app
