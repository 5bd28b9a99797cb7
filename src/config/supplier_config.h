// The supplier's configuration (`Data\c.dez`, fallback `Data\c.des`): the name=value lists it
// carries (`Klient` is the settings catalogue proper), the defaults the program fills in, the
// precedence between the supplier, the customer profile and the local settings, and the
// start-time processing (`ProcessDIniFile`) with its checks.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/modes.h"
#include "config/values.h"
#include "securefile/securefile.h"
#include "tables/ini_string_list.h"
#include "text/messages.h"
#include "text/result.h"
#include "text/user_prompts.h"

namespace mirvo::config {

namespace fs = std::filesystem;

class CustomerProfile;
class ProgramFolder;
class SettingsFile;

// Built-in defaults of the `FTP` section. The database password is a setting: MIRVO_FB_PASSWORD
// from the environment when set and not empty, else the built-in value (which the reference
// server's database is created with).
inline constexpr std::string_view kDefaultFBUser = "sysdba";
inline constexpr std::string_view kBuiltInFBPassword = "mirvodba";
inline constexpr std::string_view kDefaultDatabase = "127.0.0.1:/var/lib/mirvo/mirvo.fdb";
std::string DefaultFBPassword();

class SupplierConfig {
 public:
  // The sections kept from the file (leaflet sections "*name" are kept as well).
  static const std::vector<std::string_view>& KnownSections();

  // Loads `Data\c.dez` (compressed); when it is missing or fails its check, `Data\c.des` (plain).
  // On failure every list is empty and the error says which files were tried. Replaces whatever
  // was loaded before as a whole.
  Status Load(const securefile::SecureFiles& files, const ProgramFolder& folder,
              const securefile::DumpOptions& dump = {});
  // Takes the sections from a list already in memory (tools and tests).
  void LoadFromList(const tables::TINIStringList& list);
  void Clear();

  bool Loaded() const { return loaded_; }
  // The file the lists came from (empty when loaded from a list or not at all).
  const fs::path& Source() const { return source_; }
  // The whole configuration as loaded (for whole-list lookups).
  const tables::TINIStringList& All() const { return all_; }

  // A section's lines (an empty list for a section that the file does not have). Section names
  // compare without regard to case.
  const tables::TINIStringList& Section(std::string_view name) const;
  // For the values the program writes back in memory (`HTTPSServer`, `DefaultServer`,
  // `PripominkaMail2`, the default filters); they are never saved to the file.
  tables::TINIStringList& MutableSection(std::string_view name);

  // Values by section and key; keys compare without regard to case ("IDFIRMY" = "IDfirmy").
  std::string Value(std::string_view section, std::string_view key) const;
  bool Flag(std::string_view section, std::string_view key) const;
  int64_t Integer(std::string_view section, std::string_view key, int64_t fallback = 0) const;
  double Decimal(std::string_view section, std::string_view key, double fallback = 0) const;
  std::optional<Colour> ColourValue(std::string_view section, std::string_view key) const;
  FontSpec Font(std::string_view section, std::string_view key, const FontSpec& current) const;
  std::optional<std::chrono::year_month_day> Date(std::string_view section,
                                                  std::string_view key) const;

  // The same for the settings catalogue `Klient`.
  std::string Klient(std::string_view key) const { return Value("Klient", key); }
  bool KlientFlag(std::string_view key) const { return Flag("Klient", key); }
  int64_t KlientInteger(std::string_view key, int64_t fallback = 0) const {
    return Integer("Klient", key, fallback);
  }
  double KlientDecimal(std::string_view key, double fallback = 0) const {
    return Decimal("Klient", key, fallback);
  }

  // Leaflet announcements: the names of the sections "*name" (without the "*"), in file order.
  std::vector<std::string> LeafletNames() const;
  const tables::TINIStringList& Leaflet(std::string_view name) const;

  // Step 3 of the processing: fills `FBUser`, `FBPwd` and `DB` when empty; composes
  // `HTTPSServer` ("https://" + `Server` + "/mirvo" when unset; "/mirvo" is not added twice)
  // and copies it to `DefaultServer`; then the command-line override (see below). Step 4: copies
  // `SMTP` `SMTP` to `DefaultSMTPServer`.
  void FillDefaults(std::string_view executable_base_name,
                    const std::optional<std::string>& first_argument,
                    const std::function<bool(const fs::path&)>& file_exists = {});

