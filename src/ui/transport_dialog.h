// `TDopravaF` ("Nastavení dopravy"): the transport methods the customer may choose from, each
// shown with its price and free-transport limit (or "Doprava nebude účtována." when it has
// neither) and its note. Confirming gives the chosen method's number; the caller makes it the
// order's transport.
#pragma once

#include <QDialog>

#include <vector>

#include "order/order_transport.h"

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace mirvo::ui {

class TransportDialog : public QDialog {
  Q_OBJECT
 public:
  // `methods` as listed (`OfferedMethods`); `current` is preselected when listed, else the first.
  TransportDialog(std::vector<order::TransportMethod> methods, int current, QWidget* parent);

  // The number of the selected method; `order::kNoTransportMethod` when nothing is selected.
  int chosenCode() const;

  QListWidget* list() const { return list_; }

 private:
  void ShowMethod();

  std::vector<order::TransportMethod> methods_;
  QListWidget* list_;
  QFrame* price_panel_;   // `DopravaP`
  QLineEdit* price_;      // `CenaE`
  QLineEdit* limit_;      // `LimitE`
  QFrame* free_panel_;    // `ZdarmaP`
  QPlainTextEdit* note_;  // `PoznamkaM`
};

}  // namespace mirvo::ui
