/*
 * Converts MemTable cell values to what each field type stores, renders them back as text, and
 * handles dates as day counts with the time of day as the fraction. StorageOf maps a field type to
 * its column storage, and ConvertForField uses that storage to coerce an incoming value. It parses
 * text with the text helpers or ParseDateTimeText and returns an error naming the field when the
 * value does not fit. ValueToText and the Format functions go the other way, and EncodeDate and
 * DecodeDate share kEpoch so that 30 December 1899 is day 0 in both directions.
 */
#include "tables/memtable_values.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "text/ascii.h"
#include "text/numbers.h"

namespace mirvo::tables {
namespace {

// Days from 1 March of year 0 style civil counting (proleptic Gregorian), shifted so that
// 30 December 1899 is day 0, as the data files count.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February are counted as months 11 and 12 of the previous year, so a leap day falls
  // at the end of the shifted year.
  y -= m <= 2 ? 1 : 0;
  // Floor division for negative years, so each era is a full 400-year block.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day within the March-based year: 1 March gives (0+2)/5+0 = 0, and 1 January gives (153*10+2)/5
  // = 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Only differences of this count are used, because EncodeDate subtracts kEpoch and DecodeDate
  // adds it back.
  return era * 146097 + doe - 719468;
}

// Computed once at static initialisation, so EncodeDate(1900, 1, 1) gives 2, two days after
// 30.12.1899.
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Requires m in 1..12, because it indexes kDays without a check.
int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads 1 to `max_digits` digits; false when there is none.
bool ReadNumber(std::string_view& s, int max_digits, int& out) {
  int digits = 0;
  int value = 0;
  // Stops after max_digits, so "123" with a limit of 2 reads 12 and leaves "3" in s.
  while (!s.empty() && digits < max_digits && s.front() >= '0' && s.front() <= '9') {
    value = value * 10 + (s.front() - '0');
    s.remove_prefix(1);
    ++digits;
  }
  // out is written even when no digit was read, and s stays advanced past any digits consumed.
  out = value;
  return digits > 0;
}

bool Expect(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

// "H:mm" or "H:mm:ss" as a fraction of a day.
std::optional<double> ParseTime(std::string_view s) {
  int h = 0, m = 0, sec = 0;
  // The hour and the minutes take one or two digits each, so "7:5" is read as 7:05.
  if (!ReadNumber(s, 2, h) || !Expect(s, ':') || !ReadNumber(s, 2, m)) return std::nullopt;
  if (!s.empty()) {
    // Anything after the seconds, or a colon without seconds, rejects the text.
    if (!Expect(s, ':') || !ReadNumber(s, 2, sec) || !s.empty()) return std::nullopt;
  }
  if (h > 23 || m > 59 || sec > 59) return std::nullopt;
  // "12:30" gives 45000 / 86400 = 0.5208333.
  return (h * 3600.0 + m * 60.0 + sec) / 86400.0;
}

Status ConversionError(std::string_view text, std::string_view what, std::string_view field) {
  return Status::Error("'" + std::string(text) + "' není " + std::string(what) + " (pole " +
                       std::string(field) + ").");
}

}  // namespace

Storage StorageOf(FieldType type) {
  switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
      return Storage::Int32;
    case FieldType::LargeInt:
      return Storage::Int64;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
      return Storage::Double;
    case FieldType::Boolean:
      return Storage::Bool;
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::OraClob:
    case FieldType::Guid:
      return Storage::Text;
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::ParadoxOle:
    case FieldType::dBaseOle:
    case FieldType::TypedBinary:
    case FieldType::OraBlob:
      return Storage::Bytes;
    case FieldType::Unknown:
    case FieldType::Cursor:
    case FieldType::ADT:
    case FieldType::Array:
    case FieldType::Reference:
    case FieldType::DataSet:
    case FieldType::Variant:
    case FieldType::Interface:
    case FieldType::Dispatch:
      return Storage::None;
  }
  // Reached only for a value outside the listed enumerators.
  return Storage::None;
}

bool IsDateTimeType(FieldType type) {
  return type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
}

bool IsNumericStorage(Storage storage) {
  return storage == Storage::Int32 || storage == Storage::Int64 || storage == Storage::Double;
}

