/*
 * Lists the order files of a folder, lets the user pick which unsent ones go, sorts both lists and
 * changes their delivery dates, then sends the picked orders as one sealed pack. Send first
 * finishes any pack still pending in the journal, prepares a sent copy of each order into a
 * members folder beside the pack in the outbox, packs them, saves the journal record and transfers
 * it. Once a pack is confirmed, ReplaceSources writes each prepared copy over its source so the
 * source reads as sent. Listing, sending and finishing all run CompleteConfirmed first, so a
 * completion that failed earlier is retried.
 */
#include "app/batch_sending.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "app/session.h"
#include "app/version.h"
#include "catalog/price_tables.h"
#include "config/customer_profile.h"
#include "config/values.h"
#include "order/order_uuid.h"
#include "send/pre_checks.h"
#include "tables/text_lookups.h"
#include "text/files.h"
#include "text/numbers.h"

namespace mirvo::app {

namespace {

// Settings section of the customer: its `ID` goes into member names, its `Email` picks the success
// text, and the whole section fills an order's empty customer list.
constexpr std::string_view kOdberatel = "Odberatel";
// Beside each pack in the outbox: the folder of its prepared members and, in it, the list of
// which member replaces which source once the server confirmed the pack.
constexpr std::string_view kSourcesList = "zdroje.lst";
// The pack id is this many random upper-case letters; the pack file is the id plus ".des", so 15 +
// 4 = 19 characters.
constexpr size_t kPackNameLength = 15;

// Keys of a customer's `Doruceni` that only a send writes. An unsent order may carry its chosen
// transport, its identity, its delivery run or a changed delivery date there, so those do not
// count.
constexpr std::string_view kDeliveryKeys[] = {"ASAP",      "Firma",  "Jmeno",       "Ulice",
                                              "PSC",       "Mesto",  "Tel",         "IDAdresy",
                                              "KodAdresy", "Platba", "ZpusobUhrady"};

// Only ASCII A-Z change; any other byte stays, so ".OBJ" becomes ".obj".
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// `extension` must be lower case and carry the dot, as path::extension returns it.
bool HasExtension(const fs::path& path, std::string_view extension) {
  return Lower(path.extension().string()) == extension;
}

// Half up to whole units: 1234,50 is 1235.
double RoundHalfUp(double value) {
  // The value is first rounded at 6 places, so a sum stored as 1234.4999999 still counts as a
  // half; adding 0.5 and flooring then moves a half upward, also for negatives: -2.5 gives -2.
  return std::floor(text::RoundHalfAway(value, 6) + 0.5);
}

// An existing line of the key is overwritten in place, so the list keeps its order; a missing key
// is appended at the end.
void SetLine(std::vector<std::string>& lines, std::string_view key, std::string_view value) {
  const std::string entry = std::string(key) + "=" + std::string(value);
  if (auto at = tables::IndexOfName(lines, key)) {
    lines[*at] = entry;
  } else {
    lines.push_back(entry);
  }
}

// Dates compare as (year, month, day); one that does not parse gets (0, 0, 0) and so comes before
// every real date when ascending.
bool Less(const BatchRow& a, const BatchRow& b, BatchColumn column) {
  switch (column) {
    case BatchColumn::Sent:
      return a.sent < b.sent;
    case BatchColumn::Name:
      return a.name < b.name;
    case BatchColumn::Lines:
      return a.lines < b.lines;
    case BatchColumn::Amount:
      return a.amount < b.amount;
    case BatchColumn::Date: {
      auto key = [](const std::string& date) {
        auto d = ParseShortDate(date, 2000);
        return d ? std::make_tuple(d->year, d->month, d->day) : std::make_tuple(0, 0, 0);
      };
      return key(a.date) < key(b.date);
    }
  }
  // Only reached for a value outside the enumeration.
  return false;
}

// Sorting again by the same column flips the direction; another column starts ascending. The sort
// is stable and descending swaps the arguments instead of reversing, so rows with equal keys keep
// their earlier order and a previous sort acts as the tie-breaker.
void SortRows(std::vector<BatchRow>& rows, BatchColumn column, std::optional<BatchColumn>& last,
              bool& descending) {
  descending = last == column ? !descending : false;
  last = column;
  std::stable_sort(rows.begin(), rows.end(), [&](const BatchRow& a, const BatchRow& b) {
    return descending ? Less(b, a, column) : Less(a, b, column);
  });
}

// A batch order's own table, with the fields of the open order's `Obj`.
void DefineOrderTable(tables::MemTable& obj) {
  (void)obj.AddFields(catalog::ObjFieldDefs());
}

}  // namespace

// Only a reference is kept: the session must outlive this object.
BatchSending::BatchSending(Session& session) : session_(session) {}

std::string BatchSending::Text(std::string_view key, std::string_view czech) const {
  return session_.messages().LookupText(key, czech);
}

// Sortable local timestamp, year-month-day then hours, minutes and seconds, used for the journal
// record's `updated` and as the transfer's clock.
std::string BatchSending::Now() const {
  const LocalDateTime n = session_.run().Now();
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", n.year, n.month, n.day, n.hour,
                n.minute, n.second);
  return out;
}

