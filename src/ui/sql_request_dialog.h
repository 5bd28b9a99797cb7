// `TSQLF` ("Aktualizace dat"): sends a SQL request file to the supplier's server and waits for
// its answer, showing the four steps and the download's progress. The work is the step machine
// requests::SqlRequestRun; this dialog owns its one-second timer and its Cancel button.
#pragma once

#include <QDialog>

#include <array>

#include "requests/sql_request.h"
#include "requests/sql_request_run.h"
#include "text/user_prompts.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace mirvo::ui {

class SqlRequestDialog : public QDialog {
  Q_OBJECT
 public:
  // The request is sent when the dialog is shown. Accepted when the answer arrived (its tables
  // are in `Data` or its messages in run().Messages(); run().AnswerError() says when it could not
  // be taken); rejected when the user cancelled or the request could not be sent (failed()).
  SqlRequestDialog(requests::RequestParts parts, requests::SqlRequest request,
                   text::UserPrompts& prompts, QWidget* parent);

  const requests::SqlRequestRun& run() const { return run_; }
  bool failed() const { return run_.State() == requests::RunState::Failed; }

  // Sends the request unless that was done; then one look for the answer, as the timer does.
  void pollOnce();
  QPushButton* cancelButton() const { return cancel_; }
  QProgressBar* progressBar() const { return progress_; }
  QLabel* stepMark(requests::RequestStep step) const { return marks_[static_cast<size_t>(step)]; }

  // Esc and the Cancel button: stops waiting.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void StartRequest();
  void Refresh();
  void Finish();

  requests::SqlRequestRun run_;
  requests::SqlRequest request_;
  text::UserPrompts& prompts_;
  bool started_ = false;
  QTimer* timer_;
  std::array<QLabel*, 4> marks_{};
  QProgressBar* progress_;
  QPushButton* cancel_;
};

}  // namespace mirvo::ui
