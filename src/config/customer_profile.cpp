#include "config/customer_profile.h"

#include "config/program_folder.h"
#include "config/settings_file.h"
#include "tables/text_lookups.h"

namespace mirvo::config {
namespace {

constexpr std::string_view kProfileFile = "mirvo.adr";

}  // namespace

Status CustomerProfile::Load(const securefile::SecureFiles& files, const ProgramFolder& folder,
                             const securefile::DumpOptions& dump) {
  Clear();
  const auto path = folder.Resolve(kProfileFile);
  if (!path) return path.status();
  std::error_code ec;
  if (!fs::is_regular_file(*path, ec)) return Status::Error("Soubor nenalezen: " + path->string());
  tables::TINIStringList list;
  if (Status s = list.LoadFromZIPDes(files, *path, dump); !s) return s;
  LoadFromList(std::move(list));
  return Status::Ok();
}

void CustomerProfile::LoadFromList(tables::TINIStringList list) {
  list_ = std::move(list);
  loaded_ = true;
}

void CustomerProfile::Clear() {
  list_.Clear();
  loaded_ = false;
}

bool CustomerProfile::Flag(std::string_view key) const {
  return ParseFlag(Value(key));
}

int64_t CustomerProfile::Integer(std::string_view key, int64_t fallback) const {
  return ParseIntegerOr(Value(key), fallback);
}

double CustomerProfile::Decimal(std::string_view key, double fallback) const {
  return ParseDecimalOr(Value(key), fallback);
}

std::optional<Colour> CustomerProfile::ColourValue(std::string_view key) const {
  return ParseColour(Value(key));
}

std::vector<std::string> CustomerProfile::Section(std::string_view name) const {
  return tables::SectionLinesIgnoringCase(list_.Lines(), name);
}

bool CustomerProfile::HasOwnTransport() const {
  for (const auto& line : Section("Doprava"))
    if (!line.empty()) return true;
  return false;
}

double CustomerProfile::MenaKurz() const {
  const double v = Decimal("MenaKurz", 1);
  // A rate of 0 would divide every shown amount by zero.
  return v == 0 ? 1 : v;
}

bool CustomerProfile::Dph() const {
  return ParseFlagOffOnlyZero(Value("DPH"));
}

bool CustomerProfile::MinDatumObjednani() const {
  return ParseFlagOffOnlyZero(Value("MinDatumObjednani"));
}

std::optional<int64_t> CustomerProfile::PriceListPrompt() const {
  const std::string v = Value("VyzvatKStazeniCeniku");
  if (v.empty() || v == "0") return std::nullopt;
  return ParseIntegerOr(v, 0);
}

bool ApplyIdentityChange(const CustomerProfile& profile, SettingsFile& settings,
                         std::string_view new_id_message, text::UserPrompts& prompts) {
  const std::string current = settings.ReadString("Odberatel", "ID");
  const std::string new_id = profile.NewID();
  if (current.empty() || new_id.empty() || new_id == current) return false;
  if (!settings.WriteString("Odberatel", "ID", new_id)) return false;
  (void)settings.WriteString("Odberatel", "OldID", current);
  if (!new_id_message.empty()) {
    // Only the first "%s" takes the identifier; the supplier's text is never a format string.
    prompts.ShowTyped(text::TildeToLineBreaks(FillPercentS(new_id_message, {new_id})),
                      text::MessageType::Warning);
  }
  return true;
}

std::string SafeFileNamePart(std::string_view id) {
  const std::string folded = text::FoldDiacritics(id);
  std::string out;
  for (char c : folded) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == ' ' || c == '&' || c == '+' || c == ',' || c == '-';
    if (keep) out.push_back(c);
  }
  return out;
}

}  // namespace mirvo::config
