/*
 * Converts between doubles and decimal text without the C locale: input may use a comma or a
 * point, and output uses a decimal comma. Every formatter first turns the value into a Decimal,
 * the shortest round-trip digits from std::to_chars cut to 15 significant digits. FormatNumber
 * places those digits directly. FormatFixed and RoundHalfAway round them on a fixed grid in
 * RoundDecimal, so rounding works on the decimal digits a user sees, not on the binary value.
 * FormatMasked calls FormatFixed and then trims the optional decimals.
 */
#include "text/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "text/ascii.h"

namespace mirvo::text {
namespace {

// The text of a number without the spaces and tabs around it and the line ends after it (a value
// read with its line's CR LF); any other control character makes it no number.
std::string_view NumberText(std::string_view s) {
  s = TrimSpacesAndTabs(s);
  // The loop trims line ends and then blanks again, so "12 \r\n" gives "12". A CR inside the text
  // stays and makes the parse fail.
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) {
    s = TrimSpacesAndTabs(s.substr(0, s.size() - 1));
  }
  return s;
}

// Decimal digits and exponent of the shortest round-trip form: value = 0.d1d2d3... * 10^exp10.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading zeros; empty for zero
  int exp10 = 0;
};

Decimal ToDecimal(double value, int max_significant = 17) {
  Decimal d;
  if (value == 0 || !std::isfinite(value)) return d;
  d.negative = value < 0;
  char buf[64];
  // Scientific form with no precision gives the shortest round-trip digits, for example 1234.5 ->
  // "1.2345e+03".
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  const size_t e = s.find('e');
  std::string mant(s.substr(0, e));
  const int exp = std::atoi(std::string(s.substr(e + 1)).c_str());
  for (char c : mant)
    if (c != '.') d.digits.push_back(c);
  // The point sits before the first digit, so 1.2345e+03 becomes digits "12345" with exp10 4, that
  // is 0.12345 * 10^4.
  d.exp10 = exp + 1;
  if (static_cast<int>(d.digits.size()) > max_significant) {
    // Round half away from zero to max_significant digits.
    bool up = d.digits[static_cast<size_t>(max_significant)] >= '5';
    d.digits.resize(static_cast<size_t>(max_significant));
    if (up) {
      int i = max_significant - 1;
      while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
      if (i < 0) {
        d.digits.insert(d.digits.begin(), '1');
        d.digits.pop_back();
        d.exp10 += 1;
      } else {
        d.digits[static_cast<size_t>(i)]++;
      }
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Integer part and exactly `decimals` fraction digits, rounded half away from zero.
void RoundDecimal(const Decimal& d, int decimals, std::string& int_part, std::string& frac_part) {
  // Place digits on a fixed grid: position i has weight 10^(exp10-1-i).
  std::string all;  // integer digits followed by `decimals` fraction digits
  // There is at least one integer digit, so values below 1 still get an integer part of "0".
  const int int_digits = std::max(d.exp10, 1);
  const int total = int_digits + decimals;
  all.assign(static_cast<size_t>(total), '0');
  bool round_up = false;
  for (size_t i = 0; i < d.digits.size(); ++i) {
    // position in `all`: index of weight exp10-1-i measured from the left of all
    const int pos = (int_digits - d.exp10) + static_cast<int>(i);
    if (pos < 0) continue;  // cannot happen: int_digits >= exp10
    if (pos < total) {
      all[static_cast<size_t>(pos)] = d.digits[i];
    } else if (pos == total) {
      // A first dropped digit of 5 is enough for half away from zero, and the digits after it are
      // not read.
      round_up = d.digits[i] >= '5';
      break;
    } else {
      break;
    }
  }
  if (round_up) {
    int i = total - 1;
    while (i >= 0 && all[static_cast<size_t>(i)] == '9') all[static_cast<size_t>(i--)] = '0';
    if (i < 0) {
      all.insert(all.begin(), '1');
    } else {
      all[static_cast<size_t>(i)]++;
    }
  }
  // The split is counted from the end because a carry may have made `all` one digit longer.
  const size_t split = all.size() - static_cast<size_t>(decimals);
  int_part = all.substr(0, split);
  frac_part = all.substr(split);
  size_t nz = int_part.find_first_not_of('0');
  int_part = nz == std::string::npos ? "0" : int_part.substr(nz);
}

std::string GroupThousands(const std::string& digits) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A space goes before each group of three counted from the right: "1234567" -> "1 234 567".
    if (i > 0 && (n - i) % 3 == 0) out.push_back(' ');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  text = NumberText(text);
  if (text.empty()) return std::nullopt;
  std::string s(text);
  for (char& c : s)
    if (c == ',') c = '.';
  // from_chars takes no leading '+', so the sign is dropped here first.
  if (s.front() == '+') s.erase(0, 1);
  if (s.empty()) return std::nullopt;
  double value = 0;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  auto res = std::from_chars(first, last, value, std::chars_format::general);
  // The whole text must be consumed. Out-of-range input fails. "inf" and "nan" are parsed by
  // from_chars but rejected by the isfinite check.
  if (res.ec != std::errc() || res.ptr != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int64_t> ParseInteger(std::string_view text) {
  text = NumberText(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  // "12.0" fails because parsing stops at the '.'. A value outside int64_t gives
  // result_out_of_range.
  auto res = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Zero is returned both for "0" and for bad text, so callers cannot tell them apart.
int64_t IntegerOrZero(std::string_view text) { return ParseInteger(text).value_or(0); }

std::string FormatNumber(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
  // Cutting to 15 digits makes 0.1 + 0.2 (shortest form 0.30000000000000004) come out as "0,3".
  const Decimal d = ToDecimal(value, 15);
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? "-" : "";
  // exp10 runs from -4 to 15 for plain form. 0.00001 gives "0,00001", 0.000001 gives "1E-6", and
  // 1e16 gives "1E+16".
  if (d.exp10 > 15 || d.exp10 < -4) {
    // Scientific form for very large or small values, as the original number writer does.
    out += d.digits.substr(0, 1);
    if (d.digits.size() > 1) out += "," + d.digits.substr(1);
    out += "E" + std::string(d.exp10 - 1 >= 0 ? "+" : "-") + std::to_string(std::abs(d.exp10 - 1));
    return out;
  }
  if (d.exp10 <= 0) {
    // 0.001 has digits "1" and exp10 -2, which gives "0,001".
    out += "0," + std::string(static_cast<size_t>(-d.exp10), '0') + d.digits;
  } else if (static_cast<size_t>(d.exp10) >= d.digits.size()) {
    // 1500 has digits "15" and exp10 4, so zeros pad it to "1500".
    out += d.digits + std::string(static_cast<size_t>(d.exp10) - d.digits.size(), '0');
  } else {
    // 12.5 has digits "125" and exp10 2, which gives "12,5".
    out += d.digits.substr(0, static_cast<size_t>(d.exp10)) + "," +
           d.digits.substr(static_cast<size_t>(d.exp10));
  }
  return out;
}

std::string FormatFixed(double value, int decimals, bool thousands) {
  if (!std::isfinite(value)) return FormatNumber(value);
  if (decimals < 0) decimals = 0;
  const Decimal d = ToDecimal(value, 15);
  std::string int_part, frac_part;
  RoundDecimal(d, decimals, int_part, frac_part);
  // A value that rounds to zero loses its sign, so -0.004 at 2 decimals gives "0,00" and not
  // "-0,00".
  const bool zero = int_part == "0" && frac_part.find_first_not_of('0') == std::string::npos;
  std::string out = (d.negative && !zero) ? "-" : "";
  out += thousands ? GroupThousands(int_part) : int_part;
  if (decimals > 0) out += "," + frac_part;
  return out;
}

std::string FormatMasked(double value, std::string_view mask) {
  const size_t dot = mask.find('.');
  const std::string_view int_mask = mask.substr(0, dot);
  const std::string_view frac_mask = dot == std::string_view::npos ? std::string_view() : mask.substr(dot + 1);
  const bool thousands = int_mask.find(',') != std::string_view::npos;
  int required = 0, optional_digits = 0;
  for (char c : frac_mask) {
    if (c == '0') ++required;
    if (c == '#') ++optional_digits;
  }
  // Mask "#,##0.0#" asks for 2 decimals with grouping. 1234.5 gives "1 234,50", which is trimmed
  // to "1 234,5", and 3 gives "3,0".
  std::string out = FormatFixed(value, required + optional_digits, thousands);
  if (optional_digits > 0) {
    // The integer part holds only digits, spaces and a sign, so the last comma is the decimal one.
    // One always exists here because at least one decimal was asked for.
    const size_t comma = out.rfind(',');
    size_t keep = comma + 1 + static_cast<size_t>(required);
    size_t end = out.size();
    while (end > keep && out[end - 1] == '0') --end;
    out.resize(end);
    // With no required decimals a whole value loses the bare comma: mask "0.##" turns 3 into "3".
    if (!out.empty() && out.back() == ',') out.pop_back();
  }
  if (out == "-0") out = "0";
  return out;
}

double RoundHalfAway(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  std::string int_part, frac_part;
  const Decimal d = ToDecimal(value, 15);
  RoundDecimal(d, std::max(decimals, 0), int_part, frac_part);
  // The rounded text uses a point and is read back, so the result is the double nearest the
  // rounded decimal. 1.15 has digits "115", and the '5' rounds it to "1.2".
  std::string s = (d.negative ? "-" : "") + int_part + (frac_part.empty() ? "" : "." + frac_part);
  double out = 0;
  std::from_chars(s.data(), s.data() + s.size(), out);
  return out;
}

}  // namespace mirvo::text
