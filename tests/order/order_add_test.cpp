// Adding price-list items to the order (`PridatAExecute`): the rows taken, the refusals, the
// duplicate question, the dialog and its cancel, the parts of other features, online steps, the
// order history's silent mode and the failure log.
#include <gtest/gtest.h>

#include "order_fixture.h"

namespace mirvo::order::testing {
namespace {

using Kind = mirvo::testing::FakePrompts::Kind;

// Records the data rows handed to AddReward and ChangeReward, so tests can check which rows went
// to the reward entry.
class RecordingReward : public RewardEntry {
 public:
  void AddReward(uint32_t row) override { added.push_back(row); }
  void ChangeReward(uint32_t row) override { changed.push_back(row); }
  std::vector<uint32_t> added, changed;
};

// Records the data rows handed to AddOfferLine and ChangeOfferLine in offer mode.
class RecordingOffer : public OfferLineEntry {
 public:
  void AddOfferLine(uint32_t row) override { added.push_back(row); }
  void ChangeOfferLine(uint32_t row) override { changed.push_back(row); }
  std::vector<uint32_t> added, changed;
};

// Counts NovaAExecute calls; the delivery-line test expects adding without a delivery line to
// start exactly one new order.
class RecordingDocument : public OrderDocument {
 public:
  void NovaAExecute() override { ++new_orders; }
  int new_orders = 0;
};

class AddTest : public OrderFixture {
 protected:
  // A and B are in stock and C has ks 0, which the stock_only tests rely on; the rows returned are
  // the data rows passed to PridatAExecute.
  void SetUp() override {
    a_ = AddItem({.ean = "A", .name = "Alfa", .cena = 100, .ks = 10});
    b_ = AddItem({.ean = "B", .name = "Beta", .cena = 50, .ks = 5});
    c_ = AddItem({.ean = "C", .name = "Gama", .cena = 20, .ks = 0});
  }
  // Collects the EAN of every order line in line order, so tests compare which items were added
  // and in what sequence.
  std::vector<std::string> Eans() {
    std::vector<std::string> out;
    for (size_t n = 0; n < Lines(); ++n) out.push_back(Text(n, "EAN"));
    return out;
  }
  uint32_t a_ = 0, b_ = 0, c_ = 0;
};

// --- The duplicate question ----------------------------------------------------------------------

struct DuplicateCase {
  bool dealer;
  bool forbid;  // `ZakazatDuplikaciPolozky`
  text::Answer answer;
  // Whether the dealer's three-answer question is expected instead of the yes/no one.
  bool three_way;                  // the dealer's question was asked
  // The quantities of A's lines after the second add; {3} means nothing was stored.
  std::vector<double> quantities;  // of the lines of A afterwards
};

TEST_F(AddTest, DuplicateAnswersForCustomerAndDealer) {
  using text::Answer;
  // A customer, or a dealer with duplicates forbidden, gets yes/no: Yes changes the line to 7 and
  // No leaves 3. A dealer without the ban gets three answers: Yes changes, No adds a second line
  // of A, Cancel leaves it.
  const DuplicateCase cases[] = {
      {false, false, Answer::Yes, false, {7}},  {false, false, Answer::No, false, {3}},
      {false, true, Answer::Yes, false, {7}},   {true, false, Answer::Yes, true, {7}},
      {true, false, Answer::No, true, {3, 7}},  // a second line with the same code
      {true, false, Answer::Cancel, true, {3}}, {true, true, Answer::Yes, false, {7}},
      {true, true, Answer::No, false, {3}},
  };
  for (const DuplicateCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.dealer ? "dealer" : "customer") << (c.forbid ? " forbid" : "") << " answer "
                 << static_cast<int>(c.answer));
    // Emptying asks for confirmation only when the order has lines, so an answer is queued only
    // then; otherwise it would be left over for the duplicate question.
    if (Lines() > 0) prompts_.QueueAnswer(true);
    order().DellAllPolObjExecute();
    prompts_.clear();
    dialog_.Clear();
    settings_.dealer = c.dealer;
    settings_.forbid_duplicates = c.forbid;
    // The first line of A, quantity 3, with a note; it opens the dialog once, so the second add's
    // request is at index 1.
    AddRow(a_, 3, 100, "první");

