/*
 * Drives the connection-error dialog and the proxy-account dialog both directly and through their
 * prompt wrappers, with WhenModalOpens clicking a button as each modal opens. The error dialog is
 * checked for its texts, for the browser program chosen from a configured name, for the test
 * button launching that program with the server address as one argument, and for the settings
 * button refreshing the server label. The retry prompt maps Opakovat to true and Storno or a
 * rejected dialog to false. The proxy prompt returns the edited account, or nothing on Storno.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include "ui/connection_error_dialog.h"
#include "ui/proxy_dialog.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

using testing::WhenModalOpens;

// Waits (without asserting any duration) until the file exists and holds a whole line.
QString WaitForLine(const QString& file) {
  // Up to 500 tries 10 ms apart; the line is returned without its newline, and the placeholder
  // text makes a failure readable in the comparison.
  for (int i = 0; i < 500; ++i) {
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = f.readAll();
      if (bytes.endsWith('\n')) return QString::fromUtf8(bytes.chopped(1));
    }
    QThread::msleep(10);
  }
  return QStringLiteral("<nothing written>");
}

TEST(ConnectionErrorDialog, TextsAndButtons) {
  ConnectionErrorDialog dialog(nullptr, QStringLiteral("https://host/mirvo"), {});
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Chyba při komunikaci"));
  auto* info = dialog.findChild<QLabel*>(QStringLiteral("InfoL"));
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(
      info->text().startsWith(QStringLiteral("Nastal problém při komunikaci pomocí HTTPS")));
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Server"))->text(),
            QStringLiteral("https://host/mirvo"));
  EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("ButTest"))->text(),
            QStringLiteral("O&testovat připojení pomocí prohlížeče"));
  EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("ButSetup"))->text(),
            QStringLiteral("Z&kontrolovat nastavení připojení"));
  EXPECT_EQ(dialog.retryButton()->text(), QStringLiteral("&Opakovat"));
}

TEST(ConnectionErrorDialog, BrowserProgramOnLinux) {
  // An empty name or iexplore.exe in any letter case falls back to xdg-open; any other name is
  // used with its spaces trimmed.
  EXPECT_EQ(BrowserTestProgram(""), QStringLiteral("xdg-open"));
  EXPECT_EQ(BrowserTestProgram("iexplore.exe"), QStringLiteral("xdg-open"));
  EXPECT_EQ(BrowserTestProgram("IEXPLORE.EXE"), QStringLiteral("xdg-open"));
  EXPECT_EQ(BrowserTestProgram(" firefox "), QStringLiteral("firefox"));
}

TEST(ConnectionErrorDialog, BrowserTestPassesTheAddressAsOneArgumentWithoutAShell) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A stand-in browser that writes down its arguments in its working folder.
  const QString script = dir.filePath(QStringLiteral("browser.sh"));
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes its argument count and first argument to args.txt in its working folder,
    // so "1|" plus the whole address proves the address was not split.
    f.write("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > args.txt\n");
  }
  // The owner execute bit is needed for the dialog to launch the script.
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  ConnectionErrorDialog::Hooks hooks;
  hooks.browser_program = script;
  // The program folder is set to the temporary directory, which is where the test reads args.txt.
  hooks.program_folder = dir.path().toStdString();
  // Characters a shell would act on stay part of the one argument.
  const QString address = QStringLiteral("https://host/mirvo;touch pwned $(id) `x`");
  ConnectionErrorDialog dialog(nullptr, address, hooks);
  dialog.testButton()->click();
  EXPECT_TRUE(dialog.lastTestStarted());
  EXPECT_EQ(WaitForLine(dir.filePath(QStringLiteral("args.txt"))), QStringLiteral("1|") + address);
  // No file from the embedded touch command appears, so the address never went through a shell.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
}

TEST(ConnectionErrorDialog, SettingsButtonShowsTheNewAddress) {
  int opened = 0;
  ConnectionErrorDialog::Hooks hooks;
  hooks.open_settings = [&] { ++opened; };
  hooks.active_server = [] { return QStringLiteral("https://jiny/mirvo"); };
  ConnectionErrorDialog dialog(nullptr, QStringLiteral("https://host/mirvo"), hooks);
  // The click calls open_settings once and then relabels the server from active_server.
  dialog.setupButton()->click();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(dialog.serverLabel()->text(), QStringLiteral("https://jiny/mirvo"));
}

TEST(ConnectionErrorDialog, PromptAnswersRetryOrCancel) {
  QtConnectionErrorPrompt prompt({});
  QString shown;
  WhenModalOpens([&](QDialog* dialog) {
    shown = dialog->findChild<QLabel*>(QStringLiteral("Server"))->text();
    dialog->findChild<QPushButton*>(QStringLiteral("ButOpakovat"))->click();
  });
  EXPECT_TRUE(prompt.AskRetry("https://host/mirvo"));
  EXPECT_EQ(shown, QStringLiteral("https://host/mirvo"));
  WhenModalOpens([](QDialog* dialog) {
    dialog->findChild<QPushButton*>(QStringLiteral("ButStorno"))->click();
  });
  EXPECT_FALSE(prompt.AskRetry("https://host/mirvo"));
  // A rejected dialog counts as Storno.
  WhenModalOpens([](QDialog* dialog) { dialog->reject(); });  // closed by the window's cross
  EXPECT_FALSE(prompt.AskRetry("https://host/mirvo"));
}

TEST(ProxyDialog, FieldsAndAnswer) {
  QtProxyPrompt prompt;
  bool password_hidden = false;
  QString user_shown;
  WhenModalOpens([&](QDialog* dialog) {
    auto* user = dialog->findChild<QLineEdit*>(QStringLiteral("UserE"));
    auto* pass = dialog->findChild<QLineEdit*>(QStringLiteral("PassE"));
    auto* remember = dialog->findChild<QCheckBox*>(QStringLiteral("SavePwdCB"));
    user_shown = user->text();
    // The old password is prefilled but hidden by Password echo mode.
    password_hidden = pass->echoMode() == QLineEdit::Password && pass->text() == "stare";
    user->setText(QStringLiteral("novák"));
    pass->setText(QStringLiteral("nové heslo"));
    EXPECT_EQ(remember->text(), QStringLiteral("Zapamatovat heslo"));
    remember->setChecked(true);
    dialog->findChild<QPushButton*>(QStringLiteral("OKB"))->click();
  });
  auto account = prompt.AskProxyAccount("jan", "stare");
  EXPECT_EQ(user_shown, QStringLiteral("jan"));
  EXPECT_TRUE(password_hidden);
  ASSERT_TRUE(account.has_value());
  EXPECT_EQ(account->user, "novák");
  EXPECT_EQ(account->password, "nové heslo");
  EXPECT_TRUE(account->remember);

  WhenModalOpens(
      [](QDialog* dialog) { dialog->findChild<QPushButton*>(QStringLiteral("StornoB"))->click(); });
  // Storno gives no account at all.
  EXPECT_FALSE(prompt.AskProxyAccount("jan", "").has_value());
}

}  // namespace
}  // namespace mirvo::ui
