/*
 * Builds and updates the colour legend's button bar. `rebuild` removes the old rows, takes the
 * per-row counts from `catalog::LegendRows`, and creates one checkable button per entry in entry
 * order, with the "all" button at the end of the first row. It then calls `refresh`, which copies
 * each button's caption, hints and pressed state from the legend. Clicks only emit `entryClicked`
 * with the entry's index or `allClicked`. The looks change only when `refresh` runs again, and
 * both it and `button()` rely on a button's position in `buttons_` being its entry's index.
 */
#include "ui/legend_bar.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/colours.h"
#include "ui/qt_text.h"

namespace mirvo::ui {

namespace {
constexpr int kRowHeight = 20;
constexpr int kRowGap = 1;
}  // namespace

LegendBar::LegendBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LegendaP"));
  rows_ = new QVBoxLayout(this);
  rows_->setContentsMargins(0, 1, 0, 0);
  rows_->setSpacing(kRowGap);
  hide();
}

void LegendBar::Clear() {
  buttons_.clear();
  all_ = nullptr;
  // Takes items until the layout is empty; each row is a layout whose buttons are deleted before
  // the row itself.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QLayout* row = item->layout()) {
      while (QLayoutItem* inner = row->takeAt(0)) {
        delete inner->widget();
        delete inner;
      }
    }
    delete item->widget();
    delete item;
  }
}

void LegendBar::rebuild(const catalog::Legend* legend, int per_row, bool remainder_last,
                        bool visible) {
  Clear();
  // A null legend or a hidden bar leaves the bar empty as well as hidden.
  if (legend == nullptr || !visible) {
    hide();
    return;
  }
  const auto& entries = legend->entries();
  const std::vector<int> rows =
      catalog::LegendRows(static_cast<int>(entries.size()), per_row, remainder_last);
  size_t next = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    // The `next` check stops at the last entry whatever the row counts add up to.
    for (int k = 0; k < rows[r] && next < entries.size(); ++k, ++next) {
      const catalog::LegendEntry& e = entries[next];
      auto* b = new QPushButton(ToQ(e.caption), this);
      // Names count from 1, so entry 0 is "LegendaB1".
      b->setObjectName(QStringLiteral("LegendaB%1").arg(next + 1));
      b->setFixedHeight(kRowHeight);
      b->setCursor(Qt::PointingHandCursor);
      b->setFocusPolicy(Qt::TabFocus);
      b->setCheckable(true);
      const QPalette base = palette();
      // A colour that cannot be read falls back to a white background and black text.
      const QColor back = ToQColor(e.back_colour, base).value_or(QColor(Qt::white));
      const QColor fore = ToQColor(e.text_colour, base).value_or(QColor(Qt::black));
      // Painted by a style sheet: a style's own button gradient would hide the entry's colour.
      b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid #909090;"
                                      "padding:0 4px;}QPushButton:checked{border:2px inset "
                                      "#404040;font-weight:bold;}")
                           .arg(back.name(), fore.name()));
      const int index = static_cast<int>(next);
      connect(b, &QPushButton::clicked, this, [this, index] { emit entryClicked(index); });
      row->addWidget(b, 1);
      buttons_.push_back(b);
    }
    // With no rows at all, no "all" button is made, `all_` stays null and `refresh` skips it.
    if (r == 0) {
      all_ = new QPushButton(QStringLiteral("Všechny legendy"), this);
      all_->setObjectName(QStringLiteral("VsechnyLegendyB"));
      all_->setFixedHeight(kRowHeight);
      all_->setCheckable(true);
      all_->setFocusPolicy(Qt::TabFocus);
      // Pressed like the colour buttons while it filters, so that the user sees why the grid
      // shows only the legend's items (not bold: the button is as wide as its plain caption).
      all_->setStyleSheet(QStringLiteral(
          "QPushButton{border:1px solid #909090;padding:0 6px;background:palette(button);}"
          "QPushButton:checked{border:2px inset #404040;background:palette(mid);}"));
      connect(all_, &QPushButton::clicked, this, &LegendBar::allClicked);
      row->addWidget(all_);
    }
    rows_->addLayout(row);
  }
  refresh(*legend);
  show();
}

void LegendBar::refresh(const catalog::Legend& legend) {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const catalog::LegendButtonLook look = legend.Look(static_cast<int>(i));
    QPushButton* b = buttons_[i];
    b->setText(ToQ(look.caption));
    // The hint is "short|long": the short part pops up, the long one goes to the status bar.
    const QString hint = ToQ(look.hint);
    // For "Plný|Prodej plného zboží" the tooltip is "Plný" and the status tip "Prodej plného
    // zboží"; a hint without '|' is used for both.
    b->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
    b->setStatusTip(hint.section(QLatin1Char('|'), -1));
    b->setChecked(look.active);
  }
  if (all_ != nullptr) all_->setChecked(legend.all_on());
}

QPushButton* LegendBar::button(int index) const {
  // An index outside the buttons gives null.
  if (index < 0 || static_cast<size_t>(index) >= buttons_.size()) return nullptr;
  return buttons_[static_cast<size_t>(index)];
}

}  // namespace mirvo::ui
