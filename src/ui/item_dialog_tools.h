// The small dialogs the item dialog opens for a sales representative: the discount or margin
// table (`TSlevyF` "Tabulka slev", `TMarzeF` "Tabulka marží") and the price increase
// (`TNavysCenuF` "Změna ceny o zadanou částku").
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "order/dealer_price_tools.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace mirvo::ui {

// The rows of the table; Enter, a double-click or OK choose the current row, Esc cancels.
class DiscountTableDialog : public QDialog {
  Q_OBJECT
 public:
  DiscountTableDialog(QWidget* parent, const std::vector<order::DiscountTableRow>& rows,
                      bool margins, const std::string& money_format);

  QTableWidget* table() const { return table_; }
  // The row chosen (after the dialog was accepted).
  std::optional<size_t> chosen() const;

 private:
  QTableWidget* table_;
};

// The current price, the limits and an amount; "&Ponížit" and "&Navýšit" (also the number pad's
// minus and plus keys) close the dialog with the amount and the direction.
class PriceIncreaseDialog : public QDialog {
  Q_OBJECT
 public:
  PriceIncreaseDialog(QWidget* parent,
                      std::function<order::PriceIncreaseView(double amount)> preview);

  QLineEdit* amountField() const { return amount_; }
  QPushButton* lowerButton() const { return lower_; }
  QPushButton* raiseButton() const { return raise_; }
  double amount() const;
  bool up() const { return up_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update();

  std::function<order::PriceIncreaseView(double)> preview_;
  QLabel* current_;
  QLabel* limits_;
  QLineEdit* amount_;
  QLabel* lowered_;
  QLabel* raised_;
  QPushButton* lower_;
  QPushButton* raise_;
  bool up_ = false;
};

}  // namespace mirvo::ui
