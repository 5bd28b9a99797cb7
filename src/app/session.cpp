#include "app/session.h"

#include "app/channel_logs.h"
#include "config/values.h"
#include "order/item_dialog_settings.h"
#include "order/order_totals.h"

namespace mirvo::app {
namespace {

fs::path SettingsPath(const config::ProgramFolder& folder) {
  fs::path path = folder.ResolveOrEmpty(kSettingsFileName);
  return path.empty() ? folder.Root() / kSettingsFileName : path;
}

fs::path UserSettingsPath(const fs::path& given) {
  return given.empty() ? config::UserSettings::DefaultPath() : given;
}

}  // namespace

RunContext::RunContext(SessionOptions& options)
    : executable_(options.executable),
      executable_base_name_(options.executable.filename().stem().string()),
      first_argument_(std::move(options.first_argument)),
      clock_(std::move(options.clock)),
      monotonic_(options.monotonic ? std::move(options.monotonic)
                                   : [] { return std::chrono::steady_clock::now(); }),
      today_(options.today ? std::move(options.today) : [] { return config::Today(); }),
      can_open_read_write_(options.can_open_read_write ? std::move(options.can_open_read_write)
                                                       : [](const fs::path& file) {
                                                           return config::CanOpenReadWrite(file);
                                                         }) {}

Session::Session(SessionOptions options)
    : run_(options),
      folder_(options.folder),
      passphrase_(options.passphrase.empty() ? securefile::PassphraseFromEnvironment()
                                             : std::move(options.passphrase)),
      files_(passphrase_),
      settings_(SettingsPath(folder_)),
      user_settings_(UserSettingsPath(options.user_settings_file)),
      logs_(folder_.Root(), ProgramLogNameFor(run_.executable()), run_.clock()),
      channel_log_(MakeChannelLog(logs_)),
      connection_(std::move(options.connection_probe)) {
  // `VypisHttpsLog` is read at every write from the configuration in force at that moment.
  logs_.SetHttpsLogSwitch([this] { return supplier_.KlientFlag("VypisHttpsLog"); });
  // The channel and the catalogue read the configuration and the settings when they work, so
  // they can exist before start-up loads them.
  channel_ = std::make_unique<channel::HttpsChannel>(
      supplier_, settings_, files_,
      channel::ChannelOptions{.program_folder = folder_.Root(), .timeouts = {}, .clock = {}});
  channel_->SetLog(channel_log_.get());
  catalog_ = std::make_unique<catalog::CatalogSession>(catalog::CatalogEnvironment{
      files_, folder_, messages_, prompts_, supplier_, profile_, settings_, config::Role::Klient,
      run_.today_function(), [this](std::string_view step) { (void)logs_.TraceStep(step); },
      [this](const fs::path& file, const std::vector<std::string>& lines) {
        (void)logs_.DumpDecryptedList(file, lines);
      },
      [this](std::string_view line) { (void)logs_.LogError(line); }});
  // The order reads its settings at every action, from the configuration in force then; online
  // is the supplier's `Online` or a hybrid dealer's live-data mode.
  order_ = std::make_unique<order::OrderSession>(order::OrderEnvironment{
      catalog_->tables(), catalog_->price_list(), messages_, prompts_,
      [this] { return CurrentOrderSettings(); },
      [this](std::string_view line) { (void)logs_.LogError(line); }});
  // The totals read the configuration in force at every pass, as the order's actions do.
  order_->SetTotalsSettings([this] { return CurrentTotalsSettings(); });
  // A revalidation reads the keys in force at every run, and the customer's prices afresh.
  order_->SetRevalidationSettings([this] { return CurrentRevalidationSettings(); });
  order_->SetCustomerPriceSource([this] { return LoadCustomerPriceList(); });
  main_ = std::make_unique<MainController>(*this);
  order_startup_ = std::make_unique<OpenOrderStartup>(*this);
  order_startup_->working_order().SetReadOnly(options.order_read_only);
  documents_ = std::make_unique<OrderDocuments>(*this, order_startup_->working_order());
  // An opened, copied or reloaded order is checked against the price list; new and cleared
  // orders take the default transport method.
  documents_->SetRevalidation(
      [this](bool reprice, bool removing) { (void)RevalidateOpenOrder(reprice, removing); });
  documents_->SetDefaultTransport([this] { ChooseDefaultTransportMethod(); });
  sending_ = std::make_unique<OrderSending>(*this);
  updating_ = std::make_unique<PriceListUpdating>(*this);
  main_->SetParts({.order = order_startup_.get(), .update = updating_.get()});
  // The send check asks the server through the profile refresh, and starts the update from the
  // step machine.
  sending_->SetPriceListProbe(
      [this](bool ignore_always) { return updating_->ProbeNewPriceList(ignore_always); });
  sending_->SetStartPriceListUpdate([this] { updating_->StartPriceListUpdate(); });
  pictures_ = std::make_unique<PictureDownloading>(*this);
}

Session::~Session() = default;

order::OrderSettings Session::CurrentOrderSettings() const {
  order::OrderSettings s = order::OrderSettingsFrom(supplier_, profile_, modes_);
  s.online = modes_.online || main_->findings().hybrid_online;
  return s;
}

order::TotalsSettings Session::CurrentTotalsSettings() const {
  order::TotalsSettings s = order::TotalsSettingsFrom(supplier_, profile_, modes_);
  if (order_startup_) order_startup_->transport().ApplyTo(s);
  if (s.offtake_shown) {
    // The planned and actual offtake of the customer: a dealer's chosen customer as the order
    // file carries it in the settings' `Odberatel`, else the customer's own profile.
    auto value = [this](std::string_view key) {
      std::string v = settings_.ReadString("Odberatel", key);
      return v.empty() ? profile_.Value(key) : v;
    };
    s.offtake_planned = config::ParseDecimalOr(value("OdberPlan"), 0);
    s.offtake_actual = config::ParseDecimalOr(value("OdberAktual"), 0);
  }
  return s;
}

order::RevalidationSettings Session::CurrentRevalidationSettings() const {
  order::RevalidationSettings s = order::RevalidationSettingsFrom(supplier_, profile_);
  const order::OrderSettings o = CurrentOrderSettings();
  // VAT and customer prices as the price list in force decides them for the role.
  const catalog::PriceListSettings list =
      modes_.IsDealer()
          ? catalog::DealerPriceListSettings(supplier_, profile_, catalog_->tables().odb_data,
                                             o.customer_id, o.price_band)
          : catalog::KlientPriceListSettings(supplier_, profile_);
  s.vat_applies = list.vat_applies;
  s.customer_prices = list.customer_prices;
  s.quantity_discounts = catalog_->price_list().quantity_discounts_present;
  s.report_file_name = "Informace.txt";
  return s;
}

std::vector<std::string> Session::LoadCustomerPriceList() {
  const fs::path file = folder_.ResolveOrEmpty("Data/cenyL.dez");
  if (file.empty()) return {};
  auto lines = files_.LoadListFromZipSecureFile(file);
  if (!lines) {
    (void)logs_.LogError("Nacteni cen odberatele " + file.string() + ": " +
                         lines.status().message());
    return {};
  }
  return std::move(*lines);
}

order::RevalidationResult Session::RevalidateOpenOrder(bool reprice, bool removing) {
  return order_->RevalidateOrder(reprice, removing);
}

order::RevalidationFlags Session::OpenOrderRevalidationFlags() const {
  return order::OpenRevalidationFlags(CurrentRevalidationSettings(), CurrentOrderSettings().online,
                                      order_->offer_mode());
}

order::RevalidationFlags Session::StartupRevalidationFlags() const {
  return order::StartupRevalidationFlags(CurrentRevalidationSettings(),
                                         CurrentOrderSettings().online, order_->offer_mode());
}

void Session::FillItemDialogContext(order::ItemDialogContext& context) {
  const order::OrderSettings order = CurrentOrderSettings();
  context.settings = order::ItemDialogSettingsFrom(supplier_, profile_, modes_.role);
  order::ApplyPriceListState(catalog_->price_list(), context.settings);
  context.settings.customer_discount = order.customer_discount;
  context.settings.online = order.online;
  context.customer_id = order.customer_id;
  context.band_lines = &catalog_->price_list().band_lines;
  context.price_band = order.price_band;
  context.files = &files_;
  context.folder = &folder_;
  context.error_log = [this](std::string_view line) { (void)logs_.LogError(line); };
}

}  // namespace mirvo::app
