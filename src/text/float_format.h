// Number formats as the supplier writes them in its configuration (`MenaFormat` ",0.00;-,0.00",
// `MenaFormatS` ",0.00 Kč", "0.0# %"): up to three sections for positive, negative and zero
// values, literal text around the digits, always in the program's fixed regional format.
#pragma once

#include <string>
#include <string_view>

namespace mirvo::text {

// A format of up to three ";"-separated sections: the first for positive values (and for all
// values when it is the only one), the second for negative values (written without a sign of its
// own, so that "-,0.00" or "(,0.00)" say how), the third for zero. Within a section, "0" is a
// digit always shown, "#" a digit shown when not zero, "." the decimal separator (written as a
// decimal comma) and "," in the integer part turns on the space thousands separator; text before
// the first and after the last of these is copied, quoted text ("…" or '…') without its quotes.
// An empty format writes the shortest decimal text.
std::string FormatFloatPattern(double value, std::string_view format);

}  // namespace mirvo::text
