/*
 * Keeps `mirvo.ord` in step with the open order. The constructor registers with the OrderSession
 * and the destructor removes itself, so each change reaches OrderChanged, which saves unless a
 * restore or read-only mode is active. Save copies the existing file to the backup before writing
 * the new one through the configured writer, or an atomic write by default. Load reads a file into
 * the session and replaces the lists and offer mode. Restore then recomputes with restoring_
 * raised, so the observer call that follows does not write back the file just read. Content builds
 * the same lines without date and time so that states can be compared.
 */
#include "order/working_order.h"

#include <string>
#include <system_error>
#include <utility>

#include "text/files.h"

namespace mirvo::order {
namespace {

fs::path InFolder(const config::ProgramFolder& folder, std::string_view name) {
  // Resolved without regard to case, so that "MIRVO.ORD" from an older copy is the same file.
  fs::path path = folder.ResolveOrEmpty(name);
  // When ResolveOrEmpty finds nothing, the name is joined to the root exactly as given.
  return path.empty() ? folder.Root() / std::string(name) : path;
}

}  // namespace

WorkingOrder::WorkingOrder(OrderSession& order, WorkingOrderEnvironment environment)
    : order_(order), env_(std::move(environment)) {
  // The session is held by reference and used again in the destructor, so it must outlive this
  // object.
  order_.AddObserver(this);
}

WorkingOrder::~WorkingOrder() {
  order_.RemoveObserver(this);
}

fs::path WorkingOrder::Path() const {
  return InFolder(env_.folder, kWorkingOrderName);
}

void WorkingOrder::OrderChanged() {
  if (restoring_ || read_only_) return;
  // Observer callbacks return nothing, so a failed save is only logged, and only when a log
  // callback is set.
  if (Status st = Save(); !st.ok() && env_.error_log)
    env_.error_log("Ulozeni objednavky do " + std::string(kWorkingOrderName) + ": " + st.message());
}

Status WorkingOrder::Save() {
  const FileWriter writer =
      env_.writer ? env_.writer : FileWriter([](const fs::path& file, std::string_view bytes) {
        return text::WriteFileAtomic(file, bytes);
      });
  const fs::path path = Path();
  std::error_code ec;
  // An error while checking counts as no file, so no backup is made.
  if (fs::exists(path, ec)) {
    // The backup is a copy, not a rename: `mirvo.ord` is never missing, even for a moment.
    auto previous = text::ReadWholeFile(path);
    if (!previous) return previous.status();
    // A failed backup returns before the main file is touched.
    if (Status st = writer(InFolder(env_.folder, kWorkingOrderBackupName), *previous); !st.ok())
      return st;
  }
  OrderFileWrite write = PrepareWrite();
  // The customer lines are refreshed into lists_ before each write, so the file carries the
  // current ones.
  if (env_.customer) lists_.customer = env_.customer();
  auto written =
      WriteOrderFile(order_.obj(), path, true, lists_, write, env_.files, writer, diagnostic_);
  return written.status();
}

OrderFileWrite WorkingOrder::PrepareWrite() const {
  OrderFileWrite write = env_.write ? env_.write() : OrderFileWrite{};
  if (env_.settings) write.settings = env_.settings();
  write.offer = order_.offer_mode();
  return write;
}

std::string WorkingOrder::Content() const {
  OrderFileWrite write = PrepareWrite();
  // Clearing the write moment makes two calls on an unchanged order return equal text.
  write.date.clear();
  write.time.clear();
  // A copy, so this const call does not store the customer lines in lists_.
  OrderFileLists lists = lists_;
  if (env_.customer) lists.customer = env_.customer();
  OrderFileSums sums;
  std::string content;
  for (const std::string& line : BuildOrderFileLines(order_.obj(), lists, write, true, sums)) {
    content += line;
    content += '\n';
  }
  return content;
}

void WorkingOrder::RecomputeWithoutSaving() {
  // The previous flag is restored afterwards, so a call nested inside an outer restore keeps
  // saving off.
  const bool was = restoring_;
  restoring_ = true;
  order_.OrderChanged();
  restoring_ = was;
}

Result<OrderFileSums> WorkingOrder::WriteTo(const fs::path& path, bool sealed) {
  OrderFileWrite write = PrepareWrite();
  if (env_.customer) lists_.customer = env_.customer();
  return WriteOrderFile(order_.obj(), path, sealed, lists_, write, env_.files, env_.writer,
                        diagnostic_);
}

Status WorkingOrder::Load(const fs::path& path) {
  const OrderFileSettings settings = env_.settings ? env_.settings() : OrderFileSettings{};
  OrderFileLists lists;
  bool offer = false;
  // Reads into local lists and a local flag; lists_ and the offer mode are replaced only after a
  // successful read.
  Status st = ReadOrderFile(env_.files, path, settings, order_.obj(), lists, offer);
  if (!st.ok()) return st;
  lists_ = std::move(lists);
  order_.SetOfferMode(offer);
  return Status::Ok();
}

Result<bool> WorkingOrder::Restore() {
  std::error_code ec;
  // A missing file, or one whose existence cannot be checked, gives false rather than an error.
  if (!fs::exists(Path(), ec)) return false;
  if (Status st = Load(Path()); !st.ok()) return st;
  // The restored lines get their totals and whoever shows the order hears of them; the file
  // they came from is not written again.
  RecomputeWithoutSaving();
  return true;
}

}  // namespace mirvo::order
