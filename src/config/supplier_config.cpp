/*
 * Loads the supplier's configuration from Data/c.dez, or Data/c.des when that fails, splits it
 * into named sections, and decides from it, the customer profile and the local settings file the
 * values the program runs with. ProcessDIniFile is the start sequence: the profile first, then the
 * supplier configuration, the identity change, defaults and the command-line server, program-wide
 * values, price-level names, dealer prices, the one-time message and the leaflet catalogue. The
 * precedence functions decide per key whether the supplier's Klient section, the profile or the
 * local settings win. The start-time checks turn Klient values for the minimum version and for
 * updating at start into decisions for the caller.
 */
#include "config/supplier_config.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "config/customer_profile.h"
#include "config/language.h"
#include "config/program_folder.h"
#include "config/settings_file.h"
#include "tables/text_lookups.h"
#include "text/ascii.h"
#include "text/fields.h"

namespace mirvo::config {
namespace {

using std::chrono::year_month_day;

// Returned by Section for a missing name, so callers can always read through the reference; it
// lives until the program ends.
const tables::TINIStringList& EmptyList() {
  static const tables::TINIStringList empty;
  return empty;
}

// "[name]" lines as the string lists read them: a line that starts with "[" and ends with "]".
std::optional<std::string> HeaderName(std::string_view line) {
  // No trimming: " [x]" and "[x] " are not headers here, unlike in SettingsFile.
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return std::string(line.substr(1, line.size() - 2));
}

// Case-insensitive linear search over arrays and initializer lists alike.
template <class Keys>
bool IsIn(std::string_view key, const Keys& keys) {
  return std::any_of(std::begin(keys), std::end(keys),
                     [&](std::string_view k) { return tables::EqualsIgnoringCase(k, key); });
}

// Keys where a non-empty profile value replaces the supplier's Klient value (see
// EffectiveKlientValue).
constexpr std::string_view kProfileWinsKeys[] = {
    "SkupinyFont",       "FiltrFont",           "FiltrFont2",   "ZboziFont",      "ObjFont",
    "GridFont",          "TextVObjednavceFont", "OblibeneFont", "GridBarva",      "ObjBarva",
    "OblibeneBarva",     "SkupinyBarva",        "FiltrBarva",   "DealerMaxSleva", "MenaKurz",
    "MenaFormat",        "MenaFormatS",         "MenaSymbol",   "MenaZaokrSmer",  "MenaZaokrMist",
    "CenaSDPHZaokrSmer", "CenaSDPHZaokrMist"};
// Flags that are on when either the supplier or the profile turns them on.
constexpr std::string_view kEitherFlagKeys[] = {"MinOdberNasobek", "ZiskZCeleCenyBezDPH",
                                                "ZiskBezObalu"};

// text::kPilcrow may span several bytes, so the search steps over its full size. n separators
// always give n+1 fields: an empty value gives one empty field, and "a" followed by a separator
// gives "a" and "".
std::vector<std::string> SplitFields(std::string_view value) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t p = value.find(text::kPilcrow, start);
    if (p == std::string_view::npos) {
      fields.emplace_back(value.substr(start));
      break;
    }
    fields.emplace_back(value.substr(start, p - start));
    start = p + text::kPilcrow.size();
  }
  return fields;
}

// JoinWithPilcrow(SplitFields(v)) gives v back.
std::string JoinWithPilcrow(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += text::kPilcrow;
    out += fields[i];
  }
  return out;
}

// The modification time as a calendar date in the local time zone, time of day dropped; an
// unreadable time gives no date.
std::optional<year_month_day> FileDate(const fs::path& file) {
  std::error_code ec;
  const auto time = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  const auto sys = std::chrono::file_clock::to_sys(time);
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
  std::tm tm{};
  localtime_r(&t, &tm);
  return year_month_day{std::chrono::year{tm.tm_year + 1900},
                        std::chrono::month{static_cast<unsigned>(tm.tm_mon + 1)},
                        std::chrono::day{static_cast<unsigned>(tm.tm_mday)}};
}

// Day arithmetic through sys_days, so month and year ends roll over: the 30th of a 30-day month
// plus one day is the 1st of the next month.
year_month_day AddDays(year_month_day date, int64_t days) {
  return year_month_day{std::chrono::sys_days{date} + std::chrono::days{days}};
}

