/*
 * Runs the picture download as a modeless dialog that stays on top and deletes itself when closed.
 * The choice panel (selected or all new pictures, low or high quality) is set up from the
 * session's `Prepare`. `download` swaps it for the progress panel and runs the blocking
 * `Download`, whose callbacks report each picture and pump events. A one-second timer started with
 * the first picture fills the estimate, bar and byte counts from `ProgressTick`. While
 * `downloading_` is set, `reject` and the close event are refused, so only the Cancel button,
 * which asks the session to cancel, can end a download early.
 */
#include "ui/picture_download_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/session.h"
#include "ui/qt_text.h"

namespace mirvo::ui {

namespace {

// Only an object name is set; the text comes later from progress updates.
QLabel* NamedLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

PictureDownloadDialog::PictureDownloadDialog(app::Session& session, QWidget* parent, bool batch)
    : QDialog(parent), session_(session), batch_(batch) {
  setObjectName(QStringLiteral("TObrazkyF"));
  setWindowTitle(QStringLiteral("Stažení obrázků"));
  setToolTip(QStringLiteral("Aktualizace obrázků"));
  setModal(false);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Closing destroys the dialog, including the `accept` at the end of `download`, so callers must
  // not keep the pointer past that.
  setAttribute(Qt::WA_DeleteOnClose, true);
  auto* layout = new QVBoxLayout(this);
  BuildChoicePanel();
  layout->addWidget(choice_panel_);
  BuildProgressPanel();
  layout->addWidget(progress_panel_);
  // The progress panel stays hidden until `download` swaps the panels.
  progress_panel_->hide();

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("CasTimer"));
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &PictureDownloadDialog::Tick);
  connect(selected_, &QRadioButton::toggled, this, &PictureDownloadDialog::UpdateQualityPanel);
  connect(all_new_, &QRadioButton::toggled, this, &PictureDownloadDialog::UpdateQualityPanel);
  connect(start_, &QPushButton::clicked, this, &PictureDownloadDialog::download);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  // Cancel only asks the session to stop. `Download` returns later, and `download` then runs its
  // ending steps as usual.
  connect(cancel_, &QPushButton::clicked, this, [this] { session_.pictures().CancelDownload(); });
  // This needs the built widgets. Because the `toggled` connections are already in place, checking
  // a radio here also updates the quality panel.
  ApplySetup();
}

void PictureDownloadDialog::BuildChoicePanel() {
  choice_panel_ = new QWidget(this);
  auto* choices = new QVBoxLayout(choice_panel_);
  selected_ = new QRadioButton(QStringLiteral("Vybrané obrázky"), choice_panel_);
  selected_->setObjectName(QStringLiteral("VybraneR"));
  all_new_ = new QRadioButton(QStringLiteral("Všechny nové obrázky"), choice_panel_);
  all_new_->setObjectName(QStringLiteral("VsechnyR"));
  choices->addWidget(selected_);
  choices->addWidget(all_new_);
  quality_panel_ = new QWidget(choice_panel_);
  quality_panel_->setObjectName(QStringLiteral("KvalitaP"));
  auto* quality = new QVBoxLayout(quality_panel_);
  low_ = new QRadioButton(QStringLiteral("V nižší kvalitě (rychlejší stahování)"), quality_panel_);
  low_->setObjectName(QStringLiteral("LowQ"));
  high_ =
      new QRadioButton(QStringLiteral("Ve vysoké kvalitě (pomalejší stahování)"), quality_panel_);
  high_->setObjectName(QStringLiteral("HiQ"));
  // Low quality is the default until the setup or `startPreset` changes it.
  low_->setChecked(true);
  quality->addWidget(low_);
  quality->addWidget(high_);
  choices->addWidget(quality_panel_);
  auto* buttons = new QHBoxLayout();
  start_ = new QPushButton(QStringLiteral("&Stáhnout"), choice_panel_);
  start_->setObjectName(QStringLiteral("StahnoutB"));
  start_->setDefault(true);
  close_ = new QPushButton(QStringLiteral("Zrušit"), choice_panel_);
  close_->setObjectName(QStringLiteral("ZrusitB"));
  buttons->addStretch();
  buttons->addWidget(start_);
  buttons->addWidget(close_);
  choices->addLayout(buttons);
}

void PictureDownloadDialog::BuildProgressPanel() {
  progress_panel_ = new QWidget(this);
  auto* progress = new QVBoxLayout(progress_panel_);
  state_ = NamedLabel("StavL", progress_panel_);
  name_ = NamedLabel("NazevL", progress_panel_);
  bar_ = new QProgressBar(progress_panel_);
  bar_->setObjectName(QStringLiteral("Bar"));
  bar_->setRange(0, 100);
  info_ = NamedLabel("Info", progress_panel_);
  estimate_ = NamedLabel("OdhadL", progress_panel_);
  total_ = NamedLabel("CelkemL", progress_panel_);
  cancel_ = new QPushButton(QStringLiteral("Zrušit"), progress_panel_);
  cancel_->setObjectName(QStringLiteral("CancelB"));
  for (QWidget* w :
       std::initializer_list<QWidget*>{state_, name_, bar_, info_, estimate_, total_, cancel_})
    progress->addWidget(w);
}

