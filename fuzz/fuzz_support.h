// What the fuzz targets share: a broken invariant made to look like a crash (which is what
// libFuzzer reports), and the seeds each target builds with the program's own writers.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace mirvo::fuzz {

inline void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace mirvo::fuzz

// Seeds built from readable values with the program's own writers; defined beside each target,
// replayed by tests/fuzz and written out by `--write-seeds=DIR` (write_seeds.cpp).
std::vector<std::string> MirvoFuzzSeeds();
