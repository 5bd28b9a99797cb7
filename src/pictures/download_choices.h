// The pictures the user marked for the next picture download: `mirvo.dlp` (one line per item,
// "code=quality¶file") or, when the price list carries attachments, `mirvo.dld` ("file=quality").
// The main window's radio group and the picture viewer set a choice; the download takes the
// entries it fetched out again. The file is rewritten (temporary file + rename) after every
// change and deleted when the list becomes empty.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"

namespace mirvo::pictures {

namespace fs = std::filesystem;

inline constexpr std::string_view kItemListName = "mirvo.dlp";
inline constexpr std::string_view kAttachmentListName = "mirvo.dld";

// The list of the price list's own pictures, or of the attachment pictures.
enum class ListMode { Items, Attachments };

// The items of the radio group "Při příští aktualizaci", and the qualities of an entry.
inline constexpr int kDontDownload = 0;
inline constexpr int kLowQuality = 1;
inline constexpr int kHighQuality = 2;

// One entry read for the download.
struct SelectionEntry {
  std::string file;  // the picture file name as stored
  int quality = 0;   // 1 or 2; 0 when the entry names none
};

class DownloadChoices {
 public:
  DownloadChoices(fs::path file, ListMode mode) : file_(std::move(file)), mode_(mode) {}

  ListMode mode() const { return mode_; }
  const fs::path& file() const { return file_; }
  // Reads the file (Windows-1250, one name=value line each); a missing file is an empty list.
  // An unreadable file leaves the list empty and says why.
  Status Load();
  // Writes the list beside its file and renames it over the old one; an empty list deletes it.
  Status Save() const;

  const std::vector<std::string>& lines() const { return lines_; }
  size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }

  // The choice of an item code (Items) or a picture file (Attachments): 0, 1 or 2.
  int ChoiceOf(std::string_view key) const;
  // Items: choice 0 removes the code's entry, 1 or 2 sets it to the choice and the picture file
  // name. A record without a picture file name is left as it is. Saved at once.
  Status SetItem(std::string_view code, std::string_view picture_file, int choice);
  // Attachments: the entry of the picture file (kept in lower case); 0 removes it. Saved at once.
  Status SetAttachment(std::string_view picture_file, int choice);

  // Entry i as the download reads it.
  SelectionEntry EntryAt(size_t i) const;
  // Changes in memory only; the download saves once at its end.
  void RemoveAt(size_t i);
  void Append(std::string line);
  void Clear() { lines_.clear(); }

 private:
  std::optional<size_t> IndexOf(std::string_view key) const;
  Status SetValue(std::string_view key, int choice, std::string value);

  fs::path file_;
  ListMode mode_;
  std::vector<std::string> lines_;  // UTF-8
};

}  // namespace mirvo::pictures
