// Replays a fuzz target's seed corpus as an ordinary test, so that CI runs every seed (and every
// crash input that was added to the corpus) without the fuzzer.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(FuzzReplay, GeneratedSeeds) {
  const auto seeds = MirvoFuzzSeeds();
  ASSERT_FALSE(seeds.empty());
  for (const auto& seed : seeds)
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
}

TEST(FuzzReplay, CorpusFiles) {
  namespace fs = std::filesystem;
  const fs::path dir = MIRVO_CORPUS_DIR;
  if (!fs::exists(dir)) GTEST_SKIP() << "no corpus folder";
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string bytes = buffer.str();
    SCOPED_TRACE(entry.path().string());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

}  // namespace