 private:
  tables::TINIStringList all_;
  std::vector<std::pair<std::string, tables::TINIStringList>> sections_;
  fs::path source_;
  bool loaded_ = false;
};

// The argument that replaces `HTTPSServer`: when the executable's base name is "MIRVO" (any
// case) and the first argument is neither a report-design switch nor an existing file (an order
// file handed to the program is opened as the current order, never taken for a server).
std::optional<std::string> CommandLineServer(
    std::string_view executable_base_name, const std::optional<std::string>& first_argument,
    const std::function<bool(const fs::path&)>& file_exists);

// --- Precedence ------------------------------------------------------------------------------

// The value a feature uses for a `Klient` key, with the customer profile's overrides applied:
// the fonts and colours of the main window and `DealerMaxSleva` (and the currency keys
// `MenaKurz`, `MenaFormat`, `MenaFormatS`, `MenaSymbol`, `MenaZaokrSmer`, `MenaZaokrMist`,
// `CenaSDPHZaokrSmer`, `CenaSDPHZaokrMist`): a non-empty profile value wins;
// `MinOdberNasobek`, `ZiskZCeleCenyBezDPH`, `ZiskBezObalu`: "1" when either has "1", else "";
// `ZobrazSkladCenu` and `ICBarvit`: the `Klient` value, when empty the profile's
// `ZobrazSkladCenu` / `PodbarvitICCeny`; every other key: the `Klient` value.
std::string EffectiveKlientValue(std::string_view key, const SupplierConfig& supplier,
                                 const CustomerProfile& profile);
// The transport lines in force: the profile's `Doprava` section when it has one, else the
// supplier's.
std::vector<std::string> TransportLines(const SupplierConfig& supplier,
                                        const CustomerProfile& profile);
// Whether a key follows one of the override rules above.
bool IsProfileOverrideKey(std::string_view key);

// The HTTPS server in force: `Setup` `Server` when set, else the supplier's `HTTPSServer`.
std::string EffectiveHttpsServer(const SettingsFile& settings, const SupplierConfig& supplier);
// The mail server in force: `Setup` `SMTPServer` when set, else the supplier's `SMTP` `SMTP`.
std::string EffectiveSmtpServer(const SettingsFile& settings, const SupplierConfig& supplier);
// Writes both into the supplier's lists (step 28 of the start-up).
void ApplyLocalServerOverrides(const SettingsFile& settings, SupplierConfig& supplier);

// --- Program-wide values (step 5 and 10) -----------------------------------------------------

struct ProgramValues {
  bool points_system = false;              // `BodovySystem` `BodovySystem` = "1"
  Role role = Role::Klient;                // `Klient` `Dealer` non-zero
  int64_t parovani_obrazku = 0;            // `ParovaniObrazku`
  std::string picture_extension = ".jpg";  // "." + `TypObrazku` (≤ 5 characters; "jpg")
  bool colour_zero_stock = true;           // off when `NeprebarvitNuloveStavy` = "1"
  bool favourites = false;                 // `OblibenePolozky` = "1" and not browse-only
  double dealer_max_sleva = 0;             // profile first, then `Klient`
  double current_version = -1;             // `AktualniVerze` (−1 unreadable)
};
ProgramValues DecideProgramValues(const SupplierConfig& supplier, const CustomerProfile& profile,
                                  bool browse_only);

// The "Nová verze!" indicator: the server's current version is newer than the running one.
bool NewVersionAvailable(const ProgramValues& values, double running_version);

// `Data\n.dez`: the names of the price levels, each as "name=position" (from 0); a name equal to
// the one on the line before is dropped. Empty when the file is missing or unreadable.
std::vector<std::string> LoadPriceLevelNames(const securefile::SecureFiles& files,
                                             const ProgramFolder& folder);
std::vector<std::string> PriceLevelLines(const std::vector<std::string>& names);

// --- Search field buttons (`FiltrPocet`, `Filtr1`…`Filtr6`) ------------------------------------

struct SearchFilter {
  std::string caption;
  std::string field;
  int kind = 0;  // 1 text, 2 code, 3 comparison
};
// At most six; with `FiltrPocet` 0, missing or malformed the two defaults "Název¶Nazev¶1" and
// "EAN¶EAN¶2", which are written into `Klient` as `Filtr1` and `Filtr2` as well.
std::vector<SearchFilter> SearchFilters(SupplierConfig& supplier);

// --- ProcessDIniFile -------------------------------------------------------------------------

struct ProcessContext {
  ProcessContext(const securefile::SecureFiles& files_in, const ProgramFolder& folder_in,
                 SettingsFile& settings_in, const text::MessageCatalogue& messages_in,
                 text::UserPrompts& prompts_in, std::chrono::year_month_day today_in)
      : files(files_in),
        folder(folder_in),
        settings(settings_in),
        messages(messages_in),
        prompts(prompts_in),
        today(today_in) {}

