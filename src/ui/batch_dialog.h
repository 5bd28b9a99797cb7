// Batch sending in the window: `TDavkaF` ("Hromadné odeslání objednávek") over app::BatchSending,
// `TDatumF` (the delivery date of one order) and `TOdeslatHF` ("Odeslání více objednávek", a
// customer's delivery details for the orders of a batch).
#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/batch_sending.h"
#include "text/user_prompts.h"

class QButtonGroup;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QWidget;

namespace mirvo::app {
class Session;
}

namespace mirvo::ui {

// `TDatumF` ("Nsatavení datumu"): OK or a double click on the calendar gives the date.
class DateDialog : public QDialog {
  Q_OBJECT
 public:
  DateDialog(const std::string& date, QWidget* parent);
  // "d.M.yyyy"
  std::string chosenDate() const;
  QCalendarWidget* calendar() const { return calendar_; }

 private:
  QCalendarWidget* calendar_;
};

// `TOdeslatHF`: the delivery details of one order of a customer's batch.
class BatchDeliveryDialog : public QDialog {
  Q_OBJECT
 public:
  BatchDeliveryDialog(const app::BatchDeliveryRequest& request, QWidget* parent);
  app::BatchDelivery delivery() const;

  QComboBox* addresses() const { return addresses_; }
  QPushButton* sendButton() const { return send_; }
  QRadioButton* urcit() const { return urcit_; }
  QCheckBox* sameForRest() const { return same_; }
  QPlainTextEdit* note() const { return note_; }

 private:
  // "Co nejdříve" or "Určit" with the date (from `today`) and the time.
  void BuildDateChoice(const std::string& today);
  void ShowAddress();

  app::BatchDeliveryRequest request_;
  QComboBox* addresses_;
  std::vector<QLabel*> address_labels_;  // Firma, Jmeno, Ulice, PSC, Mesto, Tel
  QRadioButton* asap_;
  QRadioButton* urcit_;
  QWidget* urcit_panel_;
  QDateEdit* date_;
  QLineEdit* time_;
  QPlainTextEdit* note_;
  QCheckBox* same_;
  QPushButton* send_;
};

// The window's answers to app::BatchPrompts.
class QtBatchPrompts : public app::BatchPrompts {
 public:
  QtBatchPrompts(QWidget* parent, text::UserPrompts& prompts)
      : parent_(parent), prompts_(prompts) {}
  std::optional<app::BatchDelivery> AskDelivery(const app::BatchDeliveryRequest& request) override;

 private:
  QWidget* parent_;
  text::UserPrompts& prompts_;
};

// `TDavkaF`.
class BatchDialog : public QDialog {
  Q_OBJECT
 public:
  BatchDialog(app::Session& session, QWidget* parent);
  ~BatchDialog() override;

  app::BatchSending& batch() { return *batch_; }
  QLineEdit* folderEdit() const { return folder_; }
  QTableWidget* overview() const { return overview_; }
  QTableWidget* toSend() const { return to_send_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* removeButton() const { return remove_; }
  QPushButton* sendButton() const { return send_; }
  QLabel* countLabel() const { return count_; }
  QLabel* toSendLabel() const { return to_send_count_; }
  QLabel* pendingLabel() const { return pending_; }
  // What the last send came to (for the window's result box and tests).
  const std::optional<app::BatchResult>& lastResult() const { return last_; }

  // `OdeslatBClick`.
  void Send();
  // `RxDBGrid1DblClick`.
  void ChangeDate(int row);

 private:
  // The buttons, the folder field, the keys and the column titles.
  void ConnectActions(QPushButton* cancel);
  // The counters and sums of both lists, and the notice of a pack not yet confirmed.
  void BuildCounters();
  void ListFolder();
  void Refill();
  void Add();
  void Remove();

  app::Session& session_;
  std::unique_ptr<app::BatchSending> batch_;
  std::unique_ptr<QtBatchPrompts> prompts_;
  QLineEdit* folder_;
  QTableWidget* overview_;  // `DataGrid`
  QTableWidget* to_send_;   // `RxDBGrid1`
  QLabel* count_;           // `ObjednavkyL`
  QLabel* sum_;             // `CelkemL`
  QLabel* to_send_count_;   // `KOdeslaniL`
  QLabel* to_send_sum_;     // `CelkemOL`
  QLabel* pending_;         // a pack sent earlier waits for the server's confirmation
  QPushButton* add_;
  QPushButton* remove_;
  QPushButton* send_;
  std::optional<app::BatchResult> last_;
};

}  // namespace mirvo::ui