// Expired when a date is given and today is past it; empty or unreadable dates never expire.
bool Expired(std::string_view date_text, year_month_day today) {
  // The date given is still valid; only a later day expires.
  const auto date = ParseDate(date_text);
  return date && today > *date;
}

// ASCII only, independent of the locale, unlike std::isalnum.
bool IsAlnumAscii(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

// An unset or empty MIRVO_FB_PASSWORD leaves the built-in value.
std::string DefaultFBPassword() {
  const char* env = std::getenv("MIRVO_FB_PASSWORD");
  return env && *env ? std::string(env) : std::string(kBuiltInFBPassword);
}

// --- SupplierConfig --------------------------------------------------------------------------

const std::vector<std::string_view>& SupplierConfig::KnownSections() {
  static const std::vector<std::string_view> sections = {
      "Dodavatel", "Doprava", "FTP",          "SMTP",    "Klient", "Filtr", "Filtr2",
      "Text",      "Fields",  "BodovySystem", "Legenda", "Forms",  "SQL",   "NazvyCeniku"};
  return sections;
}

// Clears first, so a failed load leaves an empty, unloaded configuration rather than the previous
// one. A file that exists but fails falls through to the next; the error joins the messages of the
// failed attempts with "; ", and the not-found message comes only when neither file exists or
// resolves.
Status SupplierConfig::Load(const securefile::SecureFiles& files, const ProgramFolder& folder,
                            const securefile::DumpOptions& dump) {
  Clear();
  std::string why;
  tables::TINIStringList list;
  std::error_code ec;
  if (const auto dez = folder.Resolve("Data/c.dez"); dez && fs::is_regular_file(*dez, ec)) {
    if (Status s = list.LoadFromZIPDes(files, *dez, dump); s) {
      LoadFromList(list);
      source_ = *dez;
      return Status::Ok();
    } else {
      why = s.message();
    }
  }
  if (const auto des = folder.Resolve("Data/c.des"); des && fs::is_regular_file(*des, ec)) {
    if (Status s = list.LoadFromDes(files, *des); s) {
      LoadFromList(list);
      source_ = *des;
      return Status::Ok();
    } else {
      why += (why.empty() ? "" : "; ") + s.message();
    }
  }
  return Status::Error(why.empty() ? "Konfigurační soubor dodavatele nebyl nalezen." : why);
}

// The whole list stays in all_; each header's body, the lines up to the next line starting with
// "[", is copied into sections_ in file order. Lines before the first header, and lines below a
// "[" line that is not a well-formed header, belong to no section.
void SupplierConfig::LoadFromList(const tables::TINIStringList& list) {
  Clear();
  all_ = list;
  const auto& lines = all_.Lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto name = HeaderName(lines[i]);
    if (!name) continue;
    tables::TINIStringList body;
    size_t j = i + 1;
    for (; j < lines.size(); ++j) {
      if (!lines[j].empty() && lines[j].front() == '[') break;
      body.Add(lines[j]);
    }
    // The first section of a name counts, as the string lists find the first header.
    const bool known = std::any_of(sections_.begin(), sections_.end(), [&](const auto& s) {
      return tables::EqualsIgnoringCase(s.first, *name);
    });
    if (!known) sections_.emplace_back(*name, std::move(body));
    // Resumes at the line that ended the body; the loop's ++i lands on it.
    i = j - 1;
  }
  loaded_ = true;
}

void SupplierConfig::Clear() {
  all_.Clear();
  sections_.clear();
  source_.clear();
  loaded_ = false;
}

const tables::TINIStringList& SupplierConfig::Section(std::string_view name) const {
  for (const auto& [n, list] : sections_)
    if (tables::EqualsIgnoringCase(n, name)) return list;
  return EmptyList();
}

// Adds an empty section in the given spelling when none matches, so FillDefaults and SearchFilters
// can set values in sections the supplier did not ship.
tables::TINIStringList& SupplierConfig::MutableSection(std::string_view name) {
  for (auto& [n, list] : sections_)
    if (tables::EqualsIgnoringCase(n, name)) return list;
  sections_.emplace_back(std::string(name), tables::TINIStringList());
  return sections_.back().second;
}

std::string SupplierConfig::Value(std::string_view section, std::string_view key) const {
  return Section(section).Values(key);
}

bool SupplierConfig::Flag(std::string_view section, std::string_view key) const {
  return ParseFlag(Value(section, key));
}

