// The item dialog `TPridatF` driven from the keyboard: a quantity typed and Enter hands the entry
// back, Esc cancels, a correction keeps the dialog open, and a sales representative's F5, "/"
// and F6 reach the new price and the discount table.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "catalog/price_tables.h"
#include "order/item_dialog.h"
#include "support/fake_prompts.h"
#include "ui/item_dialog.h"
#include "ui/item_dialog_tools.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

using testing::PressKey;
using testing::WhenModalOpens;

// Every test starts from one price-table row: "Baleni" 6, "Cena" 100 and "ks" 20. offer_one_piece
// is on, so the dialog starts from one piece.
class ItemDialogUiTest : public ::testing::Test {
 protected:
  ItemDialogUiTest() {
    catalog::DefinePriceTableFields(tables_);
    EXPECT_TRUE(tables_.data.Append().ok());
    EXPECT_TRUE(tables_.data.SetString("EAN", "A1").ok());
    EXPECT_TRUE(tables_.data.SetString("Nazev", "Šroub M6").ok());
    EXPECT_TRUE(tables_.data.SetFloat("Baleni", 6).ok());
    EXPECT_TRUE(tables_.data.SetFloat("Cena", 100).ok());
    EXPECT_TRUE(tables_.data.SetFloat("ks", 20).ok());
    // Post commits the appended row. data_row 0 then points the request at it.
    EXPECT_TRUE(tables_.data.Post().ok());
    context_.settings.offer_one_piece = true;
    request_.data_row = 0;
  }

  // Opens the dialog, lets `answer` work in it, and makes sure it is closed afterwards (a dialog
  // still open is a failure, not a hang).
  std::optional<order::ItemEntry> ShowAndAnswer(const std::function<void(QDialog*)>& answer) {
    ItemDialogQt dialog(nullptr, context_);
    bool opened = false;
    WhenModalOpens([&](QDialog* d) {
      opened = true;
      answer(d);
      if (d->isVisible()) {
        ADD_FAILURE() << "the item dialog is still open";
        d->reject();
      }
    });
    // Show blocks until the dialog closes, so answer runs inside it. The result is nullopt when
    // the dialog was cancelled.
    std::optional<order::ItemEntry> entry = dialog.Show(request_);
    EXPECT_TRUE(opened);
    return entry;
  }

  // Returns an empty name when nothing in the dialog has focus.
  static QString FocusName(QDialog* d) {
    return d->focusWidget() != nullptr ? d->focusWidget()->objectName() : QString();
  }
  // Printable ASCII keys have their character's code as the key code.
  static void Type(QDialog* d, const QString& text) {
    // Every character, including "," and "/", is sent as a key press with the character's code and
    // its text.
    for (const QChar c : text) PressKey(d, c.unicode(), QString(c));
  }

  catalog::PriceTables tables_;
  text::MessageCatalogue messages_;
  mirvo::testing::FakePrompts prompts_;
  // Declared after tables_, messages_ and prompts_ because it is built from them, and members are
  // initialised in declaration order.
  order::ItemDialogContext context_{tables_, messages_, prompts_};
  order::ItemDialogRequest request_;
};

// The dialog opens focused on "BaleniE" with its "0" selected. Typing 3 gives 3 × 6 = 18 pieces,
// plus the starting one = 19, at the row's price of 100.
TEST_F(ItemDialogUiTest, TypedQuantityAndEnterHandTheEntryBack) {
  QString title, focus, selected;
  const auto entry = ShowAndAnswer([&](QDialog* d) {
    title = d->windowTitle();
    focus = FocusName(d);
    selected = static_cast<QLineEdit*>(d->focusWidget())->selectedText();
    Type(d, QStringLiteral("3"));  // replaces the selected "0": three packages of six
    PressKey(d, Qt::Key_Return, QStringLiteral("\r"));
  });
  EXPECT_EQ(title, QStringLiteral("Přidat k objednávce"));
  EXPECT_EQ(focus, QStringLiteral("BaleniE"));
  EXPECT_EQ(selected, QStringLiteral("0"));
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->result, 1);
  EXPECT_EQ(entry->quantity, 19);  // and the one piece it started with
  EXPECT_EQ(entry->unit_price, 100);
}

// compact moves the focus to "PocetE", where the total is typed directly, and change_caption
// switches the title. The comma in "7,5" is read as a decimal separator, giving 7.5.
TEST_F(ItemDialogUiTest, CompactLayoutTypesTheTotal) {
  context_.settings.compact = true;
  request_.change_caption = true;
  QString title, focus;
  const auto entry = ShowAndAnswer([&](QDialog* d) {
    title = d->windowTitle();
    focus = FocusName(d);
    Type(d, QStringLiteral("7,5"));
    PressKey(d, Qt::Key_Return, QStringLiteral("\r"));
  });
  EXPECT_EQ(title, QStringLiteral("Upravit množství"));
  EXPECT_EQ(focus, QStringLiteral("PocetE"));
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->quantity, 7.5);
}

