// Confirming the item dialog: the steps in their order, each correction keeping the dialog open,
// the note limit, the removal of a changed line, and the online write.
#include <gtest/gtest.h>

#include <deque>

#include "item_dialog_fixture.h"

namespace mirvo::order {
namespace {

using namespace dialog_testing;
using Outcome = ConfirmResult::Outcome;

const char* const kNotInStock =
    "Zadali jste množství, které je větší než je množství skladem. Množství bude poníženo.";
const char* const kBelowMinimum =
    "Zadali jste množství, které je menší než minimální množství, které lze u této položky "
    "objednat. Množství bude opraveno.";

class ItemDialogConfirmTest : public ItemDialogTest {};

TEST_F(ItemDialogConfirmTest, StockCapKeepsTheDialogOpenAndTheLoweredQuantityIsStored) {
  context_.settings.stock_only = true;
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")}, {"Baleni", Num(2)}, {"ks", Num(5)}});
  m.QuantityEdited(ItemField::Total, "8");
  const ConfirmResult first = m.Confirm();
  EXPECT_EQ(first.outcome, Outcome::StayOpen);
  EXPECT_EQ(first.focus, ItemField::Packages);
  EXPECT_TRUE(first.select_all);
  EXPECT_EQ(m.quantity(), 5);
  EXPECT_EQ(m.view().quantity.packages, "2");
  EXPECT_EQ(m.view().quantity.pieces, "1");
  ASSERT_EQ(prompts_.calls().size(), 1u);
  EXPECT_EQ(prompts_.calls()[0].text, kNotInStock);
  EXPECT_EQ(prompts_.calls()[0].type, text::MessageType::Warning);

  const ItemEntry entry = Accept();
  EXPECT_EQ(entry.result, 1);
  EXPECT_EQ(entry.quantity, 5);
  EXPECT_EQ(prompts_.calls().size(), 1u);  // nothing more to say
}

TEST_F(ItemDialogConfirmTest, SuppliersOwnStockMessageHasItsLineBreaks) {
  context_.settings.stock_only = true;
  context_.settings.stock_message = "Skladem jen tolik.~Omlouváme se.";
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")}, {"ks", Num(1)}});
  m.QuantityEdited(ItemField::Total, "2");
  EXPECT_EQ(m.Confirm().outcome, Outcome::StayOpen);
  EXPECT_EQ(prompts_.Messages().at(0), "Skladem jen tolik.\r\nOmlouváme se.");
}

TEST_F(ItemDialogConfirmTest, MinimumOrderQuantityIsCorrected) {
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")}, {"MinObjMnozstvi", Num(10)}});
  m.QuantityEdited(ItemField::Total, "4");
  EXPECT_EQ(m.Confirm().outcome, Outcome::StayOpen);
  EXPECT_EQ(m.quantity(), 10);
  EXPECT_EQ(prompts_.Messages(), std::vector<std::string>{kBelowMinimum});
  EXPECT_EQ(Accept().quantity, 10);
}

// Stock comes before the minimum: a quantity over the stock and under the minimum is first
// lowered, then raised, each time with the dialog open.
TEST_F(ItemDialogConfirmTest, StepsRunInTheirOrder) {
  context_.settings.stock_only = true;
  context_.settings.surcharges = true;
  context_.settings.guard_surcharges = true;
  context_.settings.minimum_message = "Minimum je %s.";  // a supplier text, shown as written
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")}, {"ks", Num(3)}, {"MinObjMnozstvi", Num(4)}});
  m.QuantityEdited(ItemField::Total, "9");
  // 1. The surcharge is missing.
  ConfirmResult r = m.Confirm();
  EXPECT_EQ(r.focus, ItemField::Surcharge);
  EXPECT_EQ(m.quantity(), 9);
  m.SurchargeEdited("5");
  // 2. The stock.
  r = m.Confirm();
  EXPECT_EQ(r.outcome, Outcome::StayOpen);
  EXPECT_EQ(m.quantity(), 3);
  // 3. The minimum.
  r = m.Confirm();
  EXPECT_EQ(r.outcome, Outcome::StayOpen);
  EXPECT_EQ(m.quantity(), 4);
  EXPECT_EQ(prompts_.Messages(),
            (std::vector<std::string>{"Nebyla zadaná žádná přirážka, zadejte ji !", kNotInStock,
                                      "Minimum je %s."}));
  // The stock check comes first again: 4 is over the stock of 3.
  EXPECT_EQ(m.Confirm().outcome, Outcome::StayOpen);
  EXPECT_EQ(m.quantity(), 3);
}

TEST_F(ItemDialogConfirmTest, QuantityZeroOnAChangedLineRemovesIt) {
  const uint32_t line =
      AddLine({{"EAN", Text("A")}, {"ks", Num(5)}, {"Cena", Num(10)}, {"MinObjMnozstvi", Num(3)}});
  ItemDialogModel& m = Open(ChangeRequest(line, 5));
  m.QuantityEdited(ItemField::Total, "0");
  const ItemEntry entry = Accept();
  EXPECT_EQ(entry.result, -1);
  EXPECT_EQ(entry.quantity, 0);
  EXPECT_TRUE(prompts_.Messages().empty());  // 0 is no quantity under the minimum
}

TEST_F(ItemDialogConfirmTest, EntryCarriesQuantityPriceAndNote) {
  context_.settings.note_visible = true;
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")}, {"Cena", Num(12.5)}});
  m.QuantityEdited(ItemField::Total, "3");
  m.NoteEdited("k rampě");
  const ItemEntry entry = Accept();
  EXPECT_EQ(entry.result, 1);
  EXPECT_EQ(entry.quantity, 3);
  EXPECT_EQ(entry.unit_price, 12.5);
  EXPECT_EQ(entry.note, "k rampě");
}

// A note longer than the line may hold is refused with a message; it is never cut.
TEST_F(ItemDialogConfirmTest, NoteLongerThanTheLimitIsRefused) {
  context_.settings.note_visible = true;
  context_.settings.note_limit = 5;
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")}});
  m.NoteEdited("příliš");  // six characters
  const ConfirmResult r = m.Confirm();
  EXPECT_EQ(r.outcome, Outcome::StayOpen);
  EXPECT_EQ(r.focus, ItemField::Note);
  EXPECT_EQ(m.view().note, "příliš");
  EXPECT_EQ(prompts_.Messages(),
            std::vector<std::string>{
                "Poznámka k položce může mít nejvýše 5 znaků, zadaná má 6. Zkraťte ji, prosím."});
  m.NoteEdited("žluté");  // five characters, more bytes
  EXPECT_EQ(Accept().note, "žluté");
}

class FakeOnline : public OnlineLineWriter {
 public:
  std::optional<double> WriteLine(const OnlineLineWrite& line) override {
    written.push_back(line);
    if (answers.empty()) return std::nullopt;
    const std::optional<double> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::vector<OnlineLineWrite> written;
  std::deque<std::optional<double>> answers;
};

TEST_F(ItemDialogConfirmTest, OnlineTheServerDecidesTheQuantity) {
  FakeOnline server;
  context_.settings.online = true;
  context_.online = &server;
  ItemDialogRequest request =
      AddRequest(AddItem({{"EAN", Text("A")}, {"Skupina", Text("G")}, {"Cena", Num(7)}}));
  request.line_uuid = "U1";
  request.line_position = 4;
  request.text1 = "T";
  server.answers = {6.0};
  ItemDialogModel& m = Open(request);
  m.QuantityEdited(ItemField::Total, "10");
  const ItemEntry entry = Accept();
  EXPECT_EQ(entry.quantity, 6);
  ASSERT_EQ(server.written.size(), 1u);
  const OnlineLineWrite& w = server.written[0];
  EXPECT_EQ(w.code, "A");
  EXPECT_EQ(w.group, "G");
  EXPECT_EQ(w.unit_price, 7);
  EXPECT_EQ(w.quantity, 10);
  EXPECT_EQ(w.line_uuid, "U1");
  EXPECT_EQ(w.line_position, 4u);
  EXPECT_EQ(w.text1, "T");
  EXPECT_EQ(prompts_.Messages(),
            std::vector<std::string>{
                "Vámi požadované množství bylo poníženo z důvodu nízké disponibility."});

  // A failed write closes the dialog as cancelled.
  ItemDialogModel& n = Open(request);
  EXPECT_EQ(n.Confirm().outcome, Outcome::Cancelled);
}

}  // namespace
}  // namespace mirvo::order
