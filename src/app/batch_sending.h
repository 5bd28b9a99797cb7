// Sending several saved orders in one transfer (`DavkaA`, the dialog `TDavkaF`): listing the order
// files of a folder with what was sent already, the to-send list, delivery dates, the minimums,
// and one pack of the prepared orders that goes as one send record of the send journal — so that a
// lost answer or a restart finishes the same pack. Each order is loaded and computed in its own
// order table: the open order and its working copy are never touched. After the server confirmed
// the pack, each source file is replaced (atomically) by the version that was sent, which carries
// its sent marker. Nothing here knows a widget.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "order/order_file.h"
#include "send/order_transfer.h"
#include "send/send_header.h"
#include "send/send_journal.h"
#include "text/result.h"

namespace mirvo::app {

namespace fs = std::filesystem;

class Session;

// One order file of the folder (`Seznam`) or of the to-send list (`Odeslat`).
struct BatchRow {
  bool sent = false;  // `Odeslana`
  std::string name;   // `Jmeno`: the file name with its extension
  fs::path path;      // `Cesta`
  int64_t lines = 0;  // `Polozek`
  double amount = 0;  // `Castka`: the file's `Celkem` rounded half up to whole units
  std::string date;   // the delivery date of the file's `Doruceni`, "d.M.yyyy" or empty
};

enum class BatchColumn { Sent, Name, Lines, Amount, Date };

// What `TOdeslatHF` shows for one order of a customer's batch.
struct BatchDeliveryRequest {
  std::string file_name;  // for "Odeslat objednávku %s"
  size_t position = 0;    // 0-based, of `count`
  size_t count = 0;
  send::DeliveryAddresses addresses;
  bool address_missing = false;  // no address: the send button stays disabled
  std::string today;             // "d.M.yyyy"
};

// The customer's answer in `TOdeslatHF`.
struct BatchDelivery {
  int address = -1;  // index into the request's addresses
  bool asap = true;  // "Co nejdříve"; false: "Určit" with `date` and `time`
  std::string date;
  std::string time;
  std::vector<std::string> note;
  bool same_for_rest = false;  // `StejneCB`
};

class BatchPrompts {
 public:
  virtual ~BatchPrompts() = default;
  // `TOdeslatHF`: none when the user chose "Zrušit hromadné odesílání".
  virtual std::optional<BatchDelivery> AskDelivery(const BatchDeliveryRequest& request) = 0;
};

struct BatchResult {
  bool reached_transfer = false;  // a pack went to the server (or one waiting was finished)
  bool sent = false;
  bool close_for_update = false;       // the price-list check started the update
  size_t orders = 0;                   // orders in the pack
  std::vector<std::string> held_back;  // temporary names of orders below the minimum
  std::string title;
  std::string text;
  std::string reason;
};

class BatchSending {
 public:
  explicit BatchSending(Session& session);
  BatchSending(const BatchSending&) = delete;
  BatchSending& operator=(const BatchSending&) = delete;

  void AttachPrompts(BatchPrompts* prompts) { prompts_ = prompts; }

  // The folder the dialog starts at: the local orders folder, for a dealer today's "yymmdd"
  // subfolder of it when that exists.
  fs::path InitialFolder() const;
  // `DirEChange`: lists the folder; every order not sent yet goes to the to-send list. False
  // (the lists as they were) when the folder does not exist.
  bool ListFolder(const fs::path& folder);
  const fs::path& folder() const { return folder_; }

  const std::vector<BatchRow>& listed() const { return listed_; }
  const std::vector<BatchRow>& to_send() const { return to_send_; }
  double listed_sum() const;
  double to_send_sum() const;

  // `PridatBClick`: false when the order is in the to-send list already (the dialog beeps).
  bool Add(size_t listed_index);
  // `OdebratBClick`.
  bool Remove(size_t to_send_index);
  // A click on a column title: ascending, the same column again reverses.
  void SortListed(BatchColumn column);
  void SortToSend(BatchColumn column);

  // `ZmenaDataDoruceni`: the delivery dates may be changed (and their column is shown).
  bool DateChangeAllowed() const;
  // `RxDBGrid1DblClick` after `TDatumF`: writes the date into the file's `Doruceni` and into both
  // lists. The file is replaced atomically; on an error it stays as it was.
  Status ChangeDate(size_t to_send_index, const std::string& date);

  // Batch packs the server has not confirmed yet.
  std::vector<send::SendRecord> PendingBatches() const;
  // `OdeslatBClick`: finishes pending packs first, then prepares the to-send list into one pack
  // and sends it. Messages (held-back orders, errors) are shown through the session's prompts.
  BatchResult Send(send::TransferSteps* steps);

  // Whether an order file's lists say it was sent, for the role.
  static bool IsSent(const order::OrderFileLists& lists, bool dealer);

 private:
  struct Prepared {
    std::string member;  // the temporary name inside the pack
    fs::path source;
  };
  // What the preparation of a batch shares between its orders.
  struct PrepareContext {
    bool dealer = false;
    int64_t minimum = 0;
    fs::path members;  // where the prepared orders are written
    send::DeliveryAddresses addresses;
    std::optional<BatchDelivery> same;  // "the same for all following orders"
  };
  struct RowOutcome {
    enum Kind { Skipped, HeldBack, Prepared, Failed, Cancelled } kind = Skipped;
    std::string member;  // the temporary name inside the pack
    std::string error;
  };
  int64_t BatchMinimum(bool dealer) const;
  // Finishes the packs sent earlier; false (with `r` saying why) when one did not go.
  bool FinishEarlier(BatchResult& r, send::TransferSteps* steps);
  // The price list's freshness check before a batch; false when nothing is to be sent now.
  bool PriceListAllowsSending(BatchResult& r);
  // One order of the batch read, given its delivery details (a customer's), recomputed in its
  // own table and written sealed into the members folder.
  RowOutcome PrepareRow(const BatchRow& row, size_t position, size_t count, PrepareContext& ctx);
  // The pack of the prepared orders, the list of their sources and the send record.
  Status WritePack(send::SendRecord& record, const fs::path& members,
                   const std::vector<Prepared>& prepared);
  std::optional<BatchRow> ReadRow(const fs::path& path) const;
  fs::path MembersFolder(const send::SendRecord& record) const;
  // Replaces the sources of a confirmed pack by their sent versions; true when all went.
  bool ReplaceSources(const send::SendRecord& record);
  // Completes packs confirmed earlier whose sources were not replaced yet.
  void CompleteConfirmed();
  // Finishes every pending pack (and the replacement of sources of packs confirmed earlier).
  BatchResult FinishRecords(send::TransferSteps* steps);
  std::string TemporaryName(const fs::path& source) const;
  order::OrderFileWrite PrepareWrite(const order::OrderFileContent& content,
                                     const order::OrderTotals& totals) const;
  std::string Text(std::string_view key, std::string_view czech) const;
  std::string Now() const;
  void FillResultTexts(BatchResult& r) const;
  void ShowHeldBack(const BatchResult& r, int64_t minimum) const;

  Session& session_;
  BatchPrompts* prompts_ = nullptr;
  fs::path folder_;
  std::vector<BatchRow> listed_;
  std::vector<BatchRow> to_send_;
  std::optional<BatchColumn> listed_sort_, to_send_sort_;
  bool listed_descending_ = false, to_send_descending_ = false;
};

}  // namespace mirvo::app
