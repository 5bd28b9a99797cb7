/*
 * Builds the proxy login dialog, with user and password fields prefilled from the stored account
 * and a "remember password" check box. account() reads the fields back. QtProxyPrompt shows the
 * dialog modally over its owner and passes the entered account to the channel, or nothing when the
 * user cancels.
 */
#include "ui/proxy_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs.h"
#include "ui/qt_text.h"

namespace mirvo::ui {

ProxyDialog::ProxyDialog(QWidget* parent, const QString& user, const QString& password)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ProxyF"));
  setWindowTitle(QStringLiteral("Přihlášení k proxy serveru"));
  setModal(true);

  user_ = new QLineEdit(user, this);
  user_->setObjectName(QStringLiteral("UserE"));
  password_ = new QLineEdit(password, this);
  password_->setObjectName(QStringLiteral("PassE"));
  // The password is echoed as masked characters.
  password_->setEchoMode(QLineEdit::Password);
  remember_ = new QCheckBox(QStringLiteral("Zapamatovat heslo"), this);
  remember_->setObjectName(QStringLiteral("SavePwdCB"));

  auto* user_label = new QLabel(QStringLiteral("&Uživatel:"), this);
  user_label->setObjectName(QStringLiteral("UserL"));
  user_label->setBuddy(user_);
  auto* password_label = new QLabel(QStringLiteral("&Heslo:"), this);
  password_label->setObjectName(QStringLiteral("PassL"));
  password_label->setBuddy(password_);
  auto* form = new QFormLayout;
  form->addRow(user_label, user_);
  form->addRow(password_label, password_);
  // An empty label puts the check box under the fields rather than under the captions.
  form->addRow(QString(), remember_);

  QDialogButtonBox* buttons =
      AddDialogButtons(this, QStringLiteral("OK"), "OKB", QStringLiteral("Storno")).box;

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  resize(340, 150);
  (user.isEmpty() ? user_ : password_)->setFocus();
}

channel::ProxyAccount ProxyDialog::account() const {
  channel::ProxyAccount account;
  account.user = FromQ(user_->text());
  account.password = FromQ(password_->text());
  account.remember = remember_->isChecked();
  return account;
}

std::optional<channel::ProxyAccount> QtProxyPrompt::AskProxyAccount(std::string_view user,
                                                                    std::string_view password) {
  // The dialog lives on the stack for this one question. A null owner_ makes it a top-level
  // window.
  ProxyDialog dialog(owner_, ToQ(user), ToQ(password));
  // The translator runs before exec, so the language file's texts are in place when the dialog
  // appears.
  if (translator_) translator_(&dialog);
  // Any result other than Accepted, including Storno or closing the window, yields no account.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.account();
}

}  // namespace mirvo::ui
