/*
 * Keeps the selection list as UTF-8 lines in memory, read from and written back to a Windows-1250
 * file. Lookups compare the part before the first "=" without regard to ASCII case. In item mode
 * the value is a field list whose first field is the quality and whose second is the file. SetItem
 * and SetAttachment go through SetValue, which saves after every change, while RemoveAt, Append
 * and Clear touch memory only and leave the Save to their caller.
 */
#include "pictures/download_choices.h"

#include <system_error>

#include "text/ascii.h"
#include "text/cp1250.h"
#include "text/fields.h"
#include "text/files.h"
#include "text/numbers.h"

namespace mirvo::pictures {

namespace {

// A line without "=" is all name, so it is matched by its whole text.
std::string_view NameOf(std::string_view line) {
  const size_t eq = line.find('=');
  return eq == std::string_view::npos ? line : line.substr(0, eq);
}

// Without "=" the value is empty, which QualityOf turns into 0.
std::string_view ValueOf(std::string_view line) {
  const size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

// Any value other than 1 or 2 becomes 0, and so does text that IntegerOrZero cannot read; for
// example " 2 " gives 2 and "3" gives 0.
int QualityOf(std::string_view text) {
  const int64_t q = text::IntegerOrZero(text::TrimAsciiBlanks(text));
  return q == kLowQuality || q == kHighQuality ? static_cast<int>(q) : 0;
}

}  // namespace

Status DownloadChoices::Load() {
  // Cleared first, so a failed read leaves an empty list rather than the previous one.
  lines_.clear();
  std::error_code ec;
  // The error_code form of exists returns false on an error, so a file that cannot be checked
  // counts as missing.
  if (!fs::exists(file_, ec)) return Status::Ok();
  auto bytes = text::ReadWholeFile(file_);
  if (!bytes) return Status::Error(bytes.message());
  const std::string all = text::Cp1250ToUtf8(bytes.value());
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    std::string_view line(all.data() + pos, end - pos);
    // Dropping a trailing "\r" reads both CRLF and LF files; empty lines are skipped, so a blank
    // line never becomes an entry.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines_.emplace_back(line);
    pos = end + 1;
  }
  return Status::Ok();
}

Status DownloadChoices::Save() const {
  std::error_code ec;
  if (lines_.empty()) {
    // Removing a file that is already gone sets no error, so saving an empty list twice succeeds.
    fs::remove(file_, ec);
    if (ec) return Status::Error("Nelze smazat soubor " + file_.string() + ": " + ec.message());
    return Status::Ok();
  }
  std::string all;
  // Every line, the last included, ends with CRLF.
  for (const std::string& line : lines_) all += line + "\r\n";
  return text::WriteFileAtomic(file_, text::Utf8ToCp1250(all));
}

std::optional<size_t> DownloadChoices::IndexOf(std::string_view key) const {
  // A linear scan that returns the first match, so a duplicate name later in the file is never
  // seen.
  for (size_t i = 0; i < lines_.size(); ++i)
    if (text::EqualsIgnoringAsciiCase(NameOf(lines_[i]), key)) return i;
  return std::nullopt;
}

int DownloadChoices::ChoiceOf(std::string_view key) const {
  const auto i = IndexOf(key);
  if (!i) return kDontDownload;
  const std::string_view value = ValueOf(lines_[*i]);
  // An unknown key reads as 0 (don't download).
  return QualityOf(mode_ == ListMode::Items ? text::FieldOf(value, 1) : std::string(value));
}

// A name=value list as the radio group keeps it: a new name goes to the end, a known one keeps
// its place, choice 0 takes the line out.
Status DownloadChoices::SetValue(std::string_view key, int choice, std::string value) {
  // An empty key changes nothing and saves nothing.
  if (key.empty()) return Status::Ok();
  const auto i = IndexOf(key);
  if (choice == kDontDownload) {
    if (!i) return Status::Ok();
    // Erasing keeps the order of the other lines.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*i));
  } else if (choice == kLowQuality || choice == kHighQuality) {
    std::string line = std::string(key) + "=" + value;
    if (i) {
      // A known key is rewritten in place, so its position in the list stays.
      lines_[*i] = std::move(line);
    } else {
      lines_.push_back(std::move(line));
    }
  } else {
    // Any other choice leaves the list and the file untouched.
    return Status::Error("Neplatná volba stažení obrázku: " + std::to_string(choice));
  }
  // The status of the save is what the caller gets back.
  return Save();
}

Status DownloadChoices::SetItem(std::string_view code, std::string_view picture_file, int choice) {
  if (mode_ != ListMode::Items) return Status::Error("Seznam obrázků není seznamem položek.");
  if (picture_file.empty()) return Status::Ok();
  return SetValue(
      code, choice,
      std::to_string(choice) + std::string(text::kPilcrow) + text::AsciiLower(picture_file));
}

Status DownloadChoices::SetAttachment(std::string_view picture_file, int choice) {
  if (mode_ != ListMode::Attachments) return Status::Error("Seznam obrázků není seznamem příloh.");
  // For example file "Foto.JPG" with choice 1 stores the line "foto.jpg=1".
  return SetValue(text::AsciiLower(picture_file), choice, std::to_string(choice));
}

SelectionEntry DownloadChoices::EntryAt(size_t i) const {
  SelectionEntry e;
  // An index past the end gives an empty file name and quality 0.
  if (i >= lines_.size()) return e;
  const std::string_view line = lines_[i];
  if (mode_ == ListMode::Attachments) {
    e.file = std::string(NameOf(line));
    e.quality = QualityOf(ValueOf(line));
  } else {
    const std::string_view value = ValueOf(line);
    e.quality = QualityOf(text::FieldOf(value, 1));
    e.file = text::FieldOf(value, 2);
  }
  return e;
}

void DownloadChoices::RemoveAt(size_t i) {
  // An index past the end is ignored.
  if (i < lines_.size()) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
}

void DownloadChoices::Append(std::string line) {
  // The line is added as given, with no check of its format or of duplicates.
  lines_.push_back(std::move(line));
}

}  // namespace mirvo::pictures
