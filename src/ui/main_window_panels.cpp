/*
 * Builds the main window's central panels, each builder returning a struct of plain pointers to
 * the widgets the window will later fill, show or switch. Every frame and label gets an object
 * name through NamedPanel and NamedLabel, and the view-choice radio buttons also carry a `tag`
 * property. Top frames, splitters and the favourites tree are created without a parent. Inner
 * widgets are parented to their frame or adopted by its layout, so the caller owns a panel once it
 * places it in a layout or splitter. Many parts start hidden or disabled: two of the radios, the
 * filter titles, the stock time, the order totals, the send button and the whole developer panel.
 */
#include "ui/main_window_panels.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

#include "ui/legend_bar.h"
#include "ui/price_grid.h"
#include "ui/search_bar.h"
#include "ui/translate_form.h"

namespace mirvo::ui {
namespace {

// A vertical layout with the given margins; the style's spacing unless one is given.
QVBoxLayout* Column(QWidget* owner, int margin, int spacing = -1) {
  // A negative spacing, the default, leaves the style's spacing alone. Column(panel, 0) gives zero
  // margins with the style's spacing, while Column(panel, 0, 1) puts one pixel between items.
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(margin, margin, margin, margin);
  if (spacing >= 0) layout->setSpacing(spacing);
  return layout;
}

QLabel* NamedLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// A scale other than 1.0 multiplies the current point size: the not-found caption at 1.2 turns a
// 10 pt font into 12 pt.
void SetBold(QLabel* label, double scale = 1.0) {
  QFont font = label->font();
  font.setBold(true);
  if (scale != 1.0) font.setPointSizeF(font.pointSizeF() * scale);
  label->setFont(font);
}

// The view choice above the tree: all items, the groups, promotions and news.
QFrame* BuildViewChoice(QWidget* parent, std::array<QRadioButton*, 4>& radios) {
  // Each button carries its index as the `tag` property and sits in a two-column grid at row tag /
  // 2 and column tag % 2: tag 0 at (0,0), 1 at (0,1), 2 at (1,0) and 3 at (1,1).
  auto* choice = new QFrame(parent);
  choice->setObjectName(QStringLiteral("ZobrazP"));
  auto* layout = new QGridLayout(choice);
  layout->setContentsMargins(4, 4, 4, 4);
  struct Button {
    const char* name;
    const char* caption;
  };
  // The order here is the order of `radios`: index 0 all items, 1 the groups, 2 promotions, 3
  // news.
  static constexpr Button kButtons[] = {
      {"VseR", "Vše"}, {"SkupinyR", "Skupiny"}, {"AkceR", "Akce"}, {"NovinkyR", "Novinky"}};
  for (int tag = 0; tag < 4; ++tag) {
    auto* button = new QRadioButton(QString::fromUtf8(kButtons[tag].caption), choice);
    button->setObjectName(QString::fromLatin1(kButtons[tag].name));
    button->setProperty("tag", tag);
    layout->addWidget(button, tag / 2, tag % 2);
    radios[static_cast<size_t>(tag)] = button;
  }
  // Index 0 starts checked. The four buttons share the `choice` parent, so Qt's auto-exclusive
  // radio buttons keep only one checked at a time.
  radios[0]->setChecked(true);
  // Shown when the group tree has the promotions and news nodes.
  radios[2]->hide();
  radios[3]->hide();
  return choice;
}

// The title starts hidden, and the list's model is a QStandardItemModel owned by the list. Items
// cannot be edited in place, and the title and list sit one pixel apart with no margins.
FilterList BuildFilterList(const char* panel_name, const char* list_name, const char* title_name) {
  FilterList out;
  out.panel = NamedPanel(panel_name);
  out.title = NamedLabel(title_name, out.panel);
  out.title->hide();
  out.list = new QListView(out.panel);
  out.list->setObjectName(QString::fromLatin1(list_name));
  out.list->setModel(new QStandardItemModel(out.list));
  out.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QVBoxLayout* layout = Column(out.panel, 0, 1);
  layout->addWidget(out.title);
  layout->addWidget(out.list);
  return out;
}

// What the grid's place shows when the filter lets nothing through.
QFrame* BuildNotFoundPanel(PriceListPanel& out) {
  // Becomes the second page of the grid stack. The caption is bold at 1.2 times its size, both
  // texts wrap, and the stretch below keeps them at the top.
  QFrame* not_found = NamedPanel("NenalezenoP");
  not_found->setFrameShape(QFrame::StyledPanel);
  out.not_found_caption = NamedLabel("NenalezenoL", not_found);
  SetBold(out.not_found_caption, 1.2);
  out.not_found_caption->setWordWrap(true);
  out.not_found_text = NamedLabel("NenalezenoT", not_found);
  out.not_found_text->setWordWrap(true);
  QVBoxLayout* layout = Column(not_found, 16);
  layout->addWidget(out.not_found_caption);
  layout->addWidget(out.not_found_text);
  layout->addStretch(1);
  return not_found;
}

}  // namespace

// Without a parent, the frame is unowned until a layout or splitter adopts it; the builders below
// return their top frames this way.
QFrame* NamedPanel(const char* name, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFrameShape(QFrame::NoFrame);
  return panel;
}

QSplitter* NamedSplitter(const char* name, Qt::Orientation orientation) {
  // Created without a parent. Its panels never collapse to zero width, and the handle is 5 pixels
  // wide.
  auto* splitter = new QSplitter(orientation);
  splitter->setObjectName(QString::fromLatin1(name));
  splitter->setChildrenCollapsible(false);
  splitter->setHandleWidth(5);
  return splitter;
}

// The tree gets stretch 1, so it takes the height the view choice leaves. Its model is an empty
// QStandardItemModel owned by the tree.
GroupsPanel BuildGroupsPanel() {
  GroupsPanel out;
  out.panel = NamedPanel("SkupinyP");
  QFrame* choice = BuildViewChoice(out.panel, out.radios);
  out.choice = choice;
  out.tree = new QTreeView(out.panel);
  out.tree->setObjectName(QStringLiteral("SkupinyTree"));
  out.tree->setHeaderHidden(true);
  out.tree->setUniformRowHeights(true);
  out.tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  out.tree->setModel(new QStandardItemModel(out.tree));
  QVBoxLayout* layout = Column(out.panel, 0, 2);
  layout->addWidget(choice);
  layout->addWidget(out.tree, 1);
  return out;
}

FiltersPanel BuildFiltersPanel() {
  FiltersPanel out;
  out.panel = NamedPanel("FiltryP");
  out.splitter = NamedSplitter("FiltrSplitter", Qt::Vertical);
  out.first = BuildFilterList("DalsiFiltrP", "FiltrLB", "DalsiFiltrL");
  out.second = BuildFilterList("DalsiFiltrP2", "FiltrLB2", "DalsiFiltrL2");
  out.splitter->addWidget(out.first.panel);
  out.splitter->addWidget(out.second.panel);
  // The splitter fills the panel with zero margins; the layout Column creates is installed on
  // out.panel.
  Column(out.panel, 0)->addWidget(out.splitter);
  return out;
}

QTreeView* BuildFavouritesTree() {
  auto* tree = new QTreeView;
  tree->setObjectName(QStringLiteral("OblibeneTree"));
  // The model starts with zero rows and one column; only its header label is set here.
  auto* model = new QStandardItemModel(0, 1, tree);
  model->setHorizontalHeaderLabels({QStringLiteral("Oblíbené položky")});
  tree->setModel(model);
  return tree;
}

PriceListPanel BuildPriceListPanel(config::SettingsFile& settings) {
  PriceListPanel out;
  out.panel = NamedPanel("GridPanel");
  out.search = new SearchBar(out.panel);
  out.count = NamedLabel("PolozkyL", out.panel);
  out.count->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  SetBold(out.count);
  out.grid = new PriceGrid(out.panel);
  out.grid->setObjectName(QStringLiteral("DataGrid"));
  // The grid gets a pointer to `settings` and the key DataGrid for storing its column widths.
  out.grid->setWidthSettings(&settings, "DataGrid");
  out.grid_stack = new QStackedWidget(out.panel);
  out.grid_stack->setObjectName(QStringLiteral("GridStack"));
  // Page order counts: index 0 is the grid and index 1 the not-found panel, so code that switches
  // pages by index relies on this order.
  out.grid_stack->addWidget(out.grid);
  out.grid_stack->addWidget(BuildNotFoundPanel(out));
  out.legend = new LegendBar(out.panel);
  QVBoxLayout* layout = Column(out.panel, 2, 2);
  layout->addWidget(out.search);
  // The header: the count on the left, the time of the last stock update on the right.
  out.stock_time = NamedLabel("StavyL", out.panel);
  out.stock_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  out.stock_time->hide();
  auto* header = new QHBoxLayout;
  // Stretch 1 on the count pushes the stock time to the right edge once it is shown.
  header->addWidget(out.count, 1);
  header->addWidget(out.stock_time);
  layout->addLayout(header);
  layout->addWidget(out.grid_stack, 1);
  layout->addWidget(out.legend);
  return out;
}

// The picture label is centred and stretched to fill the bordered panel.
QFrame* BuildPicturePanel() {
  QFrame* panel = NamedPanel("ObrPoznP");
  panel->setFrameShape(QFrame::StyledPanel);
  QLabel* picture = NamedLabel("ObrazekImg", panel);
  picture->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(panel);
  layout->addWidget(picture, 1);
  return panel;
}

OrderPanel BuildOrderPanel() {
  OrderPanel out;
  out.panel = NamedPanel("ObjednavkaP");
  out.panel->setFrameShape(QFrame::StyledPanel);
  QLabel* title = NamedLabel("ObjednavkaL", out.panel);
  title->setText(QStringLiteral("Objednávka"));
  SetBold(title);
  MarkPanelCaption(title);
  // The order's lines, with columns from the supplier's description (OrderPanelController).
  out.grid = new PriceGrid(out.panel);
  out.grid->setObjectName(QStringLiteral("ObjGrid"));
  out.send = new QPushButton(QStringLiteral("Odeslat objednávku"), out.panel);
  out.send->setObjectName(QStringLiteral("OdeslatB"));
  out.send->setStatusTip(QStringLiteral("Odešle objednávku dodavateli"));
  // Sending needs order lines and a loaded price list.
  out.send->setEnabled(false);
  // The totals of the order below its lines (OrderPanelController fills them), four to a row.
  // They never widen the window: a narrow one cuts them and wraps the hints.
  out.totals.caption = title;
  auto* totals = new QGridLayout;
  int cell = 0;
  // The twelve labels fill three rows of four, at row cell / 4 and column cell % 4. For example,
  // cell 5, the rounding, lands at row 1, column 1, and cell 11, the remaining offtake, at row 2,
  // column 3. Each label starts hidden and with an Ignored horizontal size policy.
  for (auto [label, name] :
       {std::pair{&out.totals.net, "BezDPHL"}, std::pair{&out.totals.discount, "SlevaL"},
        std::pair{&out.totals.transport, "DopravaL"},
        std::pair{&out.totals.total_net, "CelkemBezL"}, std::pair{&out.totals.vat, "DPHL"},
        std::pair{&out.totals.rounding, "ZaokrouhleniL"}, std::pair{&out.totals.to_pay, "KUhradeL"},
        std::pair{&out.totals.points, "ObjednavkaBodyL"}, std::pair{&out.totals.profit, "ZiskL"},
        std::pair{&out.totals.offtake_planned, "OdberPlanL"},
        std::pair{&out.totals.offtake_actual, "OdberAktualL"},
        std::pair{&out.totals.offtake_left, "OdberZbyvaL"}}) {
    *label = NamedLabel(name, out.panel);
    (*label)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    (*label)->hide();
    totals->addWidget(*label, cell / 4, cell % 4);
    ++cell;
  }
  // Only the amount to pay is bold. It is set after the loop because the loop is what creates the
  // label.
  SetBold(out.totals.to_pay);
  out.totals.free_transport = NamedLabel("DopravaZdarmaL", out.panel);
  out.totals.hint = NamedLabel("SlevyL", out.panel);
  for (QLabel* label : {out.totals.free_transport, out.totals.hint}) {
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->hide();
  }
  // The two hints share the left side with equal stretch, and a further stretch separates them
  // from the send button at the right edge.
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(out.totals.free_transport, 1);
  buttons->addWidget(out.totals.hint, 1);
  buttons->addStretch(1);
  buttons->addWidget(out.send);
  QVBoxLayout* layout = Column(out.panel, 4);
  layout->addWidget(title);
  layout->addWidget(out.grid, 1);
  layout->addLayout(totals);
  layout->addLayout(buttons);
  return out;
}

// Builds a row with a caption and five buttons, each with a fixed object name, and returns it
// hidden. No signal is connected here.
QFrame* BuildDeveloperPanel() {
  QFrame* panel = NamedPanel("PanePomVyvoj");
  panel->setFrameShape(QFrame::StyledPanel);
  QLabel* label = NamedLabel("VyvojL", panel);
  label->setText(QStringLiteral("Vývojářský režim"));
  // The price list's columns: their numbers and field names, and their display names.
  auto* fields = new QPushButton(QStringLiteral("Sloupce ceníku"), panel);
  fields->setObjectName(QStringLiteral("ButPomVyvoj"));
  auto* names = new QPushButton(QStringLiteral("Vypiš sloupce"), panel);
  names->setObjectName(QStringLiteral("BitBtn2"));
  auto* unpack = new QPushButton(QStringLiteral("Rozbalit Des soubor"), panel);
  unpack->setObjectName(QStringLiteral("Button2"));
  auto* open_obj = new QPushButton(QStringLiteral("Otevři *.obj"), panel);
  open_obj->setObjectName(QStringLiteral("Button10"));
  // The developer's query window `TDotazF`.
  auto* query = new QPushButton(QStringLiteral("Dotaz SQL"), panel);
  query->setObjectName(QStringLiteral("ButDotaz"));
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(label);
  layout->addWidget(fields);
  layout->addWidget(names);
  layout->addWidget(unpack);
  layout->addWidget(open_obj);
  layout->addWidget(query);
  layout->addStretch(1);
  panel->hide();
  return panel;
}

}  // namespace mirvo::ui
