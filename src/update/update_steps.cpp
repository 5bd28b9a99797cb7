/*
 * Drives the batch update and the deferred actions one timer turn at a time. StartBatch stores the
 * selection and sets step 1. Each tick runs the current step's hook when that part was selected
 * and its hook is set, moves to the next step and clears the deferred action. A hook that opens a
 * window sets waiting_, which holds tick back until WindowClosed re-arms the timer. Once the steps
 * are done, tick runs the deferred action through RunPendingAction, which shows the built-in
 * messages itself and passes other actions to the run_action hook.
 */
#include "update/update_steps.h"

#include "text/fields.h"
#include "text/messages.h"
#include "text/user_prompts.h"

namespace mirvo::update {

BatchSelection BatchSelection::Parse(std::string_view text) {
  BatchSelection s;
  s.price_list = text::FieldOf(text, 1) == "1";
  // A picture choice outside 0 to 3 is turned into 0, so no pictures are fetched.
  s.pictures = static_cast<int>(text::IntFieldOf(text, 2));
  if (s.pictures < 0 || s.pictures > 3) s.pictures = 0;
  s.customer_data = text::FieldOf(text, 3) == "1";
  s.upgrade = text::FieldOf(text, 4) == "1";
  s.order_history = text::FieldOf(text, 5) == "1";
  return s;
}

std::string BatchSelection::Text() const {
  const std::string sep(text::kPilcrow);
  auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
  // The fields are written in the order Parse reads them, so Parse(Text()) gives back the same
  // selection for any pictures value from 0 to 3.
  return flag(price_list) + sep + std::to_string(pictures) + sep + flag(customer_data) + sep +
         flag(upgrade) + sep + flag(order_history);
}

std::string UpdateStepMachine::Text(std::string_view key, std::string_view czech) const {
  return messages_.LookupText(key, czech);
}

void UpdateStepMachine::StartBatch(const BatchSelection& selection) {
  selection_ = selection;
  pending_action_ = pending::kOpenConfiguration;
  batch_step_ = 1;
  waiting_ = false;
}

bool UpdateStepMachine::Run(StepOutcome outcome) {
  // Only a window that works on its own stops the machine; Done, Cancelled and Failed all let the
  // next step follow at once.
  if (outcome == StepOutcome::WindowOpened) {
    waiting_ = true;
    return false;
  }
  return true;
}

bool UpdateStepMachine::WindowClosed() {
  // A close that arrives while nothing is awaited does not re-arm the timer.
  if (!waiting_) return false;
  waiting_ = false;
  return true;
}

void UpdateStepMachine::ShowDataUpdateMessage(StepOutcome outcome) {
  if (outcome == StepOutcome::Cancelled)
    prompts_.ShowTyped(Text("HistorieErrCancel", "Aktualizace dat byla přerušena uživatelem."),
                       text::MessageType::Warning);
  else if (outcome == StepOutcome::Failed)
    prompts_.ShowTyped(Text("HistorieErrNo", "Aktualizace dat se nepodařila, zkuste to později..."),
                       text::MessageType::Error);
}

bool UpdateStepMachine::tick() {
  // While waiting, the timer is not re-armed; WindowClosed restarts it.
  if (waiting_) return false;  // a window of the batch is still open
  switch (batch_step_) {
    case 1:
      pending_action_ = pending::kNone;
      batch_step_ = 2;
      // The step number moves on before the hook runs, so the tick after a window closes starts at
      // the following step.
      if (selection_.price_list && hooks_.price_list) return Run(hooks_.price_list());
      return true;
    case 2:
      pending_action_ = pending::kNone;
      batch_step_ = 3;
      if (selection_.pictures > 0 && hooks_.pictures)
        return Run(hooks_.pictures(selection_.pictures));
      return true;
    case 3: {
      pending_action_ = pending::kNone;
      batch_step_ = 4;
      if (!selection_.customer_data || !hooks_.customer_data) return true;
      const StepOutcome outcome = hooks_.customer_data();
      ShowDataUpdateMessage(outcome);
      return Run(outcome);
    }
    case 4: {
      pending_action_ = pending::kNone;
      batch_step_ = 5;
      if (!selection_.order_history || !hooks_.order_history) return true;
      const HistoryOutcome h = hooks_.order_history();
      // The order-history step never waits for a window: every code ends in true.
      if (h.code == 1)
        prompts_.ShowInfo(Text("HistorieErrOK", "Aktualizace dat byla dokončena."));
      else if (h.code == 2)
        ShowDataUpdateMessage(StepOutcome::Cancelled);
      else if (h.code == 7)
        ShowDataUpdateMessage(StepOutcome::Failed);
      else if (!h.text.empty())
        prompts_.ShowTyped(h.text, text::MessageType::Error);
      return true;
    }
    case 5:
      // The upgrade is opened for the user to confirm; the batch never confirms it itself.
      if (selection_.upgrade && hooks_.upgrade) {
        // Step 0 sends the next tick to the default branch, which runs the deferred action but
        // skips step 6's closing message.
        batch_step_ = 0;
        return Run(hooks_.upgrade());
      }
      batch_step_ = 6;
      pending_action_ = pending::kNone;
      return true;
    case 6:
      batch_step_ = 0;
      // Without the hook, the closing message is always shown.
      if (!hooks_.startup_request_pending || !hooks_.startup_request_pending())
        prompts_.ShowInfo(messages_.LookupWord("Hromadná aktualizace byla dokončena."));
      return RunPendingAction();
    default:
      batch_step_ = 0;
      return RunPendingAction();
  }
}

void UpdateStepMachine::RunActionNow(int action) {
  // Example: during step 3 with no deferred action, RunActionNow(2) shows the corrupted-file
  // message and then puts the deferred action back to none, so the batch goes on unchanged.
  const int kept = pending_action_;
  pending_action_ = action;
  (void)RunPendingAction();
  pending_action_ = kept;
}

bool UpdateStepMachine::RunPendingAction() {
  // The number is kept aside because the run_action hook may set a new deferred action while it
  // runs.
  const int action = pending_action_;
  if (action == pending::kNone) return false;
  bool again = false;
  switch (action) {
    case pending::kCorruptedFile:
      prompts_.ShowTyped(
          Text("CorruptedFile", "Stažený soubor je poškozen. Stáhněte jej prosím znovu."),
          text::MessageType::Error);
      break;
    case pending::kUpgradeNoRestart:
      prompts_.ShowInfo(Text("UpgradeNoRestart", "Aktualizace systému byla provedena."));
      break;
    case pending::kUpgradeNotAvailable:
      prompts_.ShowInfo(Text("UpgradeNA", "Na serveru není nová verze systému."));
      break;
    default:
      if (hooks_.run_action) again = hooks_.run_action(action);
      break;
  }
  // The import may ask for another turn; the online prices keep their number for later.
  if (action == pending::kImport && again) return true;
  // The action is cleared only if nothing replaced it during the run, and online prices are never
  // cleared here. The function then returns true only when the run left a different deferred
  // action, which the next tick runs.
  if (pending_action_ == action && action != pending::kOnlinePrices)
    pending_action_ = pending::kNone;
  if (hooks_.actions_changed) hooks_.actions_changed();
  // An action may have deferred new work (the price-list dialog after a question).
  return pending_action_ != pending::kNone && pending_action_ != action;
}

}  // namespace mirvo::update
