// The catalogue wired into the running window, on a small demo folder: typing into `FiltrE`
// filters the grid once the typing delay has passed, and the one-time all-goods question comes
// before the first key is taken; a tree selection filters on its groups and the counts of the
// captions agree; a legend button filters on its colours and "Všechny legendy" on all of them;
// the clear button keeps the search field; a found item stands in the middle of the grid; and
// `StandardA` gives the layout of a first start.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>
#include <QVector>

#include <filesystem>
#include <set>
#include <string>

#include "app/main_window.h"
#include "catalog/catalog_session.h"
#include "catalog/price_tables.h"
#include "catalog/search_text.h"
#include "config/settings_file.h"
#include "mirvoctl/demo.h"
#include "securefile/securefile.h"
#include "support/temp_files.h"
#include "ui/catalog_panel.h"
#include "ui/colours.h"
#include "ui/group_tree_view.h"
#include "ui/legend_bar.h"
#include "ui/main_window.h"
#include "ui/price_grid.h"
#include "ui/program.h"
#include "ui/search_bar.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

namespace fs = std::filesystem;
using testing::BoxAnswerer;
using testing::ProcessEventsFor;

constexpr char kPassphrase[] = "heslo kontejneru katalogu";

class CatalogUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const securefile::SecureFiles files(kPassphrase);
    mirvoctl::DemoOptions demo;
    demo.sources = mirvoctl::DefaultDemoSources();
    demo.target = root_ / "program";
    demo.items = 400;
    demo.seed = 3;
    ASSERT_TRUE(mirvoctl::WriteDemoFolder(demo, files).ok());
    config::SettingsFile settings(root_ / "program" / "mirvo.ini");
    ASSERT_TRUE(settings.WriteString("Setup", "Prodleva", "1").ok());  // 100 ms
    Prepare(settings);

    app::SessionOptions options;
    options.folder = root_ / "program";
    options.executable = root_ / "program" / "mirvo";
    options.user_settings_file = root_ / "user" / "user.ini";
    options.passphrase = kPassphrase;
    options.connection_probe = [] { return false; };
    boxes_ = std::make_unique<BoxAnswerer>();
    program_ = std::make_unique<Program>(options);
    ASSERT_TRUE(program_->Start());
    ProcessEventsFor(50);
  }
  void TearDown() override { program_.reset(); }

  // The settings of the demo folder before the program starts: the all-goods question is
  // switched off unless a test asks for it.
  virtual void Prepare(config::SettingsFile& settings) {
    ASSERT_TRUE(settings.WriteString("Odberatel", "NefiltrovatSkupiny", "1").ok());
  }

  MainWindow* window() { return program_->window(); }
  template <class W>
  W* Find(const char* name) {
    return window()->findChild<W*>(QString::fromLatin1(name));
  }
  PriceGrid* grid() { return window()->priceGrid(); }
  int Rows() { return grid()->model()->rowCount(); }
  tables::MemTable& data() { return program_->catalog().data(); }
  // A field of every record the grid shows.
  std::vector<std::string> Shown(int field) {
    std::vector<std::string> out;
    for (int r = 0; r < Rows(); ++r) {
      out.push_back(data().TextAt(*grid()->tableModel().recordAt(r), field));
    }
    return out;
  }
  void TypeInto(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(widget, &press);
    }
  }

  SearchBar* search() { return window()->searchBar(); }
  // Selects the first group below the promotions and news nodes.
  void SelectFirstGroup() {
    auto* tree = Find<QTreeView>("SkupinyTree");
    const int node = program_->catalog().groups().roots.first_group;
    ASSERT_GE(node, 0);
    tree->selectionModel()->setCurrentIndex(
        IndexOfGroupNode(*static_cast<QStandardItemModel*>(tree->model()), node),
        QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(Find<QRadioButton>("SkupinyR")->isChecked());
  }
  // A name word of an item the grid shows.
  QString WordOfRow(int row) {
    const std::string name = data().TextAt(*grid()->tableModel().recordAt(row), catalog::kNazev);
    return QString::fromStdString(name).section(QLatin1Char(' '), 0, 0).toLower();
  }

  mirvo::testing::TempDir temp_{"mirvo-catui"};
  const fs::path& root_ = temp_.path();
  std::unique_ptr<BoxAnswerer> boxes_;
  std::unique_ptr<Program> program_;
};