    SelectRow(a_);
    if (c.three_way) {
      prompts_.QueueThreeWayAnswer(c.answer);
    } else {
      // The yes/no question has no Cancel, so anything but Yes is queued as a no.
      prompts_.QueueAnswer(c.answer == Answer::Yes);
    }
    // The dialog's reply for the second add; it is used only when the answer leads to the dialog.
    dialog_.QueueStore(7, 100);
    order().PridatAExecute();

    std::vector<double> quantities;
    for (size_t n = 0; n < Lines(); ++n) quantities.push_back(Number(n, "ks"));
    EXPECT_EQ(quantities, c.quantities);
    const std::string head = "Zboží s tímto kódem máte již v objednávce (množství 3).";
    if (c.three_way) {
      ASSERT_EQ(prompts_.CallsOf(Kind::ThreeWayQuestion).size(), 1u);
      EXPECT_TRUE(prompts_.CallsOf(Kind::Question).empty());
      EXPECT_EQ(prompts_.CallsOf(Kind::ThreeWayQuestion)[0].text,
                head +
                    "\r\rPokud si přejete změnit počet kusů, zvolte ANO.\rPokud chcete "
                    "přidat další položku se stejným kódem, klepněte na NE.\rZvolte ZRUŠIT "
                    "pro návrat beze změny.");
    } else {
      ASSERT_EQ(prompts_.CallsOf(Kind::Question).size(), 1u);
      EXPECT_TRUE(prompts_.CallsOf(Kind::ThreeWayQuestion).empty());
      EXPECT_EQ(prompts_.CallsOf(Kind::Question)[0].text, head + "\rPřejete si změnit počet kusů?");
    }
    // The dialog was opened for the second add only when the answer stores something.
    const bool opened = c.quantities != std::vector<double>{3};
    ASSERT_EQ(dialog_.requests.size(), opened ? 2u : 1u);
    if (!opened) continue;
    // Changing starts from the line's quantity; a second line only from its price and note.
    const ItemDialogRequest& request = dialog_.requests[1];
    // One line afterwards means the existing line was changed, two mean a second line was added;
    // both start from the old line's price 100 and its note.
    const bool changing = c.quantities.size() == 1;
    EXPECT_EQ(request.change_caption, changing);
    EXPECT_EQ(request.order_line.has_value(), changing);
    EXPECT_EQ(request.start_quantity_given, changing);
    if (changing) {
      EXPECT_EQ(request.start_quantity, 3);
    }
    EXPECT_EQ(request.start_note, "první");
    ASSERT_TRUE(request.start_price.has_value());
    EXPECT_EQ(*request.start_price, 100);
  }
}

TEST_F(AddTest, ANewItemStartsFromItsOwnPriceAndAnEmptyNote) {
  AddRow(b_, 2, 50);
  ASSERT_EQ(dialog_.requests.size(), 1u);
  const ItemDialogRequest& request = dialog_.requests[0];
  EXPECT_EQ(request.data_row, b_);
  EXPECT_FALSE(request.change_caption);
  EXPECT_FALSE(request.start_quantity_given);
  EXPECT_FALSE(request.start_price.has_value());
  EXPECT_TRUE(request.start_note.empty());
  EXPECT_EQ(request.line_position, 1u);
  EXPECT_TRUE(request.line_uuid.empty());  // offline
}

// --- Rows, cancel, refusals
// ------------------------------------------------------------------------

TEST_F(AddTest, CancelOnTheSecondOfThreeSelectedRowsKeepsTheFirstAndLeavesTheThird) {
  // With multi_select the given rows are used, not the current row C; the dialog answers store for
  // A, cancel for B and would store for C.
  settings_.multi_select = true;
  SelectRow(c_);
  dialog_.QueueStore(1, 100);
  dialog_.QueueCancel();
  dialog_.QueueStore(1, 20);
  // Cancel on B ends the whole action: A's line stays, added counts 1, and C's queued reply is
  // never taken.
  const AddOutcome outcome = order().PridatAExecute({a_, b_, c_});
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.added, 1u);
  EXPECT_EQ(Eans(), std::vector<std::string>{"A"});
  ASSERT_EQ(dialog_.requests.size(), 2u);
  EXPECT_EQ(dialog_.requests[0].data_row, a_);
  EXPECT_EQ(dialog_.requests[1].data_row, b_);
  EXPECT_EQ(dialog_.Pending(), 1u);  // the third row's confirmation was never asked for
}

