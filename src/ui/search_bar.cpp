/*
 * SearchEdit takes Escape, Enter, Return, Up and Down away from the line edit and reports them as
 * signals. SearchBar lays out the label and edit on one row. Under it go the radio buttons that
 * setButtons builds and the stock check box, which starts hidden. It forwards user edits, the
 * clear action, the clicked button's index and the check box as its own signals.
 */
#include "ui/search_bar.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/qt_text.h"

namespace mirvo::ui {

SearchEdit::SearchEdit(QWidget* parent) : QLineEdit(parent) {}

// The five listed keys are accepted and never reach QLineEdit. Escape emits escapePressed, and the
// other four emit leaveToGrid with their key code. Every other key edits normally.
void SearchEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      emit escapePressed();
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
      emit leaveToGrid(event->key());
      event->accept();
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

SearchBar::SearchBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FiltrGB"));
  label_ = new QLabel(QStringLiteral("Hledat:"), this);
  label_->setObjectName(QStringLiteral("HledatL"));
  edit_ = new SearchEdit(this);
  edit_->setObjectName(QStringLiteral("FiltrE"));
  edit_->setPlaceholderText(QStringLiteral("Zadejte text, který chcete vyhledat"));
  edit_->setStatusTip(QStringLiteral("Vyhledávání v ceníku podle zadaného textu"));
  // Our own clear button, not the edit's: that one reports an edit to an empty text, which the
  // search box's automatic switching answers with the code button.
  clear_ = edit_->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                            QLineEdit::TrailingPosition);
  clear_->setObjectName(QStringLiteral("FiltrSmazatA"));
  clear_->setVisible(false);
  edit_->setMinimumWidth(120);
  label_->setBuddy(edit_);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  stock_only_ = new QCheckBox(QStringLiteral("Pouze skladem"), this);
  stock_only_->setObjectName(QStringLiteral("JenSklademCB"));
  stock_only_->setStatusTip(QStringLiteral("Zobrazit jen zboží, které je skladem"));
  stock_only_->hide();

  // The box takes the whole first row; the field buttons and the check box go under it, so
  // that a narrow price list does not cut their captions.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* box_row = new QHBoxLayout;
  box_row->addWidget(label_);
  box_row->addWidget(edit_, 1);
  layout->addLayout(box_row);
  auto* options_row = new QHBoxLayout;
  buttons_layout_ = new QHBoxLayout;
  buttons_layout_->setSpacing(8);
  options_row->addLayout(buttons_layout_);
  options_row->addStretch(1);
  options_row->addWidget(stock_only_);
  layout->addLayout(options_row);

  // textEdited fires only for the user's typing, not for setText or clear, so programmatic changes
  // are not forwarded.
  connect(edit_, &QLineEdit::textEdited, this, &SearchBar::textEdited);
  // Visibility follows every text change, programmatic ones included.
  connect(edit_, &QLineEdit::textChanged, clear_,
          [this](const QString& text) { clear_->setVisible(!text.isEmpty()); });
  // clear() emits textChanged, which hides the button, but not textEdited, so clearClicked is the
  // only signal a click on the action produces.
  connect(clear_, &QAction::triggered, this, [this] {
    edit_->clear();
    emit clearClicked();
  });
  // idClicked carries the id given in addButton, which is the caption's index from 0.
  connect(group_, &QButtonGroup::idClicked, this, &SearchBar::buttonClicked);
  connect(stock_only_, &QCheckBox::toggled, this, &SearchBar::stockToggled);
}

void SearchBar::setButtons(const std::vector<std::string>& captions,
                           const std::vector<std::string>& hints) {
  // Old buttons are removed from the group before they are deleted, so the group keeps no dangling
  // entries.
  for (QRadioButton* b : buttons_) {
    group_->removeButton(b);
    delete b;
  }
  buttons_.clear();
  QWidget* previous = edit_;
  for (size_t i = 0; i < captions.size(); ++i) {
    auto* b = new QRadioButton(ToQ(captions[i]), this);
    // Names count from 1 while ids count from 0: three captions give FiltrRB1 to FiltrRB3 with ids
    // 0 to 2.
    b->setObjectName(QStringLiteral("FiltrRB%1").arg(i + 1));
    if (i < hints.size()) {
      b->setToolTip(ToQ(hints[i]));
      b->setStatusTip(ToQ(hints[i]));
    }
    group_->addButton(b, static_cast<int>(i));
    buttons_layout_->addWidget(b);
    // Tab runs from the edit through the buttons in caption order and ends on the check box.
    setTabOrder(previous, b);
    previous = b;
    buttons_.push_back(b);
  }
  setTabOrder(previous, stock_only_);
  // With no captions, button(0) is null and nothing is selected.
  setSelectedButton(0);
}

QRadioButton* SearchBar::button(int index) const {
  // Any index outside the buttons yields null.
  if (index < 0 || static_cast<size_t>(index) >= buttons_.size()) return nullptr;
  return buttons_[static_cast<size_t>(index)];
}

void SearchBar::setSelectedButton(int index) {
  if (QRadioButton* b = button(index)) {
    // The group's signals are blocked while the button is checked, so this selection by code
    // reaches none of the group's listeners.
    const QSignalBlocker block(group_);
    b->setChecked(true);
  }
}

void SearchBar::setText(const std::string& text) {
  const QString wanted = ToQ(text);
  // The text is set only when it differs, so an equal text fires no textChanged and leaves the
  // cursor where it is.
  if (edit_->text() != wanted) edit_->setText(wanted);
}

}  // namespace mirvo::ui
