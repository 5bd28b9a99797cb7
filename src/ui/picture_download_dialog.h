// `TObrazkyF` ("Stažení obrázků"): the choice between the pictures chosen item by item and all
// new pictures, the quality of the new ones, then the download with its progress labels and bar,
// over app::PictureDownloading. Modeless and on top; it cannot be closed while pictures come
// down. The batch update opens it with its own choices and starts it at once.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;

namespace mirvo::app {
class Session;
}

namespace mirvo::ui {

class PictureDownloadDialog : public QDialog {
  Q_OBJECT
 public:
  // `FormCreate`; `batch`: opened by the batch update (no warning when nothing is to be had).
  PictureDownloadDialog(app::Session& session, QWidget* parent, bool batch = false);

  // Nothing new and nothing chosen: outside the batch the user was warned and the dialog should
  // close without being shown.
  bool nothingToDo() const { return nothing_to_do_; }
  // The batch update: its choices, then `StahnoutBClick` at once.
  void startPreset(bool selected, bool low_quality);
  // `StahnoutBClick`.
  void download();
  bool downloading() const { return downloading_; }

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildChoicePanel();
  void BuildProgressPanel();
  void ApplySetup();
  void UpdateQualityPanel();
  void PictureStarted(int count, int total, const QString& caption, const QString& name);
  void Tick();

  app::Session& session_;
  bool batch_ = false;
  bool nothing_to_do_ = false;
  bool quality_hidden_ = false;
  bool downloading_ = false;
  QWidget* choice_panel_ = nullptr;
  QWidget* quality_panel_ = nullptr;  // `KvalitaP`
  QWidget* progress_panel_ = nullptr;
  QRadioButton* selected_ = nullptr;  // `VybraneR`
  QRadioButton* all_new_ = nullptr;   // `VsechnyR`
  QRadioButton* low_ = nullptr;       // `LowQ`
  QRadioButton* high_ = nullptr;      // `HiQ`
  QPushButton* start_ = nullptr;      // `StahnoutB`
  QPushButton* close_ = nullptr;      // `ZrusitB`
  QPushButton* cancel_ = nullptr;     // `CancelB`
  QLabel* state_ = nullptr;           // `StavL`
  QLabel* name_ = nullptr;            // `NazevL`
  QLabel* info_ = nullptr;            // `Info`
  QLabel* estimate_ = nullptr;        // `OdhadL`
  QLabel* total_ = nullptr;           // `CelkemL`
  QProgressBar* bar_ = nullptr;       // `Bar`
  QTimer* timer_ = nullptr;           // `CasTimer`
};

}  // namespace mirvo::ui
