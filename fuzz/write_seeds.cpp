// `fuzz_<target> --write-seeds=DIR` writes the target's generated seeds into DIR, one file per
// seed, and exits. libFuzzer ignores arguments that start with "--", so the option never reaches
// its own parser; scripts/fuzz.sh uses it to start every run from valid input.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  constexpr std::string_view kOption = "--write-seeds=";
  for (int i = 1; i < *argc; ++i) {
    const std::string_view arg = (*argv)[i];
    if (!arg.starts_with(kOption)) continue;
    const std::filesystem::path dir(arg.substr(kOption.size()));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    int n = 0;
    for (const std::string& seed : MirvoFuzzSeeds()) {
      std::ofstream out(dir / ("seed-" + std::to_string(n++)), std::ios::binary);
      out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
      if (!out) {
        std::fprintf(stderr, "cannot write the seeds into %s\n", dir.c_str());
        std::exit(1);
      }
    }
    std::printf("%d seeds written into %s\n", n, dir.c_str());
    std::exit(0);
  }
  return 0;
}
