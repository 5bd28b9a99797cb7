/*
 * Runs the price-list update from the main window. PriceListDialog downloads the price list or
 * loads it from a file, BatchUpdateDialog picks the parts of a batch, and FileDownloadDialog
 * fetches one file. WindowUpdates is registered as the front end of session updating for its whole
 * lifetime, opens these dialogs when updating asks, and drives the batch by the `OdpojitTimer`.
 * The transfers run inside one blocking call while their dialog is shown, and a timer polls the
 * channel for progress. Cancel goes to the channel rather than closing, and the dialog closes once
 * the blocking call returns.
 */
#include "ui/update_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/file_choice.h"
#include "app/session.h"
#include "app/timers.h"
#include "ui/main_window.h"
#include "ui/picture_download_dialog.h"
#include "ui/qt_text.h"
#include "update/file_download.h"

namespace mirvo::ui {

namespace {

// Poll periods for the two progress displays, and the delay before the single-file dialog begins
// its download.
constexpr int kProgressIntervalMs = 300;
constexpr int kFileProgressIntervalMs = 1000;
constexpr int kFileStartDelayMs = 100;

// Creates a push button owned by `parent` whose object name is the form's control name.
QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// Labels wrap, so a long translated message grows the dialog downwards instead of widening it.
QLabel* Label(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  return label;
}

}  // namespace

// --- TAktualF ------------------------------------------------------------------------------------

PriceListDialog::PriceListDialog(app::Session& session, app::FileChooser& chooser, bool batch,
                                 QWidget* parent)
    : QDialog(parent), session_(session), chooser_(chooser), batch_(batch) {
  setObjectName(QStringLiteral("AktualF"));
  // Every caption goes through the message catalogue, so the Czech strings are lookup keys.
  const text::MessageCatalogue& m = session_.messages();
  setWindowTitle(ToQ(m.LookupWord("Aktualizace ceníku")));
  auto* layout = new QVBoxLayout(this);

  // Holds the two buttons and the tip; download() hides it and shows the progress panel in its
  // place.
  choice_ = new QWidget(this);
  auto* choice = new QVBoxLayout(choice_);
  download_ = Button(choice_, "StahnoutB", ToQ(m.LookupWord("Stáhnout ceník ze serveru")));
  load_ = Button(choice_, "LoadB", ToQ(m.LookupWord("Načíst ceník ze souboru...")));
  choice->addWidget(download_);
  choice->addWidget(load_);
  auto* tip = Label(choice_, "TipL");
  tip->setText(ToQ(m.LookupWord(
      "Po dobu stahování ceníku můžete i nadále pracovat s programem, např. prohlížet zboží nebo "
      "vytvářet objednávku. Neukončujte však systém Mirvo.")));
  choice->addWidget(tip);
  layout->addWidget(choice_);

  progress_ = new QWidget(this);
  progress_->setObjectName(QStringLiteral("ProgressP"));
  auto* panel = new QVBoxLayout(progress_);
  status_ = Label(progress_, "StavL");
  time_ = Label(progress_, "CasL");
  bar_ = new QProgressBar(progress_);
  bar_->setObjectName(QStringLiteral("ProgressBar"));
  // The range 0..100 matches the `percent` that DownloadProgressTexts yields.
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bytes_ = Label(progress_, "StazenoL");
  panel->addWidget(status_);
  panel->addWidget(time_);
  panel->addWidget(bar_);
  panel->addWidget(bytes_);
  progress_->hide();
  layout->addWidget(progress_);

  cancel_ = Button(this, "CancelB", ToQ(m.LookupWord("Zrušit")));
  layout->addWidget(cancel_, 0, Qt::AlignRight);

  // The timer only runs between DownloadStarting and DownloadEnded.
  progress_timer_.setInterval(kProgressIntervalMs);
  connect(&progress_timer_, &QTimer::timeout, this, &PriceListDialog::refreshProgress);
  connect(download_, &QPushButton::clicked, this, &PriceListDialog::download);
  connect(load_, &QPushButton::clicked, this, &PriceListDialog::loadFromFile);
  // Cancel goes through the overridden reject(), so during a download it cancels the transfer
  // instead of closing.
  connect(cancel_, &QPushButton::clicked, this, &PriceListDialog::reject);
  download_->setDefault(true);
}

void PriceListDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // `FormActivate`: inside the batch the dialog starts by itself.
  if (batch_ && !started_) {
    started_ = true;
    // Queued with zero delay so showEvent returns and the dialog paints before download() blocks;
    // `started_` stops a later show from queuing a second run.
    QTimer::singleShot(0, this, &PriceListDialog::download);
  }
}