// A `Sent` of exactly "1" in the customer list marks a sent order in both roles. For a customer
// any non-empty delivery key of the header also counts, since only a send writes those keys.
bool BatchSending::IsSent(const order::OrderFileLists& lists, bool dealer) {
  if (tables::ValueOfName(lists.customer, "Sent") == "1") return true;
  if (dealer) return false;
  for (std::string_view key : kDeliveryKeys)
    if (!lists.header.Values(key).empty()) return true;
  return false;
}

// --- Listing ---------------------------------------------------------------------------------

fs::path BatchSending::InitialFolder() const {
  // A dealer starts in the day's subfolder, named by two digits each of year, month and day, when
  // it exists; a customer, or a dealer without it, starts in the orders folder.
  const fs::path orders = session_.documents().OrdersFolder();
  if (!session_.modes().IsDealer()) return orders;
  const LocalDateTime n = session_.run().Now();
  char day[8];
  std::snprintf(day, sizeof day, "%02d%02d%02d", n.year % 100, n.month, n.day);
  std::error_code ec;
  return fs::is_directory(orders / day, ec) ? orders / day : orders;
}

// An order file that does not parse gives no row. The amount is `Celkem` taken as a number, 0 when
// it is not one, rounded to whole units.
std::optional<BatchRow> BatchSending::ReadRow(const fs::path& path) const {
  auto content = order::ParseOrderFile(session_.files(), path);
  if (!content) return std::nullopt;
  BatchRow row;
  row.sent = IsSent(content->lists, session_.modes().IsDealer());
  row.name = path.filename().string();
  row.path = path;
  row.lines = static_cast<int64_t>(content->lines.size());
  row.amount = RoundHalfUp(text::ParseNumber(content->lists.values.Values("Celkem")).value_or(0));
  row.date = content->lists.header.Values("Datum");
  return row;
}

// A path that is not a folder changes nothing and returns false. Confirmed packs are completed
// first, so their sources are rewritten before being read and list as sent. Both lists and both
// sort states start over.
bool BatchSending::ListFolder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  CompleteConfirmed();
  folder_ = folder;
  listed_.clear();
  to_send_.clear();
  listed_sort_.reset();
  to_send_sort_.reset();
  auto find = [&](std::string_view extension) {
    std::vector<fs::path> found;
    // An iteration error is caught in `ec` and ends the listing early instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.is_regular_file(ec) && HasExtension(entry.path(), extension))
        found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
  };
  std::vector<fs::path> files = find(".obj");
  // Offers are listed only when the folder has no orders at all and the supplier allows sending
  // offers.
  if (files.empty() && session_.supplier().KlientFlag("OdesilatNabidky")) files = find(".nab");
  for (const fs::path& file : files) {
    std::optional<BatchRow> row = ReadRow(file);
    if (!row) continue;  // an unreadable file is left out without a message
    listed_.push_back(*row);
    if (!row->sent) to_send_.push_back(*row);
  }
  return true;
}

// The rows hold whole units already, so the sum is a whole number too.
double BatchSending::listed_sum() const {
  double sum = 0;
  for (const BatchRow& r : listed_) sum += r.amount;
  return sum;
}