// The demo supplier ships a strip of group icons and names a cell for every node: the running
// window's tree shows them.
TEST_F(CatalogUiTest, GroupNodesShowTheSuppliersIcons) {
  const catalog::GroupTreeState& groups = program_->catalog().groups();
  ASSERT_TRUE(groups.icons);
  const std::vector<QPixmap> cells = CutGroupIcons(*groups.icons);
  ASSERT_GE(cells.size(), 3u);
  auto* tree = Find<QTreeView>("SkupinyTree");
  const auto& model = *static_cast<QStandardItemModel*>(tree->model());
  int shown = 0;
  for (int node = 0; node < groups.tree.Count(); ++node) {
    const int cell = catalog::NodeIcons(groups.tree.Node(node)).normal;
    const QIcon icon = IndexOfGroupNode(model, node).data(Qt::DecorationRole).value<QIcon>();
    if (cell < 0) continue;
    ASSERT_FALSE(icon.isNull()) << node;
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32),
              cells[static_cast<size_t>(cell)].toImage().convertToFormat(QImage::Format_ARGB32))
        << node;
    ++shown;
  }
  EXPECT_EQ(shown, groups.tree.Count());
}

// "Hledání" (Ctrl+F) searches the groups from the tree and after a group search that "Hledat
// dále" continued, the order from the order grid, else the price list.
TEST_F(CatalogUiTest, CtrlFSearchesWhereTheFocusAndTheLastSearchPoint) {
  boxes_.reset();  // this test answers the dialogs itself
  auto* tree = Find<QTreeView>("SkupinyTree");
  auto* order_grid = Find<QTableView>("ObjGrid");
  auto* search_action = Find<QAction>("HledatA");
  auto* find_next = Find<QAction>("HledatDaleA");
  ASSERT_TRUE(tree && order_grid && search_action && find_next);

  // Every dialog that opens: a search dialog gets the next text and is accepted, a box is
  // recorded with its text and closed.
  QStringList seen;
  QStringList texts;
  QTimer answerer;
  answerer.setInterval(5);
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    if (auto* text = dialog->findChild<QComboBox*>(QStringLiteral("HledatCB"))) {
      seen << dialog->windowTitle();
      text->setCurrentText(texts.isEmpty() ? QString() : texts.takeFirst());
    } else {
      auto* area = dialog->findChild<QPlainTextEdit*>(QStringLiteral("QuestionM"));
      seen << QStringLiteral("box: ") + (area != nullptr ? area->toPlainText() : QString());
    }
    dialog->accept();
  });
  answerer.start();
  auto ctrl_f_from = [&](QWidget* focus, const QString& text) {
    focus->setFocus();
    ASSERT_EQ(window()->focusWidget(), focus);
    texts << text;
    search_action->trigger();
  };

  const QString goods_word = WordOfRow(0);
  ctrl_f_from(tree, QStringLiteral("a"));
  ctrl_f_from(grid(), goods_word);
  // A group search, then the focus elsewhere: the goods.
  ctrl_f_from(tree, QStringLiteral("a"));
  ctrl_f_from(grid(), goods_word);
  // A group search continued by "Hledat dále": the groups again, even from the price list.
  ctrl_f_from(tree, QStringLiteral("a"));
  find_next->trigger();
  ctrl_f_from(grid(), QStringLiteral("a"));
  // From the order grid: the order's lines, which the empty order does not have.
  ctrl_f_from(grid(), goods_word);
  ctrl_f_from(order_grid, goods_word);

  // The goods searches may find nothing in the group the tree search selected; the boxes say
  // where they searched.
  QStringList dialogs;
  QStringList boxes;
  for (const QString& line : seen)
    (line.startsWith(QStringLiteral("box: ")) ? boxes : dialogs) << line;
  EXPECT_EQ(
      dialogs,
      (QStringList{QStringLiteral("Hledat ve skupinách"), QStringLiteral("Hledat zboží"),
                   QStringLiteral("Hledat ve skupinách"), QStringLiteral("Hledat zboží"),
                   QStringLiteral("Hledat ve skupinách"), QStringLiteral("Hledat ve skupinách"),
                   QStringLiteral("Hledat zboží"), QStringLiteral("Hledat v objednávce")}));
  ASSERT_FALSE(boxes.isEmpty());
  EXPECT_EQ(boxes.back(), QStringLiteral("box: Hledané zboží nebylo v objednávce  nalezeno."));
  for (int i = 0; i + 1 < boxes.size(); ++i)
    EXPECT_FALSE(boxes[i].contains(QStringLiteral("objednávce")));
}

