// TINIStringList: an ordered list of UTF-8 text lines with INI structure ("[name]" starts a
// section that runs up to the next line beginning with "["), name=value access over the whole
// list, and loading and saving through the SecureFile container. The supplier configuration, the
// customer profile and the language files are such lists.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "securefile/securefile.h"
#include "text/result.h"

namespace mirvo::tables {

class TINIStringList {
 public:
  TINIStringList() = default;
  explicit TINIStringList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  // --- The string list -----------------------------------------------------------------------
  size_t Count() const { return lines_.size(); }
  bool Empty() const { return lines_.empty(); }
  const std::string& operator[](size_t index) const { return lines_[index]; }
  std::string& operator[](size_t index) { return lines_[index]; }
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  // Positions past the end append; an index beyond Count() is taken as Count().
  void Insert(size_t index, std::string line);
  // Out-of-range indexes are ignored.
  void Delete(size_t index);
  void Clear() { lines_.clear(); }
  // The first line equal to `line`, compared exactly; nullopt when there is none.
  std::optional<size_t> IndexOf(std::string_view line) const;

  const std::vector<std::string>& Lines() const { return lines_; }
  std::vector<std::string>& Lines() { return lines_; }

  // Every line followed by CR LF. Setting splits at CR, LF and CR LF; a final line break does not
  // make an empty last line.
  std::string Text() const;
  void SetText(std::string_view text);

  // --- Name=value over the whole list (sections ignored) -------------------------------------
  // The first line anywhere whose part before the first "=" equals `name` without regard to case.
  std::optional<size_t> IndexOfName(std::string_view name) const;
  // Its value, empty when absent.
  std::string Values(std::string_view name) const;
  // Replaces the value of the first line with that name, or appends name=value. An empty value
  // removes the line, as string lists always did, so that a cleared key does not linger.
  void SetValues(std::string_view name, std::string_view value);
  // Name and value of line `index` (empty name when the line holds no "=").
  std::string Names(size_t index) const;
  std::string ValueFromIndex(size_t index) const;
  // The name=value lines in order, split at their first "=" (the supplier's lists of captions
  // and codes); lines without "=" and lines starting with "[" are left out.
  std::vector<std::pair<std::string, std::string>> NameValuePairs() const;

  // --- Sections ------------------------------------------------------------------------------
  // If `lines` is not empty, appends "[" + name + "]", the lines and one empty line.
  void WriteSection(std::string_view name, const std::vector<std::string>& lines);
  // Inserts `line` at offset `offset` after the header "[" + name + "]" (at `offset` from the top
  // when the section is missing); appends it when that position is not before the last line.
  void WriteStringAt(std::string_view name, int offset, std::string line);
  bool SectionExists(std::string_view name) const;
  // The lines after the header up to (not including) the next line starting with "[" or the end,
  // blank lines included; empty when the section is missing.
  void ReadSectionValues(std::string_view name, std::vector<std::string>& out) const;
  void ReadSectionValues(std::string_view name, TINIStringList& out) const;
  // The names of all lines that start with "[" and end with "]", in order.
  void ReadSections(std::vector<std::string>& out) const;

  // --- Containers ----------------------------------------------------------------------------
  // Plain container.
  Status SaveToDes(const securefile::SecureFiles& files, const std::filesystem::path& file) const;
  // Clears the list, then loads a plain container; the list stays empty on failure.
  Status LoadFromDes(const securefile::SecureFiles& files, const std::filesystem::path& file);
  // Compressed container, with the diagnostic copies when `dump` asks for them.
  Status LoadFromZIPDes(const securefile::SecureFiles& files, const std::filesystem::path& file,
                        const securefile::DumpOptions& dump = {});
  // Compressed container (profiles and language files are written this way).
  Status SaveToZIPDes(const securefile::SecureFiles& files, const std::filesystem::path& file,
                      unsigned mode = 0644) const;

 private:
  std::optional<size_t> HeaderIndex(std::string_view name) const;

  std::vector<std::string> lines_;
};

}  // namespace mirvo::tables
