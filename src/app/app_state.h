// What the main window's logic knows about the run: the program folder and its files, the
// program-wide objects (cipher, message catalogue, logs), the settings and the supplier's and
// customer's configuration, the role and modes, and what start-up decided for the window. One
// instance, owned by the application; the Qt layer reads it to set up its widgets.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/connection.h"
#include "app/logs.h"
#include "app/main_window.h"
#include "config/customer_profile.h"
#include "config/modes.h"
#include "config/program_folder.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "config/user_settings.h"
#include "config/values.h"
#include "securefile/securefile.h"
#include "channel/https_channel.h"
#include "text/messages.h"

namespace mirvo::app {

namespace fs = std::filesystem;

inline constexpr std::string_view kSettingsFileName = "mirvo.ini";

struct AppOptions {
  fs::path folder;      // the program folder (already located, see config::ProgramFolder)
  fs::path executable;  // the executable's path: base name and program log name
  std::optional<std::string> first_argument;
  fs::path user_settings_file;  // empty: config::UserSettings::DefaultPath()
  std::string passphrase;       // empty: securefile::PassphraseFromEnvironment()
  // Injectable for tests; each empty one means the system's.
  Clock clock;
  std::function<std::chrono::steady_clock::time_point()> monotonic;
  std::function<std::chrono::year_month_day()> today;
  std::function<bool(const fs::path&)> can_open_read_write;
  std::function<bool()> connection_probe;
};

class AppState {
 public:
  explicit AppState(AppOptions options);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // --- The run ---------------------------------------------------------------------------------
  config::ProgramFolder folder;
  fs::path executable;
  std::string executable_base_name;  // without the extension, e.g. "mirvo"
  std::optional<std::string> first_argument;
  std::string passphrase;

  Clock clock;
  std::function<std::chrono::steady_clock::time_point()> monotonic;
  std::function<std::chrono::year_month_day()> today;
  std::function<bool(const fs::path&)> can_open_read_write;

  // --- Program-wide objects --------------------------------------------------------------------
  Logs logs;
  text::MessageCatalogue messages;
  std::unique_ptr<securefile::SecureFiles> files;  // created by start-up step 7
  // The request channel, created with the cipher in step 7; its logs go through `logs`.
  std::unique_ptr<channel::HttpsChannel> channel;
  std::unique_ptr<channel::ChannelLog> channel_log;
  config::SettingsFile settings;                   // mirvo.ini
  config::UserSettings user_settings;
  config::SupplierConfig supplier;
  config::CustomerProfile profile;
  config::ProcessOutcome configuration;  // what reading the configuration found
  config::RunModes modes;
  bool hybrid_online = false;  // the hybrid dealer works against the live data
  ConnectionWatch connection;

  // --- What start-up decided -------------------------------------------------------------------
  std::string start_text;  // start date and time, "d.M.yyyy h:mm:ss"
  std::chrono::steady_clock::time_point start_instant{};
  std::vector<fs::path> default_language_files;    // mirclcze.lng, mircleng.lng
  bool order_panel_hidden = false;                 // browse-only mode
  std::string splash_role_text;                    // "DEALER" / "KLIENT"
  std::string web_action_caption;                  // `WebDodA`: supplier's `Firma` + " na WWW"
  std::optional<std::string> stock_update_header;  // time of the last stock update
  std::string https_server;
  int filter_delay_ms = 500;
  std::map<std::string, bool, std::less<>> action_visible;
  ToggleTexts simplified_toggle;
  bool import_module_visible = false;  // `ImportA` and the menu `ModulyM`
  bool language_loaded = false;
  config::MinimumVersionCheck minimum_version;
  std::string caption;
  LayoutSizes layout;
  int order_panel_min_height = 0;
  int64_t dalsi_dod = 0;
  fs::path orders_folder;
  std::optional<ConnectionWatch::Change> connection_state;  // the last reported change
  std::string version_panel;
  OnlineIndicator online_indicator;
  config::Colour background_colour = config::Colour::FromSystem(config::SystemColour::BtnFace);
  fs::path help_file;  // empty when the supplier uses its own help (`HelpExterni`)
  bool pda_window = false;
  bool developer_panel_visible = false;
  bool load_online_prices = true;
  bool export_dez_actions = false;
  bool catalogue_view = false;
  std::string start_panel;  // "Start: s:zzz"
  bool activated = false;   // the first activation has run

  // The current moment on the state's clock.
  LocalDateTime Now() const { return clock ? clock() : LocalNow(); }
  // The supplier's `Klient` flag (exactly "1").
  bool KlientFlag(std::string_view key) const { return supplier.KlientFlag(key); }
};

}  // namespace mirvo::app