// "Skrýt panel s legendou" in the Zobrazit menu hides the bar, and its caption then offers to
// show it again.
TEST_F(CatalogUiTest, TheLegendCommandHidesAndShowsTheBar) {
  auto* action = Find<QAction>("LegendaHideA");
  ASSERT_NE(action, nullptr);
  window()->show();
  ProcessEventsFor(20);
  ASSERT_TRUE(action->isEnabled());
  ASSERT_TRUE(window()->legendBar()->isVisible());
  EXPECT_EQ(action->text(), QStringLiteral("Skrýt panel s legendou"));
  action->trigger();
  EXPECT_FALSE(window()->legendBar()->isVisible());
  EXPECT_EQ(action->text(), QStringLiteral("Zobrazit panel s legendou"));
  action->trigger();
  EXPECT_TRUE(window()->legendBar()->isVisible());
  EXPECT_EQ(action->text(), QStringLiteral("Skrýt panel s legendou"));
}

TEST_F(CatalogUiTest, TypingFiltersTheGridAfterTheDelayAndEscapeClears) {
  const int all = Rows();
  ASSERT_GT(all, 100);
  EXPECT_TRUE(Find<QLabel>("PolozkyL")->text().startsWith(QStringLiteral("Položky ceníku (")));

  // A letter typed into the grid starts the search in the box.
  grid()->setFocus();
  const std::string name = data().TextAt(*grid()->tableModel().recordAt(0), catalog::kNazev);
  const QString word = QString::fromStdString(name).section(QLatin1Char(' '), 0, 0).toLower();
  ASSERT_GE(word.size(), 3);
  TypeInto(grid(), word.left(1));
  auto* box = Find<QLineEdit>("FiltrE");
  EXPECT_TRUE(box->hasFocus());
  EXPECT_EQ(box->text(), word.left(1));
  TypeInto(box, word.mid(1));
  EXPECT_EQ(box->text(), word);
  EXPECT_EQ(Rows(), all) << "the filter ran before the typing delay";

  ProcessEventsFor(400);
  ASSERT_GT(Rows(), 0);
  EXPECT_LT(Rows(), all);
  const std::string folded = catalog::FoldUpper(word.toStdString());
  for (const std::string& text : Shown(catalog::kNAZEV_KW)) {
    EXPECT_NE(text.find(folded), std::string::npos) << text;
  }
  EXPECT_TRUE(Find<QLabel>("PolozkyL")->text().startsWith(QStringLiteral("Výběr z ceníku (")));

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(box, &escape);
  EXPECT_EQ(box->text(), QString());
  EXPECT_EQ(Rows(), all);
}

TEST_F(CatalogUiTest, SelectingATreeNodeFiltersOnItsGroups) {
  const int all = Rows();
  auto* tree = Find<QTreeView>("SkupinyTree");
  ASSERT_TRUE(tree->isVisible());
  const catalog::GroupTreeState& groups = program_->catalog().groups();
  const int node = groups.roots.first_group;
  ASSERT_GE(node, 0);
  const auto wanted = catalog::BuildGroupSet(groups.tree, node, false);
  const QModelIndex index =
      IndexOfGroupNode(*static_cast<QStandardItemModel*>(tree->model()), node);
  tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);

  EXPECT_TRUE(Find<QRadioButton>("SkupinyR")->isChecked());
  ASSERT_GT(Rows(), 0);
  const std::set<std::string> ids(wanted.begin(), wanted.end());
  for (const std::string& group : Shown(catalog::kSkupina)) EXPECT_TRUE(ids.count(group)) << group;
  EXPECT_TRUE(Find<QLabel>("PolozkyL")
                  ->text()
                  .startsWith(QString::fromStdString(groups.tree.Node(node).caption)));

  // `VseR` clears the selection and shows everything again.
  Find<QRadioButton>("VseR")->click();
  EXPECT_FALSE(tree->selectionModel()->hasSelection());
  EXPECT_EQ(Rows(), all);
  EXPECT_TRUE(Find<QLabel>("PolozkyL")->text().startsWith(QStringLiteral("Položky ceníku (")));
}

