// The Qt side of text::UserPrompts: the logic's messages, questions, password prompt and wait
// window as real modal dialogs. Captions of the boxes pass through the message catalogue, so that a
// language file translates them too.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "text/messages.h"
#include "text/user_prompts.h"

namespace mirvo::ui {

class WaitWindow;

class QtUserPrompts : public text::UserPrompts {
 public:
  explicit QtUserPrompts(const text::MessageCatalogue& catalogue);
  ~QtUserPrompts() override;

  // The window the boxes are centred on and owned by (the main window once it exists).
  void SetOwner(QWidget* owner) { owner_ = owner; }
  // Called with every box after it is built, before it is shown: the language file's form
  // section for it is applied here (TranslateForm).
  void SetFormTranslator(std::function<void(QWidget*)> translator) {
    translator_ = std::move(translator);
  }
  // The supplier's `ZakazCekaciForm`: no wait window anywhere.
  void SetWaitSuppressed(bool suppressed);

  bool ShowInfo(std::string_view text) override;
  void ShowTyped(std::string_view text, text::MessageType type, int size = 0) override;
  bool AskQuestion(std::string_view text, int kind = 1) override;
  text::Answer AskYesNoCancel(std::string_view text, int kind = 1) override;
  std::optional<std::string> AskPassword(std::string_view caption, std::string_view hint) override;
  void ShowWait(bool show, std::string_view message) override;

  // The wait window, for the program entry that creates it with the main window (null before
  // the first use).
  WaitWindow* waitWindow() const { return wait_.get(); }
  WaitWindow& EnsureWaitWindow();

 private:
  QWidget* Parent() const;
  void Translate(QWidget* form) const;
  // The typed message box; true when it was confirmed.
  bool ShowBox(std::string_view text, text::MessageType type, int size);

  const text::MessageCatalogue& catalogue_;
  QPointer<QWidget> owner_;
  std::function<void(QWidget*)> translator_;
  std::unique_ptr<WaitWindow> wait_;
  bool wait_suppressed_ = false;
};

}  // namespace mirvo::ui
