// The program's own version, defined once. The splash, the status bar, the `Setup` `Verze` key
// and every comparison with a version the supplier names use this value and the one "0.000"
// form of config::FormatVersion, so that the stored and the compared text never differ.
#pragma once

#include <string>

#include "config/values.h"

namespace mirvo::app {

// Thousandths, so that the value is exact: 1000 is version 1.000.
inline constexpr int kProgramVersionThousandths = 1000;

// The version as a number (for comparisons with the supplier's decimal values).
inline constexpr double ProgramVersion() {
  return kProgramVersionThousandths / 1000.0;
}

// "1.000": the text on the splash and in the status bar, and the value of `Setup` `Verze`.
inline std::string ProgramVersionText() {
  return config::FormatVersion(ProgramVersion());
}

}  // namespace mirvo::app
