/*
 * Builds the program's small modal dialogs and its wait window in code, giving each widget the
 * object name that other code refers to. The message box and the question box share two local
 * helpers: one places a style icon on the left, and the other adds a read-only, borderless text
 * area coloured like the window. AddDialogButtons wires a button box to a dialog's accept and
 * reject, and the password dialog uses it. MessageBoxSize and QuestionBoxSize map a small number
 * to a fixed starting size. WaitWindow is a separate top-level frame that paints itself at once
 * when shown.
 */
#include "ui/dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace mirvo::ui {

// The buttons are children of the box, and the box is a child of the dialog, so the dialog owns
// all three and the returned pointers live as long as it does. The caller still has to put the box
// into a layout. The reject button is always named StornoB. With accept_closes false, the box's
// accepted signal reaches no slot here, so the caller connects it and calls accept itself once its
// check passes.
DialogButtons AddDialogButtons(QDialog* dialog, const QString& accept_caption,
                               const char* accept_name, const QString& reject_caption,
                               bool accept_closes) {
  DialogButtons out;
  out.box = new QDialogButtonBox(dialog);
  out.accept = out.box->addButton(accept_caption, QDialogButtonBox::AcceptRole);
  out.accept->setObjectName(QString::fromLatin1(accept_name));
  out.accept->setDefault(true);
  out.reject = out.box->addButton(reject_caption, QDialogButtonBox::RejectRole);
  out.reject->setObjectName(QStringLiteral("StornoB"));
  if (accept_closes)
    QObject::connect(out.box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(out.box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return out;
}

// Example: size 2 gives 540 x 200 and size 3 gives 540 x 250, while 0, a negative number or 7 all
// give the default 420 x 180.
QSize MessageBoxSize(int size) {
  switch (size) {
    case 1:
      return {480, 200};
    case 2:
      return {540, 200};
    case 3:
      return {540, 250};
    default:
      return {420, 180};
  }
}

// Kind 1 has no case of its own and shares the default 480 x 200 with every unlisted kind; kind 3
// is the largest at 580 x 400.
QSize QuestionBoxSize(int kind) {
  switch (kind) {
    case 2:
      return {480, 300};
    case 3:
      return {580, 400};
    case 4:
      return {580, 200};
    default:
      return {480, 200};
  }
}

namespace {

QLabel* IconLabel(QWidget* parent, QStyle::StandardPixmap icon) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("IconImg"));
  const int extent = parent->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, parent);
  label->setPixmap(parent->style()->standardIcon(icon, nullptr, parent).pixmap(extent, extent));
  label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  return label;
}

QPlainTextEdit* TextArea(QWidget* parent, const QString& text) {
  auto* area = new QPlainTextEdit(parent);
  area->setObjectName(QStringLiteral("QuestionM"));
  area->setReadOnly(true);
  area->setPlainText(text);
  area->setFrameShape(QFrame::NoFrame);
  // The area reads like a label; the keyboard belongs to the buttons so that Enter and Esc
  // answer the box, while a click still lets the user select and copy the text.
  area->setFocusPolicy(Qt::ClickFocus);
  // Painting the area's base in the parent's window colour makes the text blend into the dialog
  // instead of looking like an input field.
  QPalette palette = area->palette();
  palette.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
  area->setPalette(palette);
  return area;
}

}  // namespace

MessageDialog::MessageDialog(QWidget* parent, const QString& title, QStyle::StandardPixmap icon,
                             const QString& text, QSize size, const QString& ok_caption)
    : QDialog(parent) {
  setObjectName(QStringLiteral("MessageF"));
  setWindowTitle(title);
  setModal(true);

  auto* body = new QHBoxLayout;
  body->addWidget(IconLabel(this, icon));
  text_ = TextArea(this, text);
  body->addWidget(text_, 1);

  auto* ok = new QPushButton(ok_caption, this);
  ok->setObjectName(QStringLiteral("OKB"));
  // Default and auto-default make Enter press OK, and the focus set at the end keeps the keyboard
  // on it; Esc goes to QDialog's reject.
  ok->setDefault(true);
  ok->setAutoDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);
  resize(size);
  ok->setFocus();
}

