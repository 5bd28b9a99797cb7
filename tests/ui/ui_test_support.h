// Helpers for the user-interface tests: answering the modal boxes that the code under test
// opens, sending keys the way the keyboard would, and letting the event loop run.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <ostream>

// Readable QStrings in the tests' failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace mirvo::ui::testing {

// Once the next modal dialog is open, runs `answer` with it (which must close it). Polls, because
// exec() opens the dialog only after the caller's code has started running.
inline void WhenModalOpens(std::function<void(QDialog*)> answer, int tries_left = 500) {
  QTimer::singleShot(5, qApp, [answer = std::move(answer), tries_left]() mutable {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog != nullptr && dialog->isVisible()) {
      answer(dialog);
    } else if (tries_left > 0) {
      WhenModalOpens(std::move(answer), tries_left - 1);
    }
  });
}

// A key press and release sent to the widget that has the keyboard inside `window`.
inline void PressKey(QWidget* window, int key, const QString& text = {}) {
  QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &up);
}

// Answers every modal box that opens while it lives: records "title: text", then accepts it (or
// rejects it when `accept` is false). For start-up paths that may show several boxes.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(bool accept = true) : accept_(accept) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return;
      QString text;
      if (auto* area = dialog->findChild<QPlainTextEdit*>(QStringLiteral("QuestionM")))
        text = area->toPlainText();
      seen_ << dialog->windowTitle() + QStringLiteral(": ") + text;
      if (accept_) {
        dialog->accept();
      } else {
        dialog->reject();
      }
    });
    timer_.start();
  }
  const QStringList& seen() const { return seen_; }

 private:
  bool accept_;
  QTimer timer_;
  QStringList seen_;
};

// Drags the first handle of `splitter` by `delta` pixels in `steps` mouse moves, as a user's
// hand would, and lets it go.
inline void DragSplitter(QSplitter* splitter, int delta, int steps = 1) {
  QSplitterHandle* handle = splitter->handle(1);
  // The handle moves under the mouse: positions are kept on the screen, as the hand moves.
  const QPoint start = handle->mapToGlobal(handle->rect().center());
  const bool horizontal = splitter->orientation() == Qt::Horizontal;
  auto send = [handle](QEvent::Type type, QPoint global, Qt::MouseButton button,
                       Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(handle->mapFromGlobal(global)), QPointF(global), button,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &event);
  };
  send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  QPoint at = start;
  for (int i = 1; i <= steps; ++i) {
    const int moved = delta * i / steps;
    at = horizontal ? start + QPoint(moved, 0) : start + QPoint(0, moved);
    send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
  }
  send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  QCoreApplication::processEvents();
}

// Lets queued events and timers run for a while.
inline void ProcessEventsFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace mirvo::ui::testing
