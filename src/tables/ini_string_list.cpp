/*
 * Keeps INI text as a plain vector of lines and works on it by position. Name=value access scans
 * every line through the shared lookup helpers and ignores sections, while section access finds
 * the first line exactly equal to "[name]" and runs up to the next line starting with "[". Writes
 * replace lines in place, insert them or append them, and never reorder other lines. Loading from
 * a container clears the list first and takes the loaded lines only on success, so a failed load
 * leaves the list empty.
 */
#include "tables/ini_string_list.h"

#include <algorithm>

#include "tables/text_lookups.h"

namespace mirvo::tables {

namespace {

// Builds the exact header text that IndexOf compares against, e.g. "abc" gives "[abc]"; the two
// extra reserved bytes are the brackets.
std::string HeaderLine(std::string_view name) {
  std::string header;
  header.reserve(name.size() + 2);
  header += '[';
  header += name;
  header += ']';
  return header;
}

}  // namespace

void TINIStringList::Insert(size_t index, std::string line) {
  // Clamping turns any index past the end into an append, e.g. Insert(99, x) on a three-line list
  // puts x at index 3.
  index = std::min(index, lines_.size());
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

void TINIStringList::Delete(size_t index) {
  if (index < lines_.size()) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::optional<size_t> TINIStringList::IndexOf(std::string_view line) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i] == line) return i;
  return std::nullopt;
}

std::string TINIStringList::Text() const {
  std::string text;
  for (const auto& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TINIStringList::SetText(std::string_view text) {
  lines_.clear();
  size_t start = 0;
  while (start < text.size()) {
    // Either CR or LF ends a line; the LF of a CR LF pair is skipped just below.
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines_.emplace_back(text.substr(start));
      break;
    }
    lines_.emplace_back(text.substr(start, end - start));
    // A CR LF pair counts as one break, so "a\r\nb" gives two lines while "a\n\rb" gives three (a,
    // an empty line, b). The loop stops once start reaches the end, so a trailing break adds no
    // empty line and empty text gives an empty list.
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

std::optional<size_t> TINIStringList::IndexOfName(std::string_view name) const {
  return tables::IndexOfName(lines_, name);
}

std::string TINIStringList::Values(std::string_view name) const {
  return ValueOfName(lines_, name);
}

void TINIStringList::SetValues(std::string_view name, std::string_view value) {
  const auto index = IndexOfName(name);
  // Only the first line with that name is removed; later lines with the same name stay, and an
  // absent name changes nothing.
  if (value.empty()) {
    if (index) Delete(*index);
    return;
  }
  std::string line(name);
  line += '=';
  line += value;
  // A replaced line keeps its position; a new one goes to the very end of the list, not into any
  // section.
  if (index)
    lines_[*index] = std::move(line);
  else
    lines_.push_back(std::move(line));
}

std::string TINIStringList::Names(size_t index) const {
  return index < lines_.size() ? std::string(NameOfLine(lines_[index])) : std::string();
}

std::string TINIStringList::ValueFromIndex(size_t index) const {
  return index < lines_.size() ? std::string(ValueOfLine(lines_[index])) : std::string();
}

std::vector<std::pair<std::string, std::string>> TINIStringList::NameValuePairs() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& line : lines_) {
    const size_t eq = line.find('=');
    // Splitting at the first "=" keeps later ones in the value, so "a=b=c" gives ("a", "b=c").
    if (eq == std::string::npos || line.starts_with("[")) continue;
    out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

std::optional<size_t> TINIStringList::HeaderIndex(std::string_view name) const {
  return IndexOf(HeaderLine(name));
}

void TINIStringList::WriteSection(std::string_view name, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  lines_.push_back(HeaderLine(name));
  lines_.insert(lines_.end(), lines.begin(), lines.end());
  lines_.emplace_back();
}

void TINIStringList::WriteStringAt(std::string_view name, int offset, std::string line) {
  const auto header = HeaderIndex(name);
  // A missing section gives h = -1, so the position then counts from the top of the list.
  const int64_t h = header ? static_cast<int64_t>(*header) : -1;
  // A negative offset reaching above the top of the list inserts at the top rather than failing.
  const int64_t p = std::max<int64_t>(h + 1 + offset, 0);
  // The position is h + 1 + offset: with the header at index 2 and offset 1 it is 4, which inserts
  // on a six-line list but appends on a five-line one, since 4 is not below Count() - 1 = 4.
  if (p < static_cast<int64_t>(lines_.size()) - 1)
    Insert(static_cast<size_t>(p), std::move(line));
  else
    lines_.push_back(std::move(line));
}

bool TINIStringList::SectionExists(std::string_view name) const {
  return HeaderIndex(name).has_value();
}

void TINIStringList::ReadSectionValues(std::string_view name, std::vector<std::string>& out) const {
  out.clear();
  const auto header = HeaderIndex(name);
  if (!header) return;
  // Only a non-empty line starting with "[" ends the section; blank lines and any other lines are
  // copied.
  for (size_t i = *header + 1; i < lines_.size(); ++i) {
    if (!lines_[i].empty() && lines_[i].front() == '[') break;
    out.push_back(lines_[i]);
  }
}

void TINIStringList::ReadSectionValues(std::string_view name, TINIStringList& out) const {
  // Fills the other list's lines directly; the vector overload clears them first.
  ReadSectionValues(name, out.lines_);
}

void TINIStringList::ReadSections(std::vector<std::string>& out) const {
  out.clear();
  for (const auto& line : lines_) {
    // Needs both brackets, so "[]" yields an empty name and a line such as "[abc" is not listed
    // here, although it does end a section for ReadSectionValues.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
      out.push_back(line.substr(1, line.size() - 2));
  }
}

Status TINIStringList::SaveToDes(const securefile::SecureFiles& files,
                                 const std::filesystem::path& file) const {
  return files.SaveListToSecureFile(lines_, file);
}

Status TINIStringList::LoadFromDes(const securefile::SecureFiles& files,
                                   const std::filesystem::path& file) {
  // Cleared before loading so that a failed load leaves the list empty instead of keeping the old
  // lines.
  lines_.clear();
  auto loaded = files.LoadListFromSecureFile(file);
  if (!loaded) return loaded.status();
  lines_ = std::move(loaded).value();
  return Status::Ok();
}

Status TINIStringList::LoadFromZIPDes(const securefile::SecureFiles& files,
                                      const std::filesystem::path& file,
                                      const securefile::DumpOptions& dump) {
  // Cleared first for the same reason: a failed load leaves the list empty.
  lines_.clear();
  auto loaded = files.LoadListFromZipSecureFile(file, dump);
  if (!loaded) return loaded.status();
  lines_ = std::move(loaded).value();
  return Status::Ok();
}

Status TINIStringList::SaveToZIPDes(const securefile::SecureFiles& files,
                                    const std::filesystem::path& file, unsigned mode) const {
  return files.SaveListToZipSecureFile(lines_, file, mode);
}

}  // namespace mirvo::tables