int64_t SupplierConfig::Integer(std::string_view section, std::string_view key,
                                int64_t fallback) const {
  return ParseIntegerOr(Value(section, key), fallback);
}

double SupplierConfig::Decimal(std::string_view section, std::string_view key,
                               double fallback) const {
  return ParseDecimalOr(Value(section, key), fallback);
}

std::optional<Colour> SupplierConfig::ColourValue(std::string_view section,
                                                  std::string_view key) const {
  return ParseColour(Value(section, key));
}

FontSpec SupplierConfig::Font(std::string_view section, std::string_view key,
                              const FontSpec& current) const {
  return ApplyFontText(current, Value(section, key));
}

std::optional<year_month_day> SupplierConfig::Date(std::string_view section,
                                                   std::string_view key) const {
  return ParseDate(Value(section, key));
}

// Leaflet sections are named "*" plus at least one character; the star is dropped, so "*X" gives
// "X" and a lone "*" is skipped.
std::vector<std::string> SupplierConfig::LeafletNames() const {
  std::vector<std::string> names;
  for (const auto& [n, list] : sections_)
    if (n.size() > 1 && n.front() == '*') names.push_back(n.substr(1));
  return names;
}

// Takes the name without the star.
const tables::TINIStringList& SupplierConfig::Leaflet(std::string_view name) const {
  return Section("*" + std::string(name));
}

std::optional<std::string> CommandLineServer(
    std::string_view executable_base_name, const std::optional<std::string>& first_argument,
    const std::function<bool(const fs::path&)>& file_exists) {
  // A server comes from the first argument only for an executable named MIRVO in any case, a
  // non-empty argument that is no report-design argument and names no existing path; file_exists,
  // when set, replaces the filesystem check.
  if (!tables::EqualsIgnoringCase(executable_base_name, "MIRVO")) return std::nullopt;
  if (!first_argument || first_argument->empty()) return std::nullopt;
  if (IsReportDesignArgument(*first_argument)) return std::nullopt;
  std::error_code ec;
  const bool is_file = file_exists ? file_exists(fs::path(*first_argument))
                                   : fs::exists(fs::path(*first_argument), ec);
  if (is_file) return std::nullopt;
  return *first_argument;
}

void SupplierConfig::FillDefaults(std::string_view executable_base_name,
                                  const std::optional<std::string>& first_argument,
                                  const std::function<bool(const fs::path&)>& file_exists) {
  auto& ftp = MutableSection("FTP");
  if (ftp.Values("FBUser").empty()) ftp.SetValues("FBUser", kDefaultFBUser);
  if (ftp.Values("FBPwd").empty()) ftp.SetValues("FBPwd", DefaultFBPassword());
  if (ftp.Values("DB").empty()) ftp.SetValues("DB", kDefaultDatabase);
  if (ftp.Values("HTTPSServer").empty()) {
    const std::string server = ftp.Values("Server");
    if (!server.empty()) {
      std::string url = text::StartsWithIgnoringAsciiCase(server, "https://") ||
                                text::StartsWithIgnoringAsciiCase(server, "http://")
                            ? server
                            : "https://" + server;
      while (!url.empty() && url.back() == '/') url.pop_back();
      if (!text::EndsWithIgnoringAsciiCase(url, "/mirvo")) url += "/mirvo";
      ftp.SetValues("HTTPSServer", url);
    }
  }
  // Set on every call, even to empty, so DefaultServer holds the supplier's server from before the
  // command-line override; DefaultSMTPServer records SMTP the same way.
  ftp.SetValues("DefaultServer", ftp.Values("HTTPSServer"));
  if (auto server = CommandLineServer(executable_base_name, first_argument, file_exists))
    ftp.SetValues("HTTPSServer", *server);

  auto& smtp = MutableSection("SMTP");
  smtp.SetValues("DefaultSMTPServer", smtp.Values("SMTP"));
}

// --- Precedence ------------------------------------------------------------------------------

bool IsProfileOverrideKey(std::string_view key) {
  // True for each key whose effective value can come from the profile: profile-wins keys,
  // either-flags, and the two keys the profile fills only when the supplier leaves them empty.
  return IsIn(key, kProfileWinsKeys) || IsIn(key, kEitherFlagKeys) ||
         IsIn(key, std::initializer_list<std::string_view>{"ZobrazSkladCenu", "ICBarvit"});
}

