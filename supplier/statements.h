// The allow-list of statement shapes. A shape is the text the client fills in, with '%s' (a
// quoted string value or the word null), '%c' (the same, where the client puts its customer ID),
// %d (an integer) and %s{A|B} (one of the listed names). An incoming statement is run only when it
// has one of these shapes: the server then executes the shape itself with ? markers and binds the
// values, so nothing the client wrote becomes SQL. A shape starting with select or with reads
// (the client sends it with dbselect, also when it selects from a procedure); any other writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"

namespace mirvo::supplier {

struct BoundValue {
  enum class Kind { Null, Text, Integer };
  Kind kind = Kind::Null;
  std::string text;  // UTF-8
  int64_t integer = 0;
  bool operator==(const BoundValue&) const = default;

  static BoundValue Text(std::string value) {
    BoundValue v;
    v.kind = Kind::Text;
    v.text = std::move(value);
    return v;
  }
  static BoundValue Integer(int64_t value) {
    BoundValue v;
    v.kind = Kind::Integer;
    v.integer = value;
    return v;
  }
};

enum class StatementKind { Read, Write };

struct MatchedStatement {
  std::string sql;  // the shape with ? markers (UTF-8)
  std::vector<BoundValue> values;
  StatementKind kind = StatementKind::Read;
  // Which of `values` came from '%c': the customer the statement is run for.
  std::vector<size_t> customer_values;
};

class StatementList {
 public:
  // One shape per line; blank lines and lines starting with '#' are skipped.
  static Result<StatementList> FromText(std::string_view text);
  static Result<StatementList> FromFile(const std::filesystem::path& file);

  Status Add(std::string_view shape);
  size_t size() const { return shapes_.size(); }

  // The first shape the statement has, with its values; nullopt when none.
  std::optional<MatchedStatement> Match(std::string_view sql) const;

 private:
  struct Part {
    enum class Kind { Text, String, Customer, Integer, Name };
    Kind kind = Kind::Text;
    std::string text;                // Text: blanks collapsed to one ' ', trimmed at the ends
    std::vector<std::string> names;  // Name: the allowed spellings
  };
  struct Shape {
    std::vector<Part> parts;
    StatementKind kind = StatementKind::Read;
  };
  static std::optional<MatchedStatement> MatchShape(const Shape& shape, std::string_view sql);
  std::vector<Shape> shapes_;
};

// A dbupdate statement travels on one header line: line feeds removed, carriage returns turned into
// the byte 0xB0 (U+00B0 once the line is read as Windows-1250). Puts the line ends back.
std::string RestoreLineBreaks(std::string_view sql);

}  // namespace mirvo::supplier
