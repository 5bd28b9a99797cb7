/*
 * Tests TranslateForm, which rewrites the visible texts of a window from "name=value" lines keyed
 * by object name: titles, captions, group and tab texts, radio and combo items, action and menu
 * texts, and hints. The Form fixture builds a window with one widget of each kind and Czech texts,
 * each test applies a list of lines, and it then reads the texts back. The lines show the format.
 * A leading "@" makes a hint, an "Items" suffix carries "~"-separated items, and only the first
 * "¶"-separated field is used. Labels marked to keep Czech, and panels without a caption label,
 * stay untouched.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/translate_form.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

// A small form with one object of every class the translation knows.
struct Form {
  // Every widget below is parented into this window, directly or through the group, the tab widget
  // or the layout, so the raw pointers stay valid for as long as the Form lives.
  QWidget window;
  QLabel* label;
  QLabel* company;
  QPushButton* button;
  QLineEdit* edit;
  QGroupBox* group;
  QRadioButton* first;
  QRadioButton* second;
  QComboBox* combo;
  QTabWidget* tabs;
  QWidget* page;
  QAction* action;
  QMenu* menu;

  Form() {
    window.setObjectName(QStringLiteral("TestF"));
    window.setWindowTitle(QStringLiteral("Zkouška"));
    auto* layout = new QVBoxLayout(&window);
    label = Make<QLabel>(layout, "NazevL", QStringLiteral("Název"));
    company = Make<QLabel>(layout, "FirmaL", QStringLiteral("Dodavatel s.r.o."));
    // Marked before any translation runs, so KeepCzechTagIsLeftAlone can show that lines for this
    // label are ignored.
    MarkKeepCzech(company);
    button = Make<QPushButton>(layout, "OKB", QStringLiteral("Potvrdit"));
    // Starts empty; the translation sets a line edit's text as its caption.
    edit = Make<QLineEdit>(layout, "HledatE", QStringLiteral(""));
    group = new QGroupBox(QStringLiteral("Řazení"), &window);
    group->setObjectName(QStringLiteral("RazeniRG"));
    first = new QRadioButton(QStringLiteral("Podle názvu"), group);
    second = new QRadioButton(QStringLiteral("Podle kódu"), group);
    layout->addWidget(group);
    combo = new QComboBox(&window);
    combo->setObjectName(QStringLiteral("JazykCB"));
    combo->addItems({QStringLiteral("Česky"), QStringLiteral("Anglicky")});
    // The second item is made current so that ComboItemsWithoutCaptionKeepTheSelection can check
    // that index 1 survives the new items.
    combo->setCurrentIndex(1);
    layout->addWidget(combo);
    tabs = new QTabWidget(&window);
    tabs->setObjectName(QStringLiteral("ZalozkyPC"));
    page = new QWidget;
    page->setObjectName(QStringLiteral("ObecneTS"));
    // The tab's caption comes from the page's own name, "ObecneTS", not from the tab widget's.
    tabs->addTab(page, QStringLiteral("Obecné"));
    layout->addWidget(tabs);
    action = new QAction(QStringLiteral("Konec"), &window);
    action->setObjectName(QStringLiteral("KonecA"));
    menu = new QMenu(QStringLiteral("Soubor"), &window);
    menu->setObjectName(QStringLiteral("SouborM"));
  }

  // Builds a W from its text with the window as parent, names it and appends it to the layout. W
  // must have a (QString, QWidget*) constructor, as QLabel, QPushButton and QLineEdit do.
  template <class W>
  W* Make(QVBoxLayout* layout, const char* name, const QString& text) {
    auto* w = new W(text, &window);
    w->setObjectName(QString::fromLatin1(name));
    layout->addWidget(w);
    return w;
  }
};

TEST(TranslateFormTest, CaptionsByClass) {
  Form f;
  // The "RazeniRGItems" line gives its items to the group's radio buttons in their child order, so
  // "By name" goes to the first one. The "¶x" and "¶ignored field" parts never reach a caption.
  TranslateForm(&f.window, {
                               "TestF=Test¶x",
                               "NazevL=Name¶ignored field",
                               "okb=Confirm",  // names compare without regard to case
                               "HledatE=search",
                               "RazeniRG=Sorting",
                               "RazeniRGItems=By name~By code",
                               "ObecneTS=General",
                               "KonecA=Exit",
                               "SouborM=File",
                           });
  EXPECT_EQ(f.window.windowTitle(), QStringLiteral("Test"));
  EXPECT_EQ(f.label->text(), QStringLiteral("Name"));
  EXPECT_EQ(f.button->text(), QStringLiteral("Confirm"));
  EXPECT_EQ(f.edit->text(), QStringLiteral("search"));
  EXPECT_EQ(f.group->title(), QStringLiteral("Sorting"));
  EXPECT_EQ(f.first->text(), QStringLiteral("By name"));
  EXPECT_EQ(f.second->text(), QStringLiteral("By code"));
  EXPECT_EQ(f.tabs->tabText(0), QStringLiteral("General"));
  EXPECT_EQ(f.action->text(), QStringLiteral("Exit"));
  EXPECT_EQ(f.menu->title(), QStringLiteral("File"));
}

// A panel's caption goes to the label that shows it; a panel without one takes none.
TEST(TranslateFormTest, PanelCaptionsGoToTheirCaptionLabel) {
  QWidget window;
  window.setObjectName(QStringLiteral("HlavniF"));
  auto* panel = new QFrame(&window);
  panel->setObjectName(QStringLiteral("ObjednavkaP"));
  auto* title = new QLabel(QStringLiteral("Objednávka"), panel);
  // Only the marked label takes "ObjednavkaP"'s caption; "other" in the same panel keeps its text.
  MarkPanelCaption(title);
  auto* other = new QLabel(QStringLiteral("jiný text"), panel);
  auto* plain = new QFrame(&window);
  plain->setObjectName(QStringLiteral("GridPanel"));
  auto* inside = new QLabel(QStringLiteral("uvnitř"), plain);
  // "GridPanel" has a line but no marked label, so nothing inside it changes, and the window has
  // no line, so its empty title stays empty.
  TranslateForm(&window, {"ObjednavkaP=Order", "GridPanel=Grid"});
  EXPECT_EQ(title->text(), QStringLiteral("Order"));
  EXPECT_EQ(other->text(), QStringLiteral("jiný text"));
  EXPECT_EQ(inside->text(), QStringLiteral("uvnitř"));
  EXPECT_EQ(window.windowTitle(), QString());
}

TEST(TranslateFormTest, KeepCzechTagIsLeftAlone) {
  Form f;
  // Both the caption line and the hint line of the kept label are skipped, while "NazevL" in the
  // same call is still translated.
  TranslateForm(&f.window, {"FirmaL=Supplier Ltd.", "@FirmaL=hint", "NazevL=Name"});
  EXPECT_EQ(f.company->text(), QStringLiteral("Dodavatel s.r.o."));
  EXPECT_TRUE(f.company->toolTip().isEmpty());
  EXPECT_EQ(f.label->text(), QStringLiteral("Name"));
}

TEST(TranslateFormTest, HintsGoToToolTipAndStatusTip) {
  Form f;
  // "¶2" is dropped, so the button's tool tip and status tip both get only the first field. An
  // action gets its hint as a status tip.
  TranslateForm(&f.window, {"@OKB=Confirms the order¶2", "@KonecA=Ends the program"});
  EXPECT_EQ(f.button->toolTip(), QStringLiteral("Confirms the order"));
  EXPECT_EQ(f.button->statusTip(), QStringLiteral("Confirms the order"));
  EXPECT_EQ(f.button->text(), QStringLiteral("Potvrdit"));  // a hint alone keeps the caption
  EXPECT_EQ(f.action->statusTip(), QStringLiteral("Ends the program"));
}

TEST(TranslateFormTest, ComboItemsWithoutCaptionKeepTheSelection) {
  Form f;
  // With no "JazykCB=" caption line, three items replace the two and the current index stays at 1.
  TranslateForm(&f.window, {"JazykCBItems=Czech~English~German"});
  ASSERT_EQ(f.combo->count(), 3);
  EXPECT_EQ(f.combo->itemText(2), QStringLiteral("German"));
  EXPECT_EQ(f.combo->currentIndex(), 1);
}

TEST(TranslateFormTest, ComboWithoutItemsLineKeepsItsItems) {
  Form f;
  // Without a "JazykCBItems" line the combo's two Czech items are left as they are.
  TranslateForm(&f.window, {"NazevL=Name"});
  EXPECT_EQ(f.combo->count(), 2);
}

TEST(TranslateFormTest, DegreesBecomeLeadingSpacesAndTildeLineBreaks) {
  Form f;
  // The two escaped characters at the start become two spaces, "~" becomes "\n", and the same sign
  // inside the text stays. "OKB=~" shows that a lone "~" still turns into a line break.
  TranslateForm(&f.window, {"NazevL=\xC2\xB0\xC2\xB0Two~lines °inside", "OKB=~"});
  EXPECT_EQ(f.label->text(), QStringLiteral("  Two\nlines °inside"));
  EXPECT_EQ(f.button->text(), QStringLiteral("\n"));
}

TEST(TranslateFormTest, EmptyValuesAndEmptySectionChangeNothing) {
  Form f;
  // An empty value does not blank the label. A hint whose first field is empty sets no tool tip,
  // even though a second field follows.
  TranslateForm(&f.window, {"NazevL=", "@OKB=¶only second field"});
  EXPECT_EQ(f.label->text(), QStringLiteral("Název"));
  EXPECT_TRUE(f.button->toolTip().isEmpty());
  // An empty list of lines leaves the window title as the Form set it.
  TranslateForm(&f.window, {});
  EXPECT_EQ(f.window.windowTitle(), QStringLiteral("Zkouška"));
}

TEST(TranslateFormTest, FirstLineOfANameWins) {
  Form f;
  // A later line with the same name is ignored, so "Second" never reaches the label.
  TranslateForm(&f.window, {"NazevL=First", "NazevL=Second"});
  EXPECT_EQ(f.label->text(), QStringLiteral("First"));
}

}  // namespace
}  // namespace mirvo::ui
