// `TErrConnectMessF` ("Chyba při komunikaci"): shown when a download got no answer from the
// server. It offers a retry, a test of the address in a browser and the connection settings, and
// the request channel asks it through channel::ConnectionErrorPrompt.
#pragma once

#include <QDialog>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>

#include "channel/channel_prompts.h"

class QLabel;
class QPushButton;

namespace mirvo::ui {

// The program the browser-test button starts: the supplier's `ErrConnectIE`; when that is empty
// or names the Windows browser of the original installations ("iexplore.exe"), the desktop's
// opener "xdg-open".
QString BrowserTestProgram(const std::string& configured);

class ConnectionErrorDialog : public QDialog {
  Q_OBJECT
 public:
  struct Hooks {
    QString browser_program = QStringLiteral("xdg-open");
    std::filesystem::path program_folder;  // the started program's working folder
    // Opens the configuration dialog on its connection page.
    std::function<void()> open_settings;
    // The normalised `ActiveServer` after the settings were changed.
    std::function<QString()> active_server;
  };

  ConnectionErrorDialog(QWidget* parent, const QString& server_url, Hooks hooks);

  QLabel* serverLabel() const { return server_; }
  QPushButton* testButton() const { return test_; }
  QPushButton* setupButton() const { return setup_; }
  QPushButton* retryButton() const { return retry_; }
  QPushButton* cancelButton() const { return cancel_; }
  // Whether the browser test started its program.
  bool lastTestStarted() const { return last_test_started_; }

 private:
  void ButTestClick();
  void ButSetupClick();

  Hooks hooks_;
  QLabel* server_;
  QPushButton* test_;
  QPushButton* setup_;
  QPushButton* retry_;
  QPushButton* cancel_;
  bool last_test_started_ = false;
};

// The channel's ConnectionErrorPrompt with the real dialog.
class QtConnectionErrorPrompt : public channel::ConnectionErrorPrompt {
 public:
  explicit QtConnectionErrorPrompt(ConnectionErrorDialog::Hooks hooks) : hooks_(std::move(hooks)) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }
  // Applies the language file's form section to the dialog before it is shown.
  void SetFormTranslator(std::function<void(QWidget*)> translator) {
    translator_ = std::move(translator);
  }
  bool AskRetry(const std::string& server_url) override;

 private:
  ConnectionErrorDialog::Hooks hooks_;
  QWidget* owner_ = nullptr;
  std::function<void(QWidget*)> translator_;
};

}  // namespace mirvo::ui
