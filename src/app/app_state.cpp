/*
 * Builds the application's one state object from the start-up options. Each injectable piece left
 * empty (passphrase, steady clock, today's date, read-write probe) is replaced by the system's
 * own, and the settings files get their default places.
 */
#include "app/app_state.h"

namespace mirvo::app {
namespace {

// A settings file the folder resolves is used where it lies; otherwise its path under the folder's
// root is used.
fs::path SettingsPath(const config::ProgramFolder& folder) {
  fs::path path = folder.ResolveOrEmpty(kSettingsFileName);
  return path.empty() ? folder.Root() / kSettingsFileName : path;
}

fs::path UserSettingsPath(const fs::path& given) {
  return given.empty() ? config::UserSettings::DefaultPath() : given;
}

}  // namespace

// Members start in declaration order, so `folder` and `clock` are ready before `logs` takes the
// root and the clock. The switch lambda reads `supplier` only when a log is written, well after
// construction.
AppState::AppState(AppOptions options)
    : folder(options.folder),
      executable(options.executable),
      executable_base_name(options.executable.filename().stem().string()),
      first_argument(std::move(options.first_argument)),
      passphrase(options.passphrase.empty() ? securefile::PassphraseFromEnvironment()
                                            : std::move(options.passphrase)),
      clock(std::move(options.clock)),
      monotonic(options.monotonic ? std::move(options.monotonic)
                                  : [] { return std::chrono::steady_clock::now(); }),
      today(options.today ? std::move(options.today) : [] { return config::Today(); }),
      can_open_read_write(
          options.can_open_read_write
              ? std::move(options.can_open_read_write)
              : [](const fs::path& file) { return config::CanOpenReadWrite(file); }),
      logs(folder.Root(), ProgramLogNameFor(options.executable), clock),
      settings(SettingsPath(folder)),
      user_settings(UserSettingsPath(options.user_settings_file)),
      connection(std::move(options.connection_probe)) {
  // `VypisHttpsLog` is read at every write from the configuration in force at that moment.
  logs.SetHttpsLogSwitch([this] { return supplier.KlientFlag("VypisHttpsLog"); });
}

}  // namespace mirvo::app
