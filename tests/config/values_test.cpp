/*
 * Checks the text conversions used for configuration values: flags, integers and decimals with a
 * fallback, colours in named, hex and decimal forms, font descriptions applied over a current
 * font, day.month.year dates, and three-decimal version numbers. Each test feeds literal strings
 * to the parsers and compares the results with expected values, including the rejected and
 * fallback cases.
 */
#include "config/values.h"

#include <gtest/gtest.h>

namespace mirvo::config {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using std::chrono::year_month_day;

TEST(ValuesTest, FlagsAndNumbers) {
  EXPECT_TRUE(ParseFlag("1"));
  // Only the exact text "1" is on; surrounding spaces, other digits and words all read as off.
  for (const char* off : {"", "0", "2", " 1", "1 ", "true", "ano"})
    EXPECT_FALSE(ParseFlag(off)) << off;
  // The opposite rule: only "0" is off, so even empty or unreadable text counts as on.
  EXPECT_TRUE(ParseFlagOffOnlyZero(""));
  EXPECT_TRUE(ParseFlagOffOnlyZero("x"));
  EXPECT_FALSE(ParseFlagOffOnlyZero("0"));

  // Surrounding spaces are allowed, but trailing characters, empty text or a value too large for
  // the type give the fallback.
  EXPECT_EQ(ParseIntegerOr(" 42 ", 7), 42);
  EXPECT_EQ(ParseIntegerOr("-3", 7), -3);
  EXPECT_EQ(ParseIntegerOr("", 7), 7);
  EXPECT_EQ(ParseIntegerOr("4x", 7), 7);
  EXPECT_EQ(ParseIntegerOr("99999999999999999999", 7), 7);

  // A comma and a dot are both accepted as the decimal separator.
  EXPECT_DOUBLE_EQ(ParseDecimalOr("2,7614", -1), 2.7614);
  EXPECT_DOUBLE_EQ(ParseDecimalOr("2.7614", -1), 2.7614);
  EXPECT_DOUBLE_EQ(ParseDecimalOr("abc", -1), -1);
  EXPECT_DOUBLE_EQ(ParseDecimalOr("", 1), 1);
}

TEST(ValuesTest, Colours) {
  struct Case {
    const char* text;
    std::optional<Colour> expected;
  };
  // Names match without regard to case, and "$" hex and plain decimal both give BGR values. An
  // eight-digit hex such as $FF00000F can give a system colour, while $12345678 is rejected.
  const Case cases[] = {
      {"clRed", Colour::FromBgr(0x0000FF)},
      {"CLRED", Colour::FromBgr(0x0000FF)},
      {"clWhite", Colour::FromBgr(0xFFFFFF)},
      {"clBtnFace", Colour::FromSystem(SystemColour::BtnFace)},
      {"clWindow", Colour::FromSystem(SystemColour::Window)},
      {"$00FFEEDD", Colour::FromBgr(0xFFEEDD)},
      {"$ff", Colour::FromBgr(0x0000FF)},
      {"255", Colour::FromBgr(0x0000FF)},
      {"16777215", Colour::FromBgr(0xFFFFFF)},
      {"-16777201", Colour::FromSystem(SystemColour::BtnFace)},  // 0xFF00000F as stored
      {"$FF00000F", Colour::FromSystem(SystemColour::BtnFace)},
      {"clNone", Colour{Colour::Kind::None, 0, SystemColour::Window}},
      {"", std::nullopt},
      {"clPink", std::nullopt},
      {"$", std::nullopt},
      {"$12345678", std::nullopt},
      {"$GG", std::nullopt},
      {"red", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseColour(c.text), c.expected) << c.text;

  // BGR order puts red in the low byte, so 0x123456 has red 0x56 and blue 0x12.
  const Colour c = Colour::FromBgr(0x123456);
  EXPECT_EQ(c.Red(), 0x56);
  EXPECT_EQ(c.Blue(), 0x12);
  EXPECT_EQ(ParseColourOr("nonsense", Colour::FromBgr(7)), Colour::FromBgr(7));
  // A colour with a name is written as that name; any other is written as "$" and eight hex
  // digits.
  EXPECT_EQ(ColourToText(Colour::FromBgr(0x0000FF)), "clRed");
  EXPECT_EQ(ColourToText(Colour::FromBgr(0x123456)), "$00123456");
  EXPECT_EQ(ParseColour(ColourToText(Colour::FromSystem(SystemColour::InfoBk))),
            Colour::FromSystem(SystemColour::InfoBk));
}

TEST(ValuesTest, FontText) {
  FontSpec current;
  current.name = "Arial";
  current.size = 10;
  current.colour = Colour::FromBgr(0x0000FF);
  current.bold = true;
  current.underline = true;

  // Name and size only: the colour and the style stay.
  FontSpec f = ApplyFontText(current, "Tahoma;12");
  EXPECT_EQ(f.name, "Tahoma");
  EXPECT_EQ(f.size, 12);
  EXPECT_EQ(f.colour, current.colour);
  EXPECT_TRUE(f.bold);
  EXPECT_TRUE(f.underline);

  // Empty parts keep; four parts set all four styles.
  f = ApplyFontText(current, ";;clGreen;0");
  EXPECT_EQ(f.name, "Arial");
  EXPECT_EQ(f.size, 10);
  EXPECT_EQ(f.colour, Colour::FromBgr(0x008000));
  EXPECT_FALSE(f.bold);
  EXPECT_FALSE(f.underline);

  // With seven parts, the last four set bold, italic, underline and strikeout in that order.
  f = ApplyFontText(current, "Courier New;9;$00FF0000;0;1;0;1");
  EXPECT_EQ(f.name, "Courier New");
  EXPECT_EQ(f.colour, Colour::FromBgr(0xFF0000));
  EXPECT_FALSE(f.bold);
  EXPECT_TRUE(f.italic);
  EXPECT_FALSE(f.underline);
  EXPECT_TRUE(f.strikeout);

  // Unreadable size and colour keep the current values.
  f = ApplyFontText(current, "X;big;clNothing");
  EXPECT_EQ(f.size, 10);
  EXPECT_EQ(f.colour, current.colour);
  // Empty text changes nothing.
  EXPECT_EQ(ApplyFontText(current, ""), current);
}

TEST(ValuesTest, Dates) {
  // Leading zeros and surrounding spaces are optional. Impossible calendar days, two-digit years,
  // other separators and extra parts are rejected.
  EXPECT_EQ(ParseDate("1.2.2024"), year_month_day(year(2024), month(2), day(1)));
  EXPECT_EQ(ParseDate("01.02.2024"), year_month_day(year(2024), month(2), day(1)));
  EXPECT_EQ(ParseDate(" 29.2.2024 "), year_month_day(year(2024), month(2), day(29)));
  for (const char* bad :
       {"", "29.2.2023", "1.13.2024", "1.2.24", "1/2/2024", "a.b.cccc", "1.2.2024.1"})
    EXPECT_FALSE(ParseDate(bad).has_value()) << bad;
  EXPECT_EQ(FormatDate(year_month_day(year(2024), month(2), day(1))), "1.2.2024");
}

TEST(ValuesTest, VersionFormatAndComparison) {
  // The number is rounded to three decimals and always printed with three, so 2.7615 becomes
  // "2.762".
  EXPECT_EQ(FormatVersion(2.761), "2.761");
  EXPECT_EQ(FormatVersion(2.76), "2.760");
  EXPECT_EQ(FormatVersion(3), "3.000");
  EXPECT_EQ(FormatVersion(2.7615), "2.762");
  // The comparison uses the same three-decimal rounding: 2.7614 rounds to 2.761 and is not newer,
  // while 2.7615 rounds to 2.762 and is.
  EXPECT_FALSE(VersionOlder(2.761, 2.7614));
  EXPECT_TRUE(VersionOlder(2.761, 2.7615));
  EXPECT_FALSE(VersionOlder(2.761, 2.761));
  EXPECT_TRUE(VersionOlder(2.761, 2.762));
  EXPECT_FALSE(VersionOlder(2.762, 2.761));
}

}  // namespace
}  // namespace mirvo::config
