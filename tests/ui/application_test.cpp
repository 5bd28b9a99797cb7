#include <gtest/gtest.h>

#include <QEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <stdexcept>

#include "app/logs.h"
#include "text/cp1250.h"
#include "text/files.h"
#include "ui/application.h"
#include "ui/number_pad.h"
#include "ui_test_support.h"
#include "support/temp_files.h"

namespace mirvo::ui {
namespace {

namespace fs = std::filesystem;

// An event handler that fails the way a careless one would.
class ThrowingObject : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("Neplatná hodnota v mřížce");
    return QObject::event(e);
  }
};

TEST(ApplicationTest, EscapedExceptionGoesToTheExceptionLogAndNowhereElse) {
  auto* application = qobject_cast<MirvoApplication*>(qApp);
  ASSERT_NE(application, nullptr);
  const mirvo::testing::TempDir temp("mirvo-exception-log");
  const fs::path& folder = temp.path();
  app::Logs logs(folder, "mirvo.log");
  application->setExceptionHandler(
      [&logs](const std::string& message) { logs.ApplicationEvents1Exception(message); });

  ThrowingObject target;
  QEvent event(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&target, &event));
  // A posted event fails the same way inside the event loop, which goes on running.
  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  testing::ProcessEventsFor(10);

  auto log = text::ReadWholeFile(folder / "MirvoError.log");
  ASSERT_TRUE(log.ok());
  // Written in Windows-1250, one line per exception.
  const std::string wanted = text::Utf8ToCp1250("Neplatná hodnota v mřížce");
  size_t count = 0;
  for (size_t at = 0; (at = log->find(wanted, at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, 2u) << *log;
  // Each line is the stamp, a TAB and the exception's message, with nothing after it.
  EXPECT_NE(log->find("\t" + wanted + "\r\n"), std::string::npos) << *log;
  EXPECT_EQ(log->find(wanted + " "), std::string::npos) << *log;

  application->setExceptionHandler({});
}

TEST(NumberPadTest, KeysReachTheTargetField) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new QLineEdit(&window);
  layout->addWidget(edit);
  int entered = 0;
  QObject::connect(edit, &QLineEdit::returnPressed, [&] { ++entered; });

  NumberPadWindow pad;
  pad.setTarget(edit);
  for (char key : {'1', '2', ',', '5', '\b'}) pad.press(key);
  pad.findChild<QToolButton*>(QStringLiteral("B7"))->click();
  EXPECT_EQ(edit->text(), QStringLiteral("12,7"));
  pad.findChild<QToolButton*>(QStringLiteral("EnterB"))->click();
  EXPECT_EQ(entered, 1);
  // The pad's keys never take the keyboard away from the field.
  EXPECT_EQ(pad.findChild<QToolButton*>(QStringLiteral("B0"))->focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace mirvo::ui