double BatchSending::to_send_sum() const {
  double sum = 0;
  for (const BatchRow& r : to_send_) sum += r.amount;
  return sum;
}

// Refuses an index past the list and a row whose path is already to be sent, so no order can
// appear twice in a pack.
bool BatchSending::Add(size_t listed_index) {
  if (listed_index >= listed_.size()) return false;
  const BatchRow& row = listed_[listed_index];
  for (const BatchRow& r : to_send_)
    if (r.path == row.path) return false;
  to_send_.push_back(row);
  return true;
}

bool BatchSending::Remove(size_t to_send_index) {
  if (to_send_index >= to_send_.size()) return false;
  to_send_.erase(to_send_.begin() + static_cast<std::ptrdiff_t>(to_send_index));
  return true;
}

void BatchSending::SortListed(BatchColumn column) {
  SortRows(listed_, column, listed_sort_, listed_descending_);
}

void BatchSending::SortToSend(BatchColumn column) {
  SortRows(to_send_, column, to_send_sort_, to_send_descending_);
}

// --- Delivery dates --------------------------------------------------------------------------

bool BatchSending::DateChangeAllowed() const {
  return session_.supplier().KlientFlag("ZmenaDataDoruceni");
}

// Called twice by each writer: first with empty totals just for the settings ApplyOrderFile needs,
// then again with the totals computed from the filled table.
order::OrderFileWrite BatchSending::PrepareWrite(const order::OrderFileContent& content,
                                                 const order::OrderTotals& totals) const {
  order::OrderFileWrite w;
  w.settings = order::OrderFileSettingsFrom(session_.supplier(), session_.profile());
  w.settings.dealer = session_.modes().IsDealer();
  // The line notes go as they are written in a batch.
  w.settings.batch_send = true;
  const LocalDateTime now = session_.run().Now();
  w.date = FormatShortDate(now);
  w.time = FormatLongTime(now);
  w.version = ProgramVersionText();
  w.totals = order::FileTotalsOf(totals);
  w.totals.mena_kurz = content.mena_kurz;
  w.offer = content.offer;
  return w;
}

// The date must parse before anything is touched. When the file still exists it is read, loaded
// into a fresh table, recalculated and written again with the new `Datum`; a write error leaves
// both lists unchanged. A vanished file only changes the rows.
Status BatchSending::ChangeDate(size_t to_send_index, const std::string& date) {
  if (to_send_index >= to_send_.size()) return Status::Error("no such order in the list");
  if (!ParseShortDate(date, 2000)) return Status::Error("not a date: " + date);
  BatchRow& row = to_send_[to_send_index];
  std::error_code ec;
  if (fs::exists(row.path, ec)) {
    auto content = order::ParseOrderFile(session_.files(), row.path);
    if (!content) return content.status();
    tables::MemTable obj;
    DefineOrderTable(obj);
    // Written as a batch writes it: the line notes stay as they are.
    order::OrderFileWrite write = PrepareWrite(*content, {});
    if (Status st = order::ApplyOrderFile(*content, write.settings, obj); !st.ok()) return st;
    const order::OrderTotals totals =
        order::RecalcOrder(obj, session_.CurrentTotalsSettings(), session_.messages());
    write = PrepareWrite(*content, totals);
    order::OrderFileLists lists = content->lists;
    lists.header.SetValues("Datum", date);
    auto written = order::WriteOrderFile(obj, row.path, true, lists, write, session_.files());
    if (!written.ok()) return written.status();
  }
  row.date = date;
  // Listed rows are matched by file name, which is unique within the one listed folder.
  for (BatchRow& r : listed_)
    if (r.name == row.name) r.date = date;
  return Status::Ok();
}

// --- The pack --------------------------------------------------------------------------------

fs::path BatchSending::MembersFolder(const send::SendRecord& record) const {
  // The members folder is the pack's name without ".des", in the outbox beside the pack.
  return session_.sending().journal().outbox() / fs::path(record.file).stem();
}

