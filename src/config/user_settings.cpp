/*
 * Keeps the per-user values in one section of a settings file opened with mode 0600, and works out
 * its default location from XDG_CONFIG_HOME or HOME. Every setter goes through Write, which turns
 * an empty value into a key deletion and otherwise makes sure the folder exists before writing, so
 * reading or clearing values never creates anything on disk.
 */
#include "config/user_settings.h"

#include <cstdlib>

namespace mirvo::config {
namespace {

constexpr std::string_view kSection = "Mirvo";
constexpr std::string_view kAccessDigest = "AccessDigest";
constexpr std::string_view kServiceDigest = "ServiceDigest";
constexpr std::string_view kPointsName = "BodJmeno";
constexpr std::string_view kPointsPassword = "BodHeslo";

}  // namespace

fs::path UserSettings::DefaultPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  fs::path base;
  // A relative XDG_CONFIG_HOME is ignored and HOME/.config is used instead, as with an empty one.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    base = fs::path(home) / ".config";
  }
  return base / "mirvo" / "user.ini";
}

UserSettings::UserSettings(fs::path file) : file_(std::move(file), 0600) {}

Status UserSettings::EnsureFolder() const {
  const fs::path folder = file_.Path().parent_path();
  // A bare file name has no parent, so there is nothing to create.
  if (folder.empty()) return Status::Ok();
  std::error_code ec;
  // An existing folder is left with whatever permissions it already has.
  if (fs::is_directory(folder, ec)) return Status::Ok();
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder))
    return Status::Error("Nelze vytvořit adresář " + folder.string());
  // Only the folder this program owns is narrowed; parents made on the way keep the umask.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  return Status::Ok();
}

Status UserSettings::Write(std::string_view key, std::string_view value) {
  if (value.empty()) return file_.DeleteKey(kSection, key);
  if (Status s = EnsureFolder(); !s) return s;
  return file_.WriteString(kSection, key, value);
}

std::string UserSettings::AccessDigest() const {
  return file_.ReadString(kSection, kAccessDigest);
}

Status UserSettings::SetAccessDigest(std::string_view digest) {
  return Write(kAccessDigest, digest);
}

std::string UserSettings::ServiceDigest() const {
  return file_.ReadString(kSection, kServiceDigest);
}

Status UserSettings::SetServiceDigest(std::string_view digest) {
  return Write(kServiceDigest, digest);
}

std::optional<UserSettings::PointsLogin> UserSettings::RememberedPointsLogin() const {
  PointsLogin login{file_.ReadString(kSection, kPointsName),
                    file_.ReadString(kSection, kPointsPassword)};
  // Only both keys empty count as no login; one key alone still yields a login with the other
  // field empty.
  if (login.name.empty() && login.sealed_password.empty()) return std::nullopt;
  return login;
}

Status UserSettings::SetRememberedPointsLogin(const PointsLogin& login) {
  // The name is written first; when that fails, the password is left as it was.
  if (Status s = Write(kPointsName, login.name); !s) return s;
  return Write(kPointsPassword, login.sealed_password);
}

Status UserSettings::ForgetPointsLogin() {
  if (Status s = file_.DeleteKey(kSection, kPointsName); !s) return s;
  return file_.DeleteKey(kSection, kPointsPassword);
}

}  // namespace mirvo::config
