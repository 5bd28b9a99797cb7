// The value conventions shared by the supplier configuration, the customer profile and the
// settings file: flags, integers and decimals with their defaults, colours, fonts and dates.
// A malformed value never fails: every reader has a default to fall back on.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace mirvo::config {

// On exactly when the text is "1".
bool ParseFlag(std::string_view value);
// The few flags that are on unless their value is exactly "0" (`DPH`, `MenaDPH`,
// `MinDatumObjednani` …).
bool ParseFlagOffOnlyZero(std::string_view value);

// Decimal integer (blanks around allowed); `fallback` when missing, malformed or out of range.
int64_t ParseIntegerOr(std::string_view value, int64_t fallback);
// Decimal number with "." or "," as the separator; `fallback` when missing or malformed.
double ParseDecimalOr(std::string_view value, double fallback);

// A colour as the configuration writes it. Plain colours are 0x00BBGGRR (blue in the high byte,
// as the supplier's files have always stored them). The window system's own colours (`clWindow`,
// `clBtnFace` …) are kept as their role, because their value depends on the desktop theme and
// only the user interface can resolve them.
enum class SystemColour : uint8_t {
  ScrollBar = 0,
  Background = 1,
  ActiveCaption = 2,
  InactiveCaption = 3,
  Menu = 4,
  Window = 5,
  WindowFrame = 6,
  MenuText = 7,
  WindowText = 8,
  CaptionText = 9,
  ActiveBorder = 10,
  InactiveBorder = 11,
  AppWorkSpace = 12,
  Highlight = 13,
  HighlightText = 14,
  BtnFace = 15,
  BtnShadow = 16,
  GrayText = 17,
  BtnText = 18,
  InactiveCaptionText = 19,
  BtnHighlight = 20,
  DkShadow3D = 21,
  Light3D = 22,
  InfoText = 23,
  InfoBk = 24,
  HotLight = 26,
  GradientActiveCaption = 27,
  GradientInactiveCaption = 28,
  MenuHighlight = 29,
  MenuBar = 30,
};

struct Colour {
  enum class Kind : uint8_t { Rgb, System, None, Default };
  Kind kind = Kind::Rgb;
  uint32_t bgr = 0;                            // Kind::Rgb: 0x00BBGGRR
  SystemColour system = SystemColour::Window;  // Kind::System

  static Colour FromBgr(uint32_t bgr) { return Colour{Kind::Rgb, bgr & 0xFFFFFFu, {}}; }
  static Colour FromSystem(SystemColour s) { return Colour{Kind::System, 0, s}; }
  bool IsRgb() const { return kind == Kind::Rgb; }
  // Red, green and blue of a plain colour.
  uint8_t Red() const { return static_cast<uint8_t>(bgr & 0xFF); }
  uint8_t Green() const { return static_cast<uint8_t>((bgr >> 8) & 0xFF); }
  uint8_t Blue() const { return static_cast<uint8_t>((bgr >> 16) & 0xFF); }
  // Only what the kind uses takes part.
  friend bool operator==(const Colour& a, const Colour& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == Kind::Rgb) return a.bgr == b.bgr;
    if (a.kind == Kind::System) return a.system == b.system;
    return true;
  }
};

// "clRed", "clBtnFace" … (any case), a decimal number, or "$" followed by hexadecimal digits.
// Numbers with the system bit (0xFF0000nn, also written as a negative decimal) name a system
// colour; 0x1FFFFFFF is clNone and 0x20000000 clDefault. nullopt for anything else.
std::optional<Colour> ParseColour(std::string_view value);
Colour ParseColourOr(std::string_view value, Colour fallback);
// The text form ("clRed" for a named colour, else "$00BBGGRR"), as the configuration dialog
// writes colours back.
std::string ColourToText(const Colour& colour);

// A font as "name;size;colour;bold;italic;underline;strikeout".
struct FontSpec {
  std::string name;
  int size = 8;
  Colour colour = Colour::FromSystem(SystemColour::WindowText);
  bool bold = false, italic = false, underline = false, strikeout = false;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};
// Applies the text to `current`: a missing or empty part keeps the current value, as does a
// size or colour that cannot be read; the four style parts count only when the text has at
// least four parts, each style being on when its part is "1". An empty text changes nothing.
FontSpec ApplyFontText(const FontSpec& current, std::string_view text);

// Dates "d.M.yyyy" (day and month with or without a leading zero); nullopt when not a valid date.
std::optional<std::chrono::year_month_day> ParseDate(std::string_view value);
// "d.M.yyyy" without leading zeros.
std::string FormatDate(std::chrono::year_month_day date);
// Today in local time.
std::chrono::year_month_day Today();

// Puts the arguments into the successive "%s" places of a text (configuration or catalogue
// text); other "%" sequences stay as they are, surplus places stay "%s", inserted text is never
// scanned again. Configuration texts are never used as format strings.
std::string FillPercentS(std::string_view text, std::initializer_list<std::string_view> args);

// Program versions: stored (`Setup` `Verze`), shown and compared in one form, "0.000" with a
// point ("2.761"). Comparisons allow for the rounding of that form: a is older than b when
// a + 0.0004 < b, so 2.761 is not older than 2.7614 but is older than 2.7615.
std::string FormatVersion(double version);
bool VersionOlder(double running, double required);

}  // namespace mirvo::config
