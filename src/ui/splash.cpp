/*
 * Builds the frameless splash frame, which shows the program's name, the version, the build date
 * and a role label that starts empty, and centres it on the primary screen. BuildDateText turns
 * the compiler's __DATE__ into day.month.year without leading zeros. setRoleText and roleText set
 * and read that label after construction.
 */
#include "ui/splash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <array>
#include <cstring>

namespace mirvo::ui {

QString BuildDateText() {
  // __DATE__ is "Mmm dd yyyy" (the day padded with a space).
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* date = __DATE__;
  // The month stays 0 if the first three characters match no name.
  int month = 0;
  for (size_t i = 0; i < kMonths.size(); ++i)
    if (std::strncmp(date, kMonths[i], 3) == 0) month = static_cast<int>(i) + 1;
  const QString text = QString::fromLatin1(date);
  // Characters 4 and 5 hold the day, with a leading space before one-digit days, hence the trim.
  // Characters 7 to 10 hold the year.
  const int day = text.mid(4, 2).trimmed().toInt();
  const int year = text.mid(7, 4).toInt();
  return QStringLiteral("%1.%2.%3").arg(day).arg(month).arg(year);
}

SplashWindow::SplashWindow(const QString& version_caption, const QString& version)
    : QFrame(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("Logo"));
  setFrameShape(QFrame::Box);
  setLineWidth(2);

  auto* name = new QLabel(QStringLiteral("MIRVO"), this);
  name->setObjectName(QStringLiteral("NazevL"));
  QFont big = name->font();
  // The name label is shown at three times the default point size, in bold.
  big.setPointSize(big.pointSize() * 3);
  big.setBold(true);
  name->setFont(big);
  name->setAlignment(Qt::AlignCenter);

  auto* version_label = new QLabel(version_caption + QStringLiteral(" ") + version, this);
  version_label->setObjectName(QStringLiteral("VerzeL"));
  version_label->setAlignment(Qt::AlignCenter);

  auto* date = new QLabel(BuildDateText(), this);
  date->setObjectName(QStringLiteral("DatumL"));
  date->setAlignment(Qt::AlignCenter);

  role_ = new QLabel(this);
  role_->setObjectName(QStringLiteral("DemoL"));
  role_->setAlignment(Qt::AlignCenter);
  QFont bold = role_->font();
  bold.setBold(true);
  role_->setFont(bold);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(40, 30, 40, 30);
  layout->addWidget(name);
  layout->addWidget(version_label);
  layout->addWidget(date);
  layout->addWidget(role_);
  resize(360, 200);
  // Centring uses the size set by resize just before. Without a primary screen the frame keeps its
  // default position.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void SplashWindow::setRoleText(const QString& role) {
  role_->setText(role);
}

QString SplashWindow::roleText() const {
  return role_->text();
}

}  // namespace mirvo::ui
