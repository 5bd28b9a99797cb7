// `SendOrderFile`'s transfer: the prepared copy of an order (or of a batch pack) is uploaded into
// the server's orders folder under its temporary name ".$$$" and renamed to its final name once
// it is there whole; the server takes it in only after the rename. The record of the send is
// saved before and after each step, so that a retry — in this run or after a restart — goes on
// where the last attempt stopped, to the server that took the upload, under the same name.
#pragma once

#include <functional>
#include <string>

#include "send/send_journal.h"

namespace mirvo::channel {
class HttpsChannel;
}

namespace mirvo::send {

// The steps of the send dialog's progress view: 1 "Odesílání objednávky", 2 "Potvrzení na
// serveru", 3 "Odpojení od serveru".
class TransferSteps {
 public:
  virtual ~TransferSteps() = default;
  virtual void MarkStep(int step, bool done) = 0;
};

struct TransferOutcome {
  bool sent = false;   // the server confirmed the rename: the order is there
  std::string reason;  // why not: the connection's own text, the server's status
};

// How often the upload (each time over every configured server) is tried within one send; the
// server answers a repeated upload of the same bytes as it answered the first.
inline constexpr int kUploadAttempts = 2;
// How often a rename whose answer did not come is tried again within one send.
inline constexpr int kRenameAttempts = 3;

// Runs the transfer of a record in the state Prepared or Uploaded. `now` gives the record's
// "updated" stamp.
TransferOutcome TransferRecord(channel::HttpsChannel& channel, SendJournal& journal,
                               SendRecord& record, TransferSteps* steps,
                               const std::function<std::string()>& now);

// The reason of the channel's last failure as the user is told it.
std::string FailureReason(const channel::HttpsChannel& channel);

}  // namespace mirvo::send
