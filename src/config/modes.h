// The role and the working modes of a run, decided once at start from the supplier's `Klient`
// keys, the settings file, the customer profile, the command line and whether the supplier's
// configuration can be written.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mirvo::config {

class ProgramFolder;

enum class Role { Klient, Dealer };

struct RunModes {
  Role role = Role::Klient;
  bool hybrid_dealer = false;     // Dealer and `HybridDealer` = "1"
  bool online = false;            // `Online` = "1"
  bool browse_only = false;       // `Data\c.dez` exists but cannot be opened read-write
  bool simplified = false;        // `Setup` `JV` = "1"
  bool pda = false;               // profile `PDAMode` = "1"
  bool diagnostic = false;        // `Vyvoj` = "1"
  bool time_measurement = false;  // `MereniCasu` = "1"
  bool report_design = false;     // first argument begins with "/DES", any case

  bool IsDealer() const { return role == Role::Dealer; }
};

// The raw texts the decision reads (missing keys are empty texts).
struct ModeInputs {
  std::string klient_dealer;         // `Klient` `Dealer`: a non-zero integer makes a Dealer
  std::string klient_hybrid_dealer;  // `Klient` `HybridDealer`
  std::string klient_online;         // `Klient` `Online`
  std::string klient_vyvoj;          // `Klient` `Vyvoj`
  std::string klient_mereni_casu;    // `Klient` `MereniCasu`
  std::string setup_jv;              // settings `Setup` `JV`
  std::string profile_pda_mode;      // profile `PDAMode`
  bool browse_only = false;          // from BrowseOnlyCheck
  std::optional<std::string> first_argument;
};

RunModes DecideModes(const ModeInputs& inputs);

// Whether the first command-line argument asks for report design ("/DES…", any case).
bool IsReportDesignArgument(std::string_view argument);

// Whether the file can be opened for reading and writing (open with O_RDWR succeeds). A folder
// never can; note that root can open a read-only file for writing.
bool CanOpenReadWrite(const std::filesystem::path& file);

// Browse-only mode: `Data\c.dez` exists but the check refuses to open it read-write. The check is
// injectable for tests; the default is CanOpenReadWrite.
bool BrowseOnlyCheck(const ProgramFolder& folder,
                     const std::function<bool(const std::filesystem::path&)>& can_open_read_write =
                         CanOpenReadWrite);

// Window caption: "MIRVO " + "online " in online mode + "- Dealer" or the customer text
// (`RegText`, "- registrovaný zákazník", looked up by the caller) + " " + the company name; the
// blank goes with the name, so that a customer without one gets no trailing blank.
std::string WindowCaption(const RunModes& modes, std::string_view customer_text,
                          std::string_view company);

}  // namespace mirvo::config