TEST_F(CatalogUiTest, LegendButtonFiltersOnItsColours) {
  const int all = Rows();
  auto* first = Find<QPushButton>("LegendaB1");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->isVisible());
  const catalog::LegendEntry entry = program_->catalog().legend()->entries().front();
  first->click();
  EXPECT_EQ(first->text(), QStringLiteral(">> %1 <<").arg(QString::fromStdString(entry.caption)));
  ASSERT_GT(Rows(), 0);
  EXPECT_LT(Rows(), all);
  for (const std::string& colour : Shown(catalog::kBarvaPozadi)) {
    EXPECT_EQ(colour, entry.back_colour_text);
  }
  // The row shows the entry's background.
  const QVariant background =
      grid()->model()->data(grid()->model()->index(0, 0), Qt::BackgroundRole);
  ASSERT_TRUE(background.isValid());
  EXPECT_EQ(background.value<QColor>(), *ToQColor(entry.back_colour, grid()->palette()));
  first->click();
  EXPECT_EQ(Rows(), all);
  EXPECT_EQ(first->text(), QString::fromStdString(entry.caption));
}

TEST_F(CatalogUiTest, AllLegendsShowTheItemsWithOneOfTheLegendColours) {
  const int all = Rows();
  std::set<std::string> colours;
  for (const catalog::LegendEntry& e : program_->catalog().legend()->entries())
    colours.insert(e.back_colour_text);
  // What passes: every first listing whose background is a legend colour.
  int expected = 0;
  const int duplicate = data().FieldIndex("Duplicita");
  for (uint32_t row = 0; row < data().TotalRowCount(); ++row) {
    if (data().NumberAt(row, duplicate) == 0 &&
        colours.count(std::string(data().RawTextAt(row, catalog::kBarvaPozadi))) > 0)
      ++expected;
  }
  ASSERT_GT(expected, 0);
  ASSERT_LT(expected, all) << "the demo has items without a legend colour";

  QPushButton* everything = window()->legendBar()->allButton();
  ASSERT_NE(everything, nullptr);
  everything->click();
  EXPECT_TRUE(everything->isChecked());
  EXPECT_EQ(Rows(), expected);
  for (const std::string& colour : Shown(catalog::kBarvaPozadi)) {
    EXPECT_EQ(colours.count(colour), 1u) << "'" << colour << "'";
  }
  // The caption counts what is shown.
  EXPECT_TRUE(Find<QLabel>("PolozkyL")
                  ->text()
                  .startsWith(QStringLiteral("Položky ceníku (%1)").arg(expected)));

  everything->click();
  EXPECT_FALSE(everything->isChecked());
  EXPECT_EQ(Rows(), all);
}

// A selection is counted out of what the same view showed before typing.
TEST_F(CatalogUiTest, TheCountsOfTheCaptionsAgree) {
  SelectFirstGroup();
  const QRegularExpression group_caption(QStringLiteral("^(.+?) \\((\\d+)\\)"));
  const auto before = group_caption.match(Find<QLabel>("PolozkyL")->text());
  ASSERT_TRUE(before.hasMatch()) << Find<QLabel>("PolozkyL")->text().toStdString();
  EXPECT_EQ(before.captured(2).toInt(), Rows());

  TypeInto(search()->edit(), WordOfRow(0));
  ProcessEventsFor(400);
  const QRegularExpression selection(QStringLiteral("^(.+?) \\(Výběr (\\d+)/(\\d+)\\)"));
  const auto after = selection.match(Find<QLabel>("PolozkyL")->text());
  ASSERT_TRUE(after.hasMatch()) << Find<QLabel>("PolozkyL")->text().toStdString();
  EXPECT_EQ(after.captured(1), before.captured(1));
  EXPECT_EQ(after.captured(2).toInt(), Rows());
  EXPECT_EQ(after.captured(3), before.captured(2));
}

