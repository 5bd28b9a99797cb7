/*
 * Parses and formats the text forms of configuration values: flags, integers, decimals, colours,
 * font descriptions "name;size;colour;bold;italic;underline;strikeout", dates "d.m.yyyy" and
 * version numbers. One colour-name table serves both ParseColour and ColourToText, so a named
 * colour is written back under a name that reads back to the same value. Numeric colours pass
 * through ColourFromNumber, which accepts plain BGR values, system colours named in the table and
 * the two special values for none and default.
 */
#include "config/values.h"

#include <array>
#include <charconv>
#include <cmath>
#include <ctime>

#include "tables/text_lookups.h"
#include "text/ascii.h"
#include "text/numbers.h"

namespace mirvo::config {
namespace {

struct NamedColour {
  std::string_view name;
  Colour colour;
};

// The number is in BGR order, low byte red and high byte blue, so 0x0000FF is clRed below.
constexpr Colour Rgb(uint32_t bgr) {
  return Colour{Colour::Kind::Rgb, bgr, SystemColour::Window};
}
constexpr Colour Sys(SystemColour s) {
  return Colour{Colour::Kind::System, 0, s};
}

// The colour names of the original user interface library. Where two names share a value
// (clGray/clDkGray, clSilver/clLtGray) the first one is the name written back.
const std::array<NamedColour, 54> kNamedColours = {{
    {"clBlack", Rgb(0x000000)},
    {"clMaroon", Rgb(0x000080)},
    {"clGreen", Rgb(0x008000)},
    {"clOlive", Rgb(0x008080)},
    {"clNavy", Rgb(0x800000)},
    {"clPurple", Rgb(0x800080)},
    {"clTeal", Rgb(0x808000)},
    {"clGray", Rgb(0x808080)},
    {"clSilver", Rgb(0xC0C0C0)},
    {"clRed", Rgb(0x0000FF)},
    {"clLime", Rgb(0x00FF00)},
    {"clYellow", Rgb(0x00FFFF)},
    {"clBlue", Rgb(0xFF0000)},
    {"clFuchsia", Rgb(0xFF00FF)},
    {"clAqua", Rgb(0xFFFF00)},
    {"clWhite", Rgb(0xFFFFFF)},
    {"clLtGray", Rgb(0xC0C0C0)},
    {"clDkGray", Rgb(0x808080)},
    {"clMoneyGreen", Rgb(0xC0DCC0)},
    {"clSkyBlue", Rgb(0xF0CAA6)},
    {"clCream", Rgb(0xF0FBFF)},
    {"clMedGray", Rgb(0xA4A0A0)},
    {"clNone", Colour{Colour::Kind::None, 0, SystemColour::Window}},
    {"clDefault", Colour{Colour::Kind::Default, 0, SystemColour::Window}},
    {"clScrollBar", Sys(SystemColour::ScrollBar)},
    {"clBackground", Sys(SystemColour::Background)},
    {"clActiveCaption", Sys(SystemColour::ActiveCaption)},
    {"clInactiveCaption", Sys(SystemColour::InactiveCaption)},
    {"clMenu", Sys(SystemColour::Menu)},
    {"clWindow", Sys(SystemColour::Window)},
    {"clWindowFrame", Sys(SystemColour::WindowFrame)},
    {"clMenuText", Sys(SystemColour::MenuText)},
    {"clWindowText", Sys(SystemColour::WindowText)},
    {"clCaptionText", Sys(SystemColour::CaptionText)},
    {"clActiveBorder", Sys(SystemColour::ActiveBorder)},
    {"clInactiveBorder", Sys(SystemColour::InactiveBorder)},
    {"clAppWorkSpace", Sys(SystemColour::AppWorkSpace)},
    {"clHighlight", Sys(SystemColour::Highlight)},
    {"clHighlightText", Sys(SystemColour::HighlightText)},
    {"clBtnFace", Sys(SystemColour::BtnFace)},
    {"clBtnShadow", Sys(SystemColour::BtnShadow)},
    {"clGrayText", Sys(SystemColour::GrayText)},
    {"clBtnText", Sys(SystemColour::BtnText)},
    {"clInactiveCaptionText", Sys(SystemColour::InactiveCaptionText)},
    {"clBtnHighlight", Sys(SystemColour::BtnHighlight)},
    {"cl3DDkShadow", Sys(SystemColour::DkShadow3D)},
    {"cl3DLight", Sys(SystemColour::Light3D)},
    {"clInfoText", Sys(SystemColour::InfoText)},
    {"clInfoBk", Sys(SystemColour::InfoBk)},
    {"clHotLight", Sys(SystemColour::HotLight)},
    {"clGradientActiveCaption", Sys(SystemColour::GradientActiveCaption)},
    {"clGradientInactiveCaption", Sys(SystemColour::GradientInactiveCaption)},
    {"clMenuHighlight", Sys(SystemColour::MenuHighlight)},
    {"clMenuBar", Sys(SystemColour::MenuBar)},
}};

// A linear search, so a numeric system colour is accepted only when the table names it.
bool IsKnownSystemIndex(uint32_t index) {
  for (const auto& n : kNamedColours)
    if (n.colour.kind == Colour::Kind::System && static_cast<uint32_t>(n.colour.system) == index)
      return true;
  return false;
}

// Chooses by range: up to 0xFFFFFF is a plain BGR value; 0xFF0000nn is a system colour when nn is
// a known index; 0x1FFFFFFF and 0x20000000 are none and default; anything else, such as
// 0x01000000, is rejected.
std::optional<Colour> ColourFromNumber(uint32_t v) {
  if (v <= 0xFFFFFFu) return Colour::FromBgr(v);
  if ((v & 0xFF000000u) == 0xFF000000u && (v & 0x00FFFF00u) == 0 && IsKnownSystemIndex(v & 0xFF))
    return Colour::FromSystem(static_cast<SystemColour>(v & 0xFF));
  if (v == 0x1FFFFFFFu) return Colour{Colour::Kind::None, 0, SystemColour::Window};
  if (v == 0x20000000u) return Colour{Colour::Kind::Default, 0, SystemColour::Window};
  return std::nullopt;
}

// At most eight digits, so the shifts never overflow 32 bits; "FF" gives 255, while an empty text
// or any non-hex character gives nullopt.
std::optional<uint32_t> ParseHex(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : digits) {
    uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    v = (v << 4) | d;
  }
  return v;
}

// Empty parts are kept, so n separators always give n+1 parts: "a;;b" gives "a", "", "b" and an
// empty text gives one empty part.
std::vector<std::string_view> SplitParts(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t p = text.find(sep, start);
    if (p == std::string_view::npos) {
      parts.push_back(text.substr(start));
      break;
    }
    parts.push_back(text.substr(start, p - start));
    start = p + 1;
  }
  return parts;
}