std::string EffectiveKlientValue(std::string_view key, const SupplierConfig& supplier,
                                 const CustomerProfile& profile) {
  // For profile-wins keys a non-empty profile value wins; for either-flags the result is "1" when
  // either side is on, else empty; for ZobrazSkladCenu and ICBarvit the supplier wins and the
  // profile fills in when empty, ICBarvit reading the profile key PodbarvitICCeny. Other keys give
  // the supplier's value.
  const std::string klient = supplier.Klient(key);
  if (IsIn(key, kProfileWinsKeys)) {
    std::string own = profile.Value(key);
    return own.empty() ? klient : own;
  }
  if (IsIn(key, kEitherFlagKeys))
    return ParseFlag(klient) || profile.Flag(key) ? std::string("1") : std::string();
  if (!klient.empty()) return klient;
  if (tables::EqualsIgnoringCase(key, "ZobrazSkladCenu")) return profile.Value("ZobrazSkladCenu");
  if (tables::EqualsIgnoringCase(key, "ICBarvit")) return profile.Value("PodbarvitICCeny");
  return klient;
}

std::vector<std::string> TransportLines(const SupplierConfig& supplier,
                                        const CustomerProfile& profile) {
  // The profile's own transport replaces the supplier's whole Doprava section; the two are not
  // merged.
  if (profile.HasOwnTransport()) return profile.Section("Doprava");
  return supplier.Section("Doprava").Lines();
}

std::string EffectiveHttpsServer(const SettingsFile& settings, const SupplierConfig& supplier) {
  // A non-empty Server in the local [Setup] section wins over the supplier's HTTPSServer.
  std::string local = settings.ReadString("Setup", "Server");
  return local.empty() ? supplier.Value("FTP", "HTTPSServer") : local;
}

std::string EffectiveSmtpServer(const SettingsFile& settings, const SupplierConfig& supplier) {
  std::string local = settings.ReadString("Setup", "SMTPServer");
  return local.empty() ? supplier.Value("SMTP", "SMTP") : local;
}

void ApplyLocalServerOverrides(const SettingsFile& settings, SupplierConfig& supplier) {
  // Writes the local overrides into the supplier configuration, so later reads of its FTP and SMTP
  // servers see them; empty local values leave the supplier's.
  if (std::string s = settings.ReadString("Setup", "Server"); !s.empty())
    supplier.MutableSection("FTP").SetValues("HTTPSServer", s);
  if (std::string s = settings.ReadString("Setup", "SMTPServer"); !s.empty())
    supplier.MutableSection("SMTP").SetValues("SMTP", s);
}

// --- Program-wide values ---------------------------------------------------------------------

ProgramValues DecideProgramValues(const SupplierConfig& supplier, const CustomerProfile& profile,
                                  bool browse_only) {
  ProgramValues v;
  v.points_system = supplier.Flag("BodovySystem", "BodovySystem");
  // Dealer whenever Klient Dealer reads as a non-zero integer. Favourites are off in browse-only
  // mode, and current_version is -1 without AktualniVerze.
  v.role = supplier.KlientInteger("Dealer") != 0 ? Role::Dealer : Role::Klient;
  v.parovani_obrazku = supplier.KlientInteger("ParovaniObrazku");
  // At most five characters; the type becomes part of file names, so only letters and digits
  // are taken (a leading "." written by the supplier is not doubled).
  std::string type = supplier.Klient("TypObrazku");
  if (!type.empty() && type.front() == '.') type.erase(0, 1);
  if (type.size() > 5) type.resize(5);
  // Truncation comes before the check: "jpeg2000" becomes "jpeg2", "abcde-x" becomes "abcde", but
  // "ab-cdefg" becomes "ab-cd" and falls back to jpg; case is kept.
  if (type.empty() || !std::all_of(type.begin(), type.end(), IsAlnumAscii)) type = "jpg";
  v.picture_extension = "." + type;
  v.colour_zero_stock = !supplier.KlientFlag("NeprebarvitNuloveStavy");
  v.favourites = supplier.KlientFlag("OblibenePolozky") && !browse_only;
  // Through EffectiveKlientValue, so a non-empty profile value replaces the supplier's.
  v.dealer_max_sleva = ParseDecimalOr(EffectiveKlientValue("DealerMaxSleva", supplier, profile), 0);
  v.current_version = supplier.KlientDecimal("AktualniVerze", -1);
  return v;
}

