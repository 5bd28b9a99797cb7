/*
 * Shows a modal dialog that starts an SQL request once the dialog is on screen and then polls it
 * once a second. showEvent queues StartRequest. StartRequest calls run_.Start and, if that
 * succeeded, starts the timer; each timeout calls pollOnce. pollOnce ticks the run, refreshes the
 * step marks and the progress bar, and calls Finish once the run has finished and is not busy.
 * started_ is shared with reject, so the request is started at most once and never after a cancel.
 */
#include "ui/sql_request_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "ui/qt_text.h"

namespace mirvo::ui {

namespace {

constexpr int kPollMilliseconds = 1000;
// The bar runs from 0 to 1000, so that 64-bit progress values are scaled into int range.
constexpr int kProgressSteps = 1000;

// A pending step shows an empty mark.
QString MarkText(requests::StepMark mark) {
  switch (mark) {
    case requests::StepMark::Done:
      return QStringLiteral("✓");
    case requests::StepMark::Failed:
      return QStringLiteral("✗");
    case requests::StepMark::Pending:
      break;
  }
  return QString();
}

}  // namespace

SqlRequestDialog::SqlRequestDialog(requests::RequestParts parts, requests::SqlRequest request,
                                   text::UserPrompts& prompts, QWidget* parent)
    : QDialog(parent),
      run_(parts),
      request_(std::move(request)),
      prompts_(prompts),
      timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("SQLF"));
  setWindowTitle(QStringLiteral("Aktualizace dat"));
  setModal(true);

  auto* steps = new QGridLayout;
  for (size_t i = 0; i < requests::kStepCaptions.size(); ++i) {
    const int row = static_cast<int>(i);
    marks_[i] = new QLabel(this);
    marks_[i]->setObjectName(QStringLiteral("Krok%1M").arg(row + 1));
    marks_[i]->setMinimumWidth(20);
    auto* caption = new QLabel(ToQ(requests::kStepCaptions[i]), this);
    caption->setObjectName(QStringLiteral("Krok%1L").arg(row + 1));
    steps->addWidget(marks_[i], row, 0);
    steps->addWidget(caption, row, 1);
  }
  steps->setColumnStretch(1, 1);

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ProgressBar1"));
  progress_->setRange(0, kProgressSteps);
  progress_->setValue(0);
  progress_->setTextVisible(false);

  cancel_ = new QPushButton(QStringLiteral("Zrušit"), this);
  cancel_->setObjectName(QStringLiteral("ZrusitB"));
  cancel_->setDefault(true);
  connect(cancel_, &QPushButton::clicked, this, &SqlRequestDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(steps);
  layout->addWidget(progress_);
  layout->addLayout(buttons);
  resize(340, 180);

  timer_->setInterval(kPollMilliseconds);
  connect(timer_, &QTimer::timeout, this, &SqlRequestDialog::pollOnce);
}

void SqlRequestDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Sent once the dialog is on the screen, so that the user sees the first step happen.
  if (!started_) QTimer::singleShot(0, this, [this] { StartRequest(); });
}

void SqlRequestDialog::StartRequest() {
  if (started_) return;
  started_ = true;
  const Status sent = run_.Start(request_);
  // If the run was cancelled while Start ran, reject has already closed the dialog, so nothing
  // more is done.
  if (run_.State() == requests::RunState::Cancelled) return;  // Cancel during the upload
  Refresh();
  if (!sent) {
    prompts_.ShowTyped(run_.AnswerError(), text::MessageType::Error);
    // Calls the base reject after showing the error, bypassing this class's reject and its
    // run_.Cancel.
    QDialog::reject();
    return;
  }
  timer_->start();
}

void SqlRequestDialog::pollOnce() {
  // Covers a timeout that arrives before StartRequest has run.
  if (!started_) StartRequest();
  if (run_.State() != requests::RunState::Polling) return;
  run_.Tick();
  Refresh();
  // A nested tick (the download of the outer one is still running) finishes nothing.
  if (run_.Finished() && !run_.Busy()) Finish();
}

void SqlRequestDialog::Finish() {
  timer_->stop();
  // A run that finishes in any state other than Answered only stops the polling; nothing is closed
  // here.
  if (run_.State() != requests::RunState::Answered) return;
  // An answer that carries an error is shown, and the dialog is still accepted.
  if (!run_.AnswerError().empty()) prompts_.ShowTyped(run_.AnswerError(), text::MessageType::Error);
  accept();
}

void SqlRequestDialog::Refresh() {
  for (size_t i = 0; i < marks_.size(); ++i)
    marks_[i]->setText(MarkText(run_.Mark(static_cast<requests::RequestStep>(i))));
  const uint64_t max = run_.ProgressMax();
  // The position is clamped to max and then scaled: with max 5000 and position 1250,
  // 1250*1000/5000 gives 250. A max of 0 shows an empty bar instead of dividing by zero.
  const uint64_t position = std::min(run_.ProgressPosition(), max);
  progress_->setValue(max == 0 ? 0 : static_cast<int>(position * kProgressSteps / max));
}

void SqlRequestDialog::reject() {
  started_ = true;  // a request not sent yet is not sent any more
  timer_->stop();
  // Cancel is called even when the request was never started.
  run_.Cancel();
  QDialog::reject();
}

}  // namespace mirvo::ui
