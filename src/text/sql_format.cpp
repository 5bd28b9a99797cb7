/*
 * FormatSql walks the format once, copies its characters and replaces each "%s" or "%d" with the
 * next value, checking the value's type. Text values go through SqlQuoted, which doubles
 * apostrophes but adds no quotes of its own. Any mismatch in count or type returns an error, never
 * partial text.
 */
#include "text/sql_format.h"

namespace mirvo::text {

std::string SqlQuoted(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  for (char c : value) {
    out.push_back(c);
    // "it's" becomes "it''s", which the database reads back as one apostrophe.
    if (c == '\'') out.push_back('\'');
  }
  return out;
}

Result<std::string> FormatSql(std::string_view format, const std::vector<SqlValue>& values) {
  std::string out;
  out.reserve(format.size() + 32);
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    const char kind = i + 1 < format.size() ? format[i + 1] : '\0';
    // A '%' at the end or before any other character is copied as it is, so "100%" stays.
    if (c != '%' || (kind != 's' && kind != 'd')) {
      out.push_back(c);
      continue;
    }
    if (next >= values.size())
      return Status::Error("The statement has more placeholders than values.");
    const SqlValue& v = values[next++];
    if (kind == 's') {
      const std::string* s = std::get_if<std::string>(&v);
      if (s == nullptr) return Status::Error("A text placeholder was given a number.");
      out += SqlQuoted(*s);
    } else {
      const int64_t* n = std::get_if<int64_t>(&v);
      if (n == nullptr) return Status::Error("A number placeholder was given a text.");
      out += std::to_string(*n);
    }
    // Skips the placeholder's letter, which has just been replaced.
    ++i;
  }
  if (next != values.size())
    return Status::Error("The statement has fewer placeholders than values.");
  return out;
}

}  // namespace mirvo::text
