// The delivery date choice of the send dialogs: "Co nejdříve" or "Určit" with the date panel
// `UrcitP` (date `Datum`, time interval `Cas`), shown while "Určit" is checked.
#pragma once

#include <QDate>
#include <QString>

class QDateEdit;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace mirvo::ui {

struct DeliveryDateChoice {
  QRadioButton* asap = nullptr;   // `ASAPB`
  QRadioButton* urcit = nullptr;  // `UrcitB`
  QWidget* panel = nullptr;       // `UrcitP`
  QDateEdit* date = nullptr;      // `Datum`, "d.M.yyyy"
  QLineEdit* time = nullptr;      // `Cas`
};

// The captions keep each dialog's own keyboard mnemonics. `start` (today when invalid) is the
// date shown; "Co nejdříve" is checked and the panel hidden until the caller says otherwise.
DeliveryDateChoice BuildDeliveryDateChoice(QWidget* parent, const QDate& start,
                                           const QString& asap_caption,
                                           const QString& date_caption,
                                           const QString& time_caption);

}  // namespace mirvo::ui