TEST_F(AddTest, SelectedRowsInSelectionOrderOnlyWithMultiSelect) {
  // Without `MultiSelect` the selection does not count: the current row.
  SelectRow(a_);
  dialog_.QueueStore(1, 100);
  order().PridatAExecute({b_, a_});
  EXPECT_EQ(Eans(), std::vector<std::string>{"A"});

  prompts_.QueueAnswer(true);
  order().DellAllPolObjExecute();
  settings_.multi_select = true;
  dialog_.QueueStore(1, 50);
  dialog_.QueueStore(1, 100);
  // With multi_select the rows are added in the list's order, B then A, each taking the next
  // queued reply.
  order().PridatAExecute({b_, a_});
  EXPECT_EQ(Eans(), (std::vector<std::string>{"B", "A"}));

  // Nothing selected: the current row.
  prompts_.QueueAnswer(true);
  order().DellAllPolObjExecute();
  SelectRow(b_);
  dialog_.QueueStore(1, 50);
  // An empty list falls back to the current row even with multi_select on; the queue is empty
  // afterwards.
  order().PridatAExecute({});
  EXPECT_EQ(Eans(), std::vector<std::string>{"B"});
  EXPECT_EQ(dialog_.Pending(), 0u);
}

TEST_F(AddTest, StockOnlyRefusesARowAndGoesOnWithTheNext) {
  settings_.multi_select = true;
  settings_.stock_only = true;
  dialog_.QueueStore(1, 50);
  // C has ks 0, so it is refused with one Info message and the loop goes on to B; a refusal is not
  // a cancel, so ended stays false.
  const AddOutcome outcome = order().PridatAExecute({c_, b_});
  EXPECT_FALSE(outcome.ended);
  EXPECT_EQ(Eans(), std::vector<std::string>{"B"});
  ASSERT_EQ(prompts_.CallsOf(Kind::Typed).size(), 1u);
  EXPECT_EQ(prompts_.CallsOf(Kind::Typed)[0].text,
            "Toto zboží není skladem, proto jej nelze objednat !");
  EXPECT_EQ(prompts_.CallsOf(Kind::Typed)[0].type, text::MessageType::Info);
  ASSERT_EQ(dialog_.requests.size(), 1u);
  EXPECT_EQ(dialog_.requests[0].data_row, b_);
}

TEST_F(AddTest, ARowThatCannotBeOrderedIsRefusedWithTheSuppliersTextOrTheDefault) {
  // An item with neobjednat = 1 is refused with a Warning before the dialog, first with the
  // default text, then with the supplier's text, where '~' becomes "\r\n".
  const uint32_t only_dealer = AddItem({.ean = "OZ", .neobjednat = 1});
  SelectRow(only_dealer);
  order().PridatAExecute();
  settings_.not_orderable_text = "Jen přes~obchodního zástupce";
  order().PridatAExecute();
  EXPECT_EQ(Lines(), 0u);
  EXPECT_TRUE(dialog_.requests.empty());
  const auto shown = prompts_.CallsOf(Kind::Typed);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Tuto položku lze objednat pouze přes obchodního zástupce.");
  EXPECT_EQ(shown[0].type, text::MessageType::Warning);
  EXPECT_EQ(shown[1].text, "Jen přes\r\nobchodního zástupce");
}

TEST_F(AddTest, ALockedOrderOrAReadOnlyDataFolderTakesNothing) {
  // A locked order ends the action with an Error message; a read-only data folder takes nothing
  // without any prompt or dialog.
  order().SetLocked(true);
  SelectRow(a_);
  const AddOutcome locked = order().PridatAExecute();
  EXPECT_TRUE(locked.ended);
  ASSERT_EQ(prompts_.Messages().size(), 1u);
  EXPECT_EQ(prompts_.Messages()[0],
            "Objednávku již není možné upravit, byla na serveru uzamčena pro změny.");
  EXPECT_EQ(prompts_.CallsOf(Kind::Typed)[0].type, text::MessageType::Error);

  order().SetLocked(false);
  prompts_.clear();
  settings_.read_only_data = true;
  dialog_.QueueStore(1, 100);
  order().PridatAExecute();
  EXPECT_TRUE(prompts_.calls().empty());
  EXPECT_TRUE(dialog_.requests.empty());
  EXPECT_EQ(Lines(), 0u);
}

