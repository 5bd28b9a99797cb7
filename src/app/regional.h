// The fixed regional formats of the program: set once at start and independent of the system's
// locale (Czech conventions with the currency written "Kc"), with the date, time and money
// formatters every part of the program uses for display and for log stamps.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace mirvo::app {

// --- The settings ----------------------------------------------------------------------------
inline constexpr std::string_view kCurrencySymbol = "Kc";  // after the amount, with a space
inline constexpr int kCurrencyDecimals = 2;
inline constexpr std::string_view kThousandSeparator = " ";
inline constexpr std::string_view kDecimalSeparator = ",";
inline constexpr std::string_view kDateSeparator = ".";
inline constexpr std::string_view kShortDateFormat = "d.M.yyyy";
inline constexpr std::string_view kLongDateFormat = "d. MMMM yyyy";
inline constexpr std::string_view kTimeSeparator = ":";
inline constexpr std::string_view kTimeAMString = "dop.";
inline constexpr std::string_view kTimePMString = "odp.";
inline constexpr std::string_view kShortTimeFormat = "h:mm";
inline constexpr std::string_view kLongTimeFormat = "h:mm:ss";
inline constexpr int kTwoDigitYearCenturyWindow = 50;
inline constexpr std::string_view kListSeparator = ";";
// The money display format, built from ",0.00 %s;-,0.00 %s" with the currency symbol.
inline constexpr std::string_view kMoneyDisplayFormat = ",0.00 Kc;-,0.00 Kc";

// --- Calendar values -------------------------------------------------------------------------
// A moment of local wall-clock time, as the stamps and displays show it.
struct LocalDateTime {
  int year = 1899;
  int month = 12;  // 1..12
  int day = 30;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  bool operator==(const LocalDateTime&) const = default;
};

// 1 = Monday ... 7 = Sunday.
int DayOfWeek(const LocalDateTime& moment);
// True when every time component is zero (the exact start of the day).
bool IsMidnight(const LocalDateTime& moment);

// The local time zone's wall-clock time of a time point.
LocalDateTime ToLocalDateTime(std::chrono::system_clock::time_point moment);
// Now, in local time.
LocalDateTime LocalNow();

// The date-time value of the data files and the supplier's formulas: days since 30.12.1899 with
// the time of day as the fraction (for dates before that day the fraction still counts forward
// from midnight). Milliseconds are rounded.
LocalDateTime FromDayCount(double days);
double ToDayCount(const LocalDateTime& moment);

// --- Names -----------------------------------------------------------------------------------
// Long and short day names, Monday first: "pondělí" ... "neděle", "po" ... "ne".
std::string_view LongDayName(int day_of_week);
std::string_view ShortDayName(int day_of_week);
// Long month names in the genitive that Czech dates use ("3. února 2020"): "ledna" ... "prosince";
// short names "led" ... "pro".
std::string_view LongMonthName(int month);
std::string_view ShortMonthName(int month);

// --- Formatting ------------------------------------------------------------------------------
// Date-time patterns as the program's settings and stamps write them:
//   d dd      day without / with a leading zero; ddd dddd short / long day name;
//   ddddd     short date; dddddd long date;
//   m mm      month (or minutes when it follows an hour token); mmm mmmm short / long month name;
//   yy yyyy   two / four-digit year; h hh hour 0..23 (0..12 with am/pm); n nn minutes;
//   s ss      seconds; z milliseconds without padding, zz and longer three digits;
//   t tt      short / long time; c short date and, unless it is midnight, the long time;
//   am/pm a/p ampm  12-hour clock markers ("ampm" writes "dop." / "odp.");
//   / and :   the date and time separators; "..." and '...' literal text.
// Letters are case-insensitive; every other character is copied.
std::string FormatDateTime(std::string_view pattern, const LocalDateTime& moment);

// "d.M.yyyy", "d. MMMM yyyy", "h:mm", "h:mm:ss".
std::string FormatShortDate(const LocalDateTime& moment);
std::string FormatLongDate(const LocalDateTime& moment);
std::string FormatShortTime(const LocalDateTime& moment);
std::string FormatLongTime(const LocalDateTime& moment);
// Short date, a space and the long time; the time is left out at exactly midnight.
std::string FormatDateTimeText(const LocalDateTime& moment);

// ",0.00 Kc" with space thousands and a decimal comma: "1 234,50 Kc", "-12,00 Kc". An amount that
// rounds to zero is written without a sign.
std::string FormatMoney(double amount);

// --- Reading ---------------------------------------------------------------------------------
// A date in the short form "d.M.yyyy" (day and month of one or two digits; a year of one or two
// digits is placed by the two-digit-year window relative to `current_year`). Anything else,
// including an impossible day, gives nullopt.
std::optional<LocalDateTime> ParseShortDate(std::string_view text, int current_year);

}  // namespace mirvo::app
