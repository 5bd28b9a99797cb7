// The program opened on a program folder: the one composition root that the window, mirvoctl and
// the tests share. It owns the program's parts in the order they depend on each other — the run
// and its clocks, the container cipher and files, the message catalogue, the supplier
// configuration, the customer profile, the settings, the logs, the request channel, the
// catalogue, the open order — and the start-up sequence over them (MainController). Nothing here
// knows a widget: a front end attaches its dialogs, and without one the session runs headless.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/connection.h"
#include "app/logs.h"
#include "app/prompt_relay.h"
#include "app/regional.h"
#include "app/order_documents.h"
#include "app/order_sending.h"
#include "app/order_startup.h"
#include "app/price_list_updating.h"
#include "app/picture_downloading.h"
#include "app/startup.h"
#include "catalog/catalog_session.h"
#include "channel/https_channel.h"
#include "config/customer_profile.h"
#include "config/language.h"
#include "config/modes.h"
#include "config/program_folder.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "config/user_settings.h"
#include "order/item_dialog.h"
#include "order/item_entry.h"
#include "order/order_session.h"
#include "securefile/securefile.h"
#include "text/messages.h"

namespace mirvo::app {

namespace fs = std::filesystem;

inline constexpr std::string_view kSettingsFileName = "mirvo.ini";

// How a session is opened. Each empty function means the system's (tests give their own).
struct SessionOptions {
  fs::path folder;      // the program folder (already located, see config::ProgramFolder)
  fs::path executable;  // the executable's path: base name and program log name
  std::optional<std::string> first_argument;
  fs::path user_settings_file;  // empty: config::UserSettings::DefaultPath()
  std::string passphrase;       // empty: securefile::PassphraseFromEnvironment()
  Clock clock;
  std::function<std::chrono::steady_clock::time_point()> monotonic;
  std::function<std::chrono::year_month_day()> today;
  std::function<bool(const fs::path&)> can_open_read_write;
  std::function<bool()> connection_probe;
  // The open order is read and recomputed but `mirvo.ord` is never written (a command that only
  // looks at an order).
  bool order_read_only = false;
};

// What the run was started with, and the clocks and probes it reads.
class RunContext {
 public:
  explicit RunContext(SessionOptions& options);

  const fs::path& executable() const { return executable_; }
  // Without the extension, e.g. "mirvo".
  const std::string& executable_base_name() const { return executable_base_name_; }
  const std::optional<std::string>& first_argument() const { return first_argument_; }

  LocalDateTime Now() const { return clock_ ? clock_() : LocalNow(); }
  std::chrono::steady_clock::time_point Monotonic() const { return monotonic_(); }
  std::chrono::year_month_day Today() const { return today_(); }
  bool CanOpenReadWrite(const fs::path& file) const { return can_open_read_write_(file); }
  const Clock& clock() const { return clock_; }
  const std::function<std::chrono::year_month_day()>& today_function() const { return today_; }

