// Filter texts of the MemTable: "(TYP=0) or (TYP=1)", "ID_Odberatele = 'A''B'",
// "Datum >= '1.2.2026' and Datum <= '3.4.2026'", "ID_adresy<>''", "not Aktivni", "X is null".
// Parsed once into an expression tree (no script engine), bound to the table's fields, and
// evaluated per row reading only the columns it names.
//
// Grammar (keywords and field names without regard to case):
//   expr    := and { OR and }
//   and     := unary { AND unary }
//   unary   := NOT unary | compare
//   compare := operand [ ( = | <> | != | < | > | <= | >= ) operand
//                      | IS [NOT] NULL | [NOT] LIKE operand ]
//   operand := field | [field name] | 'text' ('' is a quote) | number | TRUE | FALSE | NULL
//            | ( expr )
// Numbers take a decimal point or comma (the program's decimal separator is the comma).
// Comparing a date field with a text literal reads the literal as "d.M.yyyy[ H:mm[:ss]]"; a text
// field compares as text. A null text field reads as empty text (the grid shows it so); any
// other null makes a comparison false. LIKE takes % and _ as wildcards. Parentheses and NOTs nest
// at most 100 deep (a deeper text is a syntax error); and/or chains may be of any length.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"

namespace mirvo::tables {

class MemTable;

class FilterExpression {
 public:
  ~FilterExpression();
  FilterExpression(const FilterExpression&) = delete;
  FilterExpression& operator=(const FilterExpression&) = delete;

  static Result<std::unique_ptr<FilterExpression>> Parse(std::string_view text);

  // Resolves field names against the table and prepares literals for the field types they meet.
  // Text comparisons ignore case when `case_insensitive`.
  Status Bind(const MemTable& table, bool case_insensitive);
  bool bound() const { return bound_; }

  // Needs a successful Bind against the same table (and unchanged fields).
  bool Matches(const MemTable& table, uint32_t row) const;

  struct Node;

 private:
  FilterExpression();
  std::vector<Node> nodes_;
  int root_ = -1;
  bool bound_ = false;
  bool case_insensitive_ = false;
};

}  // namespace mirvo::tables
