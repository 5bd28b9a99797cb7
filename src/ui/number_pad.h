// `TCiselnikTablet`: an on-screen number pad for touch screens. Its keys never take the focus;
// each press is delivered as a key event to the widget that had the focus last outside the pad.
#pragma once

#include <QPointer>
#include <QWidget>

namespace mirvo::ui {

class NumberPadWindow : public QWidget {
  Q_OBJECT
 public:
  NumberPadWindow();

  // The widget that receives the keys (normally followed automatically from the focus).
  void setTarget(QWidget* target) { target_ = target; }
  QWidget* target() const { return target_.data(); }

  // Sends one key of the pad: '0'..'9', ',', '\b' (backspace) or '\r' (Enter).
  void press(char key);

 private:
  void followFocus(QWidget* old_widget, QWidget* now);

  QPointer<QWidget> target_;
};

}  // namespace mirvo::ui
