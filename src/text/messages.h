// The message catalogue: every text the program shows exists in Czech inside the program and can
// be replaced by the loaded language file's "#key=text" lines. One instance per program, owned by
// the application and passed down by reference.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mirvo::text {

class MessageCatalogue {
 public:
  // The lines of the language file's `Messages` section ("#" + key = text). Later duplicates of a
  // key do not replace the first one, as the whole-list lookup finds the first.
  void SetMessages(const std::vector<std::string>& lines);
  void Clear();

  // Upper-cased language code; "CZ" when none was set or the code is empty.
  void SetLanguageCode(std::string_view code);
  const std::string& LanguageCode() const { return language_code_; }
  bool IsCzech() const { return language_code_ == "CZ"; }

  // The translation of "#" + key with "~" turned into CR LF; the Czech default otherwise.
  std::string LookupText(std::string_view key, std::string_view czech) const;
  // The same with the Czech text itself as the key; the text itself when not translated.
  std::string LookupWord(std::string_view czech) const;

 private:
  std::unordered_map<std::string, std::string> by_key_;  // key folded to upper case
  std::string language_code_ = "CZ";
};

// "~" -> CR LF (texts shown to the user).
std::string TildeToLineBreaks(std::string_view text);

// Czech letters with diacritics to their plain letters ("áäéěíóôúůýčďřšťňžľ" and capitals);
// everything else unchanged. Used by searches and name comparisons.
std::string FoldDiacritics(std::string_view text);

// The Czech plural of the points noun: 1 -> one, 2 to 4 -> two, else -> five. The names come
// from the supplier's points settings and fall back to the catalogue's "bod", "body", "bodů".
struct PointsNames {
  std::string one, two_to_four, five_up;  // empty = default from the catalogue
};
std::string PointsNoun(const MessageCatalogue& catalogue, const PointsNames& names, long long count,
                       bool with_number);

}  // namespace mirvo::text
