// `TLogo`, the splash window shown while the main window is being created: the program's name,
// "Verze" with the version, the build date and the role label `DemoL` that start-up fills in
// once the supplier's configuration has decided the role.
#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace mirvo::ui {

// The build date of this executable as "d.M.yyyy".
QString BuildDateText();

class SplashWindow : public QFrame {
  Q_OBJECT
 public:
  // `version_caption` is the looked-up "Verze" (key `Version`), `version` the "0.000" text.
  SplashWindow(const QString& version_caption, const QString& version);

  // "DEALER" or "KLIENT".
  void setRoleText(const QString& role);
  QString roleText() const;

 private:
  QLabel* role_;
};

}  // namespace mirvo::ui