// Source stem, three random letters and the customer's ID: "order.nab" sent by a customer becomes
// "order-XYZ-ID.obj", since a customer's members are always ".obj"; a dealer keeps the source's
// extension.
std::string BatchSending::TemporaryName(const fs::path& source) const {
  const std::string extension =
      session_.modes().IsDealer() ? source.extension().string() : std::string(".obj");
  return source.stem().string() + "-" + order::RandomUpperLetters(3) + "-" +
         config::SafeFileNamePart(session_.settings().ReadString(kOdberatel, "ID")) + extension;
}

std::vector<send::SendRecord> BatchSending::PendingBatches() const {
  std::vector<send::SendRecord> out;
  for (const send::SendRecord& r : session_.sending().journal().All())
    if (r.batch && r.state != send::SendState::Confirmed) out.push_back(r);
  return out;
}

// The sources list alternates a member name and its source path, one per line; an odd last line is
// ignored. True when the members folder is gone, meaning an earlier call finished it. Each member
// is removed once its source is replaced, so a retry skips the done pairs; any failure, or an
// unreadable list, keeps the folder and the pack for the next attempt.
bool BatchSending::ReplaceSources(const send::SendRecord& record) {
  const fs::path members = MembersFolder(record);
  std::error_code ec;
  if (!fs::is_directory(members, ec)) return true;
  auto list = text::ReadWholeFile(members / std::string(kSourcesList));
  bool all = list.ok();
  if (list.ok()) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < list->size()) {
      size_t end = list->find('\n', pos);
      if (end == std::string::npos) end = list->size();
      lines.push_back(list->substr(pos, end - pos));
      pos = end + 1;
    }
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
      const fs::path member = members / lines[i];
      const fs::path source = lines[i + 1];
      if (!fs::exists(member, ec)) continue;  // replaced by an earlier completion
      // A source the user removed meanwhile is not brought back.
      if (fs::exists(source, ec)) {
        auto bytes = text::ReadWholeFile(member);
        // Written beside the source and renamed over it: the order is never missing, and never
        // shows as unsent once the server has it.
        Status st = bytes.ok() ? text::WriteFileAtomic(source, *bytes) : bytes.status();
        if (!st.ok()) {
          (void)session_.logs().LogError("Davka " + record.file + ", " + source.string() + ": " +
                                         st.message());
          all = false;
          continue;
        }
      }
      // Removed also when its source is gone, so it is not tried again.
      fs::remove(member, ec);
    }
  }
  if (!all) return false;
  // Only when every pair went through: the members folder and the pack copy are dropped.
  fs::remove_all(members, ec);
  fs::remove(session_.sending().journal().CopyPath(record), ec);
  return true;
}

// The result is ignored here; a pack that could not be completed stays and is tried again at the
// next call.
void BatchSending::CompleteConfirmed() {
  for (const send::SendRecord& r : session_.sending().journal().All())
    if (r.batch && r.state == send::SendState::Confirmed) (void)ReplaceSources(r);
}

// `sent` starts true, so with nothing pending the result is sent with `reached_transfer` false. A
// failed pack makes it false and leaves its reason, the last failure's winning, while the others
// are still tried. The journal is pruned only after a transfer was attempted.
BatchResult BatchSending::FinishRecords(send::TransferSteps* steps) {
  BatchResult r;
  CompleteConfirmed();
  std::vector<send::SendRecord> pending = PendingBatches();
  r.sent = true;
  for (send::SendRecord& record : pending) {
    r.reached_transfer = true;
    const send::TransferOutcome outcome = send::TransferRecord(
        session_.channel(), session_.sending().journal(), record, steps, [this] { return Now(); });
    if (!outcome.sent) {
      r.sent = false;
      r.reason = outcome.reason;
      continue;
    }
    (void)ReplaceSources(record);
  }
  if (r.reached_transfer) session_.sending().journal().Prune();
  return r;
}

