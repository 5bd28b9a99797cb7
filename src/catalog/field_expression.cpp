// The configured-column expression language. It is defined as a rewriting of the text, step by
// step, and the evaluator follows those steps on a string so that every supplier's existing
// column gives the same result:
//   1. empty text -> empty; "," and "." become the decimal comma; no digit -> the text as given;
//   2. blanks removed, upper case;
//   3. ROUNDXDEC(expr;type;places): the innermost call's expression replaces the whole text and
//      its rounding is applied to the final sum;
//   4. IF(cond;then;else), innermost first: cond is evaluated, "1" chooses then, else the other;
//   5. parentheses, innermost first; ")" without "(" is an error, a lone "(" is ignored;
//   6. the two-operand operators in this order, each left to right over the whole text before
//      the next: * / = > < & |  (division by zero gives 0; comparisons 1 or 0; & and | on 1s);
//   7. the rest is a sum of signed numbers; trailing non-digits are dropped.
// Any operand that cannot be read makes the result "chyba".
#include "catalog/field_expression.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "catalog/round_by_mode.h"
#include "text/ascii.h"
#include "text/numbers.h"

namespace mirvo::catalog {
namespace {

// Nesting deeper than this is no configured column; it is refused rather than risking the stack.
constexpr int kMaxDepth = 64;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsNumberChar(char c) {
  return IsDigit(c) || c == ',';
}
bool IsSign(char c) {
  return c == '+' || c == '-';
}

std::string Error() {
  return std::string(kExpressionError);
}

// A run of digits with at most one decimal comma, at least one digit.
std::optional<double> ReadNumber(std::string_view digits) {
  std::string text(digits);
  bool any_digit = false;
  int commas = 0;
  for (char& c : text) {
    if (c == ',') {
      c = '.';
      ++commas;
    } else if (IsDigit(c)) {
      any_digit = true;
    } else {
      return std::nullopt;
    }
  }
  if (!any_digit || commas > 1) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// An intermediate result written back into the text: 15 significant digits, as the numbers the
// language prints, but never in exponent form, which the next step could not read.
std::string WriteIntermediate(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.15g", value);
  const double rounded = std::strtod(buffer, nullptr);
  char fixed[400];
  const auto [end, ec] =
      std::to_chars(fixed, fixed + sizeof(fixed), rounded, std::chars_format::fixed);
  std::string out = ec == std::errc() ? std::string(fixed, end) : std::string(buffer);
  for (char& c : out) {
    if (c == '.') c = ',';
  }
  if (out == "-0") out = "0";
  return out;
}

// The ")" that closes the "(" at `open`, or npos.
size_t MatchingClose(std::string_view s, size_t open) {
  int depth = 0;
  for (size_t i = open; i < s.size(); ++i) {
    if (s[i] == '(') ++depth;
    if (s[i] == ')' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// The argument list of the call whose "(" is at `open`, and the end of the call (past its ")",
// or the end of the text when it is not closed).
struct CallArgs {
  std::vector<std::string_view> parts;
  size_t end;
};
CallArgs ArgsOf(std::string_view s, size_t open) {
  const size_t close = MatchingClose(s, open);
  const size_t stop = close == std::string_view::npos ? s.size() : close;
  CallArgs args;
  args.parts = SplitTopLevel(s.substr(open + 1, stop - open - 1));
  args.end = close == std::string_view::npos ? s.size() : close + 1;
  return args;
}

std::string Evaluate(std::string_view input, int depth);

// Step 6 for one operator; false when an operand cannot be read.
bool ApplyOperator(std::string& s, char op) {
  for (;;) {
    const size_t pos = s.find(op, 1);
    if (pos == std::string::npos) return true;
    size_t left = pos;
    while (left > 0 && IsNumberChar(s[left - 1])) --left;
    if (left > 0 && IsSign(s[left - 1]) && (left == 1 || !IsNumberChar(s[left - 2]))) --left;
    size_t right = pos + 1;
    if (right < s.size() && IsSign(s[right])) ++right;
    while (right < s.size() && IsNumberChar(s[right])) ++right;

    auto signed_number = [&](size_t from, size_t to) -> std::optional<double> {
      if (from >= to) return std::nullopt;
      const bool negative = s[from] == '-';
      const size_t digits = IsSign(s[from]) ? from + 1 : from;
      auto v = ReadNumber(std::string_view(s).substr(digits, to - digits));
      if (!v) return std::nullopt;
      return negative ? -*v : *v;
    };
    const auto a = signed_number(left, pos);
    const auto b = signed_number(pos + 1, right);
    if (!a || !b) return false;
    double r = 0;
    switch (op) {
      case '*':
        r = *a * *b;
        break;
      case '/':
        r = *b == 0 ? 0 : *a / *b;
        break;
      case '=':
        r = *a == *b ? 1 : 0;
        break;
      case '>':
        r = *a > *b ? 1 : 0;
        break;
      case '<':
        r = *a < *b ? 1 : 0;
        break;
      case '&':
        r = (*a == 1 && *b == 1) ? 1 : 0;
        break;
      default:
        r = (*a == 1 || *b == 1) ? 1 : 0;
        break;
    }
    s.replace(left, right - left, WriteIntermediate(r));
  }
}

// Step 7.
std::optional<double> Sum(std::string s) {
  while (!s.empty() && !IsDigit(s.back())) s.pop_back();
  double total = 0;
  size_t pos = 0;
  while (pos < s.size()) {
    bool negative = false;
    while (pos < s.size() && IsSign(s[pos])) {
      if (s[pos] == '-') negative = !negative;
      ++pos;
    }
    const size_t start = pos;
    while (pos < s.size() && IsNumberChar(s[pos])) ++pos;
    const auto v = ReadNumber(std::string_view(s).substr(start, pos - start));
    if (!v) return std::nullopt;
    total += negative ? -*v : *v;
  }
  return total;
}

std::string Evaluate(std::string_view input, int depth) {
  if (input.empty()) return {};
  if (depth > kMaxDepth) return Error();
  bool any_digit = false;
  std::string s;
  s.reserve(input.size());
  for (char c : input) {
    if (IsDigit(c)) any_digit = true;
    if (c == ' ' || c == '\t') continue;
    if (c == '.') c = ',';
    s.push_back(text::AsciiUpperChar(c));
  }
  if (!any_digit) return std::string(input);

  // Step 3.
  bool rounding = false;
  int round_type = 0;
  int round_places = 0;
  for (size_t pos; (pos = s.rfind("ROUNDXDEC(")) != std::string::npos;) {
    const CallArgs args = ArgsOf(s, pos + 9);
    round_type = args.parts.size() > 1 ? static_cast<int>(text::IntegerOrZero(args.parts[1])) : 0;
    round_places = args.parts.size() > 2 ? static_cast<int>(text::IntegerOrZero(args.parts[2])) : 0;
    rounding = true;
    s = args.parts.empty() ? std::string() : std::string(args.parts[0]);
  }

  // Step 4.
  for (size_t pos; (pos = s.rfind("IF(")) != std::string::npos;) {
    const CallArgs args = ArgsOf(s, pos + 2);
    auto part = [&](size_t i) {
      return i < args.parts.size() ? args.parts[i] : std::string_view();
    };
    const std::string condition = Evaluate(part(0), depth + 1);
    const std::string chosen = Evaluate(condition == "1" ? part(1) : part(2), depth + 1);
    if (chosen == kExpressionError) return Error();
    s.replace(pos, args.end - pos, chosen);
  }

  // Step 5.
  for (size_t close; (close = s.find(')')) != std::string::npos;) {
    const size_t open = close == 0 ? std::string::npos : s.rfind('(', close - 1);
    if (open == std::string::npos) return Error();
    const std::string inner =
        Evaluate(std::string_view(s).substr(open + 1, close - open - 1), depth + 1);
    if (inner == kExpressionError) return Error();
    s.replace(open, close - open + 1, inner);
  }
  std::erase(s, '(');

  // Step 6.
  for (char op : {'*', '/', '=', '>', '<', '&', '|'}) {
    if (!ApplyOperator(s, op)) return Error();
  }

  // Steps 7 and 8.
  const auto total = Sum(s);
  if (!total) return Error();
  const double result = rounding ? RoundByMode(round_type, round_places, *total) : *total;
  return text::FormatNumber(result);
}

}  // namespace

std::string EvaluateFieldExpression(std::string_view expression) {
  return Evaluate(expression, 0);
}

std::vector<std::string_view> SplitTopLevel(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && depth > 0) --depth;
    if (text[i] == separator && depth == 0) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string SubstituteFields(std::string_view text, const FieldValueLookup& lookup) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find('%', pos);
    if (open == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, open - pos));
    const size_t close = text.find('%', open + 1);
    const size_t name_end = close == std::string_view::npos ? text.size() : close;
    const auto value = lookup(text.substr(open + 1, name_end - open - 1));
    if (value) out.append(*value);
    pos = close == std::string_view::npos ? text.size() : close + 1;
  }
  return out;
}

std::string EvaluateComputedField(const ComputedField& field, const FieldValueLookup& lookup) {
  const auto parts = SplitTopLevel(field.expression);
  std::string_view round_word = parts.size() > 1 ? parts[1] : std::string_view();
  round_word = text::TrimBytes(round_word, " ");
  const bool rounding = text::EqualsIgnoringAsciiCase(round_word, "ROUNDXDEC");
  std::string result = EvaluateFieldExpression(SubstituteFields(parts[0], lookup));
  if (rounding) {
    if (const auto number = text::ParseNumber(result)) {
      const int type = parts.size() > 2 ? static_cast<int>(text::IntegerOrZero(parts[2])) : 0;
      const int places = parts.size() > 3 ? static_cast<int>(text::IntegerOrZero(parts[3])) : 0;
      result = text::FormatNumber(RoundByMode(type, places, *number));
    }
  }
  return result;
}

}  // namespace mirvo::catalog