TEST_F(AddTest, WithoutADeliveryLineOnlineDeliveryLinesStartANewOrder) {
  RecordingDocument document;
  order().SetDocument(&document);
  // A hybrid dealer with online delivery lines but no line set gets nothing added, one new order
  // started and a message; the queued dialog reply stays unused and is taken by the add after
  // SetDeliveryLine.
  settings_.hybrid_dealer = true;
  settings_.online_delivery_lines = true;
  SelectRow(a_);
  dialog_.QueueStore(1, 100);
  order().PridatAExecute();
  EXPECT_EQ(Lines(), 0u);
  EXPECT_EQ(document.new_orders, 1);
  EXPECT_EQ(prompts_.Messages(),
            std::vector<std::string>{"Nebyla definovaná žádná závotová linka, prosím definujte ji, "
                                     "jinak nebude možné objednávat."});

  order().SetDeliveryLine("LINKA-1");
  order().PridatAExecute();
  EXPECT_EQ(Lines(), 1u);
}

TEST_F(AddTest, AZeroPriceAsksTheSuppliersQuestion) {
  const uint32_t free_item = AddItem({.ean = "F", .cena = 0});
  // A price of 0 asks the supplier's question, '~' shown as "\r\n"; the line is added only after a
  // yes.
  settings_.zero_price_text = "Cena je nulová.~Přidat?";
  SelectRow(free_item);
  dialog_.QueueStore(1, 0);
  order().PridatAExecute();  // unanswered: no
  EXPECT_EQ(Lines(), 0u);
  prompts_.QueueAnswer(true);
  order().PridatAExecute();
  EXPECT_EQ(Lines(), 1u);
  const auto questions = prompts_.CallsOf(Kind::Question);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].text, "Cena je nulová.\r\nPřidat?");
}

// --- Parts of other features
// -----------------------------------------------------------------------

TEST_F(AddTest, WithoutAnItemDialogAddingSaysSoAndStoresNothing) {
  // With no item dialog set, the action ends with a message and stores nothing.
  order().SetItemDialog(nullptr);
  SelectRow(a_);
  const AddOutcome outcome = order().PridatAExecute();
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(Lines(), 0u);
  EXPECT_EQ(prompts_.Messages(),
            std::vector<std::string>{"Okno pro zadání množství zde není k dispozici, zboží nelze "
                                     "přidat do objednávky."});
}

TEST_F(AddTest, RewardsGoToTheRewardDialogOrAreSkippedWithAMessage) {
  // A reward row without a reward entry is skipped with a message while A, next in the list, is
  // still added.
  const uint32_t reward = AddItem({.ean = "[ODM]", .odmena = 1});
  settings_.multi_select = true;
  dialog_.QueueStore(1, 100);
  order().PridatAExecute({reward, a_});
  EXPECT_EQ(Eans(), std::vector<std::string>{"A"});
  EXPECT_EQ(prompts_.Messages(),
            std::vector<std::string>{
                "Odměny za body nelze v této verzi programu objednat, položka nebyla přidána."});

  RecordingReward rewards;
  // With a reward entry the row goes to AddReward and the item dialog is not opened again, so its
  // request count stays at 1.
  order().SetRewardEntry(&rewards);
  prompts_.clear();
  order().PridatAExecute({reward});
  EXPECT_EQ(rewards.added, std::vector<uint32_t>{reward});
  EXPECT_TRUE(prompts_.Messages().empty());
  EXPECT_EQ(dialog_.requests.size(), 1u);
}

TEST_F(AddTest, VariantsGoToTheVariantDialogOrAreSkippedWithAMessage) {
  // An item with variants, while variants_by_pictures is on, goes to the variant dialog; without
  // one it is skipped with a message, with one the variant dialog stores the line and the item
  // dialog stays unused.
  const uint32_t shirt = AddItem({.ean = "TRIKO", .cena = 200, .pocet_variant = 3});
  settings_.variants_by_pictures = true;
  SelectRow(shirt);
  order().PridatAExecute();
  EXPECT_EQ(Lines(), 0u);
  EXPECT_TRUE(dialog_.requests.empty());
  EXPECT_EQ(prompts_.Messages(),
            std::vector<std::string>{
                "Výběr variant není v této verzi programu k dispozici, položka nebyla přidána."});

  ScriptedItemDialog variants;
  variants.QueueStore(2, 200);
  order().SetVariantDialog(&variants);
  order().PridatAExecute();
  EXPECT_EQ(Eans(), std::vector<std::string>{"TRIKO"});
  EXPECT_EQ(variants.requests.size(), 1u);
  EXPECT_TRUE(dialog_.requests.empty());
}