// The clear button empties the search at once and leaves the chosen search field as it was.
TEST_F(CatalogUiTest, TheClearButtonKeepsTheSearchField) {
  const int all = Rows();
  struct Case {
    QString text;
    const char* button;  // chosen by the text: the name or the code button
  };
  for (const Case& c : {Case{WordOfRow(0), "FiltrRB1"}, Case{QStringLiteral("8590"), "FiltrRB2"}}) {
    SCOPED_TRACE(c.button);
    search()->edit()->setFocus();
    TypeInto(search()->edit(), c.text);
    ProcessEventsFor(400);
    ASSERT_TRUE(Find<QRadioButton>(c.button)->isChecked());
    ASSERT_TRUE(search()->clearAction()->isVisible());
    search()->clearAction()->trigger();
    EXPECT_EQ(search()->edit()->text(), QString());
    EXPECT_EQ(Rows(), all);
    ProcessEventsFor(400);  // no delayed event switches the button afterwards
    EXPECT_TRUE(Find<QRadioButton>(c.button)->isChecked());
    EXPECT_FALSE(search()->clearAction()->isVisible());
  }
}

TEST_F(CatalogUiTest, AFoundItemStandsInTheMiddleOfTheGrid) {
  grid()->scrollToTop();
  grid()->setCurrentIndex(grid()->model()->index(0, 0));
  const int target = Rows() - 40;
  catalog::SearchRequest request;
  request.text = data().TextAt(*grid()->tableModel().recordAt(target), catalog::kEAN);
  request.mode = catalog::MatchMode::Exact;
  request.field = catalog::GoodsField::EAN;
  ASSERT_EQ(program_->catalog().SearchGoods(request, false), static_cast<size_t>(target));
  window()->catalogPanel()->sync();
  ProcessEventsFor(20);
  EXPECT_EQ(grid()->currentIndex().row(), target);
  const QRect row = grid()->visualRect(grid()->currentIndex());
  const int middle = grid()->viewport()->height() / 2;
  EXPECT_LE(std::abs(row.center().y() - middle), row.height()) << row.center().y();
  EXPECT_EQ(grid()->horizontalScrollBar()->value(), 0);  // the code stays in sight
}

// The one-time question whether to search all goods comes on the first key, before the key is
// taken; no key typed meanwhile is lost, and the question points to no configuration command.
struct QuestionCase {
  const char* name;
  bool from_grid;  // the first key goes to the grid (which starts the search) or to the box
  bool all_goods;  // the answer
};

class AllGoodsQuestionTest : public CatalogUiTest,
                             public ::testing::WithParamInterface<QuestionCase> {
 protected:
  void Prepare(config::SettingsFile&) override {}
};

