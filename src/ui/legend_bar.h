// The colour legend at the bottom of the price list (`BuildLegend`): one button per entry of the
// supplier's `Legenda`, in the entry's colours, laid out in the rows the catalogue computes, and
// "Všechny legendy" beside them. Clicks go to the catalogue; the looks come back from it.
#pragma once

#include <QWidget>

#include <vector>

#include "catalog/legend.h"

class QPushButton;
class QVBoxLayout;

namespace mirvo::ui {

class LegendBar : public QWidget {
  Q_OBJECT
 public:
  explicit LegendBar(QWidget* parent = nullptr);

  // Removes the old bar and builds one for `legend` (rows of `per_row`, short rows last when
  // `remainder_last`); hidden when `visible` is false.
  void rebuild(const catalog::Legend* legend, int per_row, bool remainder_last, bool visible);
  // Captions, hints and the pressed look from the legend's state.
  void refresh(const catalog::Legend& legend);
  QPushButton* button(int index) const;
  QPushButton* allButton() const { return all_; }

 signals:
  void entryClicked(int index);
  void allClicked();

 private:
  void Clear();

  QVBoxLayout* rows_;
  QPushButton* all_ = nullptr;
  std::vector<QPushButton*> buttons_;
};

}  // namespace mirvo::ui