TEST_F(AddTest, InOfferModeTheOfferLineDialogTakesOver) {
  // In offer mode rows go to the offer entry instead of the order; with one set, only the first
  // listed row, B, reaches AddOfferLine before the action ends.
  order().SetOfferMode(true);
  SelectRow(a_);
  EXPECT_TRUE(order().PridatAExecute().ended);
  EXPECT_EQ(prompts_.Messages(),
            std::vector<std::string>{
                "Řádky cenové nabídky nelze v této verzi programu zadávat ani měnit."});
  RecordingOffer offer;
  order().SetOfferEntry(&offer);
  settings_.multi_select = true;
  EXPECT_TRUE(order().PridatAExecute({b_, a_}).ended);  // the whole action ends
  EXPECT_EQ(offer.added, std::vector<uint32_t>{b_});
  EXPECT_TRUE(dialog_.requests.empty());
  EXPECT_EQ(Lines(), 0u);
}

// --- Online
// ------------------------------------------------------------------------------------------

TEST_F(AddTest, OnlineANewLineGetsAnIdentifierAndTheStockCheckCanEndTheAction) {
  // Online, a stock check runs before the dialog with the item's EAN, group and text1 plus a new
  // 22-character line identifier, which is also passed to the dialog and stored in
  // UUID_DOKLAD_X_ZBOZI.
  ScriptedOnline online;
  settings_.online = true;
  order().SetOnline(&online);
  const uint32_t item = AddItem({.ean = "ON", .group = "G7", .cena = 10, .text1 = "T-ON"});
  SelectRow(item);
  dialog_.QueueStore(4, 10);
  order().PridatAExecute();
  ASSERT_EQ(online.checks.size(), 1u);
  EXPECT_EQ(online.checks[0].ean, "ON");
  EXPECT_EQ(online.checks[0].group, "G7");
  EXPECT_EQ(online.checks[0].text1, "T-ON");
  const std::string uuid = online.checks[0].line_uuid;
  EXPECT_EQ(uuid.size(), 22u);
  ASSERT_EQ(dialog_.requests.size(), 1u);
  EXPECT_EQ(dialog_.requests[0].line_uuid, uuid);
  EXPECT_EQ(dialog_.requests[0].text1, "T-ON");
  EXPECT_EQ(Text(0, "UUID_DOKLAD_X_ZBOZI"), uuid);

  // Changing the line keeps its identifier.
  prompts_.QueueAnswer(true);
  dialog_.QueueStore(6, 10);
  order().PridatAExecute();
  EXPECT_EQ(online.checks[1].line_uuid, uuid);
  EXPECT_EQ(Text(0, "UUID_DOKLAD_X_ZBOZI"), uuid);
  EXPECT_EQ(Number(0, "ks"), 6);

  // A refused stock check ends the action before the dialog.
  online.stock_ok = false;
  SelectRow(a_);
  dialog_.QueueStore(1, 100);
  EXPECT_TRUE(order().PridatAExecute().ended);
  EXPECT_EQ(dialog_.requests.size(), 2u);
  EXPECT_EQ(Lines(), 1u);
}

TEST_F(AddTest, OnlineWithoutTheOnlinePartNothingIsPretended) {
  // Online on but no online part set: the action ends with a message mentioning "Online spojení"
  // and stores nothing.
  settings_.online = true;
  SelectRow(a_);
  dialog_.QueueStore(1, 100);
  EXPECT_TRUE(order().PridatAExecute().ended);
  EXPECT_EQ(Lines(), 0u);
  EXPECT_TRUE(dialog_.requests.empty());
  ASSERT_EQ(prompts_.Messages().size(), 1u);
  EXPECT_NE(prompts_.Messages()[0].find("Online spojení"), std::string::npos);
}

// --- The order history's silent mode
// --------------------------------------------------------------

TEST_F(AddTest, SilentModeLowersToStockWithoutDialogOrQuestion) {
  settings_.stock_only = true;
  // AddFromHistory adds without dialog or question; stock_only lowers 8 to B's stock of 5, takes
  // the item's price 50 and says so.
  order().AddFromHistory(b_, 8);  // stock 5
  EXPECT_TRUE(dialog_.requests.empty());
  ASSERT_EQ(Lines(), 1u);
  EXPECT_EQ(Number(0, "ks"), 5);
  EXPECT_EQ(Number(0, "Cena"), 50);
  EXPECT_EQ(prompts_.Messages(),
            std::vector<std::string>{"Zadali jste množství, které je větší než je množství "
                                     "skladem. Množství bude poníženo."});
  // Again: the existing line is changed without a question.
  settings_.stock_only = false;
  // A second call for the same item changes its line to 2 without the duplicate question.
  order().AddFromHistory(b_, 2);
  EXPECT_TRUE(prompts_.CallsOf(Kind::Question).empty());
  ASSERT_EQ(Lines(), 1u);
  EXPECT_EQ(Number(0, "ks"), 2);
}

