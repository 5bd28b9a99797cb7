// The parts of the program that the order's actions hand work to and that come with their own
// features: the online queries of the supplier's database, the price offer's line dialog, the
// points system's reward dialog, the variant dialog, the delivery runs and the order files. Each
// is a small interface the order is given; one that is not given is not part of this program
// yet, and the order says so to the user where the user asked for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirvo::order {

// --- Online queries -----------------------------------------------------------------------------

// One line written to (or removed from) the open order on the supplier's server
// (`OnlineLineWrite`). Every member is a value for the statement's parameters: the note and the
// item texts come from the user and the price list and must reach the server as values, never as
// part of a statement's text.
struct OnlineLineRequest {
  std::string ean;        // item code
  std::string group;      // `Skupina`
  double unit_price = 0;  // `Cena`, without VAT, in the price list's currency
  double quantity = 0;
  std::string text1;      // `Text1` of the item
  size_t position = 0;    // the line's record number in `Obj` (1-based; count + 1 when new)
  std::string note;       // `PolPoznamka`
  std::string line_uuid;  // `UUID_DOKLAD_X_ZBOZI`
  bool remove = false;    // the delete flag
};

struct OnlineLineResult {
  bool ok = false;               // the server took the line (or removed it)
  double accepted_quantity = 0;  // what the server accepted (may be less than asked for)
  // The server has no stock left for the line and dropped it: the order removes its local line.
  bool line_dropped = false;
};

// The online stock check of one item before its dialog opens.
struct OnlineStockRequest {
  std::string ean;
  std::string group;
  std::string text1;
  std::string line_uuid;
};

// The online queries the order uses. The implementation shows the server's own messages; it
// never changes `Obj` itself — what becomes of the local line is the order's decision from the
// result.
class OnlineOrderLines {
 public:
  virtual ~OnlineOrderLines() = default;
  virtual OnlineLineResult OnlineLineWrite(const OnlineLineRequest& request) = 0;
  // True when the item may be ordered; false ends the add action without a message of the
  // order's own (the check shows its reason).
  virtual bool CheckOnlineStock(const OnlineStockRequest& request) = 0;
};

// --- Dialogs of other features ------------------------------------------------------------------

// The price offer's line dialog: in offer mode the add and change actions hand over to it.
class OfferLineEntry {
 public:
  virtual ~OfferLineEntry() = default;
  // The price-list row (physical row of `Data`) to add as an offer line.
  virtual void AddOfferLine(uint32_t data_row) = 0;
  // The offer line (physical row of `Obj`) to change.
  virtual void ChangeOfferLine(uint32_t obj_row) = 0;
};

// The points system's reward dialog: a reward item is ordered through it.
class RewardEntry {
 public:
  virtual ~RewardEntry() = default;
  virtual void AddReward(uint32_t data_row) = 0;
  virtual void ChangeReward(uint32_t obj_row) = 0;
};

// The delivery runs of the price list's items (`DeliveryRunInfo`): the run's name and date as the
// item dialog shows them; empty when the run is unknown.
class DeliveryRunLookup {
 public:
  virtual ~DeliveryRunLookup() = default;
  virtual std::string DeliveryRunInfo(std::string_view run_id) = 0;
};

// The order files: starting a new, empty order (`NovaAExecute`).
class OrderDocument {
 public:
  virtual ~OrderDocument() = default;
  virtual void NovaAExecute() = 0;
};

// --- Who hears about changes --------------------------------------------------------------------

// Every change of the order's lines ends here: the window refreshes the order panel, and the
// totals pass (`RecalcOrder`) hooks in the same way.
class OrderObserver {
 public:
  virtual ~OrderObserver() = default;
  virtual void OrderChanged() = 0;
};

}  // namespace mirvo::order