bool NewVersionAvailable(const ProgramValues& values, double running_version) {
  // A missing or non-positive current version never announces an update; VersionOlder decides the
  // comparison.
  return values.current_version > 0 && VersionOlder(running_version, values.current_version);
}

// Each name gets its position as the level number; a name equal to the one just before is skipped
// but still takes its index, so A, A, B gives "A=0" and "B=2". Only adjacent repeats are dropped.
std::vector<std::string> PriceLevelLines(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0 && names[i] == names[i - 1]) continue;
    out.push_back(names[i] + "=" + std::to_string(i));
  }
  return out;
}

std::vector<std::string> LoadPriceLevelNames(const securefile::SecureFiles& files,
                                             const ProgramFolder& folder) {
  const auto path = folder.Resolve("Data/n.dez");
  std::error_code ec;
  // A refused name, a missing file or a failed read all give an empty list.
  if (!path || !fs::is_regular_file(*path, ec)) return {};
  auto lines = files.LoadListFromZipSecureFile(*path);
  if (!lines) return {};
  return PriceLevelLines(*lines);
}

std::vector<SearchFilter> SearchFilters(SupplierConfig& supplier) {
  // When FiltrPocet is missing or not positive, two default filters are written into the
  // supplier's Klient section, where later readers see them too. At most six are read; each
  // Filtr<n> gives fields 1 and 2 as text and field 3 as an integer through text::FieldOf and
  // text::IntFieldOf.
  int64_t count = supplier.KlientInteger("FiltrPocet");
  if (count <= 0) {
    auto& klient = supplier.MutableSection("Klient");
    klient.SetValues("Filtr1", "Název¶Nazev¶1");
    klient.SetValues("Filtr2", "EAN¶EAN¶2");
    count = 2;
  }
  count = std::min<int64_t>(count, 6);
  std::vector<SearchFilter> filters;
  for (int64_t i = 1; i <= count; ++i) {
    const std::string value = supplier.Klient("Filtr" + std::to_string(i));
    filters.push_back(SearchFilter{text::FieldOf(value, 1), text::FieldOf(value, 2),
                                   static_cast<int>(text::IntFieldOf(value, 3))});
  }
  return filters;
}

// --- ProcessDIniFile -------------------------------------------------------------------------

bool ShowOneTimeMessage(const SupplierConfig& supplier, SettingsFile& settings,
                        text::UserPrompts& prompts, year_month_day today) {
  // Shown only when the settings file exists, the message is non-empty, differs from the one
  // recorded under Odberatel/Hlaska, and HlaskaPlatnaDo has not passed. Recording it afterwards
  // shows each distinct message once; a failed write is ignored and the message shows again at the
  // next start.
  if (!settings.Exists()) return false;
  const std::string hlaska = supplier.Klient("Hlaska");
  if (hlaska.empty() || hlaska == settings.ReadString("Odberatel", "Hlaska")) return false;
  if (Expired(supplier.Klient("HlaskaPlatnaDo"), today)) return false;
  prompts.ShowInfo(text::TildeToLineBreaks(hlaska));
  (void)settings.WriteString("Odberatel", "Hlaska", hlaska);
  return true;
}

std::vector<std::string> UpdateLeafletCatalogue(const SupplierConfig& supplier,
                                                SettingsFile& letaky, year_month_day today) {
  // Copies each unexpired leaflet's name=value lines, except LDir and lines without a name, into a
  // letaky.ini section named after the leaflet; WriteValues changes only differing lines. A name
  // counts as added when its section did not exist and at least one value was written. Expired
  // leaflets stay in the catalogue as they are.
  std::vector<std::string> added;
  for (const std::string& name : supplier.LeafletNames()) {
    const auto& leaflet = supplier.Leaflet(name);
    if (Expired(leaflet.Values("PlatnostDo"), today)) continue;
    std::vector<std::pair<std::string, std::string>> values;
    for (const std::string& line : leaflet.Lines()) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos || eq == 0) continue;
      std::string key = line.substr(0, eq);
      if (tables::EqualsIgnoringCase(key, "LDir")) continue;
      values.emplace_back(std::move(key), line.substr(eq + 1));
    }
    const bool known = letaky.SectionExists(name);
    // A name that cannot be a section of the catalogue (a "]" in it) is left out as a whole.
    if (!letaky.WriteValues(name, values)) continue;
    if (!known && !values.empty()) added.push_back(name);
  }
  return added;
}

