// The catalogue wired into the running window, on a small demo folder: typing into `FiltrE`
// filters the grid once the typing delay has passed, a tree selection filters on its groups, and
// a legend button filters on its colours.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

#include <filesystem>
#include <set>
#include <string>

#include "catalog/catalog_session.h"
#include "catalog/price_tables.h"
#include "catalog/search_text.h"
#include "config/settings_file.h"
#include "mirvoctl/demo.h"
#include "securefile/securefile.h"
#include "ui/colours.h"
#include "ui/group_tree_view.h"
#include "ui/main_window.h"
#include "ui/price_grid.h"
#include "ui/program.h"
#include "ui_test_support.h"
#include "support/temp_files.h"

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
    ASSERT_TRUE(settings.WriteString("Odberatel", "NefiltrovatSkupiny", "1").ok());

    app::SessionOptions options;
    options.folder = root_ / "program";
    options.executable = root_ / "program" / "mirvo";
    options.user_settings_file = root_ / "user" / "user.ini";
    options.passphrase = kPassphrase;
    options.connection_probe = [] { return false; };
    program_ = std::make_unique<Program>(options);
    ASSERT_TRUE(program_->Start());
    ProcessEventsFor(50);
  }
  void TearDown() override { program_.reset(); }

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

  mirvo::testing::TempDir temp_{"mirvo-catui"};
  const fs::path& root_ = temp_.path();
  BoxAnswerer boxes_;
  std::unique_ptr<Program> program_;
};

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

}  // namespace
}  // namespace mirvo::ui
