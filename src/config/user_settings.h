// The per-user settings file that stands in for the registry of the original platform:
// $XDG_CONFIG_HOME/mirvo/user.ini (~/.config/mirvo/user.ini without XDG_CONFIG_HOME), the file
// 0600 and its folder 0700. It holds only the access-password digest, the service-password digest
// and the remembered points login.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/settings_file.h"
#include "text/result.h"

namespace mirvo::config {

namespace fs = std::filesystem;

class UserSettings {
 public:
  // The default location; empty when neither XDG_CONFIG_HOME nor HOME is set.
  static fs::path DefaultPath();
  // The file at `file` (tests pass their own); nothing is created until a value is written.
  explicit UserSettings(fs::path file);

  const fs::path& Path() const { return file_.Path(); }

  // The access-password digest ("v2$…", or the old 20-letter form); empty when none is set.
  std::string AccessDigest() const;
  // Stores a digest (creating the folder 0700 and the file 0600 when needed); an empty digest
  // removes the value.
  Status SetAccessDigest(std::string_view digest);

  // The service password's digest ("v2$…"); empty when none is set.
  std::string ServiceDigest() const;
  Status SetServiceDigest(std::string_view digest);

  // The remembered points login: user name and the password as a sealed text.
  struct PointsLogin {
    std::string name;
    std::string sealed_password;
  };
  std::optional<PointsLogin> RememberedPointsLogin() const;
  Status SetRememberedPointsLogin(const PointsLogin& login);
  Status ForgetPointsLogin();

 private:
  Status EnsureFolder() const;
  Status Write(std::string_view key, std::string_view value);

  SettingsFile file_;
};

}  // namespace mirvo::config
