// The price-list update in the window: `TAktualF` ("Aktualizace ceníku") with its choice panel
// and progress panel, `TAktualVseF` ("Hromadná aktualizace dat"), `TFileDownloadF` ("Stažení
// souboru"), and the window's side of app::PriceListUpdating (the dialogs it opens and the step
// timer `OdpojitTimer`).
#pragma once

#include <QDialog>
#include <QTimer>

#include <optional>
#include <string>

#include "app/price_list_updating.h"
#include "update/update_steps.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;

namespace mirvo::app {
class FileChooser;
class Session;
}  // namespace mirvo::app

namespace mirvo::ui {

class MainWindow;

// `TAktualF`. Modal; in batch mode the download starts as soon as the dialog shows.
class PriceListDialog : public QDialog, public update::UpdateView {
  Q_OBJECT
 public:
  PriceListDialog(app::Session& session, app::FileChooser& chooser, bool batch, QWidget* parent);

  // `StahnoutBClick`: the download steps and the install.
  void download();
  // `LoadBClick`: the file choice, then the same install.
  void loadFromFile();
  // `CasTimerTimer`: the progress panel.
  void refreshProgress();
  app::PriceListDownloadResult result() const { return result_; }

  // update::UpdateView
  void ShowStatus(std::string_view text) override;
  void DownloadStarting() override;
  void DownloadEnded() override;
  void Installing() override;

  // `CancelBClick`: stops a running download (`AbortTransfer`), otherwise closes.
  void reject() override;

  QPushButton* downloadButton() const { return download_; }
  QPushButton* loadButton() const { return load_; }
  QPushButton* cancelButton() const { return cancel_; }
  QLabel* statusLabel() const { return status_; }
  QLabel* bytesLabel() const { return bytes_; }
  QProgressBar* progressBar() const { return bar_; }
  QTimer* progressTimer() { return &progress_timer_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  app::Session& session_;
  app::FileChooser& chooser_;
  bool batch_;
  bool running_ = false;
  bool started_ = false;
  app::PriceListDownloadResult result_ = app::PriceListDownloadResult::Cancelled;
  QTimer progress_timer_;
  QWidget* choice_ = nullptr;        // the buttons
  QWidget* progress_ = nullptr;      // `ProgressP`
  QPushButton* download_ = nullptr;  // `StahnoutB`
  QPushButton* load_ = nullptr;      // `LoadB`
  QPushButton* cancel_ = nullptr;    // `CancelB`
  QLabel* status_ = nullptr;
  QLabel* time_ = nullptr;
  QLabel* bytes_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

// What the batch dialog may offer: the parts of the batch this program has.
struct BatchOffer {
  bool pictures = false;       // the picture download is there and allowed
  bool customer_data = false;  // `FakturyCB`: a dealer with `Faktury`, and the request is there
  bool upgrade = false;
  bool history = false;         // `HistorieObjednavek`, not forbidden by the profile, and there
  bool quality_hidden = false;  // `SkrytCDKvalitu`
};

// `TAktualVseF`: the parts of the batch; accepted with the selection to run.
class BatchUpdateDialog : public QDialog {
  Q_OBJECT
 public:
  BatchUpdateDialog(const app::Session& session, const BatchOffer& offer, QWidget* parent);
  update::BatchSelection selection() const;

  QCheckBox* priceListBox() const { return price_list_; }
  QCheckBox* historyBox() const { return history_; }
  QPushButton* startButton() const { return start_; }

 private:
  void UpdateStart();

  QCheckBox* price_list_;   // `CenikCB`
  QCheckBox* pictures_;     // `ObrazkyCB`
  QCheckBox* invoices_;     // `FakturyCB`
  QCheckBox* upgrade_;      // `UpgradeCB`
  QCheckBox* history_;      // `HistorieCB`
  QRadioButton* selected_;  // `VybraneR`
  QRadioButton* all_;       // `VsechnyR`
  QRadioButton* high_;      // `HiQ`
  QPushButton* start_;
};

// `TFileDownloadF`: one remote file to a local file with progress; starts 100 ms after showing.
class FileDownloadDialog : public QDialog {
  Q_OBJECT
 public:
  FileDownloadDialog(app::Session& session, std::string remote, std::string local, QWidget* parent);
  bool result() const { return result_; }  // `UpdateResult`
  void reject() override;

 private:
  void Start();
  void Refresh();

  app::Session& session_;
  std::string remote_;
  std::string local_;
  bool result_ = false;
  bool running_ = false;
  QTimer progress_timer_;
  QLabel* time_;
  QLabel* bytes_;
  QProgressBar* bar_;
};

// The window's side of the update: opens the dialogs and runs the step timer.
class WindowUpdates : public app::UpdateFrontEnd {
 public:
  WindowUpdates(MainWindow& window, app::Session& session, app::FileChooser& chooser);
  ~WindowUpdates() override;

  // `CenikAExecute` and `AktualVseAExecute`: refused in browse-only mode, and nothing while a
  // transfer or a batch is under way.
  void CenikAExecute();
  void AktualVseAExecute();
  // `OdpojitTimerTimer`.
  void StepTimerFired();
  // Tests replace the file dialog.
  void setFileChooser(app::FileChooser* chooser) { chooser_ = chooser; }
  BatchOffer Offer() const;

  // app::UpdateFrontEnd
  app::PriceListDownloadResult OpenPriceListDialog(bool batch) override;
  void StartStepTimer() override;
  void OpenConfigurationDialog() override;
  // Step 2 of the batch: the picture download with the batch's choice (1 selected, 2 all new in
  // low quality, 3 in high quality), started once the step has returned; the batch goes on when
  // its window has closed.
  update::StepOutcome OpenPictureDialog(int selection) override;

 private:
  bool RefusedInBrowseMode();

  MainWindow& window_;
  app::Session& session_;
  app::FileChooser* chooser_;
};

}  // namespace mirvo::ui
