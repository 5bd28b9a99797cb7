/*
 * Builds the open order's working copy and its transport chooser over the session, then drives
 * them through start-up in order: RestoreOpenOrder reads the file and records whether an order
 * came back, ComputeTransport uses that flag to take the transport from the header or choose the
 * default, and RevalidateOrder checks the restored order against the loaded price list. The
 * working copy gets its settings, its write stamp and the customer section through callbacks that
 * read the session when they are called.
 */
#include "app/order_startup.h"

#include <string>

#include "app/regional.h"
#include "app/session.h"
#include "app/version.h"

namespace mirvo::app {

OpenOrderStartup::OpenOrderStartup(Session& session) : session_(session) {
  order::WorkingOrderEnvironment env{
      session_.files(), session_.folder(),
      [this] {
        order::OrderFileSettings s =
            order::OrderFileSettingsFrom(session_.supplier(), session_.profile());
        // Evaluated on each call, so the dealer flag follows the session's role at that moment
        // rather than at construction.
        s.dealer = session_.modes().role == config::Role::Dealer;
        return s;
      },
      [this] {
        order::OrderFileWrite w;
        // One clock reading feeds both the date and the time, so the two cannot straddle a second
        // or a midnight.
        const LocalDateTime now = session_.run().Now();
        w.date = FormatShortDate(now);
        w.time = FormatLongTime(now);
        w.version = ProgramVersionText();
        w.totals = order::FileTotalsOf(session_.order().totals());
        w.totals.mena_kurz = session_.CurrentOrderSettings().mena_kurz;
        return w;
      },
      [this](std::string_view line) { (void)session_.logs().LogError(line); }};
  env.customer = [this] { return session_.settings().ReadSection("Odberatel"); };
  working_ = std::make_unique<order::WorkingOrder>(session_.order(), std::move(env));
  // The transport reads and writes the working copy's header list through this accessor; working_
  // is created on the line above, so the dereference always finds it.
  transport_ = std::make_unique<order::OrderTransport>(order::TransportEnvironmentFrom(
      session_.supplier(), session_.profile(),
      [this]() -> tables::TINIStringList& { return working_->lists().header; }));
}

OpenOrderStartup::~OpenOrderStartup() = default;

void OpenOrderStartup::RestoreOpenOrder() {
  working_->SetDiagnostic(session_.modes().diagnostic);
  auto restored = working_->Restore();
  // A file that does not read stays as it is (and so does its backup) for the support to see.
  if (!restored.ok())
    (void)session_.logs().LogError("Nacteni objednavky " + working_->Path().string() + ": " +
                                   restored.status().message());
  // True only when the read succeeded and its value said an order was restored; a failed read or a
  // missing file leaves ComputeTransport choosing the default method.
  restored_ = restored.ok() && *restored;
}

void OpenOrderStartup::ComputeTransport() {
  if (restored_) {
    transport_->RestoreFromHeader();
  } else {
    transport_->ChooseDefault();
  }
  working_->RecomputeWithoutSaving();
}

Status OpenOrderStartup::LoadOrderFile(const std::filesystem::path& path) {
  // A failed load returns before the transport is touched, so the open order keeps its previous
  // transport method.
  if (Status st = working_->Load(path); !st.ok()) return st;
  transport_->RestoreFromHeader();
  working_->RecomputeWithoutSaving();
  return Status::Ok();
}

void OpenOrderStartup::ChooseTransportMethod(int code) {
  transport_->Choose(code);
  // Marking the order changed is what carries the choice into the header, the totals and the file;
  // the default choice below leaves that to the caller.
  session_.order().OrderChanged();
}

void OpenOrderStartup::ChooseDefaultTransportMethod() {
  transport_->ChooseDefault();
}

void OpenOrderStartup::RevalidateOrder(bool remove_missing) {
  const order::RevalidationFlags flags = session_.StartupRevalidationFlags();
  // `mirvo.ord` is written only when the run changed the order: a start that finds nothing to
  // change keeps the file, and `mirvobak.ord` keeps the state before the user's last change.
  const std::string before = working_->Content();
  const bool read_only = working_->read_only();
  // The order is read-only while revalidation runs, so its changes are not written one by one; the
  // earlier flag is put back afterwards.
  working_->SetReadOnly(true);
  startup_revalidation_ = session_.RevalidateOpenOrder(flags.reprice, remove_missing);
  working_->SetReadOnly(read_only);
  // Comparing the whole content decides the single change notice: revalidation that changes
  // nothing leaves the order unmarked.
  if (working_->Content() != before) working_->OrderChanged();
}

bool OpenOrderStartup::OpenDocumentIsOffer() const {
  return session_.order().offer_mode();
}

}  // namespace mirvo::app