std::string NewLeafletsMessage(const std::vector<std::string>& names) {
  // Lone CR line breaks, with a blank line after the heading and before the closing hint.
  std::string text = "Na serveru jsou k dispozici tyto nové akce nebo letáky: \r\r";
  for (const auto& n : names) text += "  " + n + "\r";
  text += "\r";
  text += "Můžete si je stáhnout a prohlédnout pomocí položky Akce a letáky v menu Objednávka.";
  return text;
}

ProcessOutcome ProcessDIniFile(ProcessContext& context, SupplierConfig& supplier,
                               CustomerProfile& profile) {
  // The profile comes first because the identity change and the effective Klient values read it.
  // Dealer prices, leaflet deletion and the diagnostic note are callbacks on the context; when one
  // is unset the outcome only records what was wanted.
  ProcessOutcome outcome;
  // 1. The customer profile.
  outcome.profile_loaded = profile.Load(context.files, context.folder, context.dump).ok();

  // 2. The supplier configuration.
  const bool supplier_loaded = supplier.Load(context.files, context.folder, context.dump).ok();
  // The identity change belongs to the profile: it runs whether the supplier's configuration
  // loaded or not (a damaged c.dez must not keep the old identifier in use). Its message is the
  // supplier's, so it can only be shown when the configuration was read.
  if (outcome.profile_loaded)
    ApplyIdentityChange(profile, context.settings,
                        supplier_loaded ? supplier.Klient("NewIDMessage") : std::string(),
                        context.prompts);
  if (!supplier_loaded) {
    context.prompts.ShowTyped(
        "Chyba v konfiguračím souboru dodavatele. Aktualizujte si prosím ceníky.",
        text::MessageType::Error);
    // Load cleared the configuration, so the values are whatever an empty Klient section gives;
    // all later steps are skipped.
    outcome.values = DecideProgramValues(supplier, profile, context.browse_only);
    return outcome;
  }
  outcome.config_loaded = true;

  // 3-4. Defaults and the command-line server.
  supplier.FillDefaults(context.executable_base_name, context.first_argument);
  // Only with the supplier's Vyvoj flag and a diagnostic callback.
  if (supplier.KlientFlag("Vyvoj") && context.diagnostic_note)
    context.diagnostic_note("ProcessDIniFile.HTTPSServer: " + supplier.Value("FTP", "HTTPSServer"));

  // 5 and 10. Program-wide values.
  outcome.values = DecideProgramValues(supplier, profile, context.browse_only);

  // 6. Price level names.
  outcome.price_levels = LoadPriceLevelNames(context.files, context.folder);

  // 7. Dealer prices.
  if (outcome.values.role == Role::Dealer && !supplier.KlientFlag("Dealer_OnlineCeny")) {
    // Wanted whenever the role is Dealer and the supplier does not serve dealer prices online; a
    // failed load is reported to the user.
    outcome.dealer_prices_wanted = true;
    if (context.load_dealer_prices) {
      outcome.dealer_prices_loaded = context.load_dealer_prices();
      if (!outcome.dealer_prices_loaded)
        context.prompts.ShowTyped(
            "Chyba při otevírání souboru s cenami. Stáhněte prosím ceník znovu.",
            text::MessageType::Error);
    }
  }

  // 8. The one-time message.
  outcome.hlaska_shown =
      ShowOneTimeMessage(supplier, context.settings, context.prompts, context.today);

  // 9. Leaflets.
  if (const auto letaky_path = context.folder.Resolve("letaky.ini")) {
    // Created with mode 0644, unlike the settings file's default 0600.
    SettingsFile letaky(*letaky_path, 0644);
    outcome.new_leaflets = UpdateLeafletCatalogue(supplier, letaky, context.today);
  }
  // Deletion runs after the catalogue update, and the message about new leaflets comes last.
  if (supplier.KlientFlag("SmazaniNeplatnychLetaku")) {
    outcome.delete_expired_leaflets_requested = true;
    if (context.delete_expired_leaflets) context.delete_expired_leaflets();
  }
  if (!outcome.new_leaflets.empty())
    context.prompts.ShowInfo(NewLeafletsMessage(outcome.new_leaflets));
  return outcome;
}

// --- Start-time checks -----------------------------------------------------------------------

