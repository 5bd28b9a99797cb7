/*
 * Tests the Qt message, question, password and wait boxes that QtUserPrompts opens. Most tests
 * register a callback with WhenModalOpens before calling the prompt, because the prompt blocks
 * until its dialog closes. The callback reads the open dialog into a Seen, then closes it with a
 * key press, accept or reject. Afterwards the test checks both the recorded view and the prompt's
 * return value. Controls are looked up by object name, so the names "QuestionM", "AnoB", "NeB",
 * "IconImg", "HintL" and "Passwd" tie these tests to how the dialogs are built.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <ostream>

#include "ui/dialogs.h"
#include "ui/qt_user_prompts.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

using testing::PressKey;
using testing::WhenModalOpens;

// A snapshot of a dialog taken while it is open. opened stays false when no callback ran, so a
// test can tell a box that never appeared from one with empty fields.
struct Seen {
  QString title;
  QSize size;
  QString text;
  QString yes, no;
  bool opened = false;
};

// Each control that is not found leaves its field empty instead of failing, so a box without
// Yes/No buttons simply records empty yes and no.
Seen Record(QDialog* dialog) {
  Seen seen;
  seen.opened = true;
  seen.title = dialog->windowTitle();
  seen.size = dialog->size();
  if (auto* area = dialog->findChild<QPlainTextEdit*>(QStringLiteral("QuestionM")))
    seen.text = area->toPlainText();
  if (auto* yes = dialog->findChild<QPushButton*>(QStringLiteral("AnoB"))) seen.yes = yes->text();
  if (auto* no = dialog->findChild<QPushButton*>(QStringLiteral("NeB"))) seen.no = no->text();
  return seen;
}

// One message kind: the size argument handed to ShowTyped, the title the box must show, and the
// dialog size that argument must produce.
struct TypedCase {
  text::MessageType type;
  int size;
  const char* title;
  QSize expected;
};

// Short names for CTest's list of cases.
void PrintTo(const TypedCase& c, std::ostream* os) {
  *os << "type" << static_cast<int>(c.type) << "_size" << c.size;
}

class TypedBoxTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedBoxTest, TitleSizeAndTextThenEnterCloses) {
  const TypedCase& c = GetParam();
  text::MessageCatalogue catalogue;
  QtUserPrompts prompts(catalogue);
  Seen seen;
  bool closed_by_enter = false;
  // Return is pressed first, and only then is the box checked to be hidden with an Accepted
  // result. If Enter left it open, reject() closes it so ShowTyped returns and the test fails on
  // closed_by_enter instead of hanging.
  WhenModalOpens([&](QDialog* dialog) {
    seen = Record(dialog);
    PressKey(dialog, Qt::Key_Return, QStringLiteral("\r"));
    closed_by_enter = !dialog->isVisible() && dialog->result() == QDialog::Accepted;
    if (dialog->isVisible()) dialog->reject();
  });
  // The message carries both a CR LF pair and a trailing CR, so one call covers both line-ending
  // cases.
  prompts.ShowTyped("První řádek\r\nDruhý\r", c.type, c.size);
  ASSERT_TRUE(seen.opened);
  EXPECT_EQ(seen.title, QString::fromUtf8(c.title));
  EXPECT_EQ(seen.size, c.expected);
  // The trailing CR is gone and the CR LF became one line break.
  EXPECT_EQ(seen.text, QStringLiteral("První řádek\nDruhý"));
  EXPECT_TRUE(closed_by_enter);
}

// The size argument picks the dialog size, e.g. Warning with 2 expects 540×200 and Error with 3
// expects 540×250. Error3 shares Error's title "Chyba", but with size 1 it gets the same 480×200
// as Info.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TypedBoxTest,
    ::testing::Values(TypedCase{text::MessageType::Info, 1, "Informace", {480, 200}},
                      TypedCase{text::MessageType::Warning, 2, "Upozornění", {540, 200}},
                      TypedCase{text::MessageType::Error, 3, "Chyba", {540, 250}},
                      TypedCase{text::MessageType::Error3, 1, "Chyba", {480, 200}}));

// Each of the four kinds shows its own icon, type 3 too.
TEST(MessageBoxTest, EveryKindHasItsOwnIcon) {
  text::MessageCatalogue catalogue;
  QtUserPrompts prompts(catalogue);
  // One image per kind, in loop order. A missing "IconImg" label pushes a null QImage, so the
  // failure shows up in the isNull check instead of as a crash.
  std::vector<QImage> icons;
  for (auto type : {text::MessageType::Info, text::MessageType::Warning, text::MessageType::Error,
                    text::MessageType::Error3}) {
    WhenModalOpens([&](QDialog* dialog) {
      auto* icon = dialog->findChild<QLabel*>(QStringLiteral("IconImg"));
      icons.push_back(icon != nullptr ? icon->pixmap().toImage() : QImage());
      dialog->accept();
    });
    prompts.ShowTyped("Zpráva", type);
  }
  ASSERT_EQ(icons.size(), 4u);
  // Each icon is compared with every earlier one, which gives six pairwise checks for four icons.
  // Any two equal images fail with both indexes printed.
  for (size_t i = 0; i < icons.size(); ++i) {
    EXPECT_FALSE(icons[i].isNull()) << i;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(icons[i], icons[j]) << i << " " << j;
  }
}

TEST(MessageBoxTest, ShowInfoIsTheInformationBox) {
  text::MessageCatalogue catalogue;
  QtUserPrompts prompts(catalogue);
  Seen seen;
  // Confirmed with Enter: the box's result is OK; closed with Esc it is not.
  WhenModalOpens([&](QDialog* dialog) {
    seen = Record(dialog);
    PressKey(dialog, Qt::Key_Return, QStringLiteral("\r"));
  });
  EXPECT_TRUE(prompts.ShowInfo("Objednávka byla odeslána."));
  EXPECT_EQ(seen.title, QStringLiteral("Informace"));
  EXPECT_EQ(seen.text, QStringLiteral("Objednávka byla odeslána."));
  // The same message closed with Esc must make ShowInfo return false.
  WhenModalOpens([](QDialog* dialog) { PressKey(dialog, Qt::Key_Escape); });
  EXPECT_FALSE(prompts.ShowInfo("Objednávka byla odeslána."));
}

// kind is AskQuestion's second argument; expected is the dialog size that kind must give.
struct QuestionCase {
  int kind;
  QSize expected;
};

void PrintTo(const QuestionCase& c, std::ostream* os) {
  *os << "kind" << c.kind;
}

class QuestionBoxTest : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(QuestionBoxTest, SizeTitleAndButtons) {
  text::MessageCatalogue catalogue;
  QtUserPrompts prompts(catalogue);
  Seen seen;
  WhenModalOpens([&](QDialog* dialog) {
    seen = Record(dialog);
    PressKey(dialog, Qt::Key_Return, QStringLiteral("\r"));
  });
  EXPECT_TRUE(prompts.AskQuestion("Smazat?", GetParam().kind));
  EXPECT_EQ(seen.title, QStringLiteral("Potvrzení"));
  EXPECT_EQ(seen.size, GetParam().expected);
  EXPECT_EQ(seen.yes, QStringLiteral("Ano"));
  EXPECT_EQ(seen.no, QStringLiteral("Ne"));
}

// Kinds 1 to 4 give four different sizes, e.g. kind 2 is 480×300 and kind 3 is 580×400.
INSTANTIATE_TEST_SUITE_P(Kinds, QuestionBoxTest,
                         ::testing::Values(QuestionCase{1, {480, 200}}, QuestionCase{2, {480, 300}},
                                           QuestionCase{3, {580, 400}},
                                           QuestionCase{4, {580, 200}}));

// Both ways of refusing, the Esc key and a click on the "NeB" button, must make AskQuestion return
// false.
TEST(QuestionBoxTest, EscapeAndNoAnswerNo) {
  text::MessageCatalogue catalogue;
  QtUserPrompts prompts(catalogue);
  WhenModalOpens([](QDialog* dialog) { PressKey(dialog, Qt::Key_Escape); });
  EXPECT_FALSE(prompts.AskQuestion("Smazat?", 1));
  WhenModalOpens(
      [](QDialog* dialog) { dialog->findChild<QPushButton*>(QStringLiteral("NeB"))->click(); });
  EXPECT_FALSE(prompts.AskQuestion("Smazat?", 1));
}

TEST(QuestionBoxTest, LanguageFileTranslatesTitleAndButtons) {
  text::MessageCatalogue catalogue;
  // Catalogue lines have the form "#key=text". The buttons use the keys "ano" and "ne", while the
  // title's key is the Czech title itself.
  catalogue.SetMessages({"#ano=Yes", "#ne=No", "#Potvrzení=Confirmation"});
  QtUserPrompts prompts(catalogue);
  Seen seen;
  // The recording is all this test needs, so the box is rejected at once and AskQuestion's result
  // is ignored.
  WhenModalOpens([&](QDialog* dialog) {
    seen = Record(dialog);
    dialog->reject();
  });
  prompts.AskQuestion("?", 1);
  EXPECT_EQ(seen.title, QStringLiteral("Confirmation"));
  EXPECT_EQ(seen.yes, QStringLiteral("Yes"));
  EXPECT_EQ(seen.no, QStringLiteral("No"));
}

// The field must echo as a password. Text put into it and confirmed with Enter comes back as a
// std::string; the non-ASCII "tajné" checks that the conversion keeps the accented character.
TEST(PasswordBoxTest, EnterReturnsWhatWasTypedEscapeCancels) {
  text::MessageCatalogue catalogue;
  QtUserPrompts prompts(catalogue);
  QString title, hint;
  WhenModalOpens([&](QDialog* dialog) {
    title = dialog->windowTitle();
    hint = dialog->findChild<QLabel*>(QStringLiteral("HintL"))->text();
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("Passwd"));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    field->setFocus();
    field->setText(QStringLiteral("tajné"));
    PressKey(dialog, Qt::Key_Return, QStringLiteral("\r"));
  });
  EXPECT_EQ(prompts.AskPassword("", ""), std::optional<std::string>("tajné"));
  EXPECT_EQ(title, QStringLiteral("Autorizace"));
  EXPECT_EQ(hint, QStringLiteral("Napište heslo a stiskněte Enter"));

  // Text is present in the field, but Esc still makes AskPassword return nullopt instead of the
  // typed text.
  WhenModalOpens([](QDialog* dialog) {
    dialog->findChild<QLineEdit*>(QStringLiteral("Passwd"))->setText(QStringLiteral("x"));
    PressKey(dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(prompts.AskPassword("", ""), std::nullopt);
}

// ShowWait with an empty message shows the default text, and a non-empty message replaces it.
// ShowWait(false) hides the window. After SetWaitSuppressed(true), a later ShowWait(true) leaves
// it hidden. The first ShowWait call is what makes waitWindow() non-null.
TEST(WaitWindowTest, DefaultMessageSuppressionAndClosing) {
  text::MessageCatalogue catalogue;
  QtUserPrompts prompts(catalogue);
  prompts.ShowWait(true, "");
  ASSERT_NE(prompts.waitWindow(), nullptr);
  EXPECT_TRUE(prompts.waitWindow()->isVisible());
  EXPECT_EQ(prompts.waitWindow()->message(), QStringLiteral("Čekejte prosím, načítám data..."));
  prompts.ShowWait(true, "aktualizuji stav zásob...");
  EXPECT_EQ(prompts.waitWindow()->message(), QStringLiteral("aktualizuji stav zásob..."));
  prompts.ShowWait(false, "");
  EXPECT_FALSE(prompts.waitWindow()->isVisible());

  prompts.SetWaitSuppressed(true);
  prompts.ShowWait(true, "nic");
  EXPECT_FALSE(prompts.waitWindow()->isVisible());
}

TEST(FormTranslatorTest, EveryBoxPassesThroughTheTranslator) {
  text::MessageCatalogue catalogue;
  QtUserPrompts prompts(catalogue);
  QStringList seen_forms;
  // The translator records each form's object name, so the expected list also fixes the order: the
  // information box first, then the question box.
  prompts.SetFormTranslator([&](QWidget* form) { seen_forms << form->objectName(); });
  WhenModalOpens([](QDialog* dialog) { dialog->accept(); });
  prompts.ShowInfo("a");
  WhenModalOpens([](QDialog* dialog) { dialog->accept(); });
  prompts.AskQuestion("b", 1);
  EXPECT_EQ(seen_forms, (QStringList{QStringLiteral("MessageF"), QStringLiteral("QuestionF")}));
}

}  // namespace
}  // namespace mirvo::ui
