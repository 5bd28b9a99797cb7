/*
 * Implements the program's fixed regional formats: day and month names, conversions between time
 * points, day counts and LocalDateTime, a pattern formatter with short and long date and time
 * wrappers, money formatting and short-date parsing. FormatDateTime walks the pattern left to
 * right, copies quoted text, and passes each other character to AppendToken, which measures runs
 * of equal letters and lets RunToken, DayToken and MonthToken choose the output by run length. The
 * wrappers call FormatDateTime with the header's patterns, and the tokens c, t and five or more
 * d's call those wrappers back; the header's patterns contain none of these tokens, which keeps
 * that recursion one level deep.
 */
#include "app/regional.h"

#include <array>
#include <cmath>
#include <ctime>

#include "text/ascii.h"
#include "text/numbers.h"

namespace mirvo::app {
namespace {

using namespace std::chrono;

// Indexed by DayOfWeek's ISO number minus one, so Monday comes first.
constexpr std::array<std::string_view, 7> kLongDays = {"pondělí", "úterý",  "středa", "čtvrtek",
                                                       "pátek",   "sobota", "neděle"};
constexpr std::array<std::string_view, 7> kShortDays = {"po", "út", "st", "čt", "pá", "so", "ne"};
constexpr std::array<std::string_view, 12> kLongMonths = {
    "ledna",    "února", "března", "dubna", "května",    "června",
    "července", "srpna", "září",   "října", "listopadu", "prosince"};
constexpr std::array<std::string_view, 12> kShortMonths = {
    "led", "úno", "bře", "dub", "kvě", "čvn", "čvc", "srp", "zář", "říj", "lis", "pro"};

// The n-th name (from 1) of a list of day or month names; empty outside the list.
template <size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, int n) {
  return n >= 1 && n <= static_cast<int>(N) ? names[static_cast<size_t>(n - 1)]
                                            : std::string_view();
}

// Day zero of the day-count scale: a count of 0 is this date at midnight, 1 is 31.12.1899.
constexpr sys_days kDayCountEpoch = sys_days(year{1899} / December / 30);
constexpr long long kMillisecondsPerDay = 86'400'000;

// Pads the magnitude with zeros and puts the sign in front: Padded(-5, 2) gives "-05", and
// Padded(123, 2) gives "123" because nothing is cut.
std::string Padded(int value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), '0');
  return value < 0 ? "-" + digits : digits;
}

// Whether one of the 12-hour markers "am/pm", "a/p" and "ampm" starts the text.
bool StartsWithAmPm(std::string_view text) {
  return text::StartsWithIgnoringAsciiCase(text, "am/pm") ||
         text::StartsWithIgnoringAsciiCase(text, "a/p") ||
         text::StartsWithIgnoringAsciiCase(text, "ampm");
}

// Whether a 12-hour marker appears anywhere after `pos`; the hour tokens before it then count
// from 0 to 12.
bool HasAmPmAfter(std::string_view pattern, size_t pos) {
  // Checks every later position, not only the next token: in "hh:nn am/pm" the hour is written on
  // the 12-hour clock.
  for (size_t i = pos; i < pattern.size(); ++i) {
    if (StartsWithAmPm(pattern.substr(i))) return true;
  }
  return false;
}

int TwelveHour(int hour) {
  // Hour 0 gives 12, 13 gives 1 and 12 stays 12.
  const int h = hour % 12;
  return h == 0 ? 12 : h;
}

// The letters of a format pattern, each standing for a part of the moment (see FormatDateTime).
// One letter writes a number as it is, more letters pad it to `width` digits.
std::string NumberToken(int value, size_t run, int width) {
  // The width is only a minimum: NumberToken(7, 2, 2) gives "07", while NumberToken(7, 1, 2) gives
  // "7".
  return run == 1 ? std::to_string(value) : Padded(value, width);
}

