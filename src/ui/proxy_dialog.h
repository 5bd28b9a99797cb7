// `TProxyF`: the proxy account asked for when the proxy refused the stored one; the request
// channel asks it through channel::ProxyPrompt.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

#include "channel/channel_prompts.h"

class QCheckBox;
class QLineEdit;

namespace mirvo::ui {

// A modal dialog with the object name "ProxyF", prefilled with the given user and password. The
// accessors expose its widgets; account() copies the two texts and the check state.
class ProxyDialog : public QDialog {
  Q_OBJECT
 public:
  ProxyDialog(QWidget* parent, const QString& user, const QString& password);

  QLineEdit* userEdit() const { return user_; }
  QLineEdit* passwordEdit() const { return password_; }
  QCheckBox* rememberBox() const { return remember_; }
  channel::ProxyAccount account() const;

 private:
  QLineEdit* user_;
  QLineEdit* password_;
  QCheckBox* remember_;
};

// The channel's proxy prompt. The owner and the translator are both optional and are set by
// Program::AttachChannel. Without an owner the dialog opens as a top-level window.
class QtProxyPrompt : public channel::ProxyPrompt {
 public:
  void SetOwner(QWidget* owner) { owner_ = owner; }
  void SetFormTranslator(std::function<void(QWidget*)> translator) {
    translator_ = std::move(translator);
  }
  std::optional<channel::ProxyAccount> AskProxyAccount(std::string_view user,
                                                       std::string_view password) override;

 private:
  QWidget* owner_ = nullptr;
  std::function<void(QWidget*)> translator_;
};

}  // namespace mirvo::ui