Result<Value> ConvertForField(const Value& value, FieldType type, std::string_view field_name) {
  if (IsNullValue(value)) return Value{};
  const Storage storage = StorageOf(type);
  switch (storage) {
    case Storage::Int32:
    case Storage::Int64: {
      // Both bounds are held as int64_t, so a single comparison below serves both storages,
      // including the int32 range for SmallInt and Word.
      const int64_t lo = storage == Storage::Int32 ? std::numeric_limits<int32_t>::min()
                                                   : std::numeric_limits<int64_t>::min();
      const int64_t hi = storage == Storage::Int32 ? std::numeric_limits<int32_t>::max()
                                                   : std::numeric_limits<int64_t>::max();
      int64_t n = 0;
      if (const auto* i = std::get_if<int64_t>(&value)) {
        n = *i;
      } else if (const auto* d = std::get_if<double>(&value)) {
        // The 9.2e18 bound keeps llround within the int64_t range.
        if (!std::isfinite(*d) || std::fabs(*d) > 9.2e18) {
          return ConversionError(text::FormatNumber(*d), "platné celé číslo", field_name);
        }
        // Rounds half away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
        n = std::llround(*d);
      } else if (const auto* b = std::get_if<bool>(&value)) {
        n = *b ? 1 : 0;
      } else {
        const std::string& s = std::get<std::string>(value);
        // Blank text stores null instead of failing.
        if (text::TrimSpacesAndTabs(s).empty()) return Value{};
        const auto parsed = text::ParseInteger(s);
        if (!parsed) return ConversionError(s, "platné celé číslo", field_name);
        n = *parsed;
      }
      // For Int32 storage, 3000000000 is rejected here even though it parsed.
      if (n < lo || n > hi) {
        return ConversionError(std::to_string(n), "celé číslo v rozsahu pole", field_name);
      }
      // The value stays int64_t even for Int32 columns, because only the range was narrowed.
      return Value{n};
    }
    case Storage::Double: {
      if (const auto* i = std::get_if<int64_t>(&value)) return Value{static_cast<double>(*i)};
      if (const auto* d = std::get_if<double>(&value)) return Value{*d};
      if (const auto* b = std::get_if<bool>(&value)) return Value{*b ? 1.0 : 0.0};
      const std::string& s = std::get<std::string>(value);
      if (text::TrimSpacesAndTabs(s).empty()) return Value{};
      // Date text is tried first, and ParseNumber below is the fallback, so "45000" is still
      // accepted as a plain day count.
      if (IsDateTimeType(type)) {
        if (auto days = ParseDateTimeText(s)) return Value{*days};
      }
      const auto parsed = text::ParseNumber(s);
      if (!parsed) {
        return ConversionError(s, IsDateTimeType(type) ? "platné datum" : "platné číslo",
                               field_name);
      }
      return Value{*parsed};
    }
    case Storage::Bool: {
      if (const auto* b = std::get_if<bool>(&value)) return Value{*b};
      if (const auto* i = std::get_if<int64_t>(&value)) return Value{*i != 0};
      if (const auto* d = std::get_if<double>(&value)) return Value{*d != 0.0};
      const std::string& s = std::get<std::string>(value);
      // Surrounding blanks and letter case are ignored, so "  YES " gives true.
      const std::string lower = text::AsciiLower(text::TrimSpacesAndTabs(s));
      if (lower.empty()) return Value{};
      if (lower == "true" || lower == "t" || lower == "1" || lower == "y" || lower == "yes" ||
          lower == "ano") {
        return Value{true};
      }
      if (lower == "false" || lower == "f" || lower == "0" || lower == "n" || lower == "no" ||
          lower == "ne") {
        return Value{false};
      }
      return ConversionError(s, "platná logická hodnota", field_name);
    }
    case Storage::Text:
    case Storage::Bytes: {
      // Text and bytes columns both keep the value as a std::string.
      if (const auto* s = std::get_if<std::string>(&value)) return Value{*s};
      if (const auto* d = std::get_if<double>(&value)) return Value{text::FormatNumber(*d)};
      // Only int64_t and bool reach this line, because null returned at the top, giving "42" or
      // "True"/"False".
      return Value{ValueToText(value, FieldType::Unknown)};
    }
    case Storage::None:
      break;
  }
  // Reached for Storage::None types, which cannot hold any non-null value.
  return Status::Error("Pole " + std::string(field_name) + " nemůže mít hodnotu.");
}