TEST_P(AllGoodsQuestionTest, KeepsEveryKeyTyped) {
  boxes_.reset();  // this test answers itself
  SelectFirstGroup();
  QWidget* first = GetParam().from_grid ? static_cast<QWidget*>(grid()) : search()->edit();
  first->setFocus();
  QStringList questions;
  testing::WhenModalOpens([&](QDialog* dialog) {
    questions << dialog->findChild<QPlainTextEdit*>(QStringLiteral("QuestionM"))->toPlainText();
    // The user types on while the question is up.
    QWidget* focused =
        QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : dialog;
    TypeInto(focused, QStringLiteral("la"));
    if (GetParam().all_goods) {
      dialog->accept();
    } else {
      dialog->reject();
    }
  });
  TypeInto(first, QStringLiteral("k"));
  ASSERT_EQ(questions.size(), 1);
  EXPECT_EQ(search()->edit()->text(), QStringLiteral("kla"));
  TypeInto(search()->edit(), QStringLiteral("divo"));
  EXPECT_EQ(search()->edit()->text(), QStringLiteral("kladivo"));
  EXPECT_EQ(window()->focusWidget(), search()->edit());

  EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Má se zadaný název vyhledávat")));
  EXPECT_FALSE(questions[0].contains(QStringLiteral("Konfigurac")));
  EXPECT_EQ(Find<QRadioButton>("VseR")->isChecked(), GetParam().all_goods);
  EXPECT_EQ(Find<QRadioButton>("SkupinyR")->isChecked(), !GetParam().all_goods);

  // The search runs after the delay, and nothing is asked again.
  testing::BoxAnswerer later;
  ProcessEventsFor(400);
  EXPECT_TRUE(later.seen().isEmpty());
  const std::string folded = catalog::FoldUpper("kladivo");
  for (const std::string& text : Shown(catalog::kNAZEV_KW))
    EXPECT_NE(text.find(folded), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, AllGoodsQuestionTest,
                         ::testing::Values(QuestionCase{"BoxAllGoods", false, true},
                                           QuestionCase{"BoxGroup", false, false},
                                           QuestionCase{"GridAllGoods", true, true},
                                           QuestionCase{"GridGroup", true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// `StandardA` (Ctrl+F12) gives the layout of a first start on a window of the same size, and a
// low window keeps the group tree and the price list usable while the empty panels give way.
class StandardLayoutTest : public CatalogUiTest, public ::testing::WithParamInterface<QSize> {
 protected:
  // A first start's layout (no stored sizes), on a window of the size the case wants.
  void Prepare(config::SettingsFile& settings) override {
    CatalogUiTest::Prepare(settings);
    for (const char* key : {"GWidth", "DWidth"}) ASSERT_TRUE(settings.DeleteKey("Setup", key).ok());
    const QSize size = GetParam();
    ASSERT_TRUE(settings
                    .WriteValues("Setup", {{"OknoX", "0"},
                                           {"OknoY", "0"},
                                           {"OknoSirka", std::to_string(size.width())},
                                           {"OknoVyska", std::to_string(size.height())}})
                    .ok());
  }
  struct Layout {
    int left_width, tree_height, grid_height, order_height;
    std::vector<int> columns;
    bool operator==(const Layout&) const = default;
  };
  Layout Current() {
    return {Find<QWidget>("LevyP")->width(), Find<QWidget>("SkupinyTree")->height(),
            grid()->height(), Find<QWidget>("ObjednavkaP")->height(), grid()->columnWidths()};
  }
};

TEST_P(StandardLayoutTest, IsTheLayoutOfAFirstStart) {
  const QSize size = GetParam();
  ASSERT_EQ(window()->size(), size);
  const Layout first = Current();

  // The captions of the view choice are whole.
  for (const char* name : {"VseR", "SkupinyR", "AkceR", "NovinkyR"}) {
    auto* radio = Find<QRadioButton>(name);
    if (radio->isVisible()) {
      EXPECT_GE(radio->width(), radio->sizeHint().width()) << name;
    }
  }
  // The tree and the grid keep their rows; in a low window the empty order panel gives way.
  const int row = grid()->verticalHeader()->defaultSectionSize();
  EXPECT_GE(first.tree_height, 10 * row);
  EXPECT_GE(first.grid_height, 15 * row);
  if (size.height() <= 480) {
    EXPECT_LT(first.order_height, app::LayoutSizes{}.o_height);
  }

  // The user moves everything about and widens a column.
  for (const char* name : {"HlavniSplitter", "ObjSplitter", "LevySplitter"}) {
    testing::DragSplitter(Find<QSplitter>(name), 40, 4);
  }
  grid()->horizontalHeader()->resizeSection(1, 700);
  grid()->storePendingWidths();
  ProcessEventsFor(20);
  ASSERT_NE(Current(), first);

  Find<QAction>("StandardA")->trigger();
  ProcessEventsFor(20);
  EXPECT_EQ(Current(), first);
  // And it is kept for the next start.
  config::SettingsFile settings(root_ / "program" / "mirvo.ini");
  EXPECT_EQ(app::ReadLayout(settings), app::LayoutSizes{});
  EXPECT_EQ(settings.ReadString("DataGrid", "@Nazev"), "0");
}

// Sizes that fit the test platform's screen.
INSTANTIATE_TEST_SUITE_P(WindowSizes, StandardLayoutTest,
                         ::testing::Values(QSize(640, 480), QSize(720, 540), QSize(800, 600)),
                         [](const auto& p) {
                           return std::to_string(p.param.width()) + "x" +
                                  std::to_string(p.param.height());
                         });

}  // namespace
}  // namespace mirvo::ui
