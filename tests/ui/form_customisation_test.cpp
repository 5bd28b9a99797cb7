/*
 * Tests ApplyFormCustomisation on a fixed widget tree. "!" lines create a control as
 * "name=class;parent", "*" lines set "component.property=value", and a "Tip=" line controls the
 * tip panel. The result is a report counting created controls, properties set and skipped lines.
 * Parse runs the lines through config::ParseFormCustomisation first, so what the parser drops
 * never reaches the apply step and is not counted among the skips. Class names map to Qt widgets,
 * as the checks show: TLabel to QLabel, TEdit to QLineEdit, TTabSheet to a page of a QTabWidget,
 * TSpeedButton to QToolButton and TGroupBox to QGroupBox.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/forms_customisation.h"
#include "ui/form_customisation.h"
#include "ui/translate_form.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

// A form as the program builds them: named controls in layouts, a page control, a tip panel.
struct Form {
  // window is the Qt parent of every control below. The raw pointers belong to it and stay valid
  // for as long as the Form lives.
  QWidget window;
  QFrame* panel;
  QLabel* label;
  QPushButton* button;
  QLineEdit* edit;
  QTabWidget* tabs;
  QFrame* tip;

  // These object names are the ones the customisation lines refer to. "TipP" is the panel whose
  // visibility depends on a "Tip=" line.
  Form() {
    window.setObjectName(QStringLiteral("TestF"));
    window.resize(600, 400);
    auto* layout = new QVBoxLayout(&window);
    panel = new QFrame(&window);
    panel->setObjectName(QStringLiteral("HlavniP"));
    panel->setMinimumSize(300, 150);
    layout->addWidget(panel);
    label = new QLabel(QStringLiteral("Název"), &window);
    label->setObjectName(QStringLiteral("NazevL"));
    layout->addWidget(label);
    button = new QPushButton(QStringLiteral("Potvrdit"), &window);
    button->setObjectName(QStringLiteral("OKB"));
    layout->addWidget(button);
    edit = new QLineEdit(&window);
    edit->setObjectName(QStringLiteral("HledatE"));
    layout->addWidget(edit);
    tabs = new QTabWidget(&window);
    tabs->setObjectName(QStringLiteral("ZalozkyPC"));
    layout->addWidget(tabs);
    tip = new QFrame(&window);
    tip->setObjectName(QStringLiteral("TipP"));
    layout->addWidget(tip);
  }
};

// Wraps the lines in the form's "-TestF-" and "-Konec-" markers. The third argument is the
// profile's lines, which the last test shows are applied after the second list; it is empty here.
config::FormCustomisation Parse(std::vector<std::string> block) {
  block.insert(block.begin(), "-TestF-");
  block.push_back("-Konec-");
  return config::ParseFormCustomisation("TestF", block, {});
}

TEST(FormCustomisationTest, CreatesAllowedControlsInTheirParents) {
  Form f;
  // Lines are applied in order. "DalsiB" names "DruhaTS", which was created two lines earlier, as
  // its parent. A "~" in a Caption becomes a line break, Left and Top give the position (12, 30),
  // and an empty parent after ";" means the form window itself.
  const auto report = ApplyFormCustomisation(&f.window, Parse({
                                                            "!InfoL=TLabel;HlavniP",
                                                            "*InfoL.Caption=Ahoj~světe",
                                                            "*InfoL.Left=12",
                                                            "*InfoL.Top=30",
                                                            "!PoznamkaE=TEdit;",
                                                            "!DruhaTS=TTabSheet;ZalozkyPC",
                                                            "*DruhaTS.Caption=Druhá",
                                                            "!DalsiB=TSpeedButton;DruhaTS",
                                                            "!SkupinaGB=TGroupBox;HlavniP",
                                                        }));
  EXPECT_EQ(report.created, 5);
  EXPECT_TRUE(report.skipped.empty()) << report.skipped.front();

  auto* info = f.panel->findChild<QLabel*>(QStringLiteral("InfoL"));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->parentWidget(), f.panel);
  EXPECT_EQ(info->text(), QStringLiteral("Ahoj\nsvěte"));
  EXPECT_EQ(info->pos(), QPoint(12, 30));
  EXPECT_FALSE(info->isHidden());

  auto* note = f.window.findChild<QLineEdit*>(QStringLiteral("PoznamkaE"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->parentWidget(), &f.window);

  // A TTabSheet becomes a page of "ZalozkyPC" rather than a plain child, and its Caption is used
  // as the tab text.
  ASSERT_EQ(f.tabs->count(), 1);
  EXPECT_EQ(f.tabs->widget(0)->objectName(), QStringLiteral("DruhaTS"));
  EXPECT_EQ(f.tabs->tabText(0), QStringLiteral("Druhá"));
  EXPECT_NE(f.tabs->widget(0)->findChild<QToolButton*>(QStringLiteral("DalsiB")), nullptr);
  EXPECT_NE(f.panel->findChild<QGroupBox*>(QStringLiteral("SkupinaGB")), nullptr);
}

TEST(FormCustomisationTest, SkipsWhatCannotBeCreated) {
  Form f;
  const auto report = ApplyFormCustomisation(
      &f.window, Parse({
                     "!Zlo=QProcess;",                // not a registered class
                     "!Karta=TcxGridDBCardViewRow;",  // registered, no widget here
                     "!NazevL=TLabel;",               // the name exists already
                     "!Sirotek=TLabel;Neexistuje",    // no such parent
                     "!SpatnaTS=TTabSheet;HlavniP",   // a sheet outside a page control
                     "!../x=TLabel;",                 // not a component name
                 }));
  EXPECT_EQ(report.created, 0);
  EXPECT_EQ(report.skipped.size(), 4u);  // the parser has already dropped two lines
  // Only the original "NazevL" label is left, so neither the duplicate label nor the orphan label
  // was created.
  EXPECT_EQ(f.window.findChildren<QLabel*>().size(), 1);
  EXPECT_EQ(f.window.findChild<QObject*>(QStringLiteral("Zlo")), nullptr);
  EXPECT_EQ(f.window.findChild<QObject*>(QStringLiteral("Karta")), nullptr);
  EXPECT_EQ(f.tabs->count(), 0);
}

// Eight properties are set: Visible, Enabled, MaxLength, Hint, Font, Color and Alignment, plus
// Caption on the form. OnClick and Parent appear in neither the set count nor the skipped list.
TEST(FormCustomisationTest, SetsAllowedPropertiesOnly) {
  Form f;
  const auto report = ApplyFormCustomisation(
      &f.window, Parse({
                     "*OKB.Visible=False", "*HledatE.Enabled=0", "*HledatE.MaxLength=5",
                     "*okb.Hint=Potvrdí~zadání",  // component names without regard to case
                     "*NazevL.Font=Serif;14;clRed;1;0;0;0", "*NazevL.Color=$00FF00",
                     "*NazevL.Alignment=taRightJustify",
                     "*OKB.OnClick=Zavri",           // not an allowed property
                     "*HledatE.Parent=HlavniP",      // not an allowed property
                     "*Neni.Caption=x",              // no such component
                     "*NazevL.Checked=True",         // allowed, but not for a label
                     "*TestF.Caption=Přizpůsobeno",  // the form itself
                 }));
  EXPECT_TRUE(f.button->isHidden());
  EXPECT_FALSE(f.edit->isEnabled());
  EXPECT_EQ(f.edit->maxLength(), 5);
  EXPECT_EQ(f.button->toolTip(), QStringLiteral("Potvrdí\nzadání"));
  // The font line supplies the family Serif, size 14 and the colour clRed, and its first flag 1
  // makes the font bold. The colour becomes the label's WindowText.
  EXPECT_EQ(f.label->font().pointSize(), 14);
  EXPECT_TRUE(f.label->font().bold());
  EXPECT_EQ(f.label->font().family(), QStringLiteral("Serif"));
  EXPECT_EQ(f.label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  // $00FF00 is blue-green-red: pure green.
  EXPECT_EQ(f.label->palette().color(QPalette::Window), QColor(0, 255, 0));
  EXPECT_TRUE(f.label->alignment() & Qt::AlignRight);
  EXPECT_EQ(f.window.windowTitle(), QStringLiteral("Přizpůsobeno"));
  EXPECT_EQ(report.properties_set, 8);
  EXPECT_EQ(report.skipped.size(), 2u);  // the unknown component and Checked on a label
}

// Customisation runs first and translation afterwards. The label tagged -99 keeps the caption it
// was given, while the untagged button is still translated.
TEST(FormCustomisationTest, TagMinus99KeepsCzechAfterwards) {
  Form f;
  ApplyFormCustomisation(&f.window, Parse({"*NazevL.Tag=-99", "*NazevL.Caption=Dodavatel"}));
  TranslateForm(&f.window, {"NazevL=Supplier", "OKB=Confirm"});
  EXPECT_EQ(f.label->text(), QStringLiteral("Dodavatel"));
  EXPECT_EQ(f.button->text(), QStringLiteral("Confirm"));
}

// Any block without a "Tip=" line hides the "TipP" panel; a block with one shows it.
TEST(FormCustomisationTest, TipPanelHiddenWithoutTip) {
  Form without;
  ApplyFormCustomisation(&without.window, Parse({"*NazevL.Caption=x"}));
  EXPECT_TRUE(without.tip->isHidden());

  Form with;
  ApplyFormCustomisation(&with.window, Parse({"Tip=Tip dne"}));
  EXPECT_FALSE(with.tip->isHidden());
}

// Both lists set the same caption. The profile's value "Zákazník" wins because its lines are
// applied after the suppliers' lines.
TEST(FormCustomisationTest, ProfileLinesComeAfterTheSuppliers) {
  Form f;
  const auto customisation =
      config::ParseFormCustomisation("TestF", {"-TestF-", "*NazevL.Caption=Dodavatel", "-X-"},
                                     {"-TestF-", "*NazevL.Caption=Zákazník", "-X-"});
  ApplyFormCustomisation(&f.window, customisation);
  EXPECT_EQ(f.label->text(), QStringLiteral("Zákazník"));
}

}  // namespace
}  // namespace mirvo::ui
