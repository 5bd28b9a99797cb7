// The user-interface tests run without a display: the offscreen platform is the default here, so
// that the suite also runs when started by hand outside CTest. The application object is the
// program's own, so that its exception handling is tested too.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

#include "ui/application.h"

namespace {

// The offscreen platform says what it cannot do (raise a window, size hints) on every window.
void QuietOffscreenNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QStringLiteral("This plugin does not support")))
    return;
  fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(QuietOffscreenNotes);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  mirvo::ui::MirvoApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