 private:
  fs::path executable_;
  std::string executable_base_name_;
  std::optional<std::string> first_argument_;
  Clock clock_;
  std::function<std::chrono::steady_clock::time_point()> monotonic_;
  std::function<std::chrono::year_month_day()> today_;
  std::function<bool(const fs::path&)> can_open_read_write_;
};

class Session {
 public:
  explicit Session(SessionOptions options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // --- The front end ---------------------------------------------------------------------------
  // The dialogs of the window (null: headless again). The window's side of start-up is attached
  // to main().
  void AttachPrompts(text::UserPrompts* prompts) { prompts_.Attach(prompts); }
  text::UserPrompts& prompts() { return prompts_; }
  // The window's item dialog (null: none, and adding an item says so).
  void AttachItemDialog(order::ItemEntryDialog* dialog) { order_->SetItemDialog(dialog); }
  // The window's change report (null: a revalidation shows nothing).
  void AttachChangeReport(order::ChangeReportWindow* window) { order_->SetChangeReport(window); }
  // The order's settings now: the configuration in force, and online for the supplier's
  // `Online` or a hybrid dealer's live-data mode.
  order::OrderSettings CurrentOrderSettings() const;
  // The totals' settings in force: the configuration's, the open order's transport method and
  // the customer's planned offtake.
  order::TotalsSettings CurrentTotalsSettings() const;
  // What the item dialog reads, as the configuration and the last price-list load decide it
  // now (called before each dialog).
  void FillItemDialogContext(order::ItemDialogContext& context);
  // What a headless session would have shown the user, in order.
  const std::vector<std::string>& HeadlessMessages() const { return prompts_.HeadlessMessages(); }

  // --- The parts, in the order they are made ---------------------------------------------------
  const RunContext& run() const { return run_; }
  const config::ProgramFolder& folder() const { return folder_; }
  const securefile::SecureFiles& files() const { return files_; }
  text::MessageCatalogue& messages() { return messages_; }
  const text::MessageCatalogue& messages() const { return messages_; }
  // The language file that start-up loaded (its messages are in messages()); not loaded: Czech.
  config::LanguageFile& language() { return language_; }
  const config::LanguageFile& language() const { return language_; }
  config::SupplierConfig& supplier() { return supplier_; }
  const config::SupplierConfig& supplier() const { return supplier_; }
  config::CustomerProfile& profile() { return profile_; }
  const config::CustomerProfile& profile() const { return profile_; }
  config::SettingsFile& settings() { return settings_; }
  const config::SettingsFile& settings() const { return settings_; }
  config::UserSettings& user_settings() { return user_settings_; }
  // The role and working modes, decided by start-up.
  config::RunModes& modes() { return modes_; }
  const config::RunModes& modes() const { return modes_; }
  Logs& logs() { return logs_; }
  channel::HttpsChannel& channel() { return *channel_; }
  catalog::CatalogSession& catalog() { return *catalog_; }
  const catalog::CatalogSession& catalog() const { return *catalog_; }
  // The open order: its lines in the catalogue's `Obj` and the actions on them.
  order::OrderSession& order() { return *order_; }
  const order::OrderSession& order() const { return *order_; }
  // The working copy `mirvo.ord` of the open order and the lists that travel with its lines.
  order::WorkingOrder& working_order() { return order_startup_->working_order(); }
  ConnectionWatch& connection() { return connection_; }
  // The open order's working copy `mirvo.ord` and its transport method.
  OpenOrderStartup& open_order() { return *order_startup_; }
  // New and cleared orders choose the default transport method before their totals pass.
  void ChooseDefaultTransportMethod() { order_startup_->ChooseDefaultTransportMethod(); }
  // Saving, opening, new and copied orders, the export and the service decoders.
  OrderDocuments& documents() { return *documents_; }
  // Sending the open order to the supplier, and the state of every send.
  OrderSending& sending() { return *sending_; }
  // The price-list update: the profile refresh, the download and install, the step machine.
  PriceListUpdating& updating() { return *updating_; }
  // The picture download and the lists of pictures chosen for it.
  PictureDownloading& pictures() { return *pictures_; }
  // The start-up sequence and the main window's rules.
  MainController& main() { return *main_; }
  const MainController& main() const { return *main_; }

  // The supplier's `Klient` flag (exactly "1").
  bool KlientFlag(std::string_view key) const { return supplier_.KlientFlag(key); }

  // --- Revalidating the open order -------------------------------------------------------------
  // What a revalidation reads now: the supplier's and the profile's keys, and what the price
  // list in force was loaded with.
  order::RevalidationSettings CurrentRevalidationSettings() const;
  // `RevalidateOrder` of the open order; the report goes to the attached window.
  order::RevalidationResult RevalidateOpenOrder(bool reprice, bool removing);
  // The flags of opening, copying or reloading an order and of the other callers after a change
  // (repricing with `PrepocistObjPoZmenePasma`), and of start-up (`NeprepocistObjPriStartu`);
  // never repricing online or for an offer.
  order::RevalidationFlags OpenOrderRevalidationFlags() const;
  order::RevalidationFlags StartupRevalidationFlags() const;

  // --- Start-up --------------------------------------------------------------------------------
  // The whole start-up sequence; Terminate when it ended the program (no access password).
  StartupResult Start() { return main_->Run(); }
  // Start-up as far as the request channel needs it (settings, configuration and the server in
  // force), for a command that talks to the supplier's server without the catalogue.
  StartupResult StartForServerCommands() { return main_->Run(StartupScope::ServerCommands); }

 private:
  // Data/cenyL.dez for one revalidation; unreadable: none (the band prices apply).
  std::vector<std::string> LoadCustomerPriceList();

  PromptRelay prompts_;
  RunContext run_;
  config::ProgramFolder folder_;
  std::string passphrase_;
  securefile::SecureFiles files_;
  text::MessageCatalogue messages_;
  config::LanguageFile language_;
  config::SupplierConfig supplier_;
  config::CustomerProfile profile_;
  config::SettingsFile settings_;
  config::UserSettings user_settings_;
  config::RunModes modes_;
  Logs logs_;
  std::unique_ptr<channel::ChannelLog> channel_log_;
  std::unique_ptr<channel::HttpsChannel> channel_;
  std::unique_ptr<catalog::CatalogSession> catalog_;
  std::unique_ptr<order::OrderSession> order_;
  ConnectionWatch connection_;
  std::unique_ptr<MainController> main_;
  // Keeps `mirvo.ord` up to date and restores it at start.
  std::unique_ptr<OpenOrderStartup> order_startup_;
  std::unique_ptr<OrderDocuments> documents_;
  std::unique_ptr<OrderSending> sending_;
  std::unique_ptr<PriceListUpdating> updating_;
  std::unique_ptr<PictureDownloading> pictures_;
};

}  // namespace mirvo::app
