/*
 * Lists transport methods by name; moving the current row shows that method's price and
 * free-delivery limit, or a "no charge" panel for a free one, along with its note. Rows map one to
 * one to methods_, which does not change after construction, so a row index is also the index into
 * methods_. chosenCode returns the selected method's code, or kNoTransportMethod when nothing is
 * selected.
 */
#include "ui/transport_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "text/numbers.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"

namespace mirvo::ui {

TransportDialog::TransportDialog(std::vector<order::TransportMethod> methods, int current,
                                 QWidget* parent)
    : QDialog(parent), methods_(std::move(methods)) {
  setObjectName(QStringLiteral("DopravaF"));
  setWindowTitle(QStringLiteral("Nastavení dopravy"));
  setModal(true);

  auto* list_label = new QLabel(QStringLiteral("&Způsob dopravy:"), this);
  list_label->setObjectName(QStringLiteral("SeznamL"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("SeznamLB"));
  // The buddy lets the label's accelerator move focus to the list.
  list_label->setBuddy(list_);
  // The last method whose code equals current is preselected; with no match it is row 0. For codes
  // {1, 3, 3} and current 3, row 2 is chosen.
  int preselected = 0;
  for (size_t i = 0; i < methods_.size(); ++i) {
    list_->addItem(ToQ(methods_[i].name));
    if (methods_[i].code == current) preselected = static_cast<int>(i);
  }

  price_panel_ = new QFrame(this);
  price_panel_->setObjectName(QStringLiteral("DopravaP"));
  price_ = new QLineEdit(price_panel_);
  price_->setObjectName(QStringLiteral("CenaE"));
  // Price and limit are only shown, never edited.
  price_->setReadOnly(true);
  limit_ = new QLineEdit(price_panel_);
  limit_->setObjectName(QStringLiteral("LimitE"));
  limit_->setReadOnly(true);
  auto* price_form = new QFormLayout(price_panel_);
  price_form->setContentsMargins(0, 0, 0, 0);
  price_form->addRow(QStringLiteral("Cena dopravy:"), price_);
  price_form->addRow(QStringLiteral("Doprava zdarma od:"), limit_);

  free_panel_ = new QFrame(this);
  free_panel_->setObjectName(QStringLiteral("ZdarmaP"));
  auto* free_label = new QLabel(QStringLiteral("Doprava nebude účtována."), free_panel_);
  free_label->setObjectName(QStringLiteral("ZdarmaL"));
  auto* free_layout = new QVBoxLayout(free_panel_);
  free_layout->setContentsMargins(0, 0, 0, 0);
  free_layout->addWidget(free_label);

  note_ = new QPlainTextEdit(this);
  note_->setObjectName(QStringLiteral("PoznamkaM"));
  note_->setReadOnly(true);
  // Click focus keeps the read-only note out of the Tab order.
  note_->setFocusPolicy(Qt::ClickFocus);

  const DialogButtons buttons =
      AddDialogButtons(this, QStringLiteral("&Nastavit"), "NastavitB", QStringLiteral("Storno"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_label);
  layout->addWidget(list_, 1);
  layout->addWidget(price_panel_);
  layout->addWidget(free_panel_);
  layout->addWidget(note_, 1);
  layout->addWidget(buttons.box);
  resize(380, 360);

  // Connected before the row is set, so the preselection below already fills in the panels.
  connect(list_, &QListWidget::currentRowChanged, this, [this] { ShowMethod(); });
  // A double click picks the method as the button does.
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  if (!methods_.empty()) list_->setCurrentRow(preselected);
  // Also called directly for an empty list, where no row change fires, so both panels get hidden.
  ShowMethod();
  list_->setFocus();
}

int TransportDialog::chosenCode() const {
  const int row = list_->currentRow();
  // A current row without a selected item, for example after deselecting, also counts as no
  // choice.
  if (row < 0 || row >= static_cast<int>(methods_.size()) || list_->selectedItems().isEmpty())
    return order::kNoTransportMethod;
  return methods_[static_cast<size_t>(row)].code;
}

void TransportDialog::ShowMethod() {
  const int row = list_->currentRow();
  // With no valid row both panels are hidden and the note is cleared.
  if (row < 0 || row >= static_cast<int>(methods_.size())) {
    price_panel_->hide();
    free_panel_->hide();
    note_->clear();
    return;
  }
  const order::TransportMethod& m = methods_[static_cast<size_t>(row)];
  price_->setText(ToQ(text::FormatFixed(m.price, 2)));
  limit_->setText(ToQ(text::FormatFixed(m.limit, 2)));
  // Exactly one of the two panels is visible, chosen by Free().
  price_panel_->setVisible(!m.Free());
  free_panel_->setVisible(m.Free());
  note_->setPlainText(ToQ(m.note));
}

}  // namespace mirvo::ui