std::string DayToken(size_t run, const LocalDateTime& m) {
  // The run length picks the form: four letters give the long name, five the short date, and six
  // or more the long date.
  switch (run) {
    case 1:
    case 2:
      return NumberToken(m.day, run, 2);
    case 3:
      return std::string(ShortDayName(DayOfWeek(m)));
    case 4:
      return std::string(LongDayName(DayOfWeek(m)));
    case 5:
      return FormatShortDate(m);
    default:
      return FormatLongDate(m);
  }
}

std::string MonthToken(size_t run, const LocalDateTime& m) {
  switch (run) {
    case 1:
    case 2:
      return NumberToken(m.month, run, 2);
    case 3:
      return std::string(ShortMonthName(m.month));
    // Any run of four or more letters gives the long genitive name.
    default:
      return std::string(LongMonthName(m.month));
  }
}

// The token of a run of `run` equal letters at `pos` (`token` 'n' is "m" standing for minutes).
std::string RunToken(char token, size_t run, std::string_view pattern, size_t pos,
                     const LocalDateTime& m) {
  switch (token) {
    case 'd':
      return DayToken(run, m);
    case 'm':
      return MonthToken(run, m);
    case 'y':
      // Runs of one or two letters give the last two digits, longer runs four: 2024 with "yy" is
      // "24", with "yyy" is "2024".
      return run <= 2 ? Padded(m.year % 100, 2) : Padded(m.year, 4);
    case 'h':
      // Looks past this run for a marker: at 15:05 the pattern "h:nn a/p" writes the hour as "3".
      return NumberToken(HasAmPmAfter(pattern, pos + run) ? TwelveHour(m.hour) : m.hour, run, 2);
    case 'n':
      return NumberToken(m.minute, run, 2);
    case 's':
      return NumberToken(m.second, run, 2);
    case 'z':
      return NumberToken(m.millisecond, run, 3);
    default:  // 't'
      // One t writes the short time; two or more write the long time.
      return run == 1 ? FormatShortTime(m) : FormatLongTime(m);
  }
}

// A 12-hour marker at `pos`: "am/pm" and "a/p" write their own first or second half, "ampm" the
// regional markers. Returns the letters it took; an "a" that starts no marker is written as it
// is.
size_t AppendAmPm(std::string_view pattern, size_t pos, const LocalDateTime& m, std::string& out) {
  const std::string_view rest = pattern.substr(pos);
  const bool morning = m.hour < 12;
  if (text::StartsWithIgnoringAsciiCase(rest, "am/pm")) {
    // The marker's own letters are copied with their case: at 15:00 "AM/PM" writes "PM" and
    // "am/pm" writes "pm".
    out += morning ? rest.substr(0, 2) : rest.substr(3, 2);
    return 5;
  }
  if (text::StartsWithIgnoringAsciiCase(rest, "a/p")) {
    // Writes one letter, the first before noon and the third from noon on.
    out += morning ? rest[0] : rest[2];
    return 3;
  }
  if (text::StartsWithIgnoringAsciiCase(rest, "ampm")) {
    out += morning ? kTimeAMString : kTimePMString;
    return 4;
  }
  // A lone a is copied as typed and uses up one character.
  out += rest[0];
  return 1;
}

// Writes the token at `pos` and returns the letters it took.
size_t AppendToken(std::string_view pattern, size_t pos, char token, const LocalDateTime& m,
                   std::string& out) {
  switch (token) {
    case 'c':
      out += FormatDateTimeText(m);
      return 1;
    case 'a':
      return AppendAmPm(pattern, pos, m, out);
    case '/':
      out += kDateSeparator;
      return 1;
    case ':':
      out += kTimeSeparator;
      return 1;
    case 'd':
    case 'm':
    case 'y':
    case 'h':
    case 'n':
    case 's':
    case 'z':
    case 't': {
      // A run of the same letter, whatever its case.
      const char letter = text::AsciiLowerChar(pattern[pos]);
      size_t run = 1;
      while (pos + run < pattern.size() && text::AsciiLowerChar(pattern[pos + run]) == letter) {
        ++run;
      }
      out += RunToken(token, run, pattern, pos, m);
      return run;
    }
    default:
      // Letters outside the token set, and all other characters, are copied one at a time.
      out += pattern[pos];
      return 1;
  }
}

}  // namespace