void PriceListDialog::download() {
  // ShowStatus processes events during the blocking download, so clicks can re-enter here;
  // `running_` turns them away.
  if (running_) return;
  running_ = true;
  started_ = true;
  choice_->hide();
  progress_->show();
  // Blocks until the download and install finish, calling back ShowStatus, DownloadStarting,
  // DownloadEnded and Installing on this dialog.
  const app::InstallReport report = session_.updating().Download(*this, batch_);
  running_ = false;
  progress_timer_.stop();
  // Balances the wait cursor that Installing sets.
  QApplication::restoreOverrideCursor();
  // For example, Installed gives Succeeded, Cancelled gives Cancelled, and any other outcome gives
  // Failed.
  switch (report.download.outcome) {
    case update::DownloadOutcome::Installed:
      result_ = app::PriceListDownloadResult::Succeeded;
      break;
    case update::DownloadOutcome::Cancelled:
      result_ = app::PriceListDownloadResult::Cancelled;
      break;
    default:
      result_ = app::PriceListDownloadResult::Failed;
      break;
  }
  // Only success accepts. Cancel and failure both close as Rejected, and the caller tells them
  // apart through result().
  if (result_ == app::PriceListDownloadResult::Succeeded) {
    accept();
  } else {
    done(QDialog::Rejected);
  }
}

void PriceListDialog::loadFromFile() {
  // Also refused while a download runs.
  if (running_) return;
  app::FileChoice choice;
  choice.kind = app::FileChoice::Kind::Open;
  choice.filter = std::string(update::kPriceListFileFilter);
  choice.title = session_.messages().LookupWord("Načíst ceník ze souboru");
  choice.default_extension = "cen";
  const std::optional<std::filesystem::path> file = chooser_.Choose(choice);
  // A cancelled file choice leaves the dialog open with both buttons.
  if (!file) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool loaded = session_.updating().LoadFromFile(*file);
  QApplication::restoreOverrideCursor();
  if (!loaded) return;  // the error box was shown; the dialog stays for another try
  // `result_` changes only on success; otherwise it keeps its initial Cancelled.
  result_ = app::PriceListDownloadResult::Succeeded;
  accept();
}

void PriceListDialog::refreshProgress() {
  channel::HttpsChannel& channel = session_.channel();
  // Tick is called before Progress is read, so the figures are current.
  channel.Tick();
  const update::ProgressTexts t =
      update::DownloadProgressTexts(session_.messages(), channel.Progress());
  // When the texts are not to be shown, the labels keep their last values.
  if (!t.shown) return;
  time_->setText(ToQ(t.time_text));
  bar_->setValue(t.percent);
  bytes_->setText(ToQ(t.bytes_text));
}

void PriceListDialog::ShowStatus(std::string_view text) {
  status_->setText(ToQ(text));
  // Repaints the status during the blocking download and lets Cancel clicks through.
  QCoreApplication::processEvents();
}

void PriceListDialog::DownloadStarting() {
  progress_timer_.start();
}

void PriceListDialog::DownloadEnded() {
  progress_timer_.stop();
  // One last refresh after stopping, so the panel ends on the final figures.
  refreshProgress();
}