std::string ValueToText(const Value& value, FieldType type) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* i = std::get_if<int64_t>(&value)) return std::to_string(*i);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
  if (const auto* d = std::get_if<double>(&value)) {
    // The field type matters only for doubles, which date types format as calendar text.
    switch (type) {
      case FieldType::Date:
        return FormatDate(*d);
      case FieldType::Time:
        return FormatTime(*d);
      case FieldType::DateTime:
        return FormatDateTime(*d);
      default:
        return text::FormatNumber(*d);
    }
  }
  // Null gives empty text.
  return {};
}

std::optional<double> EncodeDate(int year, int month, int day) {
  // The month is checked before DaysInMonth indexes its table, and 29.2.1900 fails because 1900 is
  // divisible by 100 but not by 400.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  return static_cast<double>(DaysFromCivil(year, month, day) - kEpoch);
}

CivilDate DecodeDate(double days) {
  // The whole part is the date, also for negative values (the fraction is then the time of day
  // counted backwards, as the files have it).
  int64_t z = static_cast<int64_t>(std::trunc(days)) + kEpoch + 719468;
  // Floor division, as in DaysFromCivil, for counts before the start of era 0.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Year within the era, corrected for the leap days lost at the 4-, 100- and 400-year boundaries.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // Shifted month 10 becomes January and 11 becomes February.
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the next civil year, undoing the shift in DaysFromCivil.
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

std::optional<double> ParseDateTimeText(std::string_view text) {
  std::string_view s = text::TrimSpacesAndTabs(text);
  if (s.empty()) return std::nullopt;
  // Without a dot the text is a bare time on day 0, so "8:15" gives 29700 / 86400 = 0.34375.
  if (s.find('.') == std::string_view::npos) return ParseTime(s);
  int d = 0, m = 0, y = 0;
  // Day and month take one or two digits and the year up to four, so "1.1.1900" gives 2.
  if (!ReadNumber(s, 2, d) || !Expect(s, '.') || !ReadNumber(s, 2, m) || !Expect(s, '.') ||
      !ReadNumber(s, 4, y)) {
    return std::nullopt;
  }
  auto date = EncodeDate(y, m, d);
  if (!date) return std::nullopt;
  if (s.empty()) return date;
  // Only a space may separate the date from the time, so "1.1.1900x" is rejected.
  if (s.front() != ' ') return std::nullopt;
  // Extra blanks between the date and the time are trimmed away.
  const auto time = ParseTime(text::TrimSpacesAndTabs(s));
  if (!time) return std::nullopt;
  // Negative dates subtract the time, so day -1 at 6:00 gives -1.25, which DecodeDate and
  // FormatTime read back as 29.12.1899 6:00:00.
  return *date >= 0 ? *date + *time : *date - *time;
}

std::string FormatDate(double days) {
  const CivilDate c = DecodeDate(days);
  char buffer[32];
  // No zero padding, so day 2 prints as "1.1.1900".
  std::snprintf(buffer, sizeof buffer, "%d.%d.%d", c.day, c.month, c.year);
  return buffer;
}

std::string FormatTime(double days) {
  // fabs makes -1.25 and 1.25 both give the fraction 0.25, which prints as 6:00:00.
  double fraction = std::fabs(days - std::trunc(days));
  auto seconds = static_cast<int64_t>(std::llround(fraction * 86400.0));
  // A fraction that rounds up to a full day would print as 24:00:00, so it is held at 23:59:59.
  if (seconds >= 86400) seconds = 86399;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return buffer;
}

std::string FormatDateTime(double days) {
  const double fraction = std::fabs(days - std::trunc(days));
  // A time that rounds to zero seconds prints the date alone.
  if (std::llround(fraction * 86400.0) == 0) return FormatDate(days);
  return FormatDate(days) + " " + FormatTime(days);
}

}  // namespace mirvo::tables
