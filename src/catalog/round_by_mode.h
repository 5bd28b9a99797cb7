// The program's rounding rule for prices and totals: RoundByMode(type, places, value).
#pragma once

namespace mirvo::catalog {

// Type 1 truncates, type 2 rounds up (Trunc(y + 0.99999)), types 3 and 5 round to halves one
// decimal place coarser, every other type (0 and 4 included) rounds to the nearest with ties to
// even. The value is scaled by a power of ten on its shortest decimal text, so 1.15 stays 1.15 at
// two places and is 1.2 at one place (not 1.14 and 1.1 through binary error). Negative values
// are rounded as their magnitude and keep their sign, so that a whole negative amount is never
// moved and "up" means away from zero on both sides. Places may be 0 or negative (tens, ...).
double RoundByMode(int type, int places, double value);

}  // namespace mirvo::catalog
