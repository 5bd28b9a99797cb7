/*
 * Converts between list text (Windows-1250, each line ended by CR LF) and vectors of UTF-8 lines.
 * SplitLines cuts at each CR, LF or CR LF without copying; TextToList converts each piece, and
 * ListToText converts each line and appends CR LF.
 */
#include "securefile/lines.h"

#include "securefile/securefile.h"
#include "text/cp1250.h"

namespace mirvo::securefile {

namespace detail {

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // A CR followed by LF is one ending, so "a\r\nb" yields two lines, not three with an empty one
    // between.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last ending becomes a final line; empty input yields no lines.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace detail

std::string ListToText(const std::vector<std::string>& lines) {
  std::string out;
  size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  out.reserve(size);
  for (const auto& line : lines) {
    out += text::Utf8ToCp1250(line);
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> TextToList(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string_view line : detail::SplitLines(text)) lines.push_back(text::Cp1250ToUtf8(line));
  return lines;
}

}  // namespace mirvo::securefile