TEST_F(AddTest, SilentModeOnlineTakesTheAcceptedQuantityOrStoresNothing) {
  ScriptedOnline online;
  settings_.online = true;
  order().SetOnline(&online);
  // The write asks for 8 at the item's price, but the scripted result accepts only 3, which is
  // what the line gets, with a message.
  online.results = {OnlineLineResult{true, 3, false}};
  order().AddFromHistory(a_, 8);
  ASSERT_EQ(online.writes.size(), 1u);
  EXPECT_EQ(online.writes[0].quantity, 8);
  EXPECT_EQ(online.writes[0].unit_price, 100);
  EXPECT_FALSE(online.writes[0].remove);
  ASSERT_EQ(Lines(), 1u);
  EXPECT_EQ(Number(0, "ks"), 3);
  EXPECT_EQ(prompts_.Messages(),
            std::vector<std::string>{
                "Vámi požadované množství bylo poníženo z důvodu nízké disponibility."});

  // A result that is not accepted stores nothing, so B is not added.
  online.results = {OnlineLineResult{false, 0, false}};
  order().AddFromHistory(b_, 2);
  EXPECT_EQ(Eans(), std::vector<std::string>{"A"});
}

// --- Failures, cursor, observers
// -------------------------------------------------------------------

TEST_F(AddTest, AFailureIsLoggedAndTheLinesStoredBeforeItStay) {
  settings_.multi_select = true;
  dialog_.QueueStore(1, 100);
  // The second row's dialog fails: the failure goes to error_log_ with the action's prefix and is
  // not shown, A's line stays and C's reply is never taken.
  dialog_.QueueFailure();
  dialog_.QueueStore(1, 20);
  const AddOutcome outcome = order().PridatAExecute({a_, b_, c_});
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(Eans(), std::vector<std::string>{"A"});
  EXPECT_EQ(error_log_, std::vector<std::string>{"Pridat k objednavce: dialog failed"});
  EXPECT_TRUE(prompts_.Messages().empty());  // logged, not shown
  EXPECT_EQ(dialog_.Pending(), 1u);
}

TEST_F(AddTest, PosunPoPridaniMovesToTheNextRowAfterANewLineOnly) {
  // After a new line the data cursor moves from A to the next row, B; after an existing line is
  // changed it stays on A.
  settings_.move_after_add = true;
  AddRow(a_, 1, 100);
  ASSERT_TRUE(tables_.data.CurrentRow().has_value());
  EXPECT_EQ(*tables_.data.CurrentRow(), b_);

  SelectRow(a_);
  prompts_.QueueAnswer(true);
  dialog_.QueueStore(2, 100);
  order().PridatAExecute();
  EXPECT_EQ(*tables_.data.CurrentRow(), a_);  // an existing line was changed: it stays
}

TEST_F(AddTest, EveryChangeReachesTheObservers) {
  // Each of add, change through MnozstviBClick and emptying raises the observer count; the first
  // unanswered emptying is declined and keeps the line.
  const int start = observer_.count;
  AddRow(a_, 1, 100);
  const int after_add = observer_.count;
  EXPECT_GT(after_add, start);
  SelectLine(0);
  dialog_.QueueStore(2, 100);
  order().MnozstviBClick();
  EXPECT_GT(observer_.count, after_add);
  const int after_change = observer_.count;
  order().DellAllPolObjExecute();  // unanswered: no
  EXPECT_EQ(Lines(), 1u);
  prompts_.QueueAnswer(true);
  order().DellAllPolObjExecute();
  EXPECT_EQ(Lines(), 0u);
  EXPECT_GT(observer_.count, after_change);
  // Emptying an empty order asks nothing.
  prompts_.clear();
  order().DellAllPolObjExecute();
  EXPECT_TRUE(prompts_.calls().empty());
}

}  // namespace
}  // namespace mirvo::order::testing
