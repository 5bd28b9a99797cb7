// Language files (*.lng): compressed lists whose `Messages` section translates message keys and
// whose sections named after forms translate captions, hints and items. Also the list of
// languages offered in the configuration dialog and the language-specific data files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "securefile/securefile.h"
#include "tables/ini_string_list.h"
#include "text/messages.h"
#include "text/result.h"

namespace mirvo::config {

namespace fs = std::filesystem;

class ProgramFolder;

inline constexpr std::string_view kCzechLanguageFile = "mirclcze.lng";
inline constexpr std::string_view kEnglishLanguageFile = "mircleng.lng";

class LanguageFile {
 public:
  // Loads the file, puts its `Messages` section into the catalogue and sets the language code
  // from `*LngShort` (upper-cased, "CZ" when absent). When the file is missing or unreadable the
  // catalogue is left Czech (cleared) and the error returned.
  Status Load(const securefile::SecureFiles& files, const fs::path& file,
              text::MessageCatalogue& catalogue);

  bool Loaded() const { return loaded_; }
  const tables::TINIStringList& All() const { return list_; }

  // The section named after a form (e.g. "MainF"): its lines as the form translation applies
  // them; empty when the file has none (section names compare without regard to case).
  std::vector<std::string> FormSection(std::string_view form_name) const;

 private:
  tables::TINIStringList list_;
  bool loaded_ = false;
};

// One component's translation from a form section: caption and hint (field 1 of the values for
// the name and "@" + name, with leading "°" turned into spaces and "~" into CR LF) and items
// (the value for name + "Items", split at "~"). Empty texts when absent.
struct ComponentTranslation {
  std::string caption;
  std::string hint;
  std::optional<std::vector<std::string>> items;
};
ComponentTranslation TranslationFor(const std::vector<std::string>& form_section,
                                    std::string_view component_name);

struct LanguageChoice {
  std::string display_name;  // field 1 of `Language`
  std::string file_name;     // the *.lng file's name in the folder
};
struct LanguageList {
  std::vector<LanguageChoice> choices;  // sorted by file name
  std::optional<size_t> preselected;    // the entry "Česky" when present
};
// Every *.lng file (any case of the extension) in the folder that loads and has a `Language`
// value.
LanguageList ListLanguages(const securefile::SecureFiles& files, const fs::path& folder);

// Whether a language code may become part of a file name: letters and digits only, not empty.
bool IsPlainLanguageCode(std::string_view code);
// The relative name of a language-specific data file: "Data\" + base + "_" + code + ".dez" for a
// plain code other than "CZ", else "Data\" + base + ".dez" (base is "z", "g" or "gi").
std::string LanguageDataFileName(std::string_view base, std::string_view code);
// The file to use: the language-specific one when it exists, else the Czech one.
fs::path LanguageDataFile(const ProgramFolder& folder, std::string_view base,
                          std::string_view code);

}  // namespace mirvo::config
