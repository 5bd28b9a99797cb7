/*
 * Turns the raw key texts and the command line into the run's role and mode flags, decides
 * browse-only mode by trying to open the supplier configuration read-write, and builds the window
 * caption from the decided modes.
 */
#include "config/modes.h"

#include <fcntl.h>
#include <unistd.h>

#include "config/program_folder.h"
#include "config/values.h"
#include "text/ascii.h"

namespace mirvo::config {

bool IsReportDesignArgument(std::string_view argument) {
  return text::StartsWithIgnoringAsciiCase(argument, "/DES");
}

RunModes DecideModes(const ModeInputs& in) {
  RunModes m;
  // An empty or non-numeric `Dealer` text falls back to 0 and so gives a Klient; any non-zero
  // value, such as "2", gives a Dealer.
  m.role = ParseIntegerOr(in.klient_dealer, 0) != 0 ? Role::Dealer : Role::Klient;
  // `HybridDealer` is ignored for a Klient, so a stray "1" there cannot make a Klient hybrid.
  m.hybrid_dealer = m.role == Role::Dealer && ParseFlag(in.klient_hybrid_dealer);
  m.online = ParseFlag(in.klient_online);
  m.browse_only = in.browse_only;
  m.simplified = ParseFlag(in.setup_jv);
  m.pda = ParseFlag(in.profile_pda_mode);
  m.diagnostic = ParseFlag(in.klient_vyvoj);
  m.time_measurement = ParseFlag(in.klient_mereni_casu);
  m.report_design = in.first_argument && IsReportDesignArgument(*in.first_argument);
  return m;
}

bool CanOpenReadWrite(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool BrowseOnlyCheck(const ProgramFolder& folder,
                     const std::function<bool(const std::filesystem::path&)>& can_open_read_write) {
  const auto config = folder.Resolve("Data/c.dez");
  // A name the folder refuses to resolve, or a configuration file that does not exist, means
  // normal mode, not browse-only.
  if (!config) return false;
  std::error_code ec;
  if (!std::filesystem::exists(*config, ec)) return false;
  return !(can_open_read_write ? can_open_read_write(*config) : CanOpenReadWrite(*config));
}

std::string WindowCaption(const RunModes& modes, std::string_view customer_text,
                          std::string_view company) {
  std::string caption = "MIRVO ";
  if (modes.online) caption += "online ";
  // Example: an online Dealer with company "Firma" gets "MIRVO online - Dealer Firma"; the
  // customer text is used only for a Klient.
  caption += modes.IsDealer() ? std::string("- Dealer") : std::string(customer_text);
  // Without a company name the caption ends with the role, not with a blank.
  if (!company.empty()) {
    caption += " ";
    caption += company;
  }
  return caption;
}


}  // namespace mirvo::config
