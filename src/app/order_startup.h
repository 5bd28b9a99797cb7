// The open order's part of start-up and of the session's life: the working copy `mirvo.ord`
// kept up to date after every change of the order and read back when the session starts.
#pragma once

#include <memory>

#include "app/startup_parts.h"
#include "order/working_order.h"

namespace mirvo::app {

class Session;

class OpenOrderStartup : public OrderStartup {
 public:
  explicit OpenOrderStartup(Session& session);
  ~OpenOrderStartup() override;

  // Step 26: `mirvo.ord` into the open order. A missing file is an empty order; one that does
  // not read is written to the error log and the order stays empty.
  void RestoreOpenOrder() override;
  // The transport and the special-sum panel come with the order's totals panel; until then the
  // order is left as it was read.
  void ComputeTransport() override {}
  bool OpenDocumentIsOffer() const override;
  // The restored order against the price list just loaded (`RevalidateOrder`).
  void RevalidateOrder(bool remove_missing) override;
  void ApplySpecialSumPanel() override {}

  order::WorkingOrder& working_order() { return *working_; }

 private:
  Session& session_;
  std::unique_ptr<order::WorkingOrder> working_;
};

}  // namespace mirvo::app
