// The working copy of the open order: `mirvo.ord` in the program folder, written again after
// every change of the order's lines, with the copy before the change kept as `mirvobak.ord`, and
// read back at start so that an order survives a restart or a crash.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/program_folder.h"
#include "order/order_file.h"
#include "order/order_parts.h"
#include "order/order_session.h"
#include "securefile/securefile.h"
#include "text/result.h"

namespace mirvo::order {

inline constexpr std::string_view kWorkingOrderName = "mirvo.ord";
inline constexpr std::string_view kWorkingOrderBackupName = "mirvobak.ord";

struct WorkingOrderEnvironment {
  const securefile::SecureFiles& files;
  const config::ProgramFolder& folder;
  // The configuration's keys for the lines, read at every write and read.
  std::function<OrderFileSettings()> settings;
  // Date, time, version and totals of a write.
  std::function<OrderFileWrite()> write;
  std::function<void(std::string_view)> error_log;  // may be empty
  FileWriter writer = {};                           // empty: replaced atomically
  // The settings file's `Odberatel` lines that a sealed file carries; may be empty.
  std::function<std::vector<std::string>()> customer = {};
};

class WorkingOrder : public OrderObserver {
 public:
  WorkingOrder(OrderSession& order, WorkingOrderEnvironment environment);
  ~WorkingOrder() override;
  WorkingOrder(const WorkingOrder&) = delete;
  WorkingOrder& operator=(const WorkingOrder&) = delete;

  // Rewrites `mirvo.ord` after every change.
  void OrderChanged() override;

  // `mirvobak.ord` := the current `mirvo.ord`, then `mirvo.ord` := the open order. A failure
  // leaves the previous `mirvo.ord` as it was.
  Status Save();
  // Reads `mirvo.ord` into the open order: false when there is none; an error (the open order
  // unchanged) when it does not read. A read order is recomputed and its observers told, without
  // writing the file again.
  Result<bool> Restore();
  // Read-only: the open order is shown and recomputed but `mirvo.ord` is never written (a
  // command that only looks at an order).
  void SetReadOnly(bool on) { read_only_ = on; }
  bool read_only() const { return read_only_; }
  // What `mirvo.ord` would hold now, without the moment of the write: to tell whether a step
  // changed anything the file keeps.
  std::string Content() const;

  // Recomputes the open order and tells its observers without writing the file: for settings
  // derived from what was just read (the restored order's transport).
  void RecomputeWithoutSaving();
  // Writes the open order to `path` as a saved (sealed) file or a plain export, with the same
  // order values, header and notes as the working copy.
  Result<OrderFileSums> WriteTo(const fs::path& path, bool sealed);
  // Reads `path` into the open order; the lists and the offer mode follow the file. Nobody is
  // told and nothing is written: the caller finishes the load. On an error the open order, the
  // lists and the mode are as they were.
  Status Load(const fs::path& path);

  // The order values, delivery header and notes that travel with the lines.
  OrderFileLists& lists() { return lists_; }
  fs::path Path() const;
  // Diagnostic mode: the plain copy `mirvo.ord1` is written beside the sealed file.
  void SetDiagnostic(bool on) { diagnostic_ = on; }

 private:
  // Date, time, version, totals and the keys of a write, and whether the order is an offer.
  OrderFileWrite PrepareWrite() const;

  OrderSession& order_;
  WorkingOrderEnvironment env_;
  OrderFileLists lists_;
  bool restoring_ = false;
  bool read_only_ = false;
  bool diagnostic_ = false;
};

}  // namespace mirvo::order