MinimumVersionCheck CheckMinimumVersion(const SupplierConfig& supplier, double running_version,
                                        const text::MessageCatalogue& messages) {
  MinimumVersionCheck check;
  // Without MinimalniVerze the required version is 1. The supplier's own text, passed through
  // text::TildeToLineBreaks, replaces the catalogue texts; either way the two %s take the required
  // and then the running version.
  check.required = supplier.KlientDecimal("MinimalniVerze", 1);
  check.too_old = VersionOlder(running_version, check.required);
  std::string text = supplier.Klient("MinimalniVerzeHlaska");
  if (text.empty()) {
    text = messages.LookupText(
               "OldClient1",
               "Na serveru je nová verze programu, která vyžaduje verzi klienta alespoň") +
           " %s ." + "\r" + messages.LookupText("OldClient2", "Vaše verze je ") + "%s. " +
           messages.LookupText("OldClient3",
                               "Stáhněte si prosím novou verzi, jinak nebudete moci odesílat "
                               "objednávky.");
  } else {
    text = text::TildeToLineBreaks(text);
  }
  check.message =
      FillPercentS(text, {FormatVersion(check.required), FormatVersion(running_version)});
  return check;
}

PriceListCheckDecision CheckPriceListAtStart(const PriceListCheckInputs& in) {
  PriceListCheckDecision d;
  // Five switches separated by the pilcrow: price list, pictures, customer data, upgrade, history.
  // With validity 7 and a price list dated day D, due_date is D+6 and the list is due once today
  // reaches D+6. Without a readable validity of at least 1 it is never due; without a price list
  // date it always is. fields[0] always exists.
  std::vector<std::string> fields = SplitFields(in.aktualizace_pri_startu);
  const auto field = [&](size_t i) -> std::string {
    return i < fields.size() ? fields[i] : std::string();
  };

  if (ParseIntegerOr(field(0), 0) != 0) {
    const int64_t validity = ParseIntegerOr(in.aktualizace_ceniku, -1);
    if (validity >= 1) {
      if (in.price_list_date) {
        d.due_date = AddDays(*in.price_list_date, validity - 1);
        d.price_list_due = !(*d.due_date > in.today);
        d.diagnostic_text = FormatDate(*d.due_date) + "<" + FormatDate(in.today);
      } else {
        d.price_list_due = true;  // no price list at all
      }
    }
    if (!d.price_list_due) fields[0] = "0";
  }
  // Field 1 is on for any non-zero integer; fields 2 to 4 only for exactly "1".
  const bool pictures = ParseIntegerOr(field(1), 0) != 0;
  const bool customer_data = field(2) == "1";
  if (field(3) == "1") {
    const std::string m = in.minimalni_verze;
    // Without MinimalniVerze the upgrade is always due; otherwise when the running version is
    // older than it (1 when unreadable).
    d.upgrade_due = m.empty() || VersionOlder(in.running_version, ParseDecimalOr(m, 1));
    // The update sequence upgrades whenever this field is "1": it must say "1" only when due.
    if (!d.upgrade_due) fields[3] = "0";
  }
  const bool history = field(4) == "1";
  // The value with the rewritten switches; an empty input stays empty and starts no update.
  d.update_value = in.aktualizace_pri_startu.empty() ? std::string() : JoinWithPilcrow(fields);
  d.start_update = !in.aktualizace_pri_startu.empty() &&
                   (d.price_list_due || pictures || customer_data || d.upgrade_due || history);
  return d;
}

fs::path PriceListFileForCheck(const ProgramFolder& folder, std::string_view language_code) {
  // The language-specific "z" data file is the price list whose date is checked.
  return LanguageDataFile(folder, "z", language_code);
}

PriceListCheckInputs PriceListCheckInputsFrom(const SupplierConfig& supplier,
                                              const ProgramFolder& folder,
                                              std::string_view language_code,
                                              double running_version, year_month_day today) {
  PriceListCheckInputs in;
  in.aktualizace_ceniku = supplier.Klient("AktualizaceCeniku");
  in.aktualizace_pri_startu = supplier.Klient("AktualizacePriStartu");
  in.minimalni_verze = supplier.Klient("MinimalniVerze");
  in.running_version = running_version;
  in.today = today;
  const fs::path file = PriceListFileForCheck(folder, language_code);
  std::error_code ec;
  // With no such file the date stays unset, and CheckPriceListAtStart treats the price list as due
  // when that check applies.
  if (!file.empty() && fs::exists(file, ec)) in.price_list_date = FileDate(file);
  return in;
}

}  // namespace mirvo::config
