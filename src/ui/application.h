// The QApplication of the program: an exception that escapes an event handler would otherwise end
// the program; here it is caught, handed to the exception log and otherwise dropped, so that the
// user goes on working.
#pragma once

#include <QApplication>

#include <functional>
#include <string>

namespace mirvo::ui {

class MirvoApplication : public QApplication {
  Q_OBJECT
 public:
  MirvoApplication(int& argc, char** argv);

  // Receives the text of every exception caught in an event handler (the exception log).
  void setExceptionHandler(std::function<void(const std::string&)> handler) {
    handler_ = std::move(handler);
  }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void Report(const std::string& text) noexcept;

  std::function<void(const std::string&)> handler_;
};

}  // namespace mirvo::ui
