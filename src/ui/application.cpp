#include "ui/application.h"

#include "app/logs.h"

#include <exception>

namespace mirvo::ui {

MirvoApplication::MirvoApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Mirvo"));
}

void MirvoApplication::Report(const std::string& text) noexcept {
  try {
    if (handler_) handler_(text);
  } catch (...) {
    // The log itself failed; there is nowhere left to report to.
  }
}

bool MirvoApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    // The exception log holds the exception's message and nothing else.
    Report(error.what());
  } catch (...) {
    Report(std::string(app::kUnknownException));
  }
  return false;
}

}  // namespace mirvo::ui
