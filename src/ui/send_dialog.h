// `TOdeslatF` ("Odeslání objednávky"): the delivery address, the delivery date, the payment
// method, the customer's order code and the note, then the send with its progress view (the
// three steps, the result in green or red, the link between the two) over app::OrderSending.
// What the user entered is kept in the settings (`SendObj`) before each send and comes back
// when the dialog opens after a send that failed.
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "app/order_sending.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;

namespace mirvo::app {
class Session;
}

namespace mirvo::ui {

class SendDialog : public QDialog, public send::TransferSteps {
  Q_OBJECT
 public:
  SendDialog(app::Session& session, QWidget* parent);

  // The transport dialog of the window (`DopravaI`); the totals line follows.
  void setTransportChooser(std::function<void()> choose);

  // The send button (`OdeslatBClick`).
  void send();
  // send::TransferSteps: the progress view's marks.
  void MarkStep(int step, bool done) override;

  // Closing (Esc, "Zrušit"): refused while the transfer runs, which is always completed.
  void reject() override;

  const app::SendResult& result() const { return result_; }
  QPushButton* sendButton() const { return send_; }

 private:
  QWidget* BuildForm();
  QWidget* BuildAddressBox(QWidget* form);
  QWidget* BuildDateBox(QWidget* form);
  QWidget* BuildProgressView();
  void ShowAddress();
  void UpdateNoteCaption();
  void UpdateTotals();
  void ShowForm();
  void ShowProgress();
  void ShowResult();
  send::SendChoices Choices() const;
  std::vector<std::pair<std::string, std::string>> DialogValues() const;
  void RestoreValues(const std::vector<std::pair<std::string, std::string>>& values);

  app::Session& session_;
  app::OrderSending& sending_;
  app::SendDialogSetup setup_;
  app::SendResult result_;
  bool sending_now_ = false;
  std::function<void()> choose_transport_;

  QStackedWidget* pages_;
  // The form.
  QComboBox* addresses_;  // `Seznam`
  QLabel* address_labels_[6];  // `FirmaL`, `JmenoL`, `UliceL`, `PSCL`, `MestoL`, `TelL`
  QLabel* address_warning_;
  QRadioButton* asap_;    // `ASAPB`
  QRadioButton* urcit_;   // `UrcitB`
  QWidget* date_panel_;   // `UrcitP`
  QDateEdit* date_;       // `Datum`
  QLineEdit* time_;       // `Cas`
  QLabel* payment_label_;
  QComboBox* payment_;    // `ZpusobCB`
  QLineEdit* order_code_; // `KodObjE`
  QLabel* note_label_;
  QPlainTextEdit* note_;  // `PoznamkaM`
  QLabel* totals_;
  QPushButton* transport_;  // `DopravaI`
  QPushButton* send_;       // `OdeslatB`
  QPushButton* cancel_;     // `ZrusitB`
  // The progress view.
  QLabel* steps_[3];
  QLabel* result_title_;
  QLabel* result_text_;
  QLabel* link_;            // `LinkL`
  QWidget* steps_panel_;
  QWidget* result_panel_;
  QPushButton* ok_;         // `OKB`
  bool showing_steps_ = false;
};

// `TSendPwdF` and `TNROdberatel` as real dialogs.
class QtSendPrompts : public app::SendPrompts {
 public:
  explicit QtSendPrompts(QWidget* parent) : parent_(parent) {}
  std::optional<std::string> AskApprovalPassword(bool wrong) override;
  std::optional<app::CustomerDetails> AskCustomerDetails(const app::CustomerDetails& last,
                                                         const std::string& missing) override;

 private:
  QWidget* parent_;
};

}  // namespace mirvo::ui
