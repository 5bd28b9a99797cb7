// The panels of the main window's central area, one small builder each: the group panel with the
// view choice and the tree, the additional filter lists, the price-list panel (search row, count,
// grid or "not found", legend), the picture panel, the order panel and the developer panel. The
// main window puts them into its splitters and keeps the widgets it works with.
#pragma once

#include <QFrame>
#include <QSplitter>

#include <array>

#include "ui/order_panel.h"

class QLabel;
class QListView;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QTreeView;

namespace mirvo::config {
class SettingsFile;
}

namespace mirvo::ui {

class LegendBar;
class PriceGrid;
class SearchBar;

// A frame without a border, named for the form texts and the tests.
QFrame* NamedPanel(const char* name, QWidget* parent = nullptr);
// A splitter whose panels never collapse.
QSplitter* NamedSplitter(const char* name, Qt::Orientation orientation);

struct GroupsPanel {
  QFrame* panel = nullptr;                // `SkupinyP`
  QFrame* choice = nullptr;               // `ZobrazP`, the radio buttons
  std::array<QRadioButton*, 4> radios{};  // `VseR`, `SkupinyR`, `AkceR`, `NovinkyR`
  QTreeView* tree = nullptr;              // `SkupinyTree`
};
GroupsPanel BuildGroupsPanel();

// One list of the additional filter panel, with the supplier's name for it above.
struct FilterList {
  QFrame* panel = nullptr;
  QListView* list = nullptr;
  QLabel* title = nullptr;
};
struct FiltersPanel {
  QFrame* panel = nullptr;        // `FiltryP`
  QSplitter* splitter = nullptr;  // `FiltrSplitter`
  FilterList first;               // `DalsiFiltrP` with `FiltrLB`
  FilterList second;              // `DalsiFiltrP2` with `FiltrLB2`
};
FiltersPanel BuildFiltersPanel();

QTreeView* BuildFavouritesTree();  // `OblibeneTree`

struct PriceListPanel {
  QFrame* panel = nullptr;  // `GridPanel`
  SearchBar* search = nullptr;
  QLabel* count = nullptr;               // `PolozkyL`
  QLabel* stock_time = nullptr;          // `StavyL`: the last stock update (hidden without it)
  PriceGrid* grid = nullptr;             // `DataGrid`
  QStackedWidget* grid_stack = nullptr;  // the grid or the "not found" panel
  QLabel* not_found_caption = nullptr;
  QLabel* not_found_text = nullptr;
  LegendBar* legend = nullptr;
};
// The grid stores its column widths in `settings`.
PriceListPanel BuildPriceListPanel(config::SettingsFile& settings);

QFrame* BuildPicturePanel();  // `ObrPoznP`

struct OrderPanel {
  QFrame* panel = nullptr;      // `ObjednavkaP`
  PriceGrid* grid = nullptr;    // `ObjGrid`
  QPushButton* send = nullptr;  // `OdeslatB`
  OrderTotalsLabels totals;     // the caption and the totals below `ObjGrid`
};
OrderPanel BuildOrderPanel();

QFrame* BuildDeveloperPanel();  // `PanePomVyvoj`, hidden

}  // namespace mirvo::ui
