/*
 * Fetches this customer's profile from the supplier's server and puts it in place of the local
 * profile file only once it opens as a profile. The download goes to a separate name, is checked,
 * has its permissions narrowed and is then renamed over the profile. The profile object is loaded
 * again, and its price-list name and version are compared with the installed ones through
 * NewPriceListAvailable. Each way out records an Outcome, and a failure after the download deletes
 * the downloaded file.
 */
#include "update/profile_refresh.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "channel/https_channel.h"
#include "config/customer_profile.h"
#include "config/program_folder.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "securefile/securefile.h"
#include "text/files.h"

namespace mirvo::update {

namespace fs = std::filesystem;

bool NewPriceListAvailable(const PriceListVersions& v, bool ignore_always) {
  if (v.always_download && !ignore_always) return true;
  // Example: installed "A" version 5 against server "A" version 5 is current, so nothing is new. A
  // different name, a higher server version or a server version of 0 all count as new.
  const bool same_and_current = v.server_version != 0 && v.installed_name == v.server_name &&
                                v.installed_version >= v.server_version;
  return !same_and_current;
}

std::string RemoteProfileName(std::string_view odb_dir, std::string_view customer_id) {
  const std::string safe = config::SafeFileNamePart(customer_id);
  // SafeFileNamePart may leave nothing of the ID; that is treated the same as having no ID.
  if (odb_dir.empty() || safe.empty()) return {};
  return "/" + std::string(odb_dir) + "/" + safe + ".dez";
}

namespace {

// The name the profile has in the folder (any spelling of "mirvo.adr"), or the canonical one.
fs::path ProfilePath(const config::ProgramFolder& folder) {
  fs::path existing = folder.ResolveOrEmpty(kProfileName);
  return existing.empty() ? folder.Root() / kProfileName : existing;
}

}  // namespace

ProfileRefresh RefreshCustomerProfile(const ProfileRefreshParts& parts, bool ignore_always) {
  ProfileRefresh r;
  const std::string remote = RemoteProfileName(parts.supplier.Value("FTP", "OdbDir"),
                                               parts.settings.ReadString("Odberatel", "ID"));
  // With no remote name nothing is downloaded and the outcome stays Skipped.
  if (remote.empty()) return r;

  const fs::path downloaded = parts.folder.Root() / kProfileDownloadName;
  std::error_code ec;
  // The profile is first downloaded under kProfileDownloadName, so a failed or partial transfer
  // never touches the profile in use.
  if (!parts.channel.DownloadFile(remote, downloaded)) {
    // A negative answer means the server was not reached; any other answer means it replied
    // without the file.
    if (parts.channel.LastDownloadAnswered() < 0) {
      r.outcome = ProfileRefresh::Outcome::NoConnection;
      r.server_price_list_name = kConnectionFailedName;
    } else {
      r.outcome = ProfileRefresh::Outcome::NotDownloaded;
    }
    return r;
  }

  // A profile that does not open would leave the customer without one: the old file stays.
  if (auto lines = parts.files.LoadListFromZipSecureFile(downloaded); !lines) {
    r.outcome = ProfileRefresh::Outcome::Rejected;
    r.error = "Profil odberatele " + remote + ": " + lines.message();
    fs::remove(downloaded, ec);
    return r;
  }
  // The profile holds the customer's password: only its owner reads it.
  ::chmod(downloaded.c_str(), 0600);
  if (Status moved =
          text::RenameFile(downloaded, ProfilePath(parts.folder), text::IfTargetExists::Replace);
      !moved) {
    r.outcome = ProfileRefresh::Outcome::NotInstalled;
    r.error = moved.message();
    fs::remove(downloaded, ec);
    return r;
  }
  // A failed reload only records the error. The outcome is still Installed, and the name and
  // version below are read from the profile object as it stands.
  if (Status loaded = parts.profile.Load(parts.files, parts.folder); !loaded)
    r.error = loaded.message();
  r.outcome = ProfileRefresh::Outcome::Installed;
  r.server_price_list_name = parts.profile.Cenik();
  r.server_price_list_version = parts.profile.VerzeCeniku();
  r.new_price_list_available =
      NewPriceListAvailable(PriceListVersions{parts.supplier.Klient("NazevCeniku"),
                                              parts.supplier.KlientInteger("VerzeCeniku"),
                                              r.server_price_list_name, r.server_price_list_version,
                                              parts.supplier.KlientFlag("StahnoutCenikVzdy")},
                            ignore_always);
  return r;
}

}  // namespace mirvo::update