// Signs and spaces are rejected, and so is an empty text.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// Only exactly "1" is on; "true", "2" and " 1" are off, as no trimming is done.
bool ParseFlag(std::string_view value) {
  return value == "1";
}
// Only exactly "0" is off, so an empty or missing value counts as on.
bool ParseFlagOffOnlyZero(std::string_view value) {
  return value != "0";
}

int64_t ParseIntegerOr(std::string_view value, int64_t fallback) {
  const auto v = text::ParseInteger(value);
  return v ? *v : fallback;
}

// Spaces and tabs are trimmed first; infinity and NaN take the fallback as well.
double ParseDecimalOr(std::string_view value, double fallback) {
  const auto v = text::ParseNumber(text::TrimSpacesAndTabs(value));
  return v && std::isfinite(*v) ? *v : fallback;
}

// The form is chosen by the first characters: a "cl" prefix in any case must match a table name
// and is never tried as a number, "$" introduces hex, and anything else is read as a decimal
// integer.
std::optional<Colour> ParseColour(std::string_view value) {
  value = text::TrimSpacesAndTabs(value);
  if (value.empty()) return std::nullopt;
  if (value.size() > 2 && (value[0] == 'c' || value[0] == 'C') &&
      (value[1] == 'l' || value[1] == 'L')) {
    for (const auto& n : kNamedColours)
      if (tables::EqualsIgnoringCase(n.name, value)) return n.colour;
    return std::nullopt;
  }
  if (value[0] == '$') {
    const auto v = ParseHex(value.substr(1));
    if (!v) return std::nullopt;
    return ColourFromNumber(*v);
  }
  const auto v = text::ParseInteger(value);
  // Masking to 32 bits maps a negative number to its two's complement, e.g. -16777211 becomes
  // 0xFF000005, a system-colour value.
  if (!v || *v < INT32_MIN || *v > UINT32_MAX) return std::nullopt;
  // Colours are 32-bit signed numbers in the files: the system colours are negative.
  return ColourFromNumber(static_cast<uint32_t>(*v & 0xFFFFFFFF));
}

Colour ParseColourOr(std::string_view value, Colour fallback) {
  const auto c = ParseColour(value);
  return c ? *c : fallback;
}

