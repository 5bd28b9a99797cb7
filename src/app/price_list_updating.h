// The session's price-list update: the profile refresh that the send check and the update dialog
// use, the download and install of the customer's price list with the reload of everything that
// depends on it, loading a price list from a file, and the step machine of the batch and of the
// deferred actions (`OdpojitTimer`). The window gives it its dialogs through UpdateFrontEnd;
// without one (mirvoctl, tests) the steps run at once with the session's prompts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/startup_parts.h"
#include "order/order_revalidate.h"
#include "update/price_list_update.h"
#include "update/update_steps.h"

namespace mirvo::app {

namespace fs = std::filesystem;

class Session;

// What the window opens for the update.
class UpdateFrontEnd {
 public:
  virtual ~UpdateFrontEnd() = default;
  // `TAktualF`, modal: it runs the download itself when it is activated. Returns once closed.
  virtual PriceListDownloadResult OpenPriceListDialog(bool batch) = 0;
  // Arms the 200 ms one-shot `OdpojitTimer`.
  virtual void StartStepTimer() = 0;
  // The step machine's window hooks: the picture dialog, the customer-data request, the
  // configuration dialog. Done when the front end has none.
  virtual update::StepOutcome OpenPictureDialog(int /*selection*/) {
    return update::StepOutcome::Done;
  }
  virtual update::StepOutcome RunCustomerDataRequest() { return update::StepOutcome::Done; }
  virtual void OpenConfigurationDialog() {}
  // The actions' states after a deferred action ran.
  virtual void ActionsChanged() {}
};

// What a download and install came to, with the reload's revalidation when it installed.
struct InstallReport {
  update::DownloadResult download;
  std::optional<order::RevalidationResult> revalidation;
};

class PriceListUpdating : public UpdateStartup {
 public:
  explicit PriceListUpdating(Session& session);
  PriceListUpdating(const PriceListUpdating&) = delete;
  PriceListUpdating& operator=(const PriceListUpdating&) = delete;

  void AttachFrontEnd(UpdateFrontEnd* front_end) { front_end_ = front_end; }
  update::UpdateParts Parts();

  // `RefreshCustomerProfile`; the send check's probe: none when the server could not say.
  update::ProfileRefresh RefreshCustomerProfile(bool ignore_always);
  std::optional<bool> ProbeNewPriceList(bool ignore_always);

  // `StahnoutBClick`'s download and install, then the reload; a corrupted pack defers its
  // message to the step machine.
  InstallReport Download(update::UpdateView& view, bool batch);
  // `LoadBClick` with the chosen file; the reload on success.
  bool LoadFromFile(const fs::path& file);
  // Everything that depends on the price list, after an install.
  order::RevalidationResult ReloadAfterInstall();
  // `UpdateResult` of the last download or load.
  bool update_result() const { return update_result_; }

  // The step machine (`OdpojitTimer`): deferred actions and the batch.
  update::UpdateStepMachine& steps() { return steps_; }
  // Defers `action` to the next turn of the event loop.
  void Defer(int action);
  // The send check's "Yes": the price-list update opens from the step machine.
  void StartPriceListUpdate() { Defer(update::pending::kOpenPriceListUpdate); }
  void StartBatch(const update::BatchSelection& selection);

  // --- UpdateStartup ---------------------------------------------------------------------------
  void LoadPictureDownloadList(const fs::path& list) override;
  void StartPriceListDownload() override;
  void UpdateStockNow() override {}
  void StartThumbnailLoader() override {}
  PriceListDownloadResult DownloadPriceList() override;
  void StartUpdateSequence(const std::string& aktualizace_pri_startu) override;
  void ReleaseSharedStockTable() override {}
  void OpenUpgrade(const std::string& upgrade_dir, bool start_now) override;

 private:
  void WireSteps();
  bool RunAction(int action);
  void StartTimer();

  Session& session_;
  UpdateFrontEnd* front_end_ = nullptr;
  update::UpdateStepMachine steps_;
  bool update_result_ = false;
  bool startup_request_pending_ = false;
  bool running_headless_ = false;
};

}  // namespace mirvo::app
