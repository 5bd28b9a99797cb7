// The one filler of SQL sent to the supplier's database: every statement, built-in or the
// supplier's own text, gets its values here, so that a value can never end a string literal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "text/result.h"

namespace mirvo::text {

// A value for "%s" (text) or "%d" (integer).
class SqlArg {
 public:
  SqlArg(std::string_view text) : value_(std::string(text)) {}  // NOLINT: implicit by design
  SqlArg(const std::string& text) : value_(text) {}             // NOLINT: implicit by design
  SqlArg(const char* text) : value_(std::string(text)) {}       // NOLINT: implicit by design
  SqlArg(int number) : value_(int64_t{number}) {}               // NOLINT: implicit by design
  SqlArg(int64_t number) : value_(number) {}                    // NOLINT: implicit by design

  bool IsText() const { return std::holds_alternative<std::string>(value_); }
  const std::string& Text() const { return std::get<std::string>(value_); }
  int64_t Number() const { return std::get<int64_t>(value_); }

 private:
  std::variant<std::string, int64_t> value_;
};

// `pattern` with its "%s" places filled by text values, every "'" doubled, and its "%d" places
// by integers, in order. Any other "%" stays as it is. An error (nothing filled) when the number
// of places and values differ or a "%d" gets a text.
Result<std::string> FillSql(std::string_view pattern, const std::vector<SqlArg>& args);

}  // namespace mirvo::text
