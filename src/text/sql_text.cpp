/*
 * Builds one SQL statement by walking `pattern` once: it copies plain characters and replaces each
 * "%s" or "%d" with the next value, in order. `used` counts the values taken so far. It is checked
 * before each place and once more at the end, so any mismatch returns an error instead of partly
 * filled text.
 */
#include "text/sql_text.h"

namespace mirvo::text {

Result<std::string> FillSql(std::string_view pattern, const std::vector<SqlArg>& args) {
  std::string out;
  out.reserve(pattern.size() + 32);
  size_t used = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    // A "%" followed by anything other than s or d is copied as it is, and so is a "%" at the very
    // end, where `next` is '\0'. For example, "50%x" stays "50%x".
    if (c != '%' || (next != 's' && next != 'd')) {
      out += c;
      continue;
    }
    if (used == args.size())
      return Result<std::string>::Error("SQL text has more places than values: " +
                                        std::string(pattern));
    const SqlArg& arg = args[used++];
    if (next == 'd') {
      if (arg.IsText())
        return Result<std::string>::Error("SQL text wants a number for place " +
                                          std::to_string(used) + ": " + std::string(pattern));
      out += std::to_string(arg.Number());
    } else if (arg.IsText()) {
      for (const char v : arg.Text()) {
        // Each quote is doubled, so the text O'Hara goes in as O''Hara. A "%s" given a number
        // writes its digits without quoting.
        if (v == '\'') out += '\'';
        out += v;
      }
    } else {
      out += std::to_string(arg.Number());
    }
    // Steps over the format letter just consumed.
    ++i;
  }
  if (used != args.size())
    return Result<std::string>::Error("SQL text has fewer places than values: " +
                                      std::string(pattern));
  return out;
}

}  // namespace mirvo::text
