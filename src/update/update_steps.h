// The batch update and the deferred actions of the main window (`BatchStep`, `BatchSelection`,
// `PendingAction`): a step machine that the window's 200 ms one-shot timer drives. Each step
// calls one hook; a hook that opened a window that works on its own (the picture download) makes
// the machine wait until the front end reports that window closed, so two transfers never share
// the request channel. Nothing here waits: tick() runs one step and says whether to re-arm.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace mirvo::text {
class MessageCatalogue;
class UserPrompts;
}  // namespace mirvo::text

namespace mirvo::update {

// The five "¶"-separated fields of a batch (and of the start-up update request).
struct BatchSelection {
  bool price_list = false;
  int pictures = 0;  // 0 none, 1 selected, 2 all new in lower quality, 3 all new in high quality
  bool customer_data = false;
  bool upgrade = false;
  bool order_history = false;

  static BatchSelection Parse(std::string_view text);
  std::string Text() const;
  bool Any() const {
    return price_list || pictures > 0 || customer_data || upgrade || order_history;
  }
};

// `PendingAction` values.
namespace pending {
inline constexpr int kNone = 0;
inline constexpr int kRevalidateOrder = 1;
inline constexpr int kCorruptedFile = 2;
inline constexpr int kUpgradeNoRestart = 3;
inline constexpr int kUpgradeNotAvailable = 4;
inline constexpr int kImport = 5;
inline constexpr int kOpenPriceListUpdate = 6;
inline constexpr int kOpenConfiguration = 7;
inline constexpr int kRecalcTotals = 20;
inline constexpr int kOnlinePrices = 30;
}  // namespace pending

// What a step's hook did.
enum class StepOutcome {
  Done,          // finished (a modal dialog that has returned, or nothing to do)
  WindowOpened,  // a window works on its own: wait for WindowClosed()
  Cancelled,     // the user stopped it
  Failed,
};

// The order-history update's result codes: 1 done, 2 cancelled, 7 failed, 0 its own `text`.
struct HistoryOutcome {
  int code = 1;
  std::string text;
};

struct UpdateHooks {
  // Step 1: the price-list update dialog in batch mode.
  std::function<StepOutcome()> price_list;
  // Step 2: the picture dialog with the chosen selection (`BatchSelection::pictures`).
  std::function<StepOutcome(int selection)> pictures;
  // Step 3: the customer-data request (block `OdbSQL`).
  std::function<StepOutcome()> customer_data;
  // Step 4: `UpdateOrderHistory`; absent: the step is skipped.
  std::function<HistoryOutcome()> order_history;
  // Step 5: opens the program upgrade for the user to confirm; absent: not part of the program.
  std::function<StepOutcome()> upgrade;
  // The actions the front end runs (1, 5, 6, 7, 20, 30); true asks for another turn (5).
  std::function<bool(int action)> run_action;
  // After an action: the window refreshes its action states.
  std::function<void()> actions_changed;
  // A start-up update request is still waiting (the batch's closing message is left out).
  std::function<bool()> startup_request_pending;
};

class UpdateStepMachine {
 public:
  UpdateStepMachine(const text::MessageCatalogue& messages, text::UserPrompts& prompts)
      : messages_(messages), prompts_(prompts) {}

  void SetHooks(UpdateHooks hooks) { hooks_ = std::move(hooks); }

  // The batch dialog's start: `PendingAction` 7 (cleared by step 1) and `BatchStep` 1.
  void StartBatch(const BatchSelection& selection);
  // Work deferred to the next turn of the event loop (the timer must then be started).
  void SetPendingAction(int action) { pending_action_ = action; }

  // Runs `action` at once, leaving the batch's position and the deferred action as they were
  // (a step's own outcome that the next step would otherwise clear).
  void RunActionNow(int action);
  // `OdpojitTimerTimer`: one step. True: start the timer again.
  bool tick();
  // The window a step opened has closed. True: start the timer again.
  bool WindowClosed();

  int batch_step() const { return batch_step_; }
  int pending_action() const { return pending_action_; }
  bool waiting() const { return waiting_; }
  bool busy() const { return batch_step_ != 0 || waiting_; }
  const BatchSelection& selection() const { return selection_; }

 private:
  // Runs a step's hook: true when the machine goes on at once (no window to wait for).
  bool Run(StepOutcome outcome);
  bool RunPendingAction();
  void ShowDataUpdateMessage(StepOutcome outcome);
  std::string Text(std::string_view key, std::string_view czech) const;

  const text::MessageCatalogue& messages_;
  text::UserPrompts& prompts_;
  UpdateHooks hooks_;
  BatchSelection selection_;
  int batch_step_ = 0;
  int pending_action_ = 0;
  bool waiting_ = false;
};

}  // namespace mirvo::update
