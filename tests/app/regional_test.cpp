/*
 * Tests the Czech regional helpers: date-time patterns and day and month names, the day count from
 * 30 December 1899 and its round trip, the local time of a system-clock point under `TZ`, money
 * text, and short-date parsing with a two-digit year window. Each test calls the functions
 * directly on fixed `LocalDateTime` values, given as year, month, day, hour, minute, second,
 * millisecond. Only the local-time test changes process state, and it restores `TZ` before
 * asserting.
 */
#include "app/regional.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace mirvo::app {
namespace {

constexpr LocalDateTime kMoment{2020, 2, 3, 14, 5, 9, 42};  // a Monday

TEST(RegionalTest, PatternsAsTheStampsUseThem) {
  struct Case {
    std::string_view pattern;
    LocalDateTime moment;
    std::string_view expected;
  };
  // `mm` right after an hour means minutes, and elsewhere the month. Quoted text is copied
  // literally, and `/` becomes the date separator `.`. A lone `a` that is not `a/p` or `ampm`
  // stays literal, so `an` gives "a5".
  const Case cases[] = {
      {"dd.mm. hh:nn:ss:zzzz", kMoment, "03.02. 14:05:09:042"},
      {"dd.mm. hh:nn:ss", kMoment, "03.02. 14:05:09"},
      {"dddd, d. mmmm yyyy, hh:mm", kMoment, "pondělí, 3. února 2020, 14:05"},
      {"dddd, d. mmmm yyyy, hh:mm", {2021, 12, 26, 9, 7, 0, 0}, "neděle, 26. prosince 2021, 09:07"},
      {"d.M.yyyy", kMoment, "3.2.2020"},
      {"d. MMMM yyyy", {2019, 7, 1, 0, 0, 0, 0}, "1. července 2019"},
      {"h:mm", {2020, 1, 1, 7, 3, 0, 0}, "7:03"},
      {"h:mm:ss", kMoment, "14:05:09"},
      {"yy/m/d", kMoment, "20.2.3"},
      {"z", {2020, 1, 1, 0, 0, 0, 7}, "7"},
      {"ddd mmm", kMoment, "po úno"},
      {"hh:mm ampm", kMoment, "02:05 odp."},
      {"'dd' \"mm\" dd", kMoment, "dd mm 03"},
      {"s:zzz", {1899, 12, 30, 0, 0, 4, 5}, "4:005"},
      {"c", kMoment, "3.2.2020 14:05:09"},
      {"h:nn AM/PM", kMoment, "2:05 PM"},
      {"hh a/p", {2020, 1, 1, 9, 0, 0, 0}, "09 a"},
      {"ddddd|dddddd", kMoment, "3.2.2020|3. února 2020"},
      {"t tt", kMoment, "14:05 14:05:09"},
      {"an", kMoment, "a5"},
  };
  // Streaming the pattern names the failing case.
  for (const Case& c : cases)
    EXPECT_EQ(FormatDateTime(c.pattern, c.moment), c.expected) << c.pattern;
}

TEST(RegionalTest, NamesOfEveryDayAndMonth) {
  EXPECT_EQ(LongDayName(1), "pondělí");
  EXPECT_EQ(LongDayName(7), "neděle");
  EXPECT_EQ(LongMonthName(1), "ledna");
  EXPECT_EQ(LongMonthName(12), "prosince");
  EXPECT_EQ(LongMonthName(0), "");
  // 1.1.2024 was a Monday; each following day advances the name.
  const std::string_view week[] = {"pondělí", "úterý",  "středa", "čtvrtek",
                                   "pátek",   "sobota", "neděle"};
  // Day d of January 2024 maps to week[d], so all seven names are checked.
  for (int d = 0; d < 7; ++d)
    EXPECT_EQ(FormatDateTime("dddd", {2024, 1, 1 + d, 0, 0, 0, 0}), week[d]);
}

TEST(RegionalTest, DateTimeTextLeavesOutTheTimeOnlyAtExactMidnight) {
  EXPECT_EQ(FormatDateTimeText({2020, 2, 3, 0, 0, 0, 0}), "3.2.2020");
  // A single millisecond past midnight is enough to bring back the time part.
  EXPECT_EQ(FormatDateTimeText({2020, 2, 3, 0, 0, 0, 1}), "3.2.2020 0:00:00");
  EXPECT_EQ(FormatDateTimeText({2020, 2, 3, 0, 0, 1, 0}), "3.2.2020 0:00:01");
}

TEST(RegionalTest, DayCountsSince1899) {
  EXPECT_EQ(FromDayCount(0), (LocalDateTime{1899, 12, 30, 0, 0, 0, 0}));
  // 43864 whole days after the epoch is 3 February 2020, and the half day is 12:00.
  EXPECT_EQ(FromDayCount(43864.5), (LocalDateTime{2020, 2, 3, 12, 0, 0, 0}));
  // Before the epoch the fraction still counts forward from midnight.
  EXPECT_EQ(FromDayCount(-1.25), (LocalDateTime{1899, 12, 29, 6, 0, 0, 0}));
  // Rounding to the millisecond may carry into the next day.
  EXPECT_EQ(FromDayCount(1.9999999999), (LocalDateTime{1900, 1, 1, 0, 0, 0, 0}));
  for (const LocalDateTime& m : {kMoment, LocalDateTime{1899, 12, 29, 6, 0, 0, 0},
                                 LocalDateTime{2099, 12, 31, 23, 59, 59, 999}})
    EXPECT_EQ(FromDayCount(ToDayCount(m)), m);
}

TEST(RegionalTest, LocalTimeOfATimePoint) {
  // A fixed moment in a fixed zone: 5 March 2024 13:07:09.042 UTC is 14:07:09.042 in Prague.
  const char* saved = std::getenv("TZ");
  // The value is copied because `setenv` may invalidate the pointer that `getenv` returned.
  const std::string previous = saved != nullptr ? saved : "";
  // This is UTC+1 with summer time from the last Sunday of March, so 5 March is still winter time.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // Prague, without the zone files
  tzset();
  const auto moment = std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} +
                      std::chrono::hours(13) + std::chrono::minutes(7) +
                      std::chrono::seconds(9) + std::chrono::milliseconds(42);
  const LocalDateTime local =
      ToLocalDateTime(std::chrono::time_point_cast<std::chrono::system_clock::duration>(moment));
  // The zone is restored before the check, so a failure leaves no changed `TZ` for later tests.
  if (saved != nullptr) {
    setenv("TZ", previous.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  EXPECT_EQ(local, (LocalDateTime{2024, 3, 5, 14, 7, 9, 42}));
}

TEST(RegionalTest, MoneyFormat) {
  EXPECT_EQ(FormatMoney(1234.5), "1 234,50 Kc");
  EXPECT_EQ(FormatMoney(0), "0,00 Kc");
  EXPECT_EQ(FormatMoney(-12), "-12,00 Kc");
  EXPECT_EQ(FormatMoney(-1234567.891), "-1 234 567,89 Kc");
  // -0.001 rounds to zero and prints without a minus sign.
  EXPECT_EQ(FormatMoney(-0.001), "0,00 Kc");
  // Expects "1,01" even though the double nearest 1.005 lies just below it.
  EXPECT_EQ(FormatMoney(1.005), "1,01 Kc");
}

TEST(RegionalTest, ShortDatesAndTheTwoDigitYearWindow) {
  EXPECT_EQ(ParseShortDate("3.2.2020", 2024), (LocalDateTime{2020, 2, 3, 0, 0, 0, 0}));
  EXPECT_EQ(ParseShortDate(" 03.02.2020 ", 2024), (LocalDateTime{2020, 2, 3, 0, 0, 0, 0}));
  // Window 50: from 2024 the century begins at 1974.
  EXPECT_EQ(ParseShortDate("1.1.30", 2024)->year, 2030);
  EXPECT_EQ(ParseShortDate("1.1.80", 2024)->year, 1980);
  EXPECT_EQ(ParseShortDate("1.1.74", 2024)->year, 1974);
  EXPECT_EQ(ParseShortDate("1.1.73", 2024)->year, 2073);
  // Each bad input fails: a day or month out of range, a missing year, a trailing dot, a letter,
  // the wrong separator, and a three-digit field.
  for (std::string_view bad :
       {"", "31.2.2020", "1.13.2020", "1.1", "1.1.2020.", "a.1.2020", "1/1/2020", "001.1.2020"})
    EXPECT_FALSE(ParseShortDate(bad, 2024).has_value()) << bad;
}

}  // namespace
}  // namespace mirvo::app
