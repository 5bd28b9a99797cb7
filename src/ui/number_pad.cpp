/*
 * Shows a floating tool window of number buttons and turns each press into a synthetic key press
 * and release sent to a target widget. Neither the window nor its buttons take the focus, so the
 * focus stays in the widget being typed into. followFocus, connected to the application's
 * focusChanged signal, records the last focused widget outside the pad as the target. press falls
 * back to the current focus widget when there is no target, including when the QPointer has
 * cleared itself because its widget was destroyed.
 */
#include "ui/number_pad.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QToolButton>

namespace mirvo::ui {

NumberPadWindow::NumberPadWindow()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("CiselnikTablet"));
  setWindowTitle(QStringLiteral("Číselník"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);

  struct Key {
    char key;
    const char* caption;
    const char* name;
    int row, column, column_span;
  };
  // Each entry holds the character sent, the caption, the object name, the grid cell and the
  // column span; "0" spans two columns.
  static constexpr Key kKeys[] = {
      {'7', "7", "B7", 0, 0, 1},          {'8', "8", "B8", 0, 1, 1}, {'9', "9", "B9", 0, 2, 1},
      {'\b', "\u2190", "BackB", 0, 3, 1}, {'4', "4", "B4", 1, 0, 1}, {'5', "5", "B5", 1, 1, 1},
      {'6', "6", "B6", 1, 2, 1},          {'1', "1", "B1", 2, 0, 1}, {'2', "2", "B2", 2, 1, 1},
      {'3', "3", "B3", 2, 2, 1},          {'0', "0", "B0", 3, 0, 2}, {',', ",", "CarkaB", 3, 2, 1},
      {'\r', "Enter", "EnterB", 1, 3, 1},
  };
  auto* grid = new QGridLayout(this);
  for (const Key& k : kKeys) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(k.name));
    button->setText(QString::fromUtf8(k.caption));
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(48, 48);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const char key = k.key;
    // The character is captured by value, so each button sends its own key.
    connect(button, &QToolButton::clicked, this, [this, key] { press(key); });
    // Enter sits at row 1, column 3 and spans three rows (rows 1 to 3); every other button spans
    // one row.
    grid->addWidget(button, k.row, k.column, k.key == '\r' ? 3 : 1, k.column_span);
  }
  connect(qApp, &QApplication::focusChanged, this, &NumberPadWindow::followFocus);
}

void NumberPadWindow::followFocus(QWidget* /*old_widget*/, QWidget* now) {
  // When the focus moves into the pad or to nothing, the previous target is kept.
  if (now != nullptr && now != this && !isAncestorOf(now)) target_ = now;
}

void NumberPadWindow::press(char key) {
  QWidget* target = target_.data();
  if (target == nullptr) target = QApplication::focusWidget();
  // Keys are never sent to the pad itself.
  if (target == nullptr || target == this || isAncestorOf(target)) return;

  int code = 0;
  QString text;
  switch (key) {
    // Backspace is sent with empty text.
    case '\b':
      code = Qt::Key_Backspace;
      break;
    case '\r':
      code = Qt::Key_Return;
      text = QStringLiteral("\r");
      break;
    case ',':
      code = Qt::Key_Comma;
      text = QStringLiteral(",");
      break;
    default:
      // Any other character sends nothing.
      if (key < '0' || key > '9') return;
      // The digit codes are consecutive, e.g. '7' gives Key_0 + 7, which is Key_7.
      code = Qt::Key_0 + (key - '0');
      text = QString(QChar(key));
      break;
  }
  QKeyEvent down(QEvent::KeyPress, code, Qt::NoModifier, text);
  // sendEvent delivers each event directly and synchronously to the target, whatever holds the
  // focus.
  QCoreApplication::sendEvent(target, &down);
  QKeyEvent up(QEvent::KeyRelease, code, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &up);
}

}  // namespace mirvo::ui
