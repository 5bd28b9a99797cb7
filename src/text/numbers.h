// Locale-free numbers: the program's fixed regional format (decimal comma, space as the thousands
// separator) on output, and a decimal comma or point accepted on input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirvo::text {

// "12,5", "12.5", " -3 ", "1e3" -> number; empty, partial or non-numeric text -> nullopt.
std::optional<double> ParseNumber(std::string_view text);

// Decimal integer with optional sign and surrounding blanks; nullopt when anything else is there
// or the value does not fit.
std::optional<int64_t> ParseInteger(std::string_view text);

// Like ParseInteger, but 0 for anything that is not an integer (the data files' convention).
int64_t IntegerOrZero(std::string_view text);

// Shortest text that reads back as the same double, with a decimal comma ("12,5", "3", "-0,001").
// Up to 15 significant digits, as the data files carry them.
std::string FormatNumber(double value);

// Fixed number of decimals, rounded half away from zero on the decimal value the user sees
// (1.005 -> "1,01"), decimal comma, optional space thousands separator.
std::string FormatFixed(double value, int decimals, bool thousands = false);

// Display masks of the form "#,###,###,##0.00" or "#,##0.###": '0' decimals are always shown,
// '#' decimals only when not zero; a ',' in the integer part turns on the thousands separator.
std::string FormatMasked(double value, std::string_view mask);

// Rounds to the given number of decimals, half away from zero, on the shortest decimal text of
// the value, so that 1.15 is 1.2 at one place and never 1.1 through binary error.
double RoundHalfAway(double value, int decimals);

}  // namespace mirvo::text