int DayOfWeek(const LocalDateTime& moment) {
  const sys_days day = sys_days(year{moment.year} / month{static_cast<unsigned>(moment.month)} /
                                std::chrono::day{static_cast<unsigned>(moment.day)});
  // Chrono's ISO encoding is 1 for Monday to 7 for Sunday, which matches the name tables.
  const unsigned iso = weekday{day}.iso_encoding();
  return static_cast<int>(iso);
}

bool IsMidnight(const LocalDateTime& moment) {
  return moment.hour == 0 && moment.minute == 0 && moment.second == 0 && moment.millisecond == 0;
}

LocalDateTime ToLocalDateTime(system_clock::time_point moment) {
  const auto ms_total = duration_cast<milliseconds>(moment.time_since_epoch()).count();
  // Division truncates toward zero, so -1500 ms first gives -1 s and -500 ms; the fix below turns
  // that into -2 s and 500 ms.
  long long seconds_total = ms_total / 1000;
  long long ms = ms_total % 1000;
  if (ms < 0) {
    ms += 1000;
    --seconds_total;
  }
  const std::time_t t = static_cast<std::time_t>(seconds_total);
  std::tm tm{};
  // The calendar fields come from the process's local time zone.
  localtime_r(&t, &tm);
  LocalDateTime out;
  // tm counts years from 1900 and months from 0.
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.millisecond = static_cast<int>(ms);
  return out;
}

LocalDateTime LocalNow() {
  return ToLocalDateTime(system_clock::now());
}

LocalDateTime FromDayCount(double days) {
  // A NaN or infinite count becomes 0, the epoch itself.
  if (!std::isfinite(days)) days = 0;
  double whole = std::trunc(days);
  // The fraction's magnitude becomes milliseconds, so for a negative count the time still runs
  // forward from midnight: -1.25 gives day -1, 29.12.1899, at 6:00.
  long long ms = std::llround(std::fabs(days - whole) * static_cast<double>(kMillisecondsPerDay));
  if (ms >= kMillisecondsPerDay) {  // rounding carried into the next day
    ms -= kMillisecondsPerDay;
    // The carry moves away from zero, with the sign of the count.
    whole += days < 0 ? -1 : 1;
  }
  const year_month_day ymd{kDayCountEpoch + std::chrono::days{static_cast<long long>(whole)}};
  LocalDateTime out;
  out.year = static_cast<int>(ymd.year());
  out.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  out.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  out.hour = static_cast<int>(ms / 3'600'000);
  out.minute = static_cast<int>(ms / 60'000 % 60);
  out.second = static_cast<int>(ms / 1000 % 60);
  out.millisecond = static_cast<int>(ms % 1000);
  return out;
}

double ToDayCount(const LocalDateTime& moment) {
  const sys_days day = sys_days(year{moment.year} / month{static_cast<unsigned>(moment.month)} /
                                std::chrono::day{static_cast<unsigned>(moment.day)});
  // Whole days from the epoch to the date, negative before it.
  const double whole = static_cast<double>((day - kDayCountEpoch).count());
  // The time of day as a share of 86 400 000 ms, so 6:00 is 0.25; before the epoch it is
  // subtracted, so 29.12.1899 6:00 gives -1.25, the inverse of FromDayCount.
  const double fraction =
      static_cast<double>(((moment.hour * 60LL + moment.minute) * 60 + moment.second) * 1000 +
                          moment.millisecond) /
      static_cast<double>(kMillisecondsPerDay);
  // Before the epoch the fraction still counts forward from midnight of the (negative) day.
  return whole < 0 ? whole - fraction : whole + fraction;
}

std::string_view LongDayName(int day_of_week) {
  // Numbers outside the list, 0 included, give an empty name.
  return NameOf(kLongDays, day_of_week);
}
std::string_view ShortDayName(int day_of_week) {
  return NameOf(kShortDays, day_of_week);
}
std::string_view LongMonthName(int month) {
  return NameOf(kLongMonths, month);
}
std::string_view ShortMonthName(int month) {
  return NameOf(kShortMonths, month);
}

std::string FormatDateTime(std::string_view pattern, const LocalDateTime& m) {
  std::string out;
  char last_token = 0;  // the last letter token, for "m" after "h" meaning minutes
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    // A quote with no closing partner copies the rest of the pattern as literal text.
    if (c == '"' || c == '\'') {  // literal text up to the closing quote
      const size_t end = pattern.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? pattern.size() : end;
      out.append(pattern.substr(i + 1, stop - i - 1));
      i = stop == pattern.size() ? stop : stop + 1;
      continue;
    }
    char token = text::AsciiLowerChar(c);
    if (token >= 'a' && token <= 'z') {
      // Separators do not reset last_token, so in "h:mm" the mm writes minutes, while in
      // "d.M.yyyy" the M follows d and stays the month.
      if (token == 'm' && last_token == 'h') token = 'n';
      last_token = token;
    }
    // AppendToken returns how many characters it used, never fewer than one, so the loop always
    // advances.
    i += AppendToken(pattern, i, token, m, out);
  }
  return out;
}