// `FormCreate`: the candidates and the lists decide the choices.
void PictureDownloadDialog::ApplySetup() {
  const app::PictureDialogSetup setup = session_.pictures().Prepare();
  quality_hidden_ = setup.quality_hidden;
  all_new_->setEnabled(setup.new_count > 0);
  // The count is appended to each caption, e.g. " (12)", and a choice with a count of zero is
  // disabled.
  all_new_->setText(all_new_->text() + QStringLiteral(" (%1)").arg(setup.new_count));
  selected_->setEnabled(setup.selected_count > 0);
  selected_->setText(selected_->text() + QStringLiteral(" (%1)").arg(setup.selected_count));
  if (setup.selected_checked) {
    selected_->setChecked(true);
  } else {
    all_new_->setChecked(true);
  }
  UpdateQualityPanel();
  // With both counts zero the flag is set. Only outside the batch is the warning shown; a batch
  // still calls `download`, which then skips `Download` and only reloads.
  if (setup.new_count == 0 && setup.selected_count == 0) {
    nothing_to_do_ = true;
    if (!batch_) session_.prompts().ShowTyped(setup.nothing_text, text::MessageType::Warning);
  }
}

// `VybraneRClick`.
void PictureDownloadDialog::UpdateQualityPanel() {
  // Quality matters only for all new pictures, and the setup can hide it even then.
  quality_panel_->setVisible(all_new_->isChecked() && !quality_hidden_);
}

void PictureDownloadDialog::startPreset(bool selected, bool low_quality) {
  // If the requested choice is disabled, all new pictures is taken when enabled; if neither is
  // enabled, no radio changes and `download` finds nothing to fetch.
  if (selected && selected_->isEnabled()) {
    selected_->setChecked(true);
  } else if (all_new_->isEnabled()) {
    all_new_->setChecked(true);
  }
  (low_quality ? low_ : high_)->setChecked(true);
  download();
}

void PictureDownloadDialog::PictureStarted(int count, int total, const QString& caption,
                                           const QString& name) {
  (void)count;
  (void)total;
  state_->setText(caption);
  name_->setText(name);
  bar_->setValue(0);
  // The timer starts with the first picture and runs until `download` stops it after `Download`
  // returns.
  if (!timer_->isActive()) timer_->start();
}

// `CasTimerTimer`.
void PictureDownloadDialog::Tick() {
  const pictures::ProgressTexts t = session_.pictures().ProgressTick();
  estimate_->setText(ToQ(t.estimate));
  // The estimate is refreshed every tick, while the bar, byte texts and window title change only
  // while bytes are moving.
  if (!t.bytes_moving) return;
  bar_->setValue(t.bar);
  info_->setText(ToQ(t.info));
  total_->setText(ToQ(t.total));
  setWindowTitle(ToQ(t.caption));
}

// `StahnoutBClick`.
void PictureDownloadDialog::download() {
  // The event-pumping callback can deliver a second click on Stáhnout or another `startPreset`
  // during `Download`; this flag makes those calls return.
  if (downloading_) return;
  const bool selected = selected_->isChecked() && selected_->isEnabled();
  // With nothing to download (a batch update) the reload still runs, so that the batch goes on.
  const bool anything = selected || all_new_->isEnabled();
  choice_panel_->hide();
  progress_panel_->show();
  cancel_->setFocus();
  downloading_ = true;
  if (anything) {
    (void)session_.pictures().Download(
        app::PictureRequest{.selected = selected, .low_quality = low_->isChecked()},
        [this](int count, int total, std::string_view caption, std::string_view name) {
          PictureStarted(count, total, ToQ(caption), ToQ(name));
        },
        [] { QCoreApplication::processEvents(); });
  }
  // In this order: the timer stops, the flag is cleared so closing works again, and the dialog is
  // hidden before the reload. `accept` then closes and deletes it.
  timer_->stop();
  downloading_ = false;
  hide();
  session_.pictures().ReloadAfterDownload();
  accept();
}

void PictureDownloadDialog::reject() {
  // Escape and Zrušit are ignored while downloading.
  if (downloading_) return;
  QDialog::reject();
}

// `FormCloseQuery`: not while pictures come down.
void PictureDownloadDialog::closeEvent(QCloseEvent* event) {
  if (downloading_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace mirvo::ui
