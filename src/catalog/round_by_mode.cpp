// RoundByMode. Scaling by 10^places goes through the value's shortest decimal text: the text is
// what the user and the data files see, and a binary product such as 1.15 * 100 =
// 114.99999999999999 would otherwise truncate or round one step too low.
#include "catalog/round_by_mode.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace mirvo::catalog {
namespace {

// value * 10^exponent, correctly rounded from the decimal text of value.
double ScaleDecimal(double value, int exponent) {
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
  if (ec != std::errc()) return value * std::pow(10.0, exponent);
  std::string text(buffer, end);
  const size_t e = text.find('e');
  const int own = std::atoi(text.c_str() + e + 1);
  text.resize(e);
  text += "e" + std::to_string(own + exponent);
  double out = 0;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

// n / 10^places for a whole n: one correctly rounded division or product of exact operands.
double Unscale(double n, int places) {
  if (places >= 0 && places <= 22) return n / std::pow(10.0, places);
  if (places < 0 && places >= -22) return n * std::pow(10.0, -places);
  return ScaleDecimal(n, -places);
}

double RoundMagnitude(int type, int places, double x) {
  if (type == 3 || type == 5) {
    const int p = places - 1;
    const double y = ScaleDecimal(x, p);
    const double whole = std::trunc(y);
    const double frac = y - whole;
    const double h = frac < 0.25 ? 0.0 : (frac < 0.75 ? 0.5 : 1.0);
    return Unscale(whole + h, p);
  }
  const double y = ScaleDecimal(x, places);
  double n = 0;
  if (type == 1) {
    n = std::trunc(y);
  } else if (type == 2) {
    n = std::trunc(y + 0.99999);
  } else {
    n = std::nearbyint(y);  // the default rounding mode: ties to even
  }
  return Unscale(n, places);
}

}  // namespace

double RoundByMode(int type, int places, double value) {
  if (!std::isfinite(value) || value == 0) return value;
  // Past 10^±300 the scaled value leaves the range of a double; such places mean nothing here.
  if (places > 300 || places < -300) return value;
  const double magnitude = RoundMagnitude(type, places, std::fabs(value));
  return value < 0 ? -magnitude : magnitude;
}

}  // namespace mirvo::catalog
