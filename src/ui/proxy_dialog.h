// `TProxyF`: the proxy account asked for when the proxy refused the stored one; the request
// channel asks it through server::ProxyPrompt.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

#include "server/channel_prompts.h"

class QCheckBox;
class QLineEdit;

namespace mirvo::ui {

class ProxyDialog : public QDialog {
  Q_OBJECT
 public:
  ProxyDialog(QWidget* parent, const QString& user, const QString& password);

  QLineEdit* userEdit() const { return user_; }
  QLineEdit* passwordEdit() const { return password_; }
  QCheckBox* rememberBox() const { return remember_; }
  server::ProxyAccount account() const;

 private:
  QLineEdit* user_;
  QLineEdit* password_;
  QCheckBox* remember_;
};

class QtProxyPrompt : public server::ProxyPrompt {
 public:
  void SetOwner(QWidget* owner) { owner_ = owner; }
  void SetFormTranslator(std::function<void(QWidget*)> translator) {
    translator_ = std::move(translator);
  }
  std::optional<server::ProxyAccount> AskProxyAccount(std::string_view user,
                                                      std::string_view password) override;

 private:
  QWidget* owner_ = nullptr;
  std::function<void(QWidget*)> translator_;
};

}  // namespace mirvo::ui
