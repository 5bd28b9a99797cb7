// The three-way question "Ano" / "Ne" / "Zrušit" of the Qt prompts: each button gives its answer,
// Esc is "Zrušit", Enter is "Ano".
#include <gtest/gtest.h>

#include <QPushButton>

#include "ui/qt_user_prompts.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

using testing::PressKey;
using testing::WhenModalOpens;

// Looks the button up by object name and fails the test, naming the button, when it is absent.
// ASSERT_NE in a void helper returns only from the helper, so the click is skipped and the caller
// carries on.
void Click(QDialog* dialog, const char* name) {
  auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
  ASSERT_NE(button, nullptr) << name;
  button->click();
}

TEST(ThreeWayQuestionTest, EachButtonGivesItsAnswer) {
  text::MessageCatalogue catalogue;
  QtUserPrompts prompts(catalogue);
  QStringList captions;
  // The callback runs once the question is open. It collects the captions of whichever of the
  // three buttons exist, in order, before clicking "Ne", so the caption check below also proves
  // that all three were there.
  WhenModalOpens([&](QDialog* dialog) {
    for (const char* name : {"AnoB", "NeB", "ZrusitB"}) {
      if (auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(name))) {
        captions << b->text();
      }
    }
    Click(dialog, "NeB");
  });
  // The call blocks while the modal question is open and returns the answer that the callback's
  // click gave.
  EXPECT_EQ(prompts.AskYesNoCancel("Přidat další?"), text::Answer::No);
  EXPECT_EQ(captions,
            (QStringList{QStringLiteral("Ano"), QStringLiteral("Ne"), QStringLiteral("Zrušit")}));

  // Each question needs its own WhenModalOpens, because one call answers only the next dialog that
  // opens.
  WhenModalOpens([](QDialog* dialog) { Click(dialog, "ZrusitB"); });
  EXPECT_EQ(prompts.AskYesNoCancel("Přidat další?"), text::Answer::Cancel);
  WhenModalOpens([](QDialog* dialog) { Click(dialog, "AnoB"); });
  EXPECT_EQ(prompts.AskYesNoCancel("Přidat další?"), text::Answer::Yes);
}

TEST(ThreeWayQuestionTest, EscapeCancelsAndEnterSaysYes) {
  text::MessageCatalogue catalogue;
  QtUserPrompts prompts(catalogue);
  WhenModalOpens([](QDialog* dialog) { PressKey(dialog, Qt::Key_Escape); });
  EXPECT_EQ(prompts.AskYesNoCancel("?"), text::Answer::Cancel);
  // Return carries "\r" as its text, the same as a real key press.
  WhenModalOpens([](QDialog* dialog) { PressKey(dialog, Qt::Key_Return, QStringLiteral("\r")); });
  EXPECT_EQ(prompts.AskYesNoCancel("?"), text::Answer::Yes);
}

TEST(ThreeWayQuestionTest, TheTwoWayQuestionKeepsItsTwoButtons) {
  text::MessageCatalogue catalogue;
  QtUserPrompts prompts(catalogue);
  // Starts true, so the check below fails if the callback never ran.
  bool has_cancel = true;
  WhenModalOpens([&](QDialog* dialog) {
    has_cancel = dialog->findChild<QPushButton*>(QStringLiteral("ZrusitB")) != nullptr;
    Click(dialog, "NeB");
  });
  EXPECT_FALSE(prompts.AskQuestion("?"));
  EXPECT_FALSE(has_cancel);
}

}  // namespace
}  // namespace mirvo::ui
