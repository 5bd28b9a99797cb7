// The customer profile refresh (`RefreshCustomerProfile`): the profile the supplier keeps for this
// customer is downloaded, checked as a profile and only then put in place of `mirvo.adr` by one
// rename; then it is loaded again and tells which price list belongs to the customer and whether
// it is newer than the one installed (`NewPriceListAvailable`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirvo::channel {
class HttpsChannel;
}
namespace mirvo::config {
class CustomerProfile;
class ProgramFolder;
class SettingsFile;
class SupplierConfig;
}  // namespace mirvo::config
namespace mirvo::securefile {
class SecureFiles;
}

namespace mirvo::update {

// The download target of the profile beside `mirvo.adr`.
inline constexpr std::string_view kProfileDownloadName = "mirvo._ad";
inline constexpr std::string_view kProfileName = "mirvo.adr";
// `ServerPriceListName` after a refresh that never reached the server.
inline constexpr std::string_view kConnectionFailedName = "CE";

// What decides whether the server's price list is newer than the installed one.
struct PriceListVersions {
  std::string installed_name;     // `Klient` `NazevCeniku`
  int64_t installed_version = 0;  // `Klient` `VerzeCeniku`
  std::string server_name;        // profile `Cenik`
  int64_t server_version = 0;     // profile `VerzeCeniku`
  bool always_download = false;   // `Klient` `StahnoutCenikVzdy`
};

// `NewPriceListAvailable`. `ignore_always` is the refresh's flag that suspends
// `StahnoutCenikVzdy` (the send check passes it).
bool NewPriceListAvailable(const PriceListVersions& v, bool ignore_always);

struct ProfileRefresh {
  enum class Outcome {
    Skipped,        // no `OdbDir` or no customer `ID`
    NoConnection,   // the server never answered: `ServerPriceListName` is "CE"
    NotDownloaded,  // the server answered but gave no profile (unknown customer)
    Rejected,       // what came is not a readable profile; `mirvo.adr` stays as it was
    NotInstalled,   // the new profile could not replace `mirvo.adr`
    Installed,
  };
  Outcome outcome = Outcome::Skipped;
  std::string server_price_list_name;  // `ServerPriceListName`
  int64_t server_price_list_version = 0;
  bool new_price_list_available = false;
  std::string error;  // for the error log
};

struct ProfileRefreshParts {
  channel::HttpsChannel& channel;
  const securefile::SecureFiles& files;
  const config::ProgramFolder& folder;
  const config::SupplierConfig& supplier;
  const config::SettingsFile& settings;
  config::CustomerProfile& profile;
};

// The remote name of the customer's profile: "/" + `OdbDir` + "/" + SafeFileNamePart(ID) + ".dez";
// empty when either is empty.
std::string RemoteProfileName(std::string_view odb_dir, std::string_view customer_id);

ProfileRefresh RefreshCustomerProfile(const ProfileRefreshParts& parts, bool ignore_always);

}  // namespace mirvo::update
