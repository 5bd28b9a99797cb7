/*
 * Keeps the settings file as a vector of raw lines, each with its own line break, and edits that
 * vector instead of parsing it into a map, so lines a change does not touch are written back
 * unchanged. Every read first calls Refresh, which reads the file again when its modification time
 * or size differs from the stamp taken at the last read or write. Writers copy the current lines,
 * change the copy and hand it to Commit, which replaces lines_ and the stamp only after the write
 * succeeded. Section and key lookups scan in order and take the first match, comparing names after
 * converting the file's Windows-1250 bytes to UTF-8.
 */
#include "config/settings_file.h"

#include <algorithm>

#include "tables/text_lookups.h"
#include "text/ascii.h"
#include "text/cp1250.h"
#include "text/files.h"
#include "text/numbers.h"

namespace mirvo::config {
namespace {

// Strips exactly one pair of enclosing double quotes; a quote at only one end stays, so "\"a"
// comes back unchanged.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}

// The file side is converted from Windows-1250 first because callers pass UTF-8 names; comparing
// raw bytes would miss names with accented letters.
bool SameName(std::string_view raw_cp1250, std::string_view utf8) {
  return tables::EqualsIgnoringCase(text::Cp1250ToUtf8(raw_cp1250), utf8);
}

// The explicit length 3 keeps the NUL in the set; a plain literal would end at it.
bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A section name must hold more than blanks and no "]", since IsHeader ends the name at the first
// "]" and it would read back cut short.
Status CheckSection(std::string_view section) {
  if (text::TrimSpacesAndTabs(section).empty() || HasLineBreakOrNul(section) ||
      section.find(']') != std::string_view::npos)
    return Status::Error("Neplatný název oddílu: \"" + std::string(section) + "\"");
  return Status::Ok();
}

// Refuses names that IsKeyLine could not find again: a "=" would split the name, and a trimmed
// name starting with "[" or ";" reads back as a header or a comment.
Status CheckKey(std::string_view key) {
  const std::string_view t = text::TrimSpacesAndTabs(key);
  if (t.empty() || HasLineBreakOrNul(key) || key.find('=') != std::string_view::npos ||
      t.front() == '[' || t.front() == ';')
    return Status::Error("Neplatný název klíče: \"" + std::string(key) + "\"");
  return Status::Ok();
}

}  // namespace

// The read status is dropped: a file that cannot be read leaves the object empty with no stamp, so
// the next Refresh reads it again.
SettingsFile::SettingsFile(fs::path file, unsigned mode) : file_(std::move(file)), mode_(mode) {
  (void)ReadFromDisk();
}

bool SettingsFile::Exists() const {
  std::error_code ec;
  return fs::exists(file_, ec);
}

Status SettingsFile::Reload() {
  return ReadFromDisk();
}

// Lines and stamp are cleared first, so any failure leaves an empty image without a stamp. "\r\n",
// a lone "\n" and a lone "\r" each end a line: "a\r\nb\rc" gives lines a, b and c with breaks
// "\r\n", "\r" and none. A file ending in a break gives no trailing empty line.
Status SettingsFile::ReadFromDisk() const {
  lines_.clear();
  stamp_.reset();
  std::error_code ec;
  // A missing file is not an error: it reads as a file without lines.
  if (!fs::exists(file_, ec)) return Status::Ok();
  if (!fs::is_regular_file(file_, ec)) return Status::Error("Soubor nelze číst: " + file_.string());
  const auto mtime = fs::last_write_time(file_, ec);
  const auto size = ec ? 0 : fs::file_size(file_, ec);
  auto bytes = text::ReadWholeFile(file_);
  if (!bytes) return bytes.status();
  // The stamp is kept only when both time and size were read; without it every later Refresh reads
  // the file again.
  if (!ec) stamp_ = std::make_pair(mtime, size);
  const std::string& b = *bytes;
  size_t start = 0;
  while (start < b.size()) {
    size_t end = start;
    while (end < b.size() && b[end] != '\r' && b[end] != '\n') ++end;
    Line line{b.substr(start, end - start), {}};
    if (end < b.size()) {
      if (b[end] == '\r' && end + 1 < b.size() && b[end + 1] == '\n') {
        line.eol = "\r\n";
      } else {
        line.eol = std::string(1, b[end]);
      }
    }
    // On a last line without a break eol is empty, so start becomes b.size() and the loop ends.
    start = end + line.eol.size();
    lines_.push_back(std::move(line));
  }
  return Status::Ok();
}

// A file that has gone is seen as empty. A readable file is read again when no stamp is held, when
// its time or size cannot be read, or when either differs from the stamp.
void SettingsFile::Refresh() const {
  std::error_code ec;
  if (!fs::exists(file_, ec)) {
    if (stamp_ || !lines_.empty()) {
      lines_.clear();
      stamp_.reset();
    }
    return;
  }
  const auto mtime = fs::last_write_time(file_, ec);
  const auto size = ec ? 0 : fs::file_size(file_, ec);
  if (ec || !stamp_ || stamp_->first != mtime || stamp_->second != size) (void)ReadFromDisk();
}

// Any trimmed line starting with "[" is a header, even without "]"; the name is the trimmed text
// up to the first "]" or the end, so "[ Setup ] x" and "[Setup" both give "Setup".
bool SettingsFile::IsHeader(std::string_view raw, std::string* name) {
  const std::string_view t = text::TrimSpacesAndTabs(raw);
  if (t.empty() || t.front() != '[') return false;
  if (name) {
    const size_t close = t.find(']');
    *name = std::string(text::TrimSpacesAndTabs(
        t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1)));
  }
  return true;
}

