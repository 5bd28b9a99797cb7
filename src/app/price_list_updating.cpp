/*
 * Drives the session's price-list update. It refreshes the customer profile, downloads or loads a
 * price list through the update library with parts taken from the Session, and logs any error
 * text. After an install it reloads the main view and revalidates the open order. Work that cannot
 * run at once goes to the step machine as a pending action: an attached front end arms a timer for
 * it, while with no front end StartTimer ticks the machine in a loop straight away. The hooks
 * wired in the constructor send the machine's steps back to the front end's dialogs or, headless,
 * to a silent download; each hook reads front_end_ when it runs, so AttachFrontEnd may come after
 * construction.
 */
#include "app/price_list_updating.h"

#include "app/session.h"
#include "app/version.h"

namespace mirvo::app {

namespace {

// The update's view without a window: the steps' captions are not shown anywhere.
class SilentView : public update::UpdateView {
 public:
  // Throws away every caption, so a headless download shows no progress.
  void ShowStatus(std::string_view) override {}
};

// Maps a download outcome onto the startup interface's three results: only Installed counts as
// success, Cancelled stays cancelled, and every other outcome becomes Failed.
PriceListDownloadResult ResultOf(update::DownloadOutcome outcome) {
  switch (outcome) {
    case update::DownloadOutcome::Installed:
      return PriceListDownloadResult::Succeeded;
    case update::DownloadOutcome::Cancelled:
      return PriceListDownloadResult::Cancelled;
    default:
      return PriceListDownloadResult::Failed;
  }
}

}  // namespace

// Wires the hooks in the constructor, so the step machine never ticks without them.
PriceListUpdating::PriceListUpdating(Session& session)
    : session_(session), steps_(session.messages(), session.prompts()) {
  WireSteps();
}

// Built anew on each call, bundling the session's services with the program version for a download
// or load.
update::UpdateParts PriceListUpdating::Parts() {
  return update::UpdateParts{session_.channel(),  session_.files(),    session_.folder(),
                             session_.supplier(), session_.settings(), session_.profile(),
                             session_.messages(), session_.prompts(),  ProgramVersion()};
}

update::ProfileRefresh PriceListUpdating::RefreshCustomerProfile(bool ignore_always) {
  update::ProfileRefresh r = update::RefreshCustomerProfile(
      update::ProfileRefreshParts{session_.channel(), session_.files(), session_.folder(),
                                  session_.supplier(), session_.settings(), session_.profile()},
      ignore_always);
  // A non-empty error is logged and still returned in r, so callers see it too.
  if (!r.error.empty()) (void)session_.logs().LogError(r.error);
  return r;
}

std::optional<bool> PriceListUpdating::ProbeNewPriceList(bool ignore_always) {
  const update::ProfileRefresh r = RefreshCustomerProfile(ignore_always);
  // Only an installed profile carries a usable flag; every other outcome yields nullopt, which
  // callers tell apart from a definite false.
  if (r.outcome != update::ProfileRefresh::Outcome::Installed) return std::nullopt;
  return r.new_price_list_available;
}

InstallReport PriceListUpdating::Download(update::UpdateView& view, bool batch) {
  InstallReport r;
  r.download = update::DownloadPriceList(Parts(), view, batch);
  // Stored whatever the outcome, so update_result() reflects the last attempt, failed ones
  // included.
  update_result_ = r.download.update_result;
  if (!r.download.error.empty()) (void)session_.logs().LogError(r.download.error);
  if (r.download.outcome == update::DownloadOutcome::Installed) {
    // A successful install clears any deferred action before the reload, so no stale message
    // appears after it.
    steps_.SetPendingAction(update::pending::kNone);
    r.revalidation = ReloadAfterInstall();
  } else if (r.download.pending_action != update::pending::kNone) {
    // The batch clears the deferred action at its next step, which would swallow the message:
    // inside a batch it is shown at once.
    if (batch) {
      steps_.RunActionNow(r.download.pending_action);
    } else {
      // Outside a batch the action waits for the step machine's next turn.
      Defer(r.download.pending_action);
    }
  }
  return r;
}

bool PriceListUpdating::LoadFromFile(const fs::path& file) {
  std::string error;
  update_result_ = update::LoadPriceListFile(Parts(), file, &error);
  // On failure the path and error are logged and nothing is reloaded; update_result_ keeps the
  // failure.
  if (!update_result_) {
    (void)session_.logs().LogError("Nacteni ceniku " + file.string() + ": " + error);
    return false;
  }
  (void)ReloadAfterInstall();
  return true;
}

order::RevalidationResult PriceListUpdating::ReloadAfterInstall() {
  // The main view reloads first so the revalidation sees the new prices; the session decides
  // whether to reprice and whether to remove items.
  session_.main().ReloadAfterPriceListInstall();
  const order::RevalidationFlags flags = session_.OpenOrderRevalidationFlags();
  return session_.RevalidateOpenOrder(flags.reprice, flags.removing);
}

void PriceListUpdating::Defer(int action) {
  // The action must be stored before the timer starts: headless, StartTimer ticks the machine at
  // once and would otherwise find nothing to run.
  steps_.SetPendingAction(action);
  StartTimer();
}

void PriceListUpdating::StartBatch(const update::BatchSelection& selection) {
  steps_.StartBatch(selection);
  StartTimer();
}

// Without a window there is no event loop to come back from: the machine runs to its end now
// (not from inside one of its own steps, which the loop below goes on from).
void PriceListUpdating::StartTimer() {
  if (front_end_ != nullptr) {
    front_end_->StartStepTimer();
    return;
  }
  // When a step defers another action or starts a batch, the loop already running below picks it
  // up instead of a nested loop starting.
  if (running_headless_) return;
  running_headless_ = true;
  // At most 100 ticks, stopping as soon as tick() returns false; the cap bounds a machine that
  // keeps reporting more work.
  for (int turns = 0; turns < 100 && steps_.tick(); ++turns) {
  }
  running_headless_ = false;
}

void PriceListUpdating::WireSteps() {
  update::UpdateHooks hooks;
  // Headless, the batch's price-list step downloads silently in batch mode; its result is dropped
  // and the step counts as done either way.
  hooks.price_list = [this] {
    if (front_end_ != nullptr) {
      (void)front_end_->OpenPriceListDialog(true);
    } else {
      SilentView view;
      (void)Download(view, true);
    }
    return update::StepOutcome::Done;
  };
  // Without a front end the picture and customer-data steps count as done at once.
  hooks.pictures = [this](int selection) {
    return front_end_ != nullptr ? front_end_->OpenPictureDialog(selection)
                                 : update::StepOutcome::Done;
  };
  hooks.customer_data = [this] {
    return front_end_ != nullptr ? front_end_->RunCustomerDataRequest() : update::StepOutcome::Done;
  };
  hooks.run_action = [this](int action) { return RunAction(action); };
  hooks.actions_changed = [this] {
    if (front_end_ != nullptr) front_end_->ActionsChanged();
  };
  // Read each time the machine asks, not copied when the hooks are wired.
  hooks.startup_request_pending = [this] { return startup_request_pending_; };
  steps_.SetHooks(std::move(hooks));
}

// Runs one deferred action and returns false for every action, including those it does nothing
// for.
bool PriceListUpdating::RunAction(int action) {
  switch (action) {
    case update::pending::kRevalidateOrder: {
      const order::RevalidationFlags flags = session_.OpenOrderRevalidationFlags();
      (void)session_.RevalidateOpenOrder(flags.reprice, flags.removing);
      break;
    }
    case update::pending::kOpenPriceListUpdate:
      // Browse-only mode refuses the download with a warning looked up through the session's
      // messages.
      if (session_.modes().browse_only) {
        session_.prompts().ShowTyped(
            session_.messages().LookupWord("Tato funkce není v režimu pro prohlížení povolena."),
            text::MessageType::Warning);
      } else {
        (void)DownloadPriceList();
      }
      break;
    case update::pending::kOpenConfiguration:
      if (front_end_ != nullptr) front_end_->OpenConfigurationDialog();
      break;
    case update::pending::kRecalcTotals:
      session_.order().RecalcOrder();
      break;
    default:
      break;  // the import and the online prices are not part of this program yet
  }
  return false;
}

// --- UpdateStartup -------------------------------------------------------------------------------

void PriceListUpdating::LoadPictureDownloadList(const fs::path&) {}

void PriceListUpdating::StartPriceListDownload() {
  // Only with a front end is the download deferred; headless, this does nothing.
  if (front_end_ != nullptr) Defer(update::pending::kOpenPriceListUpdate);
}

// Without a window nobody can give the download up: one attempt, and a failure ends the prompt
// as if the user had cancelled it.
PriceListDownloadResult PriceListUpdating::DownloadPriceList() {
  // With a front end the modal dialog runs the download, and its result is returned as it is.
  if (front_end_ != nullptr) return front_end_->OpenPriceListDialog(false);
  SilentView view;
  const PriceListDownloadResult result = ResultOf(Download(view, false).download.outcome);
  // A Succeeded result means Download has already reloaded and revalidated the open order.
  return result == PriceListDownloadResult::Succeeded ? result : PriceListDownloadResult::Cancelled;
}

void PriceListUpdating::StartUpdateSequence(const std::string& aktualizace_pri_startu) {
  // The startup setting text becomes a batch selection; the batch then runs at once headless, or
  // on the front end's timer.
  StartBatch(update::BatchSelection::Parse(aktualizace_pri_startu));
}

void PriceListUpdating::OpenUpgrade(const std::string&, bool) {
  // Only shows an information message; no upgrade is started.
  session_.prompts().ShowTyped("Aktualizace programu není v této instalaci k dispozici.",
                               text::MessageType::Info);
}

}  // namespace mirvo::app