QuestionDialog::QuestionDialog(QWidget* parent, const QString& title, const QString& text,
                               QSize size, const QString& yes_caption, const QString& no_caption)
    : QDialog(parent) {
  setObjectName(QStringLiteral("QuestionF"));
  setWindowTitle(title);
  setModal(true);

  auto* body = new QHBoxLayout;
  body->addWidget(IconLabel(this, QStyle::SP_MessageBoxQuestion));
  body->addWidget(TextArea(this, text), 1);

  yes_ = new QPushButton(yes_caption, this);
  yes_->setObjectName(QStringLiteral("AnoB"));
  // Only AnoB is the default; NeB has auto-default off, so moving the focus onto it does not make
  // Enter answer no.
  yes_->setDefault(true);
  no_ = new QPushButton(no_caption, this);
  no_->setObjectName(QStringLiteral("NeB"));
  no_->setAutoDefault(false);
  connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
  connect(no_, &QPushButton::clicked, this, &QDialog::reject);
  buttons_ = new QHBoxLayout;
  buttons_->addStretch(1);
  buttons_->addWidget(yes_);
  buttons_->addWidget(no_);
  buttons_->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(buttons_);
  resize(size);
  yes_->setFocus();
}

QPushButton* QuestionDialog::addCancelButton(const QString& caption) {
  // A second call returns the existing button and ignores the new caption.
  if (cancel_ != nullptr) return cancel_;
  cancel_ = new QPushButton(caption, this);
  cancel_->setObjectName(QStringLiteral("ZrusitB"));
  cancel_->setAutoDefault(false);
  // NeB is rewired from reject to done(kNoResult), so exec returns 2 for it. That stays distinct
  // from QDialog::Accepted (1) for AnoB and from QDialog::Rejected (0), which now comes only from
  // the cancel button or Esc.
  disconnect(no_, &QPushButton::clicked, this, &QDialog::reject);
  connect(no_, &QPushButton::clicked, this, [this] { done(kNoResult); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Inserting at the index after NeB keeps the order yes, no, cancel between the two stretches.
  buttons_->insertWidget(buttons_->indexOf(no_) + 1, cancel_);
  return cancel_;
}

PasswordDialog::PasswordDialog(QWidget* parent, const QString& title, const QString& hint,
                               const QString& ok_caption, const QString& cancel_caption)
    : QDialog(parent) {
  setObjectName(QStringLiteral("PasswdF"));
  setWindowTitle(title);
  setModal(true);

  auto* hint_label = new QLabel(hint, this);
  hint_label->setObjectName(QStringLiteral("HintL"));
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("Passwd"));
  field_->setEchoMode(QLineEdit::Password);

  // Only the box is kept. With the default accept_closes, the accept button ends the dialog with
  // Accepted and the reject button ends it with Rejected.
  QDialogButtonBox* buttons = AddDialogButtons(this, ok_caption, "OKB", cancel_caption).box;

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hint_label);
  layout->addWidget(field_);
  layout->addWidget(buttons);
  resize(320, 120);
  field_->setFocus();
}

QString PasswordDialog::password() const {
  return field_->text();
}

// With no parent and the Tool flag this becomes a top-level window of its own, and the two-pixel
// box is its only border.
WaitWindow::WaitWindow() : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("Wait"));
  setFrameShape(QFrame::Box);
  setLineWidth(2);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("MessL"));
  label_->setAlignment(Qt::AlignCenter);
  QFont font = label_->font();
  font.setBold(true);
  label_->setFont(font);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 18);
  layout->addWidget(label_);
}

void WaitWindow::showMessage(const QString& message, QWidget* owner) {
  label_->setText(message);
  // adjustSize first fits the label's text, and then the window is held to at least 320 x 80, so
  // short messages still get a usable box.
  adjustSize();
  resize(qMax(width(), 320), qMax(height(), 80));
  QRect area;
  // Centring example: an owner frame at (100, 100) of 800 x 600 has its centre at (499, 399), and
  // a 320 x 80 window has its rect centre at (159, 39), so the window moves to (340, 360). With no
  // visible owner, the primary screen's available area is used instead. With neither, the window
  // keeps its position.
  if (owner != nullptr && owner->isVisible()) {
    area = owner->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isValid()) move(area.center() - rect().center());
  show();
  raise();
  // repaint paints synchronously instead of queueing an update, because the caller goes straight
  // into its work.
  repaint();
  // The caller keeps the event loop waiting; let the window reach the screen now.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString WaitWindow::message() const {
  return label_->text();
}

}  // namespace mirvo::ui
