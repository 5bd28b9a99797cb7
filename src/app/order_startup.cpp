#include "app/order_startup.h"

#include <string>

#include "app/regional.h"
#include "app/session.h"
#include "app/version.h"

namespace mirvo::app {
namespace {

// The order file's values from the last totals pass (points come with their Part).
order::OrderFileTotals FileTotals(const order::OrderTotals& t) {
  order::OrderFileTotals f;
  const bool discounted = t.discount_interval > 0;
  f.net_after_discount = discounted ? t.display_net : t.all_net;
  f.gross_after_discount = discounted ? t.discounted_gross : t.all_gross;
  f.transport = t.transport_price;
  f.vat = t.display_vat;
  f.rounding = t.base_gross_rounding;
  f.total = t.to_pay;
  f.customer_discount = t.discount_percent_used;
  f.order_discount_percent = t.discount_percent;
  f.order_discount_amount = t.discount_amount;
  return f;
}

}  // namespace

OpenOrderStartup::OpenOrderStartup(Session& session) : session_(session) {
  order::WorkingOrderEnvironment env{
      session_.files(), session_.folder(),
      [this] {
        order::OrderFileSettings s =
            order::OrderFileSettingsFrom(session_.supplier(), session_.profile());
        s.dealer = session_.modes().role == config::Role::Dealer;
        return s;
      },
      [this] {
        order::OrderFileWrite w;
        const LocalDateTime now = session_.run().Now();
        w.date = FormatShortDate(now);
        w.time = FormatLongTime(now);
        w.version = ProgramVersionText();
        w.totals = FileTotals(session_.order().totals());
        w.totals.mena_kurz = session_.CurrentOrderSettings().mena_kurz;
        return w;
      },
      [this](std::string_view line) { (void)session_.logs().LogError(line); }};
  env.customer = [this] { return session_.settings().ReadSection("Odberatel"); };
  working_ = std::make_unique<order::WorkingOrder>(session_.order(), std::move(env));
}

OpenOrderStartup::~OpenOrderStartup() = default;

void OpenOrderStartup::RestoreOpenOrder() {
  working_->SetDiagnostic(session_.modes().diagnostic);
  auto restored = working_->Restore();
  if (!restored.ok()) {
    // The file stays as it is (and so does its backup) for the support to look at.
    (void)session_.logs().LogError("Nacteni objednavky " + working_->Path().string() + ": " +
                                   restored.status().message());
    return;
  }
  // The restored lines get their totals, and whoever shows the order hears of them.
  session_.order().OrderChanged();
}

bool OpenOrderStartup::OpenDocumentIsOffer() const {
  return session_.order().offer_mode();
}

}  // namespace mirvo::app