// Texts come from the message catalogue with the Czech as fallback; the success text depends on
// whether the customer has an email, and a failure gets its reason on a last line.
void BatchSending::FillResultTexts(BatchResult& r) const {
  if (r.sent) {
    r.title = Text("OrdersSent", "Objednávky byly úspěšně odeslány.");
    if (!session_.settings().ReadString(kOdberatel, "Email").empty()) {
      r.text = Text("OrdersSentEmail",
                    "Objednávky byly úspěšně odeslány. Během několika minut dostanete do Vaší "
                    "emailové schránky potvrzující email o zpracování objednávky. Můžete si také "
                    "zkontrolovat správný příjem objednávek pomocí funkce \"Statistiky "
                    "objednávek\".");
    } else {
      r.text = Text("OrdersSentData",
                    "Objednávky byly úspěšně odeslány. Během několika minut server zpracuje "
                    "objednávky. Můžete si zkontrolovat správný příjem objednávek pomocí funkce "
                    "\"Statistiky objednávek\".");
    }
    return;
  }
  r.title = Text("OrderNotSent", "Objednávka nebyla odeslána.");
  r.text = Text("SMTPConnectionError1", "Chyba při připojení k serveru.") + "\r" +
           Text("SMTPConnectionError2", "Zkontrolujte prosím, zda jste připojeni k Internetu...");
  if (!r.reason.empty()) r.text += "\r" + r.reason;
}

// The two %s take the minimum with two decimals and then the member names, each on its own line.
void BatchSending::ShowHeldBack(const BatchResult& r, int64_t minimum) const {
  if (r.held_back.empty()) return;
  std::string names;
  for (const std::string& name : r.held_back) names += "\r\n" + name;
  const std::string message = Text("MinOrderBatch",
                                   "Následující objednávky nebudou odeslány z důvodu nedodržení "
                                   "minimální ceny objednávky která je %s bez DPH %s");
  session_.prompts().ShowInfo(config::FillPercentS(
      message, {text::FormatFixed(static_cast<double>(minimum), 2, true), names}));
}

// A dealer always uses the supplier's dealer minimum; the profile's 0 or below means the
// supplier's customer minimum applies.
int64_t BatchSending::BatchMinimum(bool dealer) const {
  // Whole numbers only; a customer's is the profile's when it is above 0.
  const int64_t profile_min = send::BatchWholeNumber(session_.profile().Value("MinCastka"));
  if (dealer) return send::BatchWholeNumber(session_.supplier().Klient("MinCastkaDealer"));
  return profile_min > 0 ? profile_min
                         : send::BatchWholeNumber(session_.supplier().Klient("MinCastka"));
}

// Makes the sent copy of one order in the members folder; an order that no longer parses, is
// already sent or cannot be applied comes back with its default kind and is left out.
BatchSending::RowOutcome BatchSending::PrepareRow(const BatchRow& row, size_t position,
                                                  size_t count, PrepareContext& ctx) {
  RowOutcome out;
  auto content = order::ParseOrderFile(session_.files(), row.path);
  // Gone bad since the listing, or sent meanwhile (a pack finished before): left out.
  if (!content || IsSent(content->lists, ctx.dealer)) return out;
  order::OrderFileLists lists = content->lists;
  // An order without its own customer list takes the one from the settings.
  if (lists.customer.empty()) lists.customer = session_.settings().ReadSection(kOdberatel);
  // The order's identity stays what it was; one is made for an order that has none.
  std::string id = lists.header.Values("UUID_Doklad");
  if (id.empty()) id = tables::ValueOfName(lists.customer, "UUID_DOKLAD");
  if (id.empty()) id = order::NewShortUuid();

  // A customer is asked for delivery per order unless an earlier answer was marked for the rest;
  // then `ctx.same` is reused without a dialog.
  if (!ctx.dealer) {
    std::optional<BatchDelivery> delivery = ctx.same;
    if (!delivery) {
      BatchDeliveryRequest request;
      request.file_name = row.name;
      request.position = position;
      request.count = count;
      request.addresses = ctx.addresses;
      // The address is reported missing only when there are no delivery addresses and the supplier
      // does not suppress the check.
      request.address_missing = ctx.addresses.items.empty() &&
                                !session_.supplier().KlientFlag("PotlacKontroluDorucAdr");
      request.today = FormatShortDate(session_.run().Now());
      if (prompts_ != nullptr) delivery = prompts_->AskDelivery(request);
      // "Zrušit hromadné odesílání" (or no dialog to ask): nothing goes.
      if (!delivery) {
        out.kind = RowOutcome::Cancelled;
        return out;
      }
      if (delivery->same_for_rest) ctx.same = delivery;
    }
    // The transport comes from the order open in the window, not from the batch order's own
    // header.
    const tables::TINIStringList& open_header = session_.working_order().lists().header;
    send::SendChoices c;
    c.address = delivery->address;
    c.asap = delivery->asap;
    c.date = delivery->date;
    c.time = delivery->time;
    c.note = delivery->note;
    c.transport_code = open_header.Values("DopravaKod");
    c.transport_name = open_header.Values("DopravaNazev");
    c.transport_vat = open_header.Values("DopravaDPH");
    send::FillOrderHeader(c, ctx.addresses, id, lists.header, lists.note);
  } else {
    lists.header.SetValues("UUID_Doklad", id);
  }
  // The sent marker travels in the file, never in the settings.
  SetLine(lists.customer, "Sent", "1");

  tables::MemTable obj;
  DefineOrderTable(obj);
  order::OrderFileWrite write = PrepareWrite(*content, {});
  if (!order::ApplyOrderFile(*content, write.settings, obj).ok()) return out;
  const order::OrderTotals totals =
      order::RecalcOrder(obj, session_.CurrentTotalsSettings(), session_.messages());
  // Named before the minimum check so that a held-back order is still reported by its member name.
  out.member = TemporaryName(row.path);
  // Compared with the net of the items after recalculation, not with the stored `Celkem`.
  if (!send::BatchOrderReachesMinimum(ctx.minimum, totals.items_net)) {
    out.kind = RowOutcome::HeldBack;
    return out;
  }
  write = PrepareWrite(*content, totals);
  auto written =
      order::WriteOrderFile(obj, ctx.members / out.member, true, lists, write, session_.files());
  if (!written.ok()) {
    out.kind = RowOutcome::Failed;
    out.error = written.message();
    return out;
  }
  out.kind = RowOutcome::Prepared;
  return out;
}

