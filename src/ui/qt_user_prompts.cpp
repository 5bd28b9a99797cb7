/*
 * Implements the logic's user prompts with modal Qt dialogs. Each box is parented by Parent() and
 * passed through the form translator. Its title is then set again from the message catalogue. The
 * wait window is created once, when first needed, and reused for every later call.
 * SetWaitSuppressed decides whether it may appear at all.
 */
#include "ui/qt_user_prompts.h"

#include <QApplication>
#include <QLineEdit>

#include "ui/dialogs.h"
#include "ui/qt_text.h"

namespace mirvo::ui {

QtUserPrompts::QtUserPrompts(const text::MessageCatalogue& catalogue) : catalogue_(catalogue) {}

QtUserPrompts::~QtUserPrompts() = default;

QWidget* QtUserPrompts::Parent() const {
  // During start-up the main window exists but is not shown yet: the boxes then stand alone,
  // centred on the screen, not on a window the user cannot see.
  if (QWidget* owner = owner_.data(); owner != nullptr && owner->isVisible()) return owner;
  // When there is no visible owner, the active window is used only if it is visible. Otherwise
  // null is returned and the box opens top-level, centred on the screen.
  QWidget* active = QApplication::activeWindow();
  return active != nullptr && active->isVisible() ? active : nullptr;
}

void QtUserPrompts::Translate(QWidget* form) const {
  if (translator_) translator_(form);
}

bool QtUserPrompts::ShowInfo(std::string_view text) {
  return ShowBox(text, text::MessageType::Info, 0);
}

void QtUserPrompts::ShowTyped(std::string_view text, text::MessageType type, int size) {
  (void)ShowBox(text, type, size);
}

bool QtUserPrompts::ShowBox(std::string_view text, text::MessageType type, int size) {
  // A message often arrives with the line break of the text it was cut from; the box shows
  // no empty last line for it.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);

  QString title;
  // Info keeps this default icon; the other types replace it.
  QStyle::StandardPixmap icon = QStyle::SP_MessageBoxInformation;
  switch (type) {
    case text::MessageType::Info:
      title = ToQ(catalogue_.LookupWord("Informace"));
      break;
    case text::MessageType::Warning:
      title = ToQ(catalogue_.LookupWord("Upozornění"));
      icon = QStyle::SP_MessageBoxWarning;
      break;
    case text::MessageType::Error:
      title = ToQ(catalogue_.LookupWord("Chyba"));
      icon = QStyle::SP_MessageBoxCritical;
      break;
    case text::MessageType::Error3:
      // The same title as an error, with an icon of its own: the stop sign.
      title = ToQ(catalogue_.LookupWord("Chyba"));
      icon = QStyle::SP_BrowserStop;
      break;
  }
  MessageDialog box(Parent(), title, icon, ForDisplay(text), MessageBoxSize(size),
                    ToQ(catalogue_.LookupWord("OK")));
  Translate(&box);
  // The title is set again after Translate, so the catalogue's caption takes precedence over any
  // title the translator applied.
  box.setWindowTitle(title);
  return box.exec() == QDialog::Accepted;
}

bool QtUserPrompts::AskQuestion(std::string_view text, int kind) {
  QuestionDialog box(Parent(), ToQ(catalogue_.LookupWord("Potvrzení")), ForDisplay(text),
                     QuestionBoxSize(kind), ToQ(catalogue_.LookupText("ano", "Ano")),
                     ToQ(catalogue_.LookupText("ne", "Ne")));
  Translate(&box);
  box.setWindowTitle(ToQ(catalogue_.LookupWord("Potvrzení")));
  return box.exec() == QDialog::Accepted;
}

// Accepted means Yes and kNoResult means No. Any other result, including closing the box, counts
// as Cancel.
text::Answer QtUserPrompts::AskYesNoCancel(std::string_view text, int kind) {
  QuestionDialog box(Parent(), ToQ(catalogue_.LookupWord("Potvrzení")), ForDisplay(text),
                     QuestionBoxSize(kind), ToQ(catalogue_.LookupText("ano", "Ano")),
                     ToQ(catalogue_.LookupText("ne", "Ne")));
  box.addCancelButton(ToQ(catalogue_.LookupWord("Zrušit")));
  Translate(&box);
  box.setWindowTitle(ToQ(catalogue_.LookupWord("Potvrzení")));
  switch (box.exec()) {
    case QDialog::Accepted:
      return text::Answer::Yes;
    case QuestionDialog::kNoResult:
      return text::Answer::No;
    default:
      return text::Answer::Cancel;
  }
}

std::optional<std::string> QtUserPrompts::AskPassword(std::string_view caption,
                                                      std::string_view hint) {
  // An empty caption or hint falls back to a catalogue text. Only a given hint passes through
  // ForDisplay.
  const QString title = caption.empty() ? ToQ(catalogue_.LookupWord("Autorizace")) : ToQ(caption);
  const QString hint_text = hint.empty()
                                ? ToQ(catalogue_.LookupWord("Napište heslo a stiskněte Enter"))
                                : ForDisplay(hint);
  PasswordDialog box(Parent(), title, hint_text, ToQ(catalogue_.LookupWord("OK")),
                     ToQ(catalogue_.LookupWord("Storno")));
  Translate(&box);
  box.setWindowTitle(title);
  const bool confirmed = box.exec() == QDialog::Accepted;
  // The password is read whether or not the box was confirmed, so that the field can be cleared in
  // both cases before deciding.
  std::string secret = FromQ(box.password());
  // The field is cleared so that the secret does not outlive the dialog in its undo buffer.
  box.field()->clear();
  if (!confirmed) return std::nullopt;
  return secret;
}

// Suppressing hides a wait window that is already showing. Lifting the suppression does not show
// it again.
void QtUserPrompts::SetWaitSuppressed(bool suppressed) {
  wait_suppressed_ = suppressed;
  if (suppressed && wait_ != nullptr) wait_->hide();
}

// Created and translated on the first call only; every later call returns the same window.
WaitWindow& QtUserPrompts::EnsureWaitWindow() {
  if (wait_ == nullptr) {
    wait_ = std::make_unique<WaitWindow>();
    Translate(wait_.get());
  }
  return *wait_;
}

// Hiding works even while suppressed. Showing does nothing while suppressed and does not create
// the window.
void QtUserPrompts::ShowWait(bool show, std::string_view message) {
  if (!show) {
    if (wait_ != nullptr) wait_->hide();
    return;
  }
  if (wait_suppressed_) return;
  // An empty message falls back to the catalogue's "WaitMessDef" text.
  const std::string text =
      message.empty() ? catalogue_.LookupText("WaitMessDef", "Čekejte prosím, načítám data...")
                      : std::string(message);
  EnsureWaitWindow().showMessage(ForDisplay(text), Parent());
}

}  // namespace mirvo::ui
