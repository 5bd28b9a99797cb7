#include "app/session.h"

#include "app/channel_logs.h"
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
  order_->SetTotalsSettings(
      [this] { return order::TotalsSettingsFrom(supplier_, profile_, modes_); });
  main_ = std::make_unique<MainController>(*this);
  order_startup_ = std::make_unique<OpenOrderStartup>(*this);
  main_->SetParts({.order = order_startup_.get()});
  documents_ = std::make_unique<OrderDocuments>(*this, order_startup_->working_order());
}

Session::~Session() = default;

order::OrderSettings Session::CurrentOrderSettings() const {
  order::OrderSettings s = order::OrderSettingsFrom(supplier_, profile_, modes_);
  s.online = modes_.online || main_->findings().hybrid_online;
  return s;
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
