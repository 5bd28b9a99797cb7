/*
 * Creates the two delivery-date radio buttons and the hidden date and time panel under the
 * caller's parent. It returns their pointers for the caller to place in its own layout.
 */
#include "ui/delivery_date_choice.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

namespace mirvo::ui {

DeliveryDateChoice BuildDeliveryDateChoice(QWidget* parent, const QDate& start,
                                           const QString& asap_caption,
                                           const QString& date_caption,
                                           const QString& time_caption) {
  DeliveryDateChoice c;
  c.asap = new QRadioButton(asap_caption, parent);
  c.asap->setObjectName(QStringLiteral("ASAPB"));
  c.urcit = new QRadioButton(QStringLiteral("&Určit"), parent);
  c.urcit->setObjectName(QStringLiteral("UrcitB"));
  // The group belongs to the parent and makes the two buttons exclusive.
  auto* group = new QButtonGroup(parent);
  group->addButton(c.asap);
  group->addButton(c.urcit);
  // This is checked before the signal is connected, so the check does not reach the panel.
  c.asap->setChecked(true);
  c.panel = new QWidget(parent);
  c.panel->setObjectName(QStringLiteral("UrcitP"));
  c.date = new QDateEdit(c.panel);
  c.date->setObjectName(QStringLiteral("Datum"));
  c.date->setDisplayFormat(QStringLiteral("d.M.yyyy"));
  c.date->setCalendarPopup(true);
  c.date->setDate(start.isValid() ? start : QDate::currentDate());
  c.time = new QLineEdit(c.panel);
  c.time->setObjectName(QStringLiteral("Cas"));
  auto* form = new QFormLayout(c.panel);
  form->setContentsMargins(0, 0, 0, 0);
  form->addRow(date_caption, c.date);
  form->addRow(time_caption, c.time);
  c.panel->setVisible(false);
  // toggled fires on both check and uncheck, so the panel follows UrcitB. Checking it later from
  // the caller shows the panel with no further code.
  QObject::connect(c.urcit, &QRadioButton::toggled, c.panel, &QWidget::setVisible);
  return c;
}

}  // namespace mirvo::ui
