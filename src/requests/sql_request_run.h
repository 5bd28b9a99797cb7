// Sending a SQL request file and waiting for its answer: the step machine behind the
// "Aktualizace dat" dialog. Start() saves and uploads the request; the dialog's one-second timer
// calls Tick(), which tries to download the answer until it is there; the answer's tables are
// then put into `Data` (only those the request asked for) or its messages kept for the caller.
// No timer, no waiting and no widget here: the front end owns the timer and the dialog.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "channel/https_channel.h"
#include "config/program_folder.h"
#include "config/supplier_config.h"
#include "requests/sql_request.h"
#include "securefile/securefile.h"
#include "text/messages.h"
#include "text/result.h"

namespace mirvo::requests {

namespace fs = std::filesystem;

// What a request needs of the program: the channel, the container cipher, the program folder,
// the supplier's folders on the server and the messages.
struct RequestParts {
  channel::HttpsChannel& channel;
  const securefile::SecureFiles& files;
  const config::ProgramFolder& folder;
  const config::SupplierConfig& supplier;
  const text::MessageCatalogue& messages;
};

// The local request file and the local answer file, in `Tmp`.
inline constexpr std::string_view kLocalRequestFile = "sql.des";
inline constexpr std::string_view kLocalAnswerFile = "data.tmp";

// The answer could not be opened or its tables not stored.
inline constexpr std::string_view kDataErrorKey = "DataError";
inline constexpr std::string_view kDataError =
    "Chyba při dekódování souboru. Aktualizujte prosím data ještě jednou.";

// The steps the dialog shows, in order.
enum class RequestStep { Send, Wait, Download, Logout };
inline constexpr std::array<std::string_view, 4> kStepCaptions = {
    "Odeslání požadavku", "Čekání na odpověď", "Stahování údajů", "Odhlášení od serveru"};

enum class StepMark { Pending, Done, Failed };

enum class RunState {
  Idle,       // not started
  Polling,    // the request is on the server; ticks look for the answer
  Answered,   // the answer arrived and was taken (see AnswerError for its fate)
  Failed,     // the request could not be sent
  Cancelled,  // the user gave up waiting
};

class SqlRequestRun {
 public:
  explicit SqlRequestRun(RequestParts parts) : parts_(parts) {}

  // Saves the request sealed to "Tmp/sql.des", uploads it (a table request as a fresh name +
  // ".drq", a text request as the answer's name + ".sql" in the supplier's `KeyRDir`) and
  // removes the local file. An error, with every step marked failed, when it could not be sent;
  // an error with the state Cancelled when Cancel came during the upload.
  Status Start(const SqlRequest& request);

  // One look for the answer (the dialog's 1000 ms timer). While a download runs, the channel
  // lets the user interface process events and the timer fires again: such a nested tick only
  // updates the progress.
  void Tick();

  // Stops waiting; a running upload or download is aborted.
  void Cancel();

  RunState State() const { return state_; }
  bool Finished() const { return state_ != RunState::Idle && state_ != RunState::Polling; }
  StepMark Mark(RequestStep step) const { return marks_[static_cast<size_t>(step)]; }
  bool Busy() const { return busy_; }
  // The progress bar: its maximum is set once from the answer's size, its position follows the
  // bytes downloaded.
  uint64_t ProgressMax() const { return progress_max_; }
  uint64_t ProgressPosition() const { return progress_position_; }

  // Why the request failed or its answer could not be taken (empty when all went well): the
  // channel's connection errors, or the DataError text.
  const std::string& AnswerError() const { return error_; }
  // A text answer: the server's messages.
  const std::vector<std::string>& Messages() const { return messages_; }
  // A table answer: the table files put into `Data`.
  const std::vector<std::string>& StoredFiles() const { return stored_; }
  // Where the request went and where its answer is looked for (for the logs and tests).
  const std::string& RemoteRequest() const { return remote_request_; }
  const std::string& RemoteAnswer() const { return remote_answer_; }

 private:
  void Fail(std::string error);
  void MarkAll(StepMark mark);
  void UpdateProgress();
  void TakeAnswer();
  void TakeTables();
  void TakeMessages();
  std::string DataErrorText() const;

  RequestParts parts_;
  SqlRequest request_;
  RunState state_ = RunState::Idle;
  std::array<StepMark, 4> marks_{};
  bool busy_ = false;
  bool sending_ = false;  // the upload of Start is running
  uint64_t progress_max_ = 0;
  uint64_t progress_position_ = 0;
  channel::UploadTarget target_;
  std::string remote_request_;
  std::string remote_answer_;
  fs::path tmp_folder_;
  std::string error_;
  std::vector<std::string> messages_;
  std::vector<std::string> stored_;
};

}  // namespace mirvo::requests
