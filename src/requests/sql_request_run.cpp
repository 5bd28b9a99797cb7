#include "requests/sql_request_run.h"

#include <map>
#include <system_error>

#include "requests/request_name.h"
#include "securefile/pack.h"
#include "text/ascii.h"
#include "text/files.h"

namespace mirvo::requests {

namespace {

constexpr std::string_view kAnswerExtension = ".des";

// The answer's name without ".des": the text request goes to the server under it + ".sql".
std::string AnswerBaseName(const std::string& answer) {
  const size_t n = answer.size();
  if (n > kAnswerExtension.size() &&
      text::EqualsIgnoringAsciiCase(std::string_view(answer).substr(n - kAnswerExtension.size()),
                                    kAnswerExtension))
    return answer.substr(0, n - kAnswerExtension.size());
  return answer;
}

void RemoveQuietly(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
}

// The `Tmp` folder of the program folder, made when missing.
Result<fs::path> TmpFolder(const config::ProgramFolder& folder) {
  auto tmp = folder.Resolve("Tmp");
  if (!tmp) return tmp;
  std::error_code ec;
  fs::create_directories(*tmp, ec);
  if (ec) return Result<fs::path>::Error("Nelze vytvořit adresář " + tmp->string());
  return tmp;
}

}  // namespace

void SqlRequestRun::MarkAll(StepMark mark) {
  marks_.fill(mark);
}

void SqlRequestRun::Fail(std::string error) {
  MarkAll(StepMark::Failed);
  state_ = RunState::Failed;
  error_ = std::move(error);
}

std::string SqlRequestRun::DataErrorText() const {
  return parts_.messages.LookupText(kDataErrorKey, kDataError);
}

Status SqlRequestRun::Start(const SqlRequest& request) {
  request_ = request;
  state_ = RunState::Idle;
  MarkAll(StepMark::Pending);
  busy_ = false;
  error_.clear();
  messages_.clear();
  stored_.clear();
  progress_max_ = progress_position_ = 0;

  const std::string answer = AnswerFileName(request.lines);
  if (!text::IsPlainName(answer)) {
    Fail("The request names no plain answer file: \"" + answer + "\"");
    return Status::Error(error_);
  }
  const std::string request_name =
      request.table_answer ? RandomRequestName() + ".drq" : AnswerBaseName(answer) + ".sql";
  if (request_name.size() <= 4) {
    Fail("No random name for the request could be drawn.");
    return Status::Error(error_);
  }
  remote_request_ = "/" + parts_.supplier.Value("FTP", "KeyRDir") + "/" + request_name;
  remote_answer_ = "/" + parts_.supplier.Value("FTP", "KeyDir") + "/" + answer;

  auto tmp = TmpFolder(parts_.folder);
  if (!tmp) {
    Fail(tmp.message());
    return tmp.status();
  }
  tmp_folder_ = *tmp;
  const fs::path local = tmp_folder_ / kLocalRequestFile;
  // An answer file left by an earlier run must not pass for this one's.
  RemoveQuietly(tmp_folder_ / kLocalAnswerFile);
  Status saved = parts_.files.SaveListToSecureFile(request.lines, local);
  bool sent = false;
  if (saved) {
    sending_ = true;
    sent = parts_.channel.UploadFile(local, remote_request_, &target_);
    sending_ = false;
  }
  RemoveQuietly(local);
  // Cancelled while the upload ran: whatever reached the server is answered to nobody.
  if (state_ == RunState::Cancelled) return Status::Error("Cancelled.");
  if (!saved) {
    Fail(saved.message());
    return saved;
  }
  if (!sent) {
    Fail(parts_.channel.ConnectionErrorText());
    return Status::Error(error_);
  }
  marks_[static_cast<size_t>(RequestStep::Send)] = StepMark::Done;
  state_ = RunState::Polling;
  return Status::Ok();
}

void SqlRequestRun::UpdateProgress() {
  const channel::TransferProgress& progress = parts_.channel.Progress();
  if (progress_max_ == 0) progress_max_ = progress.BytesTotal;
  progress_position_ = progress.BytesDone;
}

void SqlRequestRun::Tick() {
  if (state_ != RunState::Polling) return;
  if (busy_) {
    UpdateProgress();
    return;
  }
  busy_ = true;
  const fs::path local = tmp_folder_ / kLocalAnswerFile;
  const bool downloaded = parts_.channel.DownloadFile(remote_answer_, local, &target_);
  if (state_ != RunState::Polling) {
    // Cancelled while the download ran.
    if (downloaded) RemoveQuietly(local);
    return;
  }
  if (!downloaded) {
    // Not there yet: the next tick tries again.
    parts_.channel.ResetTransferCounts();
    busy_ = false;
    return;
  }
  UpdateProgress();
  // The answer is taken once: a later poll must not find it again.
  (void)parts_.channel.DeleteRemoteFile(remote_answer_, &target_);
  MarkAll(StepMark::Done);
  state_ = RunState::Answered;
  TakeAnswer();
  RemoveQuietly(local);
  busy_ = false;
}

void SqlRequestRun::Cancel() {
  if (busy_ || sending_) parts_.channel.CancelTransfer();
  if (state_ == RunState::Polling || state_ == RunState::Idle) state_ = RunState::Cancelled;
  busy_ = false;
}

void SqlRequestRun::TakeAnswer() {
  if (request_.table_answer)
    TakeTables();
  else
    TakeMessages();
}

void SqlRequestRun::TakeMessages() {
  auto lines = parts_.files.LoadListFromSecureFile(tmp_folder_ / kLocalAnswerFile);
  if (!lines) {
    error_ = DataErrorText();
    return;
  }
  messages_ = std::move(*lines);
}

// The answer's members are checked whole before anything is written; only the tables the
// request asked for, under plain names, go through a staging folder in `Tmp` and then, one
// rename each, into `Data`. Whatever else the answer holds is dropped.
void SqlRequestRun::TakeTables() {
  auto payload = parts_.files.LoadBytes(tmp_folder_ / kLocalAnswerFile, false);
  if (!payload) {
    error_ = DataErrorText();
    return;
  }
  auto members = securefile::ParsePackPayload(*payload);
  if (!members) {
    error_ = DataErrorText();
    return;
  }
  // One member per requested name (the last of equal names, as the pack writer keeps it).
  std::map<std::string, securefile::PackMember> chosen;
  for (const std::string& wanted : RequestedFiles(request_.lines)) {
    if (!text::IsPlainName(wanted)) continue;
    for (const securefile::PackMember& member : *members) {
      if (text::EqualsIgnoringAsciiCase(member.name, wanted))
        chosen.insert_or_assign(wanted, member);
    }
  }
  if (chosen.empty()) return;

  const fs::path staging = tmp_folder_ / (request_.name + ".unpack");
  std::error_code ec;
  fs::remove_all(staging, ec);
  fs::create_directory(staging, ec);
  auto data = parts_.folder.Resolve("Data");
  if (ec || !data) {
    error_ = DataErrorText();
    return;
  }
  fs::create_directories(*data, ec);
  std::vector<securefile::PackMember> staged;
  for (auto& [wanted, member] : chosen) {
    member.name = wanted;
    staged.push_back(member);
  }
  if (!securefile::WritePackMembers(staged, staging)) {
    error_ = DataErrorText();
  } else {
    for (const securefile::PackMember& member : staged) {
      auto target = parts_.folder.Resolve("Data/" + member.name);
      if (!target ||
          !text::RenameFile(staging / member.name, *target, text::IfTargetExists::Replace)) {
        error_ = DataErrorText();
        break;
      }
      stored_.push_back(member.name);
    }
  }
  fs::remove_all(staging, ec);
}

}  // namespace mirvo::requests