// A failure after the pack exists removes the pack again, so no pack is left without its record;
// the members folder is removed by the caller.
Status BatchSending::WritePack(send::SendRecord& record, const fs::path& members,
                               const std::vector<Prepared>& prepared) {
  // The pack, the list of sources and then the record: a record always has its whole pack.
  send::SendJournal& journal = session_.sending().journal();
  std::vector<std::string> names;
  std::string sources;
  for (const Prepared& p : prepared) {
    names.push_back(p.member);
    sources += p.member + "\n" + p.source.string() + "\n";
  }
  const fs::path pack = journal.CopyPath(record);
  std::error_code ec;
  if (Status st = session_.files().PackFilesToSecureFile(members, names, pack); !st.ok())
    return st;
  if (Status st = text::WriteFileAtomic(members / std::string(kSourcesList), sources); !st.ok()) {
    fs::remove(pack, ec);
    return st;
  }
  auto pack_bytes = text::ReadWholeFile(pack);
  // A pack that cannot be read back gets an empty digest; the record is still saved.
  record.content = pack_bytes.ok() ? send::ContentDigest(*pack_bytes) : std::string();
  record.updated = Now();
  if (Status st = journal.Save(record); !st.ok()) {
    fs::remove(pack, ec);
    return st;
  }
  return Status::Ok();
}

// False when a pending pack could not be finished: the result then carries that reason and the
// texts, and no new pack is made.
bool BatchSending::FinishEarlier(BatchResult& r, send::TransferSteps* steps) {
  BatchResult earlier = FinishRecords(steps);
  if (earlier.sent) return true;
  r.reached_transfer = true;
  r.reason =
      "Dávku objednávek odeslanou dříve se nepodařilo dokončit; nové objednávky "
      "budou odeslány až po jejím dokončení. " +
      earlier.reason;
  FillResultTexts(r);
  return false;
}

// StartUpdate and Stop both stop the send; only StartUpdate asks the caller to close for the price
// list update.
bool BatchSending::PriceListAllowsSending(BatchResult& r) {
  send::PriceListCheckInputs check = session_.sending().PriceListCheckFor(true);
  switch (send::CheckPriceListBeforeSend(session_.messages(), session_.prompts(), check)) {
    case send::PriceListCheck::StartUpdate:
      r.close_for_update = true;
      return false;
    case send::PriceListCheck::Stop:
      return false;
    case send::PriceListCheck::GoOn:
      break;
  }
  return true;
}