std::string FormatShortDate(const LocalDateTime& m) {
  return FormatDateTime(kShortDateFormat, m);
}
std::string FormatLongDate(const LocalDateTime& m) {
  return FormatDateTime(kLongDateFormat, m);
}
std::string FormatShortTime(const LocalDateTime& m) {
  return FormatDateTime(kShortTimeFormat, m);
}
std::string FormatLongTime(const LocalDateTime& m) {
  return FormatDateTime(kLongTimeFormat, m);
}

std::string FormatDateTimeText(const LocalDateTime& m) {
  std::string out = FormatShortDate(m);
  // This is the text the c token writes.
  if (!IsMidnight(m)) out += " " + FormatLongTime(m);
  return out;
}

std::string FormatMoney(double amount) {
  // If the fixed-point text is a minus before nothing but zeros, commas and spaces, such as
  // "-0,00", the minus is dropped and the result reads "0,00 Kc".
  std::string number = text::FormatFixed(amount, kCurrencyDecimals, true);
  // The negative section applies only to amounts that stay negative after rounding.
  if (!number.empty() && number.front() == '-' &&
      number.find_first_not_of("-0, ") == std::string::npos)
    number.erase(0, 1);
  return number + " " + std::string(kCurrencySymbol);
}

std::optional<LocalDateTime> ParseShortDate(std::string_view text, int current_year) {
  // Only spaces are trimmed from the ends.
  text = text::TrimBytes(text, " ");
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int part = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // Each part takes at most four digits, which also keeps the int from overflowing; a fifth
      // digit rejects the text.
      if (++digits[part] > 4) return std::nullopt;
      parts[part] = parts[part] * 10 + (c - '0');
    } else if (c == kDateSeparator[0] && part < 2) {
      ++part;
    } else {
      return std::nullopt;
    }
  }
  // Exactly three non-empty parts are needed, so "1.2." and "1.2" both fail.
  if (part != 2 || digits[0] == 0 || digits[1] == 0 || digits[2] == 0) return std::nullopt;
  if (digits[0] > 2 || digits[1] > 2) return std::nullopt;
  int y = parts[2];
  // A one- or two-digit year is placed in the hundred years starting at current_year - 50: with
  // 2024 the window starts at 1974, so "24" becomes 2024 and "80" becomes 1980. Longer years are
  // used as written.
  if (digits[2] <= 2) {
    const int century = current_year - kTwoDigitYearCenturyWindow;
    y += century / 100 * 100;
    if (y < century) y += 100;
  }
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(parts[1])},
                           std::chrono::day{static_cast<unsigned>(parts[0])}};
  // ok() rejects dates such as 31.4. or 29.2. in a non-leap year, and the second test rejects year
  // 0.
  if (!ymd.ok() || y < 1) return std::nullopt;
  LocalDateTime out;
  out.year = y;
  out.month = parts[1];
  out.day = parts[0];
  return out;
}

}  // namespace mirvo::app
