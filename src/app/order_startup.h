// The open order's part of start-up and of the session's life: the working copy `mirvo.ord`
// kept up to date after every change of the order and read back when the session starts.
#pragma once

#include <memory>
#include <optional>

#include "app/startup_parts.h"
#include "order/order_revalidate.h"
#include "order/order_transport.h"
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
  // The open order's transport method: the one its header names when `mirvo.ord` was read, the
  // default method otherwise; the totals follow it (the file is not written again).
  void ComputeTransport() override;
  bool OpenDocumentIsOffer() const override;
  // The restored order against the price list just loaded (`RevalidateOrder`).
  void RevalidateOrder(bool remove_missing) override;
  // What start-up's revalidation of the restored order found (none: it did not run).
  const std::optional<order::RevalidationResult>& startup_revalidation() const {
    return startup_revalidation_;
  }
  void ApplySpecialSumPanel() override {}

  // An order or offer file into the open order as the reader takes it: its lines and lists, and
  // the transport method its header names; the totals follow (nothing is written). A file that
  // does not read leaves the open order as it was.
  Status LoadOrderFile(const std::filesystem::path& path);

  order::WorkingOrder& working_order() { return *working_; }
  order::OrderTransport& transport() { return *transport_; }
  const order::OrderTransport& transport() const { return *transport_; }

  // The transport dialog confirmed `code` (`order::kNoTransportMethod`: nothing selected): the
  // order header and the totals follow, and `mirvo.ord` is written.
  void ChooseTransportMethod(int code);
  // New and cleared orders: the default transport method (the caller runs the totals pass).
  void ChooseDefaultTransportMethod();

 private:
  Session& session_;
  std::unique_ptr<order::WorkingOrder> working_;
  std::unique_ptr<order::OrderTransport> transport_;
  bool restored_ = false;
  std::optional<order::RevalidationResult> startup_revalidation_;  // `mirvo.ord` was read at start
};

}  // namespace mirvo::app