void PriceListDialog::Installing() {
  // The dialog is hidden for the install. download() restores the cursor once the install returns.
  hide();
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void PriceListDialog::reject() {
  // Escape lands here as well.
  if (running_) {
    session_.channel().CancelTransfer();
    return;  // the download ends and closes the dialog
  }
  QDialog::reject();
}

// --- TAktualVseF ---------------------------------------------------------------------------------

BatchUpdateDialog::BatchUpdateDialog(const app::Session& session, const BatchOffer& offer,
                                     QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("AktualVseF"));
  const text::MessageCatalogue& m = session.messages();
  setWindowTitle(ToQ(m.LookupWord("Hromadná aktualizace dat")));
  auto* layout = new QVBoxLayout(this);
  // A box that is not offered is hidden and never ticked. For example, `customer_data` false gives
  // a hidden, unchecked `FakturyCB`. Each toggle rechecks the Start button.
  auto box = [&](const char* name, const char* caption, bool shown, bool ticked) {
    auto* check = new QCheckBox(ToQ(m.LookupWord(caption)), this);
    check->setObjectName(QString::fromLatin1(name));
    check->setVisible(shown);
    check->setChecked(shown && ticked);
    layout->addWidget(check);
    connect(check, &QCheckBox::toggled, this, &BatchUpdateDialog::UpdateStart);
    return check;
  };
  price_list_ = box("CenikCB", "Ceník", true, true);
  pictures_ = box("ObrazkyCB", "Obrázky", true, false);
  // The pictures box is always present, but it is disabled and unticked when pictures are not
  // offered.
  pictures_->setEnabled(offer.pictures);
  invoices_ = box("FakturyCB", "Faktury", offer.customer_data, true);
  upgrade_ = box("UpgradeCB", "Kontrola nové verze aplikace", offer.upgrade, false);
  history_ = box("HistorieCB", "Historie objednávek", offer.history, false);

  auto* picture_panel = new QGroupBox(this);
  picture_panel->setObjectName(QStringLiteral("ObrazkyP"));
  auto* pictures = new QVBoxLayout(picture_panel);
  selected_ = new QRadioButton(ToQ(m.LookupWord("Vybrané obrázky")), picture_panel);
  selected_->setObjectName(QStringLiteral("VybraneR"));
  all_ = new QRadioButton(ToQ(m.LookupWord("Všechny nové obrázky")), picture_panel);
  all_->setObjectName(QStringLiteral("VsechnyR"));
  // The defaults are all new pictures in low quality.
  all_->setChecked(true);
  pictures->addWidget(selected_);
  pictures->addWidget(all_);
  auto* quality = new QWidget(picture_panel);
  quality->setObjectName(QStringLiteral("KvalitaP"));
  auto* quality_row = new QHBoxLayout(quality);
  auto* low = new QRadioButton(ToQ(m.LookupWord("Nižší kvalita")), quality);
  low->setObjectName(QStringLiteral("LowQ"));
  low->setChecked(true);
  high_ = new QRadioButton(ToQ(m.LookupWord("Vysoká kvalita")), quality);
  high_->setObjectName(QStringLiteral("HiQ"));
  quality_row->addWidget(low);
  quality_row->addWidget(high_);
  // With the quality row hidden, `low` stays checked, so an all-new selection yields 2.
  quality->setVisible(!offer.quality_hidden);
  pictures->addWidget(quality);
  picture_panel->setVisible(offer.pictures);
  layout->addWidget(picture_panel);

  auto* buttons = new QHBoxLayout;
  start_ = Button(this, "StartB", ToQ(m.LookupWord("Spustit")));
  auto* cancel = Button(this, "CancelB", ToQ(m.LookupWord("Zrušit")));
  buttons->addStretch(1);
  buttons->addWidget(start_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(start_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  start_->setDefault(true);
  // The price list starts ticked, so Start starts enabled.
  UpdateStart();
}

void BatchUpdateDialog::UpdateStart() {
  bool any = false;
  for (QCheckBox* box : {price_list_, pictures_, invoices_, upgrade_, history_})
    if (!box->isHidden() && box->isEnabled() && box->isChecked()) any = true;
  start_->setEnabled(any);
}

update::BatchSelection BatchUpdateDialog::selection() const {
  auto ticked = [](QCheckBox* box) {
    return !box->isHidden() && box->isEnabled() && box->isChecked();
  };
  update::BatchSelection s;
  s.price_list = ticked(price_list_);
  // For example, VybraneR gives 1 whatever the quality; VsechnyR gives 3 with HiQ and 2 otherwise.
  if (ticked(pictures_)) s.pictures = selected_->isChecked() ? 1 : (high_->isChecked() ? 3 : 2);
  s.customer_data = ticked(invoices_);
  s.upgrade = ticked(upgrade_);
  s.order_history = ticked(history_);
  return s;
}

// --- TFileDownloadF ------------------------------------------------------------------------------

FileDownloadDialog::FileDownloadDialog(app::Session& session, std::string remote, std::string local,
                                       QWidget* parent)
    : QDialog(parent), session_(session), remote_(std::move(remote)), local_(std::move(local)) {
  setObjectName(QStringLiteral("FileDownloadF"));
  setWindowTitle(ToQ(session_.messages().LookupWord("Stažení souboru")));
  auto* layout = new QVBoxLayout(this);
  auto* name = Label(this, "SouborL");
  name->setText(ToQ(remote_));
  time_ = Label(this, "CasL");
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bytes_ = Label(this, "StazenoL");
  auto* cancel = Button(this, "CancelB", ToQ(session_.messages().LookupWord("Zrušit")));
  // The file name, time, bar and bytes are stacked top to bottom, with Cancel at the right.
  for (QWidget* w : std::initializer_list<QWidget*>{name, time_, bar_, bytes_})
    layout->addWidget(w);
  layout->addWidget(cancel, 0, Qt::AlignRight);
  connect(cancel, &QPushButton::clicked, this, &FileDownloadDialog::reject);
  progress_timer_.setInterval(kFileProgressIntervalMs);
  connect(&progress_timer_, &QTimer::timeout, this, &FileDownloadDialog::Refresh);
  // The timer fires inside exec's event loop, so the dialog is on screen before Start blocks.
  QTimer::singleShot(kFileStartDelayMs, this, &FileDownloadDialog::Start);
}

void FileDownloadDialog::Start() {
  // Set first, so Cancel during the download reaches the channel instead of closing.
  running_ = true;
  progress_timer_.start();
  result_ = update::DownloadOneFile(session_.channel(), session_.messages(), session_.prompts(),
                                    remote_, local_);
  progress_timer_.stop();
  running_ = false;
  // Cancel closes as Rejected too, because DownloadOneFile returns false when cancelled.
  done(result_ ? QDialog::Accepted : QDialog::Rejected);
}

void FileDownloadDialog::Refresh() {
  session_.channel().Tick();
  const update::ProgressTexts t =
      update::DownloadProgressTexts(session_.messages(), session_.channel().Progress());
  if (!t.shown) return;
  time_->setText(ToQ(t.time_text));
  bar_->setValue(t.percent);
  bytes_->setText(ToQ(t.bytes_text));
}

void FileDownloadDialog::reject() {
  // Start returns once the transfer stops and then closes the dialog itself.
  if (running_) {
    session_.channel().CancelTransfer();
    return;
  }
  QDialog::reject();
}

// --- The window's side
// -----------------------------------------------------------------------------

WindowUpdates::WindowUpdates(MainWindow& window, app::Session& session, app::FileChooser& chooser)
    : window_(window), session_(session), chooser_(&chooser) {
  // Updating calls back through this pointer, and the destructor clears it so it never points at a
  // destroyed object.
  session_.updating().AttachFrontEnd(this);
}

WindowUpdates::~WindowUpdates() {
  session_.updating().AttachFrontEnd(nullptr);
}

bool WindowUpdates::RefusedInBrowseMode() {
  // A transfer under way (a window of the batch) keeps the channel: no second one beside it.
  if (session_.channel().Busy() || session_.updating().steps().busy()) return true;
  if (!session_.modes().browse_only) return false;
  session_.prompts().ShowTyped(
      session_.messages().LookupWord("Tato funkce není v režimu pro prohlížení povolena."),
      text::MessageType::Warning);
  return true;
}

void WindowUpdates::CenikAExecute() {
  if (RefusedInBrowseMode()) return;
  (void)OpenPriceListDialog(false);
}

BatchOffer WindowUpdates::Offer() const {
  BatchOffer offer;
  // The customer-data request, the upgrade and the order history join the batch once the program
  // has them; until then their boxes are not offered. Pictures are offered unless switched off.
  offer.quality_hidden = session_.KlientFlag("SkrytCDKvalitu");
  // Pictures are offered unless the `ObrazkyZakaz` flag of the `Odberatel` section is set.
  offer.pictures = !session_.settings().ReadFlag("Odberatel", "ObrazkyZakaz");
  return offer;
}

void WindowUpdates::AktualVseAExecute() {
  if (RefusedInBrowseMode()) return;
  BatchUpdateDialog dialog(session_, Offer(), &window_);
  // A cancelled dialog starts nothing.
  if (dialog.exec() != QDialog::Accepted) return;
  session_.updating().StartBatch(dialog.selection());
}

app::PriceListDownloadResult WindowUpdates::OpenPriceListDialog(bool batch) {
  PriceListDialog dialog(session_, *chooser_, batch, &window_);
  // Modal. Closing without any action leaves the result at Cancelled.
  dialog.exec();
  return dialog.result();
}

void WindowUpdates::StartStepTimer() {
  window_.setTimerRunning(app::timer::kOdpojitTimer, true);
}

update::StepOutcome WindowUpdates::OpenPictureDialog(int selection) {
  PictureDownloadDialog* dialog = window_.openPictureDownload(/*batch=*/true);
  // Without a picture window the step counts as done, and the batch goes on at once.
  if (dialog == nullptr) return update::StepOutcome::Done;
  // The window is the context, so the callback is dropped if the window dies first. When the steps
  // accept the close, the timer restarts.
  QObject::connect(dialog, &QObject::destroyed, &window_, [this] {
    if (session_.updating().steps().WindowClosed()) StartStepTimer();
  });
  // The QPointer skips the preset if the dialog is gone before the queued call runs. For example,
  // selection 3 gives startPreset(false, false) and 1 gives (true, true).
  const QPointer<PictureDownloadDialog> alive(dialog);
  QTimer::singleShot(0, dialog, [alive, selection] {
    if (alive) alive->startPreset(selection == 1, selection != 3);
  });
  return update::StepOutcome::WindowOpened;
}

void WindowUpdates::OpenConfigurationDialog() {
  window_.openConfigurationDialog();
}

// One step a turn: the timer is stopped on entry and started again by a step that goes on.
void WindowUpdates::StepTimerFired() {
  // Stopping first keeps a slow step from being re-entered by the next timeout. tick() returning
  // true asks for another turn.
  window_.setTimerRunning(app::timer::kOdpojitTimer, false);
  if (session_.updating().steps().tick()) StartStepTimer();
}

}  // namespace mirvo::ui
