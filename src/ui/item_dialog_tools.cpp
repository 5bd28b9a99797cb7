/*
 * Builds the two small modal dialogs of the item dialog: a read-only table of discount or margin
 * rows, and a dialog that changes a price by an amount. The table dialog fills a `QTableWidget`
 * from the rows, formatting the money columns with the given pattern, and after acceptance the
 * caller asks `chosen()` for the current row's index. The price dialog rebuilds its whole view
 * through the `preview` callback each time the amount is edited, after filtering what was typed.
 * "&Ponížit" and "&Navýšit" record the direction in `up_` and accept, so the caller reads
 * `amount()` and `up()` once `exec` returns.
 */
#include "ui/item_dialog_tools.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "text/float_format.h"
#include "text/numbers.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"

namespace mirvo::ui {

// --- Discount and margin table ------------------------------------------------------------------

DiscountTableDialog::DiscountTableDialog(QWidget* parent,
                                         const std::vector<order::DiscountTableRow>& rows,
                                         bool margins, const std::string& money_format)
    : QDialog(parent) {
  setObjectName(margins ? QStringLiteral("MarzeF") : QStringLiteral("SlevyF"));
  setWindowTitle(margins ? QStringLiteral("Tabulka marží") : QStringLiteral("Tabulka slev"));
  setModal(true);
  const QStringList headers =
      margins
          ? QStringList{QStringLiteral("Marže"), QStringLiteral("Cena"), QStringLiteral("Sleva"),
                        QStringLiteral("Sleva %")}
          : QStringList{QStringLiteral("Sleva %"), QStringLiteral("Sleva"), QStringLiteral("Cena"),
                        QStringLiteral("Sleva s DPH"), QStringLiteral("Cena s DPH")};
  // The table is sized up front to the row count and the header count, and the loop below fills
  // every cell.
  table_ = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(headers.size()), this);
  table_->setObjectName(QStringLiteral("SlevaT"));
  table_->setHorizontalHeaderLabels(headers);
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Captures `money_format` by reference, which holds because the lambda is only used inside this
  // constructor.
  auto money = [&](double v) { return ToQ(text::FormatFloatPattern(v, money_format)); };
  for (size_t r = 0; r < rows.size(); ++r) {
    const order::DiscountTableRow& row = rows[r];
    // The order of cells must match the header list above in count and order: a margin row is
    // percent, price, discount, discount percent, and a discount row is percent, discount, price
    // and the two DPH values.
    const QStringList cells =
        margins
            ? QStringList{ToQ(row.procento), money(row.cena), money(row.sleva), ToQ(row.sleva_proc)}
            : QStringList{ToQ(row.procento), money(row.sleva), money(row.cena),
                          money(row.sleva_sdph), money(row.sdph)};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      // Column 0 holds the percentage text as the row gives it, and the other columns are
      // right-aligned as numbers.
      if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(static_cast<int>(r), c, item);
    }
  }
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // With rows, the first one is current, so Enter or OK chooses it without a click. With no rows
  // the current row stays -1 and `chosen()` gives nullopt.
  if (!rows.empty()) table_->setCurrentCell(0, 0);
  connect(table_, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);

  const DialogButtons buttons =
      AddDialogButtons(this, QStringLiteral("&OK"), "OKB", QStringLiteral("&Zrušit"));
  buttons.reject->setObjectName(QStringLiteral("ZrusitB"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addWidget(buttons.box);
  resize(margins ? 420 : 520, 300);
  table_->setFocus();
}

std::optional<size_t> DiscountTableDialog::chosen() const {
  const int row = table_->currentRow();
  // -1 means no row is current, as in an empty table.
  if (row < 0) return std::nullopt;
  return static_cast<size_t>(row);
}

// --- Price increase
// -------------------------------------------------------------------------------

PriceIncreaseDialog::PriceIncreaseDialog(
    QWidget* parent, std::function<order::PriceIncreaseView(double amount)> preview)
    : QDialog(parent), preview_(std::move(preview)) {
  setObjectName(QStringLiteral("NavysCenuF"));
  setWindowTitle(QStringLiteral("Změna ceny o zadanou částku"));
  setModal(true);
  current_ = new QLabel(this);
  current_->setObjectName(QStringLiteral("AktCenaL"));
  limits_ = new QLabel(this);
  limits_->setObjectName(QStringLiteral("MinMaxInfo"));
  amount_ = new QLineEdit(this);
  amount_->setObjectName(QStringLiteral("NavysCenuE"));
  // The filter sees the keypad's minus and plus before the line edit would type them.
  amount_->installEventFilter(this);
  auto* amount_label = new QLabel(QStringLiteral("&Změnit o částku"), this);
  amount_label->setBuddy(amount_);
  lowered_ = new QLabel(this);
  lowered_->setObjectName(QStringLiteral("PonizitL"));
  raised_ = new QLabel(this);
  raised_->setObjectName(QStringLiteral("NavysitL"));
  lower_ = new QPushButton(QStringLiteral("&Ponížit"), this);
  lower_->setObjectName(QStringLiteral("PonizitB"));
  raise_ = new QPushButton(QStringLiteral("&Navýšit"), this);
  raise_->setObjectName(QStringLiteral("NavysitB"));
  // Neither button becomes the default when it has the focus, so Enter alone never picks a
  // direction.
  for (QPushButton* b : {lower_, raise_}) b->setAutoDefault(false);
  connect(lower_, &QPushButton::clicked, this, [this] {
    up_ = false;
    accept();
  });
  connect(raise_, &QPushButton::clicked, this, [this] {
    up_ = true;
    accept();
  });
  // `textEdited` fires only for the user's typing, not for `setText`, so writing back the filtered
  // text does not run this handler again.
  connect(amount_, &QLineEdit::textEdited, this, [this](const QString& typed) {
    const QString kept = ToQ(order::FilterPriceInput(FromQ(typed)));
    if (kept != typed) amount_->setText(kept);
    update();
  });

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Aktuální cena:"), current_);
  form->addRow(QString(), limits_);
  form->addRow(amount_label, amount_);
  auto* new_prices = new QHBoxLayout;
  // Each column is a caption, the label with the new price and the button, with lowering first and
  // raising second.
  for (auto [button, label] : {std::pair{lower_, lowered_}, std::pair{raise_, raised_}}) {
    auto* column = new QVBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Nová cena:"), this);
    column->addWidget(caption);
    column->addWidget(label);
    column->addWidget(button);
    new_prices->addLayout(column);
  }
  auto* cancel = new QPushButton(QStringLiteral("&Zrušit"), this);
  cancel->setObjectName(QStringLiteral("ZrusitB"));
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(new_prices);
  layout->addWidget(cancel, 0, Qt::AlignRight);
  // Fills the labels before anything is typed; the empty field counts as amount 0.
  update();
  amount_->setFocus();
}

double PriceIncreaseDialog::amount() const {
  // Empty or unparsable text gives 0.
  return order::ParsePriceField(FromQ(amount_->text())).value_or(0);
}

void PriceIncreaseDialog::update() {
  const order::PriceIncreaseView v = preview_(amount());
  current_->setText(ToQ(v.current_text));
  limits_->setText(ToQ(v.limits_text));
  lowered_->setText(ToQ(v.lowered_text));
  raised_->setText(ToQ(v.raised_text));
  // An empty style sheet removes the red again once a value is back in range.
  auto colour = [](QLabel* label, bool red) {
    label->setStyleSheet(red ? QStringLiteral("color: red") : QString());
  };
  colour(lowered_, v.lowered_out_of_range);
  colour(raised_, v.raised_out_of_range);
  lower_->setEnabled(v.buttons_enabled);
  raise_->setEnabled(v.buttons_enabled);
}

// The number pad's minus and plus press the buttons instead of being typed.
bool PriceIncreaseDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == amount_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only keypad keys count; the minus of the main keyboard is still typed into the field.
    if (key->modifiers().testFlag(Qt::KeypadModifier)) {
      QPushButton* button = key->key() == Qt::Key_Minus  ? lower_
                            : key->key() == Qt::Key_Plus ? raise_
                                                         : nullptr;
      if (button != nullptr) {
        if (button->isEnabled()) button->click();
        // The key is consumed even when the button is disabled, so it never reaches the field as
        // text.
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace mirvo::ui
