// The demo program folder that the mirvoctl tests work on, and running mirvoctl in-process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_files.h"
#include "tables/memtable.h"

namespace mirvo::mirvoctl {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// mirvoctl with these arguments, in this process.
Outcome RunCtl(std::vector<std::string> args);

// The demo folder (600 items, seed 5) under `temp`, with extra `Klient` lines in the supplier's
// configuration when asked.
fs::path MakeDemo(const testing::TempDir& temp, const std::string& extra_klient = {});

// The codes of the price list as the started program holds them: `pick` chooses rows.
std::vector<std::string> Codes(const fs::path& dir,
                               const std::function<bool(const tables::MemTable&, uint32_t)>& pick,
                               size_t count);

inline bool AnyRow(const tables::MemTable&, uint32_t) { return true; }

}  // namespace mirvo::mirvoctl
