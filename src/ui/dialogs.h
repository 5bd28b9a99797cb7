// The program's small shared windows: the message box `TMessageF`, the question box `TQuestionF`,
// the access-password box `TPasswdF` and the wait window `TWait`. Each is built in code with the
// object names that language files and form blocks refer to.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QSize>
#include <QString>
#include <QStyle>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class QDialogButtonBox;
class QHBoxLayout;
class QPushButton;

namespace mirvo::ui {

// The accept and reject buttons of a dialog, named as the forms name them (`OKB` or `NajitB`,
// `StornoB`); the accept button is the default one. Reject closes the dialog; accept closes it
// too unless `accept_closes` is false (the caller checks first).
struct DialogButtons {
  QDialogButtonBox* box = nullptr;
  QPushButton* accept = nullptr;
  QPushButton* reject = nullptr;
};
DialogButtons AddDialogButtons(QDialog* dialog, const QString& accept_caption,
                               const char* accept_name, const QString& reject_caption,
                               bool accept_closes = true);

// Window sizes (width x height) of the typed message boxes: size 1, 2, 3; anything else the
// default box.
QSize MessageBoxSize(int size);
// Window sizes of the question box: kind 1 to 4; anything else kind 1.
QSize QuestionBoxSize(int kind);

// `TMessageF`: an icon beside a read-only text area `QuestionM`, and one button `OKB`.
// Enter presses OK, Esc closes.
class MessageDialog : public QDialog {
  Q_OBJECT
 public:
  MessageDialog(QWidget* parent, const QString& title, QStyle::StandardPixmap icon,
                const QString& text, QSize size, const QString& ok_caption);

  QPlainTextEdit* textArea() const { return text_; }

 private:
  QPlainTextEdit* text_;
};

// `TQuestionF`: the text, "Ano" (default, Enter) and "Ne" (Esc).
class QuestionDialog : public QDialog {
  Q_OBJECT
 public:
  QuestionDialog(QWidget* parent, const QString& title, const QString& text, QSize size,
                 const QString& yes_caption, const QString& no_caption);

  // The three-way question: a third button "Zrušit" (`ZrusitB`) beside the two. Then "Ne" ends
  // the dialog with kNoResult, and "Zrušit" and Esc reject it.
  static constexpr int kNoResult = 2;
  QPushButton* addCancelButton(const QString& caption);

  QPushButton* yesButton() const { return yes_; }
  QPushButton* noButton() const { return no_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  QPushButton* yes_;
  QPushButton* no_;
  QPushButton* cancel_ = nullptr;
  QHBoxLayout* buttons_;
};

// `TPasswdF`: the masked field `Passwd` under a hint; Enter confirms, Esc cancels.
class PasswordDialog : public QDialog {
  Q_OBJECT
 public:
  PasswordDialog(QWidget* parent, const QString& title, const QString& hint,
                 const QString& ok_caption, const QString& cancel_caption);

  QLineEdit* field() const { return field_; }
  QString password() const;

 private:
  QLineEdit* field_;
};

// `TWait`: a frameless window with one line of text, shown centred on its owner while the
// user-interface thread is busy. It paints itself at once, since the caller goes on working
// without returning to the event loop.
class WaitWindow : public QFrame {
  Q_OBJECT
 public:
  WaitWindow();

  void showMessage(const QString& message, QWidget* owner);
  QString message() const;

 private:
  QLabel* label_;
};

}  // namespace mirvo::ui
