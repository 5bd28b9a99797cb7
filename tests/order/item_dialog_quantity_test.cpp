// The item dialog's quantity: pallets, packages and pieces and back, the starting values, the
// range of the total and the +/- buttons.
#include "order/item_dialog_quantity.h"

#include <gtest/gtest.h>

#include "item_dialog_fixture.h"

namespace mirvo::order {
namespace {

using namespace dialog_testing;

// SplitQuantity fills the largest unit first. 75, with packages of 6 and pallets of 60, gives one
// pallet and leaves 15 as 2 packages and 3 pieces; without pallets it gives 12 packages and 3
// pieces.
TEST(ItemDialogQuantity, SplitIntoPalletsPackagesAndPieces) {
  struct Case {
    double total, package, pallet;
    bool pallets;
    double want_pallets, want_packages, want_pieces;
  };
  const Case cases[] = {
      {75, 6, 60, true, 1, 2, 3},     // a third unit: a pallet first
      {75, 6, 60, false, 0, 12, 3},   // without one: packages only
      {59, 6, 60, true, 0, 9, 5},     // below a pallet
      {120, 6, 60, true, 2, 0, 0},    // whole pallets
      {7, 0, 60, false, 0, 7, 0},     // package size 0 counts as 1
      {7, -3, 0, true, 7, 0, 0},      // pallet size 0 counts as 1 as well
      {0.3, 0.1, 1, false, 0, 3, 0},  // decimal sizes, no binary error
      {2.5, 2, 1, false, 0, 1, 0.5},  // the rest stays in pieces
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.total << " / " << c.package << " / " << c.pallet);
    // Sizes of 0 or below count as 1, so 7 with a pallet size of 0 becomes 7 pallets. 0.3 over
    // packages of 0.1 must give exactly 3, and 2.5 over packages of 2 keeps 0.5 in pieces.
    const QuantityParts parts = SplitQuantity(c.total, c.package, c.pallet, c.pallets);
    EXPECT_EQ(parts.pallets, c.want_pallets);
    EXPECT_EQ(parts.packages, c.want_packages);
    EXPECT_DOUBLE_EQ(parts.pieces, c.want_pieces);
    // And back to the same total.
    EXPECT_DOUBLE_EQ(JoinQuantity(parts, c.package, c.pallet, c.pallets, true), c.total);
  }
}

// The last flag keeps the pieces: 60 + 2 × 6 + 3 = 75, and dropping the pieces gives 72. Without
// the third unit the pallet count is ignored, giving 2 × 6 + 3 = 15.
TEST(ItemDialogQuantity, JoinLeavesHiddenPartsOut) {
  const QuantityParts parts{1, 2, 3};
  EXPECT_EQ(JoinQuantity(parts, 6, 60, true, true), 75);
  EXPECT_EQ(JoinQuantity(parts, 6, 60, true, false), 72);  // whole packages only
  EXPECT_EQ(JoinQuantity(parts, 6, 60, false, true), 15);  // no third unit: no pallets
  EXPECT_EQ(JoinQuantity(parts, 0, 0, true, true), 6);     // sizes 0 count as 1
}

// The whole flag drops the decimal separator itself, so "12,5" becomes 125. A minus is kept only
// when negatives are allowed, and only in front. Spaces and letters are removed.
TEST(ItemDialogQuantity, InputFilter) {
  struct Case {
    const char* typed;
    bool whole, negative;
    const char* kept;
  };
  const Case cases[] = {
      {"12.5", false, false, "12,5"},     {"12,5,1", false, false, "12,51"},
      {"12,5", true, false, "125"},       {"-3", false, true, "-3"},
      {"-3", false, false, "3"},          {"4-", false, true, "4"},
      {"1 000 ks", false, false, "1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(FilterQuantityInput(c.typed, c.whole, c.negative), c.kept);
  }
}

class ItemDialogQuantityTest : public ItemDialogTest {};

// The pallet caption fills the third unit's %s with the pallet size of 60.
TEST_F(ItemDialogQuantityTest, TotalAndPartsFollowEachOtherBothWays) {
  context_.settings.third_unit = "Paleta %s";
  ItemDialogModel& m =
      OpenItem({{"EAN", Text("A")}, {"Baleni", Num(6)}, {"Paleta", Num(60)}, {"Cena", Num(10)}});
  EXPECT_TRUE(m.view().quantity.pallets_visible);
  EXPECT_EQ(m.view().quantity.pallet_caption, "Paleta 60");

  m.QuantityEdited(ItemField::Total, "75");
  EXPECT_EQ(m.view().quantity.pallets, "1");
  EXPECT_EQ(m.view().quantity.packages, "2");
  EXPECT_EQ(m.view().quantity.pieces, "3");
  EXPECT_EQ(m.view().prices.line_total, "750,00");

  // A part typed: the total follows, the other parts keep what they show.
  m.QuantityEdited(ItemField::Packages, "5");
  // Typing 5 packages gives 1 × 60 + 5 × 6 + 3 = 93, and a line total of 93 × 10.
  EXPECT_EQ(m.quantity(), 93);
  EXPECT_EQ(m.view().quantity.total, "93");
  EXPECT_EQ(m.view().quantity.pallets, "1");
  EXPECT_EQ(m.view().quantity.pieces, "3");
  EXPECT_EQ(m.view().prices.line_total, "930,00");

  // The field being typed in keeps the user's text, also when it is no number yet.
  m.QuantityEdited(ItemField::Total, "12,");
  // The typed "12," stays as text while the parts already follow 12, as 2 packages and 0 pieces.
  // QuantityLeft then rewrites the total as a plain number.
  EXPECT_EQ(m.view().quantity.total, "12,");
  EXPECT_EQ(m.view().quantity.packages, "2");
  EXPECT_EQ(m.view().quantity.pieces, "0");
  m.QuantityLeft();
  EXPECT_EQ(m.view().quantity.total, "12");
}

TEST_F(ItemDialogQuantityTest, PackageSizeZeroBehavesAsOne) {
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")}, {"Baleni", Num(0)}});
  // A package size of 0 puts the whole 4 into packages, and adding 2 pieces joins 4 × 1 + 2 = 6.
  m.QuantityEdited(ItemField::Total, "4");
  EXPECT_EQ(m.view().quantity.packages, "4");
  EXPECT_EQ(m.view().quantity.pieces, "0");
  m.QuantityEdited(ItemField::Pieces, "2");
  EXPECT_EQ(m.quantity(), 6);
}

// Without offer_one_piece the dialog starts at one package of 6, and offer_zero starts it at 0.
// The compact layout moves the focus to the total unless whole packages are required; those start
// at a package, hide the pieces and lock the total.
TEST_F(ItemDialogQuantityTest, StartingQuantityAndFocus) {
  struct Case {
    const char* name;
    bool one_piece, all_zero, compact, whole_packages;
    double want_total;
    ItemField want_focus;
  };
  const Case cases[] = {
      {"one package", false, false, false, false, 6, ItemField::Packages},
      {"one piece", true, false, false, false, 1, ItemField::Packages},
      {"all zero", true, true, false, false, 0, ItemField::Packages},
      {"compact layout", true, false, true, false, 1, ItemField::Total},
      {"whole packages keep the group", true, false, true, true, 6, ItemField::Packages},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    context_.settings.offer_one_piece = c.one_piece;
    context_.settings.offer_zero = c.all_zero;
    context_.settings.compact = c.compact;
    ItemDialogRequest request = AddRequest(AddItem({{"EAN", Text("A")}, {"Baleni", Num(6)}}));
    request.whole_packages = c.whole_packages;
    ItemDialogModel& m = Open(request);
    EXPECT_EQ(m.quantity(), c.want_total);
    EXPECT_EQ(m.initial_focus(), c.want_focus);
    EXPECT_EQ(m.view().quantity.pieces_visible, !c.whole_packages);
    EXPECT_EQ(m.view().quantity.total_read_only, c.whole_packages);
  }
}

// A quantity of 8, with packages of 6, shows as 1 package and 2 pieces.
TEST_F(ItemDialogQuantityTest, AChangedLineStartsFromItsQuantityNoteAndCaption) {
  const uint32_t line = AddLine({{"EAN", Text("A")},
                                 {"Baleni", Num(6)},
                                 {"ks", Num(8)},
                                 {"Cena", Num(10)},
                                 {"PolPoznamka", Text("ráno")}});
  ItemDialogRequest request = ChangeRequest(line, 8);
  request.start_note = "ráno";
  ItemDialogModel& m = Open(request);
  EXPECT_EQ(m.view().caption, "Upravit množství");
  EXPECT_EQ(m.view().note, "ráno");
  EXPECT_EQ(m.view().quantity.packages, "1");
  EXPECT_EQ(m.view().quantity.pieces, "2");
  // Without a starting quantity from the caller, the line's own quantity.
  ItemDialogRequest plain;
  // Without start_quantity_given, the dialog reads the line's own ks field.
  plain.order_line = line;
  EXPECT_EQ(Open(plain).quantity(), 8);
}

// With no_negative, the lowest total is 0.001, or 1 with whole numbers, and the highest is 999999.
// Whole numbers drop the fraction, so 2,7 becomes 2.
TEST_F(ItemDialogQuantityTest, RangeOfTheTotal) {
  struct Case {
    bool no_negative, whole;
    const char* typed;
    double want;
  };
  const Case cases[] = {
      {true, false, "0", 0.001},  // 0 cannot be entered
      {true, true, "0", 1},       // ... with whole numbers the lowest is 1
      {true, false, "2000000", 999999},
      {false, false, "0", 0},
      {false, true, "2,7", 2},  // whole numbers only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    context_.settings.no_negative = c.no_negative;
    context_.settings.whole_numbers = c.whole;
    ItemDialogModel& m = OpenItem({{"EAN", Text("A")}});
    m.QuantityEdited(ItemField::Total, c.typed);
    m.QuantityLeft();
    EXPECT_EQ(m.quantity(), c.want);
  }
}

// Plus and Minus step by 1, whatever the package size. Minus is disabled and does nothing once the
// result would be 0 or less, so 0.5 stays as it is.
TEST_F(ItemDialogQuantityTest, PlusAndMinus) {
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")}, {"Baleni", Num(6)}});
  m.QuantityEdited(ItemField::Total, "2,5");
  m.Plus();
  EXPECT_EQ(m.quantity(), 3.5);
  m.Minus();
  m.Minus();
  EXPECT_EQ(m.quantity(), 1.5);
  EXPECT_TRUE(m.view().quantity.minus_enabled);
  m.Minus();
  EXPECT_EQ(m.quantity(), 0.5);
  EXPECT_FALSE(m.view().quantity.minus_enabled);
  m.Minus();  // would give 0 or less: nothing happens
  EXPECT_EQ(m.quantity(), 0.5);
}

// With offer_minimum, typing parts gives the minimum of 10 taken from INT1. Without it, 3 packages
// of 6 are added to the starting single piece, giving 19.
TEST_F(ItemDialogQuantityTest, PartsOfferOnlyTheMinimumWhenAsked) {
  context_.settings.min_and_multiple = true;
  context_.settings.offer_minimum = true;
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")}, {"Baleni", Num(6)}, {"INT1", Int(10)}});
  m.QuantityEdited(ItemField::Packages, "3");
  EXPECT_EQ(m.quantity(), 10);
  // Without `NabizejMinOdber` the parts count.
  context_.settings.offer_minimum = false;
  ItemDialogModel& n = OpenItem({{"EAN", Text("A")}, {"Baleni", Num(6)}, {"INT1", Int(10)}});
  n.QuantityEdited(ItemField::Packages, "3");
  EXPECT_EQ(n.quantity(), 18 + 1);
}

}  // namespace
}  // namespace mirvo::order