// The name is everything before the first "=", so a value may itself contain "="; for "a = \"b\" "
// the name is a and the value b.
bool SettingsFile::IsKeyLine(std::string_view raw, std::string* name, std::string* value) {
  const std::string_view t = text::TrimSpacesAndTabs(raw);
  if (t.empty() || t.front() == '[' || t.front() == ';') return false;
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  if (name) *name = std::string(text::TrimSpacesAndTabs(t.substr(0, eq)));
  if (value) *value = std::string(Unquote(text::TrimSpacesAndTabs(t.substr(eq + 1))));
  return true;
}

// Takes the lines as a parameter so writers can search their working copy before it is committed.
std::optional<size_t> SettingsFile::SectionHeader(const std::vector<Line>& lines,
                                                  std::string_view section) const {
  std::string name;
  for (size_t i = 0; i < lines.size(); ++i)
    if (IsHeader(lines[i].raw, &name) && SameName(name, section)) return i;
  return std::nullopt;
}

// A section runs to the next header or the end; a second header of the same name starts a new
// section, whose keys KeyLine never reaches.
size_t SettingsFile::SectionEnd(const std::vector<Line>& lines, size_t header) {
  size_t i = header + 1;
  while (i < lines.size() && !IsHeader(lines[i].raw)) ++i;
  return i;
}

std::optional<size_t> SettingsFile::KeyLine(const std::vector<Line>& lines,
                                            std::string_view section, std::string_view key) const {
  const auto header = SectionHeader(lines, section);
  if (!header) return std::nullopt;
  const size_t end = SectionEnd(lines, *header);
  std::string name;
  // Only the first section of that name is searched, and the first matching key in it wins.
  for (size_t i = *header + 1; i < end; ++i)
    if (IsKeyLine(lines[i].raw, &name) && SameName(name, key)) return i;
  return std::nullopt;
}

// A key present with an empty value gives an empty string, not the fallback; the fallback is
// returned as given, without conversion.
std::string SettingsFile::ReadString(std::string_view section, std::string_view key,
                                     std::string_view fallback) const {
  Refresh();
  const auto line = KeyLine(lines_, section, key);
  if (!line) return std::string(fallback);
  std::string value;
  IsKeyLine(lines_[*line].raw, nullptr, &value);
  return text::Cp1250ToUtf8(value);
}

int64_t SettingsFile::ReadInteger(std::string_view section, std::string_view key,
                                  int64_t fallback) const {
  // A missing key reads as empty text; the fallback comes back whenever text::ParseInteger yields
  // nothing.
  const auto v = text::ParseInteger(ReadString(section, key));
  return v ? *v : fallback;
}

bool SettingsFile::ReadFlag(std::string_view section, std::string_view key) const {
  // Exact comparison after trimming and unquoting: "1" and " 1 " are on, "01", "true" and "yes"
  // are off.
  return ReadString(section, key) == "1";
}

bool SettingsFile::KeyExists(std::string_view section, std::string_view key) const {
  Refresh();
  return KeyLine(lines_, section, key).has_value();
}

bool SettingsFile::SectionExists(std::string_view section) const {
  Refresh();
  return SectionHeader(lines_, section).has_value();
}

// Names and values are converted separately and joined with "=", so spacing around "=" and
// enclosing quotes are not kept.
std::vector<std::string> SettingsFile::ReadSection(std::string_view section) const {
  Refresh();
  std::vector<std::string> out;
  const auto header = SectionHeader(lines_, section);
  if (!header) return out;
  const size_t end = SectionEnd(lines_, *header);
  std::string name, value;
  for (size_t i = *header + 1; i < end; ++i)
    if (IsKeyLine(lines_[i].raw, &name, &value))
      out.push_back(text::Cp1250ToUtf8(name) + "=" + text::Cp1250ToUtf8(value));
  return out;
}

std::vector<std::string> SettingsFile::ReadSectionNames() const {
  Refresh();
  std::vector<std::string> out;
  std::string name;
  for (const auto& line : lines_)
    if (IsHeader(line.raw, &name)) out.push_back(text::Cp1250ToUtf8(name));
  return out;
}

