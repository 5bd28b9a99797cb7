/*
 * Keeps translated texts in a map keyed by upper-cased keys. SetMessages fills the map from the
 * language file's lines, and LookupText reads it, falling back to the Czech text passed in when a
 * key is missing or its translation is empty. A translation that is found goes through
 * TildeToLineBreaks before it is returned. FoldDiacritics swaps the listed accented letters for
 * plain ones through a table built at compile time. PointsNoun picks one of three plural forms,
 * from the supplier's names or from the catalogue.
 */
#include "text/messages.h"

#include <array>

#include "text/ascii.h"

namespace mirvo::text {
namespace {

// ASCII upper case: keys are ASCII identifiers or Czech texts; Czech letters compare exactly.
std::string KeyOf(std::string_view key) {
  return AsciiUpper(key);
}

}  // namespace

void MessageCatalogue::SetMessages(const std::vector<std::string>& lines) {
  // The map is emptied first, so a new list replaces the old translations instead of merging with
  // them.
  by_key_.clear();
  for (const auto& line : lines) {
    if (line.empty() || line[0] != '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The key is the text between '#' and the first '=', so "#Point1=bod=x" gives key "POINT1" and
    // text "bod=x". emplace leaves an existing key untouched, which is why the first duplicate
    // wins.
    by_key_.emplace(KeyOf(std::string_view(line).substr(1, eq - 1)), line.substr(eq + 1));
  }
}

void MessageCatalogue::Clear() {
  by_key_.clear();
  // Clear also returns the language code to its default, not only the texts.
  language_code_ = "CZ";
}

void MessageCatalogue::SetLanguageCode(std::string_view code) {
  language_code_ = KeyOf(code);
  while (!language_code_.empty() && language_code_.back() == ' ') language_code_.pop_back();
  if (language_code_.empty()) language_code_ = "CZ";
}

std::string MessageCatalogue::LookupText(std::string_view key, std::string_view czech) const {
  auto it = by_key_.find(KeyOf(key));
  // An empty translation ("#key=") counts as missing, so it never blanks out a text.
  if (it == by_key_.end() || it->second.empty()) return std::string(czech);
  return TildeToLineBreaks(it->second);
}

std::string MessageCatalogue::LookupWord(std::string_view czech) const {
  return LookupText(czech, czech);
}

std::string TildeToLineBreaks(std::string_view text) {
  if (text.find('~') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '~') {
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

namespace {

// The letters that lose their diacritics, as (UTF-8 letter, plain letter), at the same positions
// as the program always used; all of them are two bytes long, led by 0xC3, 0xC4 or 0xC5.
constexpr std::string_view kFoldFrom[] = {
    "á", "ä", "é", "ě", "í", "ó", "ô", "ú", "ů", "ý", "č", "ď", "ř", "š", "ť", "ň", "ž", "ľ",
    "Á", "Ä", "É", "Ě", "Í", "Ó", "Ô", "Ú", "Ů", "Ý", "Č", "Ď", "Ř", "Š", "Ť", "Ň", "Ž", "Ľ"};
constexpr std::string_view kFoldTo = "aaeeioouuycdrstnzlAAEEIOOUUYCDRSTNZL";

// The plain letter of each two-byte sequence 0xC3..0xC5 + 0x80..0xBF; 0 for the others.
constexpr std::array<char, 3 * 64> MakeFoldTable() {
  std::array<char, 3 * 64> table{};
  for (size_t k = 0; k < std::size(kFoldFrom); ++k) {
    const auto lead = static_cast<unsigned char>(kFoldFrom[k][0]);
    // Each letter's two bytes pick a slot: the lead byte minus 0xC3 picks one of three 64-entry
    // rows, and the low six bits of the second byte pick the column. kFoldTo[k] must be the plain
    // letter for kFoldFrom[k], so both lists must keep the same order and length.
    const auto tail = static_cast<unsigned char>(kFoldFrom[k][1]);
    table[static_cast<size_t>(lead - 0xC3) * 64 + (tail & 0x3F)] = kFoldTo[k];
  }
  return table;
}
constexpr std::array<char, 3 * 64> kFoldTable = MakeFoldTable();

}  // namespace

std::string FoldDiacritics(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A lead byte that is the last byte of the text has no partner and is copied as it is.
    if (lead >= 0xC3 && lead <= 0xC5 && i + 1 < text.size()) {
      const auto tail = static_cast<unsigned char>(text[i + 1]);
      // The second byte must be a continuation byte. Otherwise only the lead byte is copied here,
      // and the next byte is looked at on its own.
      if ((tail & 0xC0) == 0x80) {
        // A zero slot means the letter is not in the fold list. It is then copied unchanged, one
        // byte per pass.
        if (const char plain = kFoldTable[static_cast<size_t>(lead - 0xC3) * 64 + (tail & 0x3F)]) {
          out.push_back(plain);
          i += 2;
          continue;
        }
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

std::string PointsNoun(const MessageCatalogue& catalogue, const PointsNames& names, long long count,
                       bool with_number) {
  std::string noun;
  // Only the exact counts 2, 3 and 4 take the middle form. 0, negatives, 5 and 22 all take the
  // last form.
  if (count == 1) {
    noun = names.one.empty() ? catalogue.LookupText("Point1", "bod") : names.one;
  } else if (count >= 2 && count <= 4) {
    noun =
        names.two_to_four.empty() ? catalogue.LookupText("Point2to4", "body") : names.two_to_four;
  } else {
    noun = names.five_up.empty() ? catalogue.LookupText("Point5up", "bodů") : names.five_up;
  }
  // With the number the result is, for example, "3 body".
  return with_number ? std::to_string(count) + " " + noun : noun;
}

}  // namespace mirvo::text
