#include "config/language.h"

#include <algorithm>

#include "config/program_folder.h"
#include "tables/text_lookups.h"
#include "text/fields.h"

namespace mirvo::config {
namespace {

constexpr std::string_view kDegree = "\xC2\xB0";  // "°", byte 0xB0 on disk

// Leading "°" stand for leading spaces, so that an INI value can begin with spaces; "~" is a
// line break.
std::string DisplayText(std::string_view value) {
  std::string out;
  while (value.substr(0, kDegree.size()) == kDegree) {
    out.push_back(' ');
    value.remove_prefix(kDegree.size());
  }
  return out + text::TildeToLineBreaks(value);
}

}  // namespace

Status LanguageFile::Load(const securefile::SecureFiles& files, const fs::path& file,
                          text::MessageCatalogue& catalogue) {
  list_.Clear();
  loaded_ = false;
  catalogue.Clear();
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return Status::Error("Soubor nenalezen: " + file.string());
  if (Status s = list_.LoadFromZIPDes(files, file); !s) {
    list_.Clear();
    return s;
  }
  catalogue.SetMessages(tables::SectionLinesIgnoringCase(list_.Lines(), "Messages"));
  catalogue.SetLanguageCode(list_.Values("*LngShort"));
  loaded_ = true;
  return Status::Ok();
}

std::vector<std::string> LanguageFile::FormSection(std::string_view form_name) const {
  return tables::SectionLinesIgnoringCase(list_.Lines(), form_name);
}

ComponentTranslation TranslationFor(const std::vector<std::string>& form_section,
                                    std::string_view component_name) {
  ComponentTranslation t;
  if (component_name.empty()) return t;
  const std::string name(component_name);
  t.caption = DisplayText(text::FieldOf(tables::ValueOfName(form_section, name), 1));
  t.hint = DisplayText(text::FieldOf(tables::ValueOfName(form_section, "@" + name), 1));
  if (tables::IndexOfName(form_section, name + "Items")) {
    const std::string items = tables::ValueOfName(form_section, name + "Items");
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
      const size_t p = items.find('~', start);
      lines.push_back(items.substr(start, p == std::string::npos ? std::string::npos : p - start));
      if (p == std::string::npos) break;
      start = p + 1;
    }
    t.items = std::move(lines);
  }
  return t;
}

LanguageList ListLanguages(const securefile::SecureFiles& files, const fs::path& folder) {
  LanguageList list;
  std::vector<fs::path> candidates;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if (tables::EqualsIgnoringCase(ext, ".lng") && it->is_regular_file(ec))
      candidates.push_back(it->path());
  }
  std::sort(candidates.begin(), candidates.end());
  for (const auto& path : candidates) {
    tables::TINIStringList lng;
    if (!lng.LoadFromZIPDes(files, path)) continue;
    const std::string language = lng.Values("Language");
    if (language.empty()) continue;
    list.choices.push_back({text::FieldOf(language, 1), path.filename().string()});
  }
  for (size_t i = 0; i < list.choices.size(); ++i)
    if (list.choices[i].display_name == "Česky") {
      list.preselected = i;
      break;
    }
  return list;
}

bool IsPlainLanguageCode(std::string_view code) {
  if (code.empty() || code.size() > 16) return false;
  return std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

std::string LanguageDataFileName(std::string_view base, std::string_view code) {
  if (IsPlainLanguageCode(code) && !tables::EqualsIgnoringCase(code, "CZ"))
    return "Data\\" + std::string(base) + "_" + std::string(code) + ".dez";
  return "Data\\" + std::string(base) + ".dez";
}

fs::path LanguageDataFile(const ProgramFolder& folder, std::string_view base,
                          std::string_view code) {
  const std::string specific = LanguageDataFileName(base, code);
  const std::string czech = LanguageDataFileName(base, "CZ");
  if (specific != czech) {
    std::error_code ec;
    const fs::path path = folder.ResolveOrEmpty(specific);
    if (!path.empty() && fs::exists(path, ec)) return path;
  }
  return folder.ResolveOrEmpty(czech);
}

}  // namespace mirvo::config
