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
  by_key_.clear();
  for (const auto& line : lines) {
    if (line.empty() || line[0] != '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    by_key_.emplace(KeyOf(std::string_view(line).substr(1, eq - 1)), line.substr(eq + 1));
  }
}

void MessageCatalogue::Clear() {
  by_key_.clear();
  language_code_ = "CZ";
}

void MessageCatalogue::SetLanguageCode(std::string_view code) {
  language_code_ = KeyOf(code);
  while (!language_code_.empty() && language_code_.back() == ' ') language_code_.pop_back();
  if (language_code_.empty()) language_code_ = "CZ";
}

std::string MessageCatalogue::LookupText(std::string_view key, std::string_view czech) const {
  auto it = by_key_.find(KeyOf(key));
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

std::string FoldDiacritics(std::string_view text) {
  // Pairs of (UTF-8 letter, plain letter) at the same positions as the program always used.
  static constexpr std::string_view kFrom[] = {
      "á", "ä", "é", "ě", "í", "ó", "ô", "ú", "ů", "ý", "č", "ď", "ř", "š", "ť", "ň", "ž", "ľ",
      "Á", "Ä", "É", "Ě", "Í", "Ó", "Ô", "Ú", "Ů", "Ý", "Č", "Ď", "Ř", "Š", "Ť", "Ň", "Ž", "Ľ"};
  static constexpr std::string_view kTo = "aaeeioouuycdrstnzlAAEEIOOUUYCDRSTNZL";
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(text[i++]);
      continue;
    }
    bool replaced = false;
    for (size_t k = 0; k < std::size(kFrom); ++k) {
      if (text.substr(i, kFrom[k].size()) == kFrom[k]) {
        out.push_back(kTo[k]);
        i += kFrom[k].size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(text[i++]);
  }
  return out;
}

std::string PointsNoun(const MessageCatalogue& catalogue, const PointsNames& names, long long count,
                       bool with_number) {
  std::string noun;
  if (count == 1) {
    noun = names.one.empty() ? catalogue.LookupText("Point1", "bod") : names.one;
  } else if (count >= 2 && count <= 4) {
    noun = names.two_to_four.empty() ? catalogue.LookupText("Point2to4", "body") : names.two_to_four;
  } else {
    noun = names.five_up.empty() ? catalogue.LookupText("Point5up", "bodů") : names.five_up;
  }
  return with_number ? std::to_string(count) + " " + noun : noun;
}

}  // namespace mirvo::text
