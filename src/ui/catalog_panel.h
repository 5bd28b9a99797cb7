// The catalogue's widgets of the main window brought together: the group tree and the radio
// buttons, the search row with its typing timer, the price-list grid and its "not found" panel,
// the count label `PolozkyL`, the colour legend and the alternative filter lists. Every user
// action goes to the catalogue session; afterwards the widgets are set from its view.
#pragma once

#include <QObject>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "catalog/catalog_session.h"
#include "ui/main_window_panels.h"

class QAction;
class QLabel;
class QListView;
class QRadioButton;
class QStackedWidget;
class QTreeView;
class QWidget;

namespace mirvo::ui {

class LegendBar;
class PriceGrid;
class SearchBar;

// The widgets of the catalogue, as the main window's panels built them.
struct CatalogWidgets {
  QTreeView* tree = nullptr;              // `SkupinyTree`
  std::array<QRadioButton*, 4> radios{};  // `VseR`, `SkupinyR`, `AkceR`, `NovinkyR`
  PriceListPanel prices;                  // search row, count, grid, "not found", legend
  FilterList list_a;                      // `FiltrLB` with its title
  FilterList list_b;                      // `FiltrLB2`
  QTableView* order_grid = nullptr;       // `ObjGrid`: Ctrl+F there searches the order
};

class CatalogPanel : public QObject {
  Q_OBJECT
 public:
  CatalogPanel(CatalogWidgets widgets, app::Session& app, QWidget* window);
  ~CatalogPanel() override;

  catalog::CatalogSession* session() const { return session_; }
  // Where status texts ("Načítání dat...", "Data načtena.") are shown.
  void setStatusSink(std::function<void(const QString&)> sink) { status_ = std::move(sink); }
  void showStatus(std::string_view text);

  // What the widgets show after each of the catalogue's start-up steps.
  void priceListLoaded();
  void groupTreeBuilt();
  void filterAndLegendReady();

  // The search commands: "Hledat ve skupinách", "Hledat zboží", "Hledat dále" (F3) and
  // "Hledání" (Ctrl+F: the group search when the tree has focus).
  void searchGroups();
  void searchGoods();
  void findNext();
  void searchCommand();
  // `LegendaHideA`: the action whose caption and state follow the legend, and the command.
  void setLegendAction(QAction* action) { legend_action_ = action; }
  void toggleLegend();
  // "Hledat v objednávce": the goods search on the order's lines.
  void searchOrder();

  QTimer& typingTimer() { return typing_; }
  // Sets every widget from the session's view.
  void sync();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowPriceTable();
  void TreeSelectionChanged();
  void TextEdited(const QString& text);
  void TypingTimeout();
  void LeaveToGrid(int key);
  // The one-time all-goods question, asked before a typed key is taken. Keys typed while it is
  // open are kept and come back as text, to be typed into the box after the key that asked.
  QString AskAllGoodsKeepingKeys();
  void TypeIntoBox(const QString& text);
  void SyncTree();
  void SyncLists();
  void SyncGridCursor();
  void GridCurrentChanged();
  // The order grid's cursor on the line the order search found.
  void SyncOrderCursor();
  void RebuildLegend();
  void RebuildSearchButtons();
  void StartTypingTimer();

  CatalogWidgets w_;
  app::Session& app_;
  QWidget* window_;
  catalog::CatalogSession* session_;
  std::function<void(const QString&)> status_;
  QTimer typing_;
  bool syncing_ = false;  // widget changes made by sync() are not the user's
  QAction* legend_action_ = nullptr;
  bool last_search_groups_ = false;
  // The last search was a group search that "Hledat dále" continued: Ctrl+F searches the groups
  // again wherever the focus is.
  bool group_search_continued_ = false;
  std::vector<std::string> list_a_lines_;
  std::vector<std::string> list_b_lines_;
};

}  // namespace mirvo::ui