BatchResult BatchSending::Send(send::TransferSteps* steps) {
  BatchResult r;
  const bool dealer = session_.modes().IsDealer();
  // A pack that went out earlier is finished first: its orders must not go again in this one.
  bool finished_earlier = false;
  // Finishing before preparing keeps an order of a pending pack from being read as unsent and
  // packed a second time.
  if (!PendingBatches().empty()) {
    if (!FinishEarlier(r, steps)) return r;
    finished_earlier = true;
  }
  const int64_t minimum = BatchMinimum(dealer);
  if (!PriceListAllowsSending(r)) return r;

  send::SendRecord record;
  record.batch = true;
  record.id = order::RandomUpperLetters(kPackNameLength);
  record.file = record.id + ".des";
  record.remote_folder = session_.supplier().Value("FTP", "ObjDir");
  PrepareContext ctx;
  ctx.dealer = dealer;
  ctx.minimum = minimum;
  ctx.members = MembersFolder(record);
  std::error_code ec;
  fs::create_directories(ctx.members, ec);
  // Removes the members, shows the error with its detail on a new line, and the held-back orders;
  // nothing was sent.
  auto fail_prepare = [&](const std::string& why) {
    fs::remove_all(ctx.members, ec);
    session_.prompts().ShowTyped(
        Text("TMPFileError", "Nelze vytvořit dočasný soubor, objednávky nebudou odeslány.") +
            (why.empty() ? std::string() : "\r" + why),
        text::MessageType::Error);
    ShowHeldBack(r, minimum);
    return r;
  };
  if (!fs::is_directory(ctx.members, ec)) return fail_prepare(ctx.members.string());
  ctx.addresses = send::ReadDeliveryAddresses(
      session_.settings(), session_.supplier().KlientFlag("DodaciAdresyPresUUID"),
      session_.settings().ReadString("Adresy", "Vychozi"), Text("DefaultAddr", " - výchozí"));

  std::vector<Prepared> prepared;
  std::vector<BatchRow> rows;
  // Rows whose file vanished are dropped before counting, so the delivery dialog's position and
  // count cover only real orders.
  for (const BatchRow& row : to_send_)
    if (fs::exists(row.path, ec)) rows.push_back(row);
  for (size_t i = 0; i < rows.size(); ++i) {
    const RowOutcome row = PrepareRow(rows[i], i, rows.size(), ctx);
    switch (row.kind) {
      case RowOutcome::Skipped: break;
      case RowOutcome::HeldBack: r.held_back.push_back(row.member); break;
      case RowOutcome::Prepared: prepared.push_back({row.member, rows[i].path}); break;
      // One failed write stops the whole batch: nothing is packed.
      case RowOutcome::Failed: return fail_prepare(row.error);
      // The user cancelled in the delivery dialog: the prepared members are dropped and nothing
      // goes.
      case RowOutcome::Cancelled:
        fs::remove_all(ctx.members, ec);
        ShowHeldBack(r, minimum);
        return r;
    }
  }
  // Nothing to pack; when an earlier pack was finished in this call, the result still reports that
  // send as a success.
  if (prepared.empty()) {
    fs::remove_all(ctx.members, ec);
    if (finished_earlier) {
      r.reached_transfer = r.sent = true;
      FillResultTexts(r);
    }
    ShowHeldBack(r, minimum);
    return r;
  }
  if (Status st = WritePack(record, ctx.members, prepared); !st.ok())
    return fail_prepare(st.message());

  r.reached_transfer = true;
  r.orders = prepared.size();
  send::SendJournal& journal = session_.sending().journal();
  const send::TransferOutcome outcome =
      send::TransferRecord(session_.channel(), journal, record, steps, [this] { return Now(); });
  r.sent = outcome.sent;
  r.reason = outcome.reason;
  // After a failed transfer the record stays pending with its pack and members, and the next Send
  // or listing finishes it first.
  if (r.sent) {
    (void)ReplaceSources(record);
    journal.Prune();
  }
  FillResultTexts(r);
  ShowHeldBack(r, minimum);
  return r;
}

}  // namespace mirvo::app