  const securefile::SecureFiles& files;
  const ProgramFolder& folder;
  SettingsFile& settings;  // mirvo.ini
  const text::MessageCatalogue& messages;
  text::UserPrompts& prompts;
  std::chrono::year_month_day today;
  bool browse_only = false;
  std::string executable_base_name;  // without extension, e.g. "mirvo"
  std::optional<std::string> first_argument;
  securefile::DumpOptions dump;  // diagnostic copies of the loaded lists
  // Diagnostic notes ("ProcessDIniFile.HTTPSServer: …"); called only in diagnostic mode.
  std::function<void(std::string_view)> diagnostic_note;
  // Step 7: loads `Data\p.dez` for a Dealer (the price list owns that table); returns success.
  // Without a hook the step is only reported in the outcome.
  std::function<bool()> load_dealer_prices;
  // Step 9: deletes expired leaflets when the supplier asks for it (the leaflet dialog's logic).
  std::function<void()> delete_expired_leaflets;
};

struct ProcessOutcome {
  bool config_loaded = false;
  bool profile_loaded = false;
  ProgramValues values;
  std::vector<std::string> price_levels;  // "name=position"
  bool dealer_prices_wanted = false;      // step 7 applies
  bool dealer_prices_loaded = false;
  bool hlaska_shown = false;
  std::vector<std::string> new_leaflets;  // names that letaky.ini did not have
  bool delete_expired_leaflets_requested = false;
};

// Reads the customer profile and the supplier configuration and runs steps 1 to 10: messages
// through the catalogue and the prompts, the one-time `Hlaska`, the leaflet catalogue
// `letaky.ini`. The profile's identity change runs once the supplier's lists are read, because
// its message (`NewIDMessage`) comes from them. Never fails: what cannot be read stays empty and
// is reported to the user.
ProcessOutcome ProcessDIniFile(ProcessContext& context, SupplierConfig& supplier,
                               CustomerProfile& profile);

// Step 8 alone: shows `Klient` `Hlaska` once (see ProcessDIniFile); true when shown.
bool ShowOneTimeMessage(const SupplierConfig& supplier, SettingsFile& settings,
                        text::UserPrompts& prompts, std::chrono::year_month_day today);

// Step 9 alone: copies the valid leaflet announcements into `letaky.ini` (all keys but `LDir`)
// and returns the names it did not have yet. Leaflet names that cannot be a section name are
// skipped.
std::vector<std::string> UpdateLeafletCatalogue(const SupplierConfig& supplier,
                                                SettingsFile& letaky,
                                                std::chrono::year_month_day today);
// The message about new leaflets.
std::string NewLeafletsMessage(const std::vector<std::string>& names);

// --- Start-time checks -----------------------------------------------------------------------

struct MinimumVersionCheck {
  bool too_old = false;
  double required = 1;  // `MinimalniVerze` (1 when empty or unreadable)
  std::string message;  // the text to show when too old
};
// Too old when running + 0.0004 < `MinimalniVerze`. The message is `MinimalniVerzeHlaska` when
// set, else the OldClient1-3 text; its "%s" places take the required and the running version in
// "0.000" form.
MinimumVersionCheck CheckMinimumVersion(const SupplierConfig& supplier, double running_version,
                                        const text::MessageCatalogue& messages);

struct PriceListCheckInputs {
  std::string aktualizace_ceniku;      // `Klient` `AktualizaceCeniku` (validity in days)
  std::string aktualizace_pri_startu;  // `Klient` `AktualizacePriStartu` ("¶", five fields)
  std::string minimalni_verze;         // `Klient` `MinimalniVerze`
  double running_version = 0;
  std::optional<std::chrono::year_month_day> price_list_date;  // nullopt: no price list
  std::chrono::year_month_day today;
};
struct PriceListCheckDecision {
  bool start_update = false;  // run the update sequence with `update_value`
  std::string update_value;   // the working copy of `AktualizacePriStartu`
  bool price_list_due = false;
  bool upgrade_due = false;
  std::optional<std::chrono::year_month_day> due_date;
  std::string diagnostic_text;  // due date + "<" + today, shown first in diagnostic mode
};
PriceListCheckDecision CheckPriceListAtStart(const PriceListCheckInputs& inputs);

// The price list the check looks at: `Data\z_`code`.dez` for a language other than "CZ" when it
// exists, else `Data\z.dez`.
fs::path PriceListFileForCheck(const ProgramFolder& folder, std::string_view language_code);
// The inputs from the configuration, the file's date and today.
PriceListCheckInputs PriceListCheckInputsFrom(const SupplierConfig& supplier,
                                              const ProgramFolder& folder,
                                              std::string_view language_code,
                                              double running_version,
                                              std::chrono::year_month_day today);

}  // namespace mirvo::config
