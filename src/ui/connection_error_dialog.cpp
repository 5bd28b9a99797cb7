/*
 * Shows the HTTPS connection-error dialog and answers the channel's retry question. Opakovat
 * accepts and Storno rejects, so AskRetry returns true only for a retry; the two tool buttons
 * never close the dialog. The test button starts the configured program on the address shown. The
 * setup button opens the settings and then refreshes that address, so a later test uses the new
 * server.
 */
#include "ui/connection_error_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt_text.h"
#include "ui/translate_form.h"

namespace mirvo::ui {

// The name is trimmed and compared without case, so " IEXPLORE.EXE " also becomes xdg-open. Any
// other name is returned trimmed.
QString BrowserTestProgram(const std::string& configured) {
  const QString program = ToQ(configured).trimmed();
  if (program.isEmpty() ||
      program.compare(QStringLiteral("iexplore.exe"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("xdg-open");
  return program;
}

ConnectionErrorDialog::ConnectionErrorDialog(QWidget* parent, const QString& server_url,
                                             Hooks hooks)
    : QDialog(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("ErrConnectMessF"));
  setWindowTitle(QStringLiteral("Chyba při komunikaci"));
  setModal(true);
  // AskRetry keeps the dialog on the stack, so it must not delete itself when closed.
  setAttribute(Qt::WA_DeleteOnClose, false);

  auto* info = new QLabel(
      QStringLiteral("Nastal problém při komunikaci pomocí HTTPS, může se jednat o chybné "
                     "nastavení připojeni které lze změnit v Konfiguraci programu na záložce "
                     "připojení, nebo je odpojen internet."),
      this);
  info->setObjectName(QStringLiteral("InfoL"));
  info->setWordWrap(true);

  server_ = new QLabel(server_url, this);
  server_->setObjectName(QStringLiteral("Server"));
  server_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  MarkKeepCzech(server_);  // an address, not interface text

  test_ = new QPushButton(QStringLiteral("O&testovat připojení pomocí prohlížeče"), this);
  test_->setObjectName(QStringLiteral("ButTest"));
  test_->setAutoDefault(false);
  setup_ = new QPushButton(QStringLiteral("Z&kontrolovat nastavení připojení"), this);
  setup_->setObjectName(QStringLiteral("ButSetup"));
  setup_->setAutoDefault(false);
  retry_ = new QPushButton(QStringLiteral("&Opakovat"), this);
  retry_->setObjectName(QStringLiteral("ButOpakovat"));
  // Opakovat is the Enter button and the other buttons have autoDefault off, so Enter always means
  // retry.
  retry_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Storno"), this);
  cancel_->setObjectName(QStringLiteral("ButStorno"));
  cancel_->setAutoDefault(false);

  connect(test_, &QPushButton::clicked, this, [this] { ButTestClick(); });
  connect(setup_, &QPushButton::clicked, this, [this] { ButSetupClick(); });
  connect(retry_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* tools = new QVBoxLayout;
  tools->addWidget(test_);
  tools->addWidget(setup_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(retry_);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(info);
  layout->addWidget(server_);
  layout->addLayout(tools);
  layout->addStretch(1);
  layout->addLayout(buttons);
  resize(480, 240);
  retry_->setFocus();
}

void ConnectionErrorDialog::ButTestClick() {
  // The address is one argument of the program, never part of a command line that a shell
  // would read.
  const QString folder = QString::fromStdString(hooks_.program_folder.string());
  // Passes the label's current text, which after ButSetupClick is the refreshed server. Only
  // whether the process started is recorded; nothing waits for it.
  last_test_started_ = QProcess::startDetached(hooks_.browser_program, {server_->text()}, folder);
}

void ConnectionErrorDialog::ButSetupClick() {
  if (hooks_.open_settings) hooks_.open_settings();
  // Both hooks are optional; without active_server the label keeps the old address.
  if (hooks_.active_server) server_->setText(hooks_.active_server());
}

// The translator runs on each new dialog before exec. A null owner gives a dialog with no parent.
bool QtConnectionErrorPrompt::AskRetry(const std::string& server_url) {
  ConnectionErrorDialog dialog(owner_, ToQ(server_url), hooks_);
  if (translator_) translator_(&dialog);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace mirvo::ui