// write_count_, lines_ and the stamp change only after WriteFileAtomic succeeded; on failure the
// object keeps its previous lines. The new stamp is taken from the written file, so the next
// Refresh does not read this write back in.
Status SettingsFile::Commit(std::vector<Line> lines) {
  // A change that changes nothing leaves the file alone: the layout and the column widths are
  // stored on every move, most of them as they already were.
  const auto same = [](const Line& a, const Line& b) { return a.raw == b.raw && a.eol == b.eol; };
  // Without a stamp the lines are written even when they match, so a missing file gets created.
  if (stamp_ && std::equal(lines.begin(), lines.end(), lines_.begin(), lines_.end(), same)) {
    return Status::Ok();
  }
  std::string bytes;
  for (const auto& line : lines) {
    bytes += line.raw;
    bytes += line.eol;
  }
  if (Status s = text::WriteFileAtomic(file_, bytes, mode_); !s) return s;
  ++write_count_;
  lines_ = std::move(lines);
  std::error_code ec;
  const auto mtime = fs::last_write_time(file_, ec);
  const auto size = ec ? 0 : fs::file_size(file_, ec);
  if (ec) {
    stamp_.reset();
  } else {
    stamp_ = std::make_pair(mtime, size);
  }
  return Status::Ok();
}

Status SettingsFile::WriteString(std::string_view section, std::string_view key,
                                 std::string_view value) {
  return WriteValues(section, {{std::string(key), std::string(value)}});
}

// All names and values are checked before anything changes, so one refused entry leaves the file
// untouched. Keys are applied to the working copy in order: a key given twice ends with the later
// value, and a section appended for the first key is found for the next ones.
Status SettingsFile::WriteValues(std::string_view section,
                                 const std::vector<std::pair<std::string, std::string>>& values) {
  if (Status s = CheckSection(section); !s) return s;
  for (const auto& [key, value] : values) {
    if (Status s = CheckKey(key); !s) return s;
    if (HasLineBreakOrNul(value))
      return Status::Error("Hodnota klíče " + key + " obsahuje konec řádku.");
  }
  Refresh();  // never write back over a change another writer made
  std::vector<Line> lines = lines_;
  for (const auto& [key, value] : values) {
    // Values with blanks at either end, or that are quoted themselves, are written in quotes so
    // that they read back as they were.
    std::string encoded = text::Utf8ToCp1250(value);
    const bool quote = !encoded.empty() &&
                       (encoded.front() == ' ' || encoded.front() == '\t' ||
                        encoded.back() == ' ' || encoded.back() == '\t' ||
                        (encoded.size() >= 2 && encoded.front() == '"' && encoded.back() == '"'));
    if (quote) encoded = "\"" + encoded + "\"";

    // The existing line keeps its break, but its indentation and the spacing around "=" are lost:
    // "  Key = old" becomes "Key=new".
    if (const auto at = KeyLine(lines, section, key)) {
      std::string name;
      IsKeyLine(lines[*at].raw, &name);
      lines[*at].raw = name + "=" + encoded;
      continue;
    }
    // New lines always get CR LF, whatever breaks the rest of the file uses.
    Line entry{text::Utf8ToCp1250(text::TrimSpacesAndTabs(key)) + "=" + encoded, "\r\n"};
    // A last line without its line break gets one when something is written after it.
    const auto end_last_line = [&] {
      if (!lines.empty() && lines.back().eol.empty()) lines.back().eol = "\r\n";
    };
    if (const auto header = SectionHeader(lines, section)) {
      // After the last non-blank line of the section, keeping blank separator lines below it.
      size_t pos = SectionEnd(lines, *header);
      while (pos > *header + 1 && text::TrimSpacesAndTabs(lines[pos - 1].raw).empty()) --pos;
      // Only the file's last line can lack a break; inserting before a later line needs no such
      // fix.
      if (pos == lines.size()) {
        end_last_line();
        lines.push_back(std::move(entry));
      } else {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pos), std::move(entry));
      }
    } else {
      // A missing section goes to the end of the file, header and key together.
      end_last_line();
      lines.push_back(
          Line{"[" + text::Utf8ToCp1250(text::TrimSpacesAndTabs(section)) + "]", "\r\n"});
      lines.push_back(std::move(entry));
    }
  }
  return Commit(std::move(lines));
}

Status SettingsFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  return WriteString(section, key, std::to_string(value));
}

Status SettingsFile::DeleteKey(std::string_view section, std::string_view key) {
  Refresh();
  std::vector<Line> lines = lines_;
  bool changed = false;
  // Loops because KeyLine finds only the first match: every copy of the key in the first section
  // of that name goes, while a later duplicate section keeps its keys.
  while (const auto at = KeyLine(lines, section, key)) {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
    changed = true;
  }
  if (!changed) return Status::Ok();
  return Commit(std::move(lines));
}

Status SettingsFile::EraseSection(std::string_view section) {
  Refresh();
  std::vector<Line> lines = lines_;
  bool changed = false;
  // Each pass removes the first header of that name with its body, so duplicate sections of the
  // name all go. Nothing is written when none matched.
  while (const auto header = SectionHeader(lines, section)) {
    const size_t end = SectionEnd(lines, *header);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*header),
                lines.begin() + static_cast<std::ptrdiff_t>(end));
    changed = true;
  }
  if (!changed) return Status::Ok();
  return Commit(std::move(lines));
}

}  // namespace mirvo::config