// Table colours come back by their first matching name; any other colour becomes "$00" plus six
// hex digits of its BGR value, e.g. 0x123456 gives "$00123456", which ParseColour reads back.
std::string ColourToText(const Colour& colour) {
  for (const auto& n : kNamedColours)
    if (n.colour == colour) return std::string(n.name);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "$00";
  for (int shift = 20; shift >= 0; shift -= 4) out.push_back(kHex[(colour.bgr >> shift) & 0xF]);
  return out;
}

// Each part replaces the current value only when it is present and readable: an empty name, a size
// of zero or outside -999..999, or an unreadable colour keeps the current one. The style parts are
// applied only when at least four parts are given, and missing ones then mean off: "Arial;10"
// changes only name and size, while "Arial;10;;1" sets bold and clears italic, underline and
// strikeout.
FontSpec ApplyFontText(const FontSpec& current, std::string_view text) {
  FontSpec font = current;
  if (text::TrimSpacesAndTabs(text).empty()) return font;
  const auto parts = SplitParts(text, ';');
  const auto part = [&](size_t i) {
    return i < parts.size() ? text::TrimSpacesAndTabs(parts[i]) : std::string_view();
  };
  if (!part(0).empty()) font.name = std::string(part(0));
  if (const auto size = text::ParseInteger(part(1));
      size && *size != 0 && *size > -1000 && *size < 1000)
    font.size = static_cast<int>(*size);
  if (const auto colour = ParseColour(part(2))) font.colour = *colour;
  if (parts.size() >= 4) {
    font.bold = part(3) == "1";
    font.italic = part(4) == "1";
    font.underline = part(5) == "1";
    font.strikeout = part(6) == "1";
  }
  return font;
}

// Day and month take one or two digits and the year exactly four; a two-digit year is rejected,
// and so is a day past the month's end, caught by ok().
std::optional<std::chrono::year_month_day> ParseDate(std::string_view value) {
  value = text::TrimSpacesAndTabs(value);
  const auto parts = SplitParts(value, '.');
  if (parts.size() != 3) return std::nullopt;
  if (!AllDigits(parts[0]) || parts[0].size() > 2 || !AllDigits(parts[1]) || parts[1].size() > 2 ||
      !AllDigits(parts[2]) || parts[2].size() != 4)
    return std::nullopt;
  const auto num = [](std::string_view s) {
    int v = 0;
    // The result is not checked because AllDigits and the length limits already guarantee at most
    // four digits, which fit in int.
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
  };
  const std::chrono::year_month_day date{std::chrono::year{num(parts[2])},
                                         std::chrono::month{static_cast<unsigned>(num(parts[1]))},
                                         std::chrono::day{static_cast<unsigned>(num(parts[0]))}};
  if (!date.ok()) return std::nullopt;
  return date;
}

// Day and month are written without leading zeros; for four-digit years ParseDate reads the result
// back.
std::string FormatDate(std::chrono::year_month_day date) {
  return std::to_string(static_cast<unsigned>(date.day())) + "." +
         std::to_string(static_cast<unsigned>(date.month())) + "." +
         std::to_string(static_cast<int>(date.year()));
}

// Today in the local time zone, taken from localtime_r.
std::chrono::year_month_day Today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return std::chrono::year_month_day{std::chrono::year{tm.tm_year + 1900},
                                     std::chrono::month{static_cast<unsigned>(tm.tm_mon + 1)},
                                     std::chrono::day{static_cast<unsigned>(tm.tm_mday)}};
}

// Each "%s" takes the next argument in order; once the arguments run out, further "%s" are copied
// as they stand, and surplus arguments are ignored.
std::string FillPercentS(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  size_t i = 0;
  while (i < text.size()) {
    if (arg != args.end() && text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
      out += *arg++;
      i += 2;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

std::string FormatVersion(double version) {
  // Rounded half away from zero to three places before formatting, so the output always has
  // exactly three decimals, e.g. 1.5 gives "1.500".
  const double rounded = text::RoundHalfAway(version, 3);
  char buffer[64];
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 3);
  return std::string(buffer, r.ptr);
}

// True when running plus 0.0004 is still below required: running 1.2996 is 12996 units, and 12996
// + 4 is not below 13000 for 1.3, so it is not older; 1.2995 gives 12999, which is older.
bool VersionOlder(double running, double required) {
  // In ten-thousandths, so that the allowance of 0.0004 is not lost to binary fractions.
  const auto units = [](double v) { return std::llround(v * 10000.0); };
  return units(running) + 4 < units(required);
}

}  // namespace mirvo::config
