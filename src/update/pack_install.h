// Installing a price-list pack into `Data`: the pack is checked as a whole (its seal, plain member
// names, the price list "z.dez" present, every sealed member's own digest), unpacked into a
// staging folder beside `Data` that starts as hard links of the current files, and only then
// swapped with `Data` in one step. Any failure leaves `Data` as it was, byte for byte.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"

namespace mirvo::securefile {
class SecureFiles;
}

namespace mirvo::update {

namespace fs = std::filesystem;

// The member every price-list pack carries: the price list itself.
inline constexpr std::string_view kPriceListMember = "z.dez";
// Beside `Data` while an install runs; a leftover from an interrupted install is removed by the
// next one.
inline constexpr std::string_view kStagingSuffix = ".update-new";
inline constexpr std::string_view kRetiredSuffix = ".update-old";

// The member names of a pack that passed every check.
Result<std::vector<std::string>> CheckPricePack(const securefile::SecureFiles& files,
                                                const fs::path& pack);

// Checks `pack` and installs it as the folder `data` (made when missing): the files of `data`
// that the pack does not carry stay. `data` is the folder's real spelling on disk.
Status InstallPricePack(const securefile::SecureFiles& files, const fs::path& pack,
                        const fs::path& data);

// Removes what an interrupted install left beside `data`.
void RemoveInstallLeftovers(const fs::path& data);

}  // namespace mirvo::update