TEST_F(ItemDialogUiTest, EscapeCancels) {
  const auto entry = ShowAndAnswer([&](QDialog* d) {
    Type(d, QStringLiteral("5"));
    PressKey(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(entry.has_value());
}

// The 30 typed exceeds the row's "ks" of 20. The first Enter keeps the dialog open, writes 20 into
// the field with it selected and sends one message through prompts_. The second Enter accepts 20.
TEST_F(ItemDialogUiTest, StockCapKeepsTheDialogOpenWithTheQuantitySelected) {
  context_.settings.stock_only = true;
  context_.settings.compact = true;
  QString after_first, selected_after_first;
  bool open_after_first = false;
  const auto entry = ShowAndAnswer([&](QDialog* d) {
    Type(d, QStringLiteral("30"));
    PressKey(d, Qt::Key_Return, QStringLiteral("\r"));
    open_after_first = d->isVisible();
    auto* total = d->findChild<QLineEdit*>(QStringLiteral("PocetE"));
    after_first = total->text();
    selected_after_first = total->selectedText();
    PressKey(d, Qt::Key_Return, QStringLiteral("\r"));
  });
  EXPECT_TRUE(open_after_first);
  EXPECT_EQ(after_first, QStringLiteral("20"));
  EXPECT_EQ(selected_after_first, QStringLiteral("20"));
  EXPECT_EQ(prompts_.Messages().size(), 1u);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->quantity, 20);
}

// With max_discount 20 the lowest price allowed is 100 × (1 − 0.20) = 80. F5 and "/" typed in the
// quantity both move the focus to "BezDPHE". The 70 typed there ends up as 80, and the dialog
// still closes on Enter.
TEST_F(ItemDialogUiTest, DealerReachesTheNewPriceByKeyAndItsFloorHolds) {
  context_.settings.role = config::Role::Dealer;
  context_.settings.dealer.max_discount = 20;
  QString after_f5, after_slash;
  const auto entry = ShowAndAnswer([&](QDialog* d) {
    PressKey(d, Qt::Key_F5);
    after_f5 = FocusName(d);
    // Back to the quantity, and "/" from there.
    d->findChild<QLineEdit*>(QStringLiteral("BaleniE"))->setFocus();
    Type(d, QStringLiteral("/"));
    after_slash = FocusName(d);
    Type(d, QStringLiteral("70"));  // the field's text was selected: it is replaced
    PressKey(d, Qt::Key_Return, QStringLiteral("\r"));
  });
  EXPECT_EQ(after_f5, QStringLiteral("BezDPHE"));
  EXPECT_EQ(after_slash, QStringLiteral("BezDPHE"));
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->unit_price, 80);  // at most 20 % below the offered 100
}

TEST_F(ItemDialogUiTest, DiscountTableOnF6SetsTheNewPrice) {
  context_.settings.role = config::Role::Dealer;
  context_.settings.dealer.max_discount = 50;
  context_.settings.dealer.table_type = 1;
  context_.settings.dealer.table_step = 5;
  context_.settings.dealer.table_rows = 4;
  QString table_title;
  int rows = 0;
  QString new_price;
  const auto entry = ShowAndAnswer([&](QDialog* d) {
    // The discount table is a second modal opened from inside the first. Its callback must be
    // registered before F6 is pressed, because the key press blocks until the table closes.
    WhenModalOpens([&](QDialog* table) {
      table_title = table->windowTitle();
      auto* grid = table->findChild<QTableWidget*>(QStringLiteral("SlevaT"));
      rows = grid->rowCount();
      grid->setCurrentCell(1, 0);
      PressKey(table, Qt::Key_Return, QStringLiteral("\r"));
    });
    PressKey(d, Qt::Key_F6);
    new_price = d->findChild<QLineEdit*>(QStringLiteral("BezDPHE"))->text();
    PressKey(d, Qt::Key_Return, QStringLiteral("\r"));
  });
  EXPECT_EQ(table_title, QStringLiteral("Tabulka slev"));
  EXPECT_EQ(rows, 4);
  // Choosing row 1 of a table with step 5 yields 90,00, which is 10 % below the offered 100. The
  // price is written with a decimal comma and two places.
  EXPECT_EQ(new_price, QStringLiteral("90,00"));
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->unit_price, 90);
}

// The callback turns an amount into the dialog's view. At amount 0 the buttons are disabled, which
// is why the lower button starts disabled.
TEST(PriceIncreaseDialogTest, KeypadKeysPressTheButtons) {
  order::PriceIncreaseView seen;
  PriceIncreaseDialog dialog(nullptr, [&](double amount) {
    order::PriceIncreaseView v;
    v.buttons_enabled = amount > 0;
    v.lowered_out_of_range = amount > 10;
    return v;
  });
  EXPECT_FALSE(dialog.lowerButton()->isEnabled());
  dialog.amountField()->setFocus();
  WhenModalOpens([&](QDialog* d) {
    PressKey(d, Qt::Key_1, QStringLiteral("1"));
    PressKey(d, Qt::Key_5, QStringLiteral("5"));
    // This event is built by hand so that it carries Qt::KeypadModifier. It goes to the focused
    // amount field, and the keypad minus closes the dialog as accepted with up() false.
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier, QStringLiteral("-"));
    QCoreApplication::sendEvent(d->focusWidget(), &minus);
    if (d->isVisible()) d->reject();
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(dialog.amount(), 15);
  EXPECT_FALSE(dialog.up());
}

}  // namespace
}  // namespace mirvo::ui
