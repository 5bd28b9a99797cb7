// The local settings file `mirvo.ini`: sections in square brackets and name=value lines,
// Windows-1250 text with CR LF. Every change is written through to disk at once (atomically),
// and lines that the change does not touch stay byte for byte as they were. Section and key names
// compare without regard to case. The same class serves `letaky.ini` and the per-user file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/result.h"

namespace mirvo::config {

namespace fs = std::filesystem;

class SettingsFile {
 public:
  // Reads the file when it exists (a missing file is an empty settings file). `mode` is given to
  // the file when a write creates or replaces it; the default 0600 because the file may hold
  // scrambled passwords.
  explicit SettingsFile(fs::path file, unsigned mode = 0600);

  const fs::path& Path() const { return file_; }
  // Whether the file exists on disk now.
  bool Exists() const;
  // Reads the file again now (reads also notice a changed file by themselves).
  Status Reload();

  // Reading follows the Windows profile rules: blanks around names and values are ignored, and a
  // value enclosed in double quotes loses the quotes. The first occurrence of a section and of a
  // key in it counts. Values come back as UTF-8.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback = {}) const;
  // A missing or non-numeric value gives the fallback.
  int64_t ReadInteger(std::string_view section, std::string_view key, int64_t fallback = 0) const;
  // On exactly when the value is "1".
  bool ReadFlag(std::string_view section, std::string_view key) const;
  bool KeyExists(std::string_view section, std::string_view key) const;
  bool SectionExists(std::string_view section) const;

  // The "name=value" lines of the section (names and values trimmed and unquoted as above; lines
  // without "=" and comment lines left out), in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // The section names in file order.
  std::vector<std::string> ReadSectionNames() const;

  // Sets the value (UTF-8; stored as Windows-1250) and writes the file. A value that begins or
  // ends with a blank, or begins and ends with a double quote, is written in quotes so that it
  // reads back unchanged. A missing section is appended; a missing key is added at the end of
  // its section. Names and values with CR, LF or NUL, names with "=" or starting with "[" or
  // ";", and section names with "]" are refused.
  Status WriteString(std::string_view section, std::string_view key, std::string_view value);
  Status WriteInteger(std::string_view section, std::string_view key, int64_t value);
  // Several keys of one section in one write of the file (layout sizes, leaflet entries). Nothing
  // is written when any name or value is refused.
  Status WriteValues(std::string_view section,
                     const std::vector<std::pair<std::string, std::string>>& values);
  Status DeleteKey(std::string_view section, std::string_view key);
  // How often this object has written the file (a write that changes nothing is none).
  uint64_t WriteCount() const { return write_count_; }
  Status EraseSection(std::string_view section);

 private:
  struct Line {
    std::string raw;  // Windows-1250 bytes without the line break
    std::string eol;  // the line break as it was ("\r\n", "\n", "\r"; empty on a last line)
  };
  static bool IsHeader(std::string_view raw, std::string* name = nullptr);
  static bool IsKeyLine(std::string_view raw, std::string* name = nullptr,
                        std::string* value = nullptr);
  std::optional<size_t> SectionHeader(const std::vector<Line>& lines,
                                      std::string_view section) const;
  static size_t SectionEnd(const std::vector<Line>& lines, size_t header);
  std::optional<size_t> KeyLine(const std::vector<Line>& lines, std::string_view section,
                                std::string_view key) const;
  // Writes `lines` and makes them current when the write succeeded.
  Status Commit(std::vector<Line> lines);

  // Reads the file again when its size or modification time changed since it was read, so that
  // several objects over one file (and other programs) see each other's changes, as the profile
  // functions of the original platform did.
  void Refresh() const;
  Status ReadFromDisk() const;

  fs::path file_;
  unsigned mode_;
  mutable std::vector<Line> lines_;
  mutable std::optional<std::pair<fs::file_time_type, uintmax_t>> stamp_;
  uint64_t write_count_ = 0;
};

}  // namespace mirvo::config
