// The batch's step machine: which hooks run for each selection, in order, that a window the batch
// opened holds the next step back until it closed, and the deferred actions.
#include <gtest/gtest.h>

#include "support/fake_prompts.h"
#include "text/messages.h"
#include "update/update_steps.h"

namespace mirvo::update {
namespace {

using mirvo::testing::FakePrompts;

// A selection is five fields joined by the UTF-8 pilcrow (C2 B6): price list, pictures, customer
// data, upgrade and order history. Text() writes them back unchanged.
TEST(BatchSelectionTest, ReadsAndWritesFiveFields) {
  const BatchSelection s = BatchSelection::Parse(
      "1\xC2\xB6"
      "3\xC2\xB6"
      "0\xC2\xB6"
      "1\xC2\xB6"
      "0");
  EXPECT_TRUE(s.price_list);
  EXPECT_EQ(s.pictures, 3);
  EXPECT_FALSE(s.customer_data);
  EXPECT_TRUE(s.upgrade);
  EXPECT_FALSE(s.order_history);
  EXPECT_EQ(s.Text(),
            "1\xC2\xB6"
            "3\xC2\xB6"
            "0\xC2\xB6"
            "1\xC2\xB6"
            "0");
  // An empty text selects nothing, and in "0¶9" the pictures value 9 is read as 0.
  EXPECT_FALSE(BatchSelection::Parse("").Any());
  EXPECT_EQ(BatchSelection::Parse("0\xC2\xB6"
                                  "9")
                .pictures,
            0);
}

// Every hook records its call into calls. The outcomes of the picture and customer-data steps can
// be set per test, and run_action always returns false.
class StepMachineTest : public ::testing::Test {
 protected:
  StepMachineTest() : machine(messages, prompts) {
    UpdateHooks hooks;
    hooks.price_list = [this] {
      calls.push_back("price list");
      return StepOutcome::Done;
    };
    hooks.pictures = [this](int selection) {
      calls.push_back("pictures " + std::to_string(selection));
      return picture_outcome;
    };
    hooks.customer_data = [this] {
      calls.push_back("customer data");
      return data_outcome;
    };
    hooks.order_history = [this] {
      calls.push_back("history");
      return HistoryOutcome{1, {}};
    };
    hooks.run_action = [this](int action) {
      calls.push_back("action " + std::to_string(action));
      return false;
    };
    machine.SetHooks(hooks);
  }
  // Ticks while the machine asks for it (the window's one-shot timer).
  int RunTimer() {
    // The cap of 50 ticks ends a machine that never stops asking for ticks, instead of hanging the
    // test.
    int ticks = 0;
    while (machine.tick() && ticks < 50) ++ticks;
    return ticks;
  }

