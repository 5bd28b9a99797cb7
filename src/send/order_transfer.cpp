/*
 * Carries one send record through upload and then rename, saving it through the journal after each
 * change so that a later call resumes from the saved state. FailureReason turns the channel's last
 * answers into the text the user sees.
 */
#include "send/order_transfer.h"

#include <optional>

#include "channel/https_channel.h"
#include "channel/wire.h"
#include "send/send_names.h"

namespace mirvo::send {

namespace {

std::string StatusOf(const channel::Lines& answers) { return channel::ValueOf(answers, "status"); }

void Mark(TransferSteps* steps, int step, bool done) {
  if (steps != nullptr) steps->MarkStep(step, done);
}

}  // namespace

// A status other than empty or "0" means the server refused: status "3" gives "Server požadavek
// odmítl (status 3). " followed by the connection text.
std::string FailureReason(const channel::HttpsChannel& channel) {
  const std::string status = StatusOf(channel.LastAnswers());
  std::string text = channel.ConnectionErrorText();
  if (!status.empty() && status != "0")
    return "Server požadavek odmítl (status " + status + "). " + text;
  return text;
}

TransferOutcome TransferRecord(channel::HttpsChannel& channel, SendJournal& journal,
                               SendRecord& record, TransferSteps* steps,
                               const std::function<std::string()>& now) {
  TransferOutcome out;
  // A failed save fills the outcome's reason only when no earlier reason is there, so the
  // transfer's own failure stays the one reported.
  auto save = [&](std::string reason) {
    record.reason = std::move(reason);
    record.updated = now();
    if (Status st = journal.Save(record); !st.ok() && out.reason.empty())
      out.reason = "Stav odesílání nelze uložit: " + st.message();
  };
  // Counted with the next state written: the record on disk is already this send's.
  ++record.attempts;
  const fs::path copy = journal.CopyPath(record);
  std::error_code ec;
  // Without the sealed copy nothing can be uploaded: all three steps are marked failed.
  if (!fs::is_regular_file(copy, ec)) {
    out.reason = "Připravená kopie objednávky chybí: " + copy.string();
    for (int step = 1; step <= 3; ++step) Mark(steps, step, false);
    save(out.reason);
    return out;
  }
  const std::string folder = "/" + record.remote_folder + "/";
  const std::string temporary = folder + TemporaryRemoteName(record.file);
  const std::string final_name = folder + record.file;

  // An upload the server confirmed earlier is finished where it went; only when that server
  // has neither name any more is the file uploaded again.
  std::optional<channel::UploadTarget> target;
  // The earlier upload is reused only while the channel still resolves the stored attempt to the
  // same server URL; otherwise the upload starts over.
  if (record.state == SendState::Uploaded) {
    target = channel.TargetForAttempt(record.server_attempt);
    if (target && target->url != record.server) target.reset();
  }
  // There are at most two passes, and the second runs only when the first rename found the upload
  // gone.
  for (int pass = 0; pass < 2; ++pass) {
    if (!target) {
      channel::UploadTarget won;
      bool uploaded = false;
      for (int attempt = 0; attempt < kUploadAttempts && !uploaded; ++attempt) {
        uploaded = channel.UploadFile(copy, temporary, &won);
        if (channel.AbortTransfer()) break;
      }
      if (!uploaded) {
        out.reason = FailureReason(channel);
        for (int step = 1; step <= 3; ++step) Mark(steps, step, false);
        save(out.reason);
        return out;
      }
      target = won;
      // The server and attempt are saved before the rename, so a rename after a restart goes to
      // that same server.
      record.state = SendState::Uploaded;
      record.server = won.url;
      record.server_attempt = won.attempt;
      save({});
    }
    Mark(steps, 1, true);
    bool lost_upload = false;
    for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
      if (channel.RenameRemoteFile(temporary, final_name, &*target)) {
        record.state = SendState::Confirmed;
        save({});
        Mark(steps, 2, true);
        Mark(steps, 3, true);
        out.sent = true;
        return out;
      }
      out.reason = FailureReason(channel);
      // "No such file": the server has neither name, the upload must come again.
      if (StatusOf(channel.LastAnswers()) == "3") {
        lost_upload = true;
        break;
      }
      if (channel.AbortTransfer()) break;
    }
    // A rename that failed for another reason, or a second lost upload, ends the send. A first
    // lost upload drops back to Prepared so the next pass uploads again.
    if (!lost_upload || pass == 1) break;
    target.reset();
    record.state = SendState::Prepared;
    save(out.reason);
  }
  Mark(steps, 2, false);
  Mark(steps, 3, false);
  save(out.reason);
  return out;
}

}  // namespace mirvo::send