  text::MessageCatalogue messages;
  FakePrompts prompts;
  UpdateStepMachine machine;
  std::vector<std::string> calls;
  StepOutcome picture_outcome = StepOutcome::Done;
  StepOutcome data_outcome = StepOutcome::Done;
};

TEST_F(StepMachineTest, RunsTheSelectedStepsInOrder) {
  struct Case {
    const char* selection;
    std::vector<std::string> calls;
  };
  // The hooks always run in the fixed order price list, pictures, customer data, history, whatever
  // the selection. The pictures hook receives the second field's value.
  const Case cases[] = {
      {"1\xC2\xB6"
       "2\xC2\xB6"
       "1\xC2\xB6"
       "0\xC2\xB6"
       "1",
       {"price list", "pictures 2", "customer data", "history"}},
      {"0\xC2\xB6"
       "0\xC2\xB6"
       "0\xC2\xB6"
       "0\xC2\xB6"
       "1",
       {"history"}},
      {"1\xC2\xB6"
       "0\xC2\xB6"
       "0\xC2\xB6"
       "0\xC2\xB6"
       "0",
       {"price list"}},
      {"0\xC2\xB6"
       "1\xC2\xB6"
       "1\xC2\xB6"
       "0\xC2\xB6"
       "0",
       {"pictures 1", "customer data"}},
      // No upgrade in this program: the step passes without confirming anything.
      {"0\xC2\xB6"
       "0\xC2\xB6"
       "0\xC2\xB6"
       "1\xC2\xB6"
       "0",
       {}},
  };
  for (const Case& c : cases) {
    calls.clear();
    prompts.clear();
    machine.StartBatch(BatchSelection::Parse(c.selection));
    // StartBatch sets pending action 7 right away, and it is cleared once the batch finishes.
    EXPECT_EQ(machine.pending_action(), 7);
    RunTimer();
    EXPECT_EQ(calls, c.calls) << c.selection;
    // A finished batch returns its step counter to 0.
    EXPECT_EQ(machine.batch_step(), 0) << c.selection;
    // The closing message, and no deferred action left over (7 was the batch's placeholder).
    EXPECT_EQ(prompts.Messages().back(), "Hromadná aktualizace byla dokončena.") << c.selection;
    EXPECT_EQ(machine.pending_action(), 0);
  }
}

// A step reporting WindowOpened stops the ticking. The machine stays in waiting until
// WindowClosed, after which the next ticks resume with the following step.
TEST_F(StepMachineTest, WaitsForAWindowItOpened) {
  picture_outcome = StepOutcome::WindowOpened;
  machine.StartBatch(
      BatchSelection::Parse("0\xC2\xB6"
                            "3\xC2\xB6"
                            "1\xC2\xB6"
                            "0\xC2\xB6"
                            "0"));
  RunTimer();
  EXPECT_EQ(calls, (std::vector<std::string>{"pictures 3"}));
  EXPECT_TRUE(machine.waiting());
  EXPECT_FALSE(machine.tick());  // a stray tick does nothing while the window is open
  EXPECT_EQ(calls.size(), 1u);
  ASSERT_TRUE(machine.WindowClosed());
  RunTimer();
  EXPECT_EQ(calls, (std::vector<std::string>{"pictures 3", "customer data"}));
}

TEST_F(StepMachineTest, TellsHowTheCustomerDataEnded) {
  const std::pair<StepOutcome, const char*> cases[] = {
      {StepOutcome::Cancelled, "Aktualizace dat byla přerušena uživatelem."},
      {StepOutcome::Failed, "Aktualizace dat se nepodařila, zkuste to později..."},
  };
  for (const auto& [outcome, text] : cases) {
    prompts.clear();
    data_outcome = outcome;
    machine.StartBatch(
        BatchSelection::Parse("0\xC2\xB6"
                              "0\xC2\xB6"
                              "1\xC2\xB6"
                              "0\xC2\xB6"
                              "0"));
    RunTimer();
    // Exactly two messages appear: the outcome's message first, then the closing message of the
    // batch.
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_EQ(prompts.Messages()[0], text);
  }
}

// Actions 2 to 4 each show one message and clear themselves. Action 6 goes to the run_action hook
// instead. A tick that handles a pending action returns false.
TEST_F(StepMachineTest, PendingActions) {
  const std::pair<int, const char*> shown[] = {
      {2, "Stažený soubor je poškozen. Stáhněte jej prosím znovu."},
      {3, "Aktualizace systému byla provedena."},
      {4, "Na serveru není nová verze systému."},
  };
  for (const auto& [action, text] : shown) {
    prompts.clear();
    machine.SetPendingAction(action);
    EXPECT_FALSE(machine.tick());
    EXPECT_EQ(prompts.Messages(), (std::vector<std::string>{text}));
    EXPECT_EQ(machine.pending_action(), 0);
  }
  machine.SetPendingAction(6);
  EXPECT_FALSE(machine.tick());
  EXPECT_EQ(calls, (std::vector<std::string>{"action 6"}));
  EXPECT_EQ(machine.pending_action(), 0);
  EXPECT_FALSE(machine.tick());  // nothing pending: nothing runs
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
}  // namespace mirvo::update

namespace mirvo::update {
namespace {

// RunActionNow shows its message at once without moving batch_step. The batch then continues with
// pictures as if nothing had run.
TEST_F(StepMachineTest, AnActionRunNowLeavesTheBatchWhereItWas) {
  machine.StartBatch(
      BatchSelection::Parse("1\xC2\xB6"
                            "2\xC2\xB6"
                            "0\xC2\xB6"
                            "0\xC2\xB6"
                            "0"));
  // A tick runs one step and returns true to ask for the next.
  ASSERT_TRUE(machine.tick());  // step 1: the price list
  machine.RunActionNow(pending::kCorruptedFile);
  EXPECT_EQ(prompts.Messages(),
            (std::vector<std::string>{"Stažený soubor je poškozen. Stáhněte jej prosím znovu."}));
  EXPECT_EQ(machine.batch_step(), 2);
  RunTimer();
  EXPECT_EQ(calls, (std::vector<std::string>{"price list", "pictures 2"}));
}

}  // namespace
}  // namespace mirvo::update
