// `mirvoctl demo`: writes a complete program folder for a synthetic supplier, built from the
// readable sources in demo/ (configuration templates in INI text, word lists, the group tree) and
// a seeded generator of our own, so that the same seed always gives the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "securefile/securefile.h"
#include "text/result.h"

namespace mirvo::mirvoctl {

struct DemoOptions {
  std::filesystem::path sources;  // the demo/ folder: supplier.ini, profile.ini, mirvo.ini, words/
  std::filesystem::path target;   // the program folder to write
  int64_t items = 20000;          // lines of the price list (second listings included)
  uint64_t seed = 1;
  // The supplier server's file area to publish into as well (empty: none): the price-list pack,
  // the customer's profile, the pictures in both qualities and the attached files.
  std::filesystem::path area;
  // The price-list version published into the area: 1, or 2 for the supplier's next price list
  // (about 5 % of the prices changed, a few items dropped and a few added). The program folder
  // always holds version 1: with version 2 it is written only when it holds no program folder
  // yet (no mirvo.ini, no Data/c.dez), and otherwise left exactly as it is.
  int version = 1;
};

// The demo/ folder of the source tree this tool was built from.
std::filesystem::path DefaultDemoSources();

// Writes Data/c.dez, Data/z.dez, Data/p.dez, Data/g.dez, Data/gi.dez, Data/i.dez, Data/dp.dez,
// the side tables Data/stavy.dez (newer than z.dez), Data/Varianty.dez, Data/mnslevy.dez,
// Data/prilohy.dez and Data/Rozvozy.dez, drawn JPEG pictures in Pic/ (a bounded subset of the
// items, with last-write times that give current and outdated picture states), mirvo.adr and
// mirvo.ini into the target folder (created when missing). `Klient` `NazevCeniku` and
// `VerzeCeniku` of Data/c.dez name the installed price list as the profile's `Cenik` and
// `VerzeCeniku` do. With an area, also writes there, in the folders of the configuration's
// section FTP: the price-list pack (every Data file) as CenikDir/<Cenik>, the profile as
// OdbDir/<ID made safe for a file name>.dez (the settings' password as its `Heslo`), the pictures
// of every item with one on the server in PicIDir (as in Pic/) and larger in PicCDDir, and the
// attached files in Prilohy. Everything is generated in memory first, so faulty sources leave
// the folders untouched; the same seed and version give the same bytes.
Status WriteDemoFolder(const DemoOptions& options, const securefile::SecureFiles& files);

// Whether WriteDemoFolder leaves the program folder as it is: with version 2, when the folder
// holds a program folder already.
bool KeepsProgramFolder(const DemoOptions& options);

// A Windows bitmap (24 bits, bottom-up) of `count` 16 × 16 icons side by side.
std::string MakeIconStrip(int count);

}  // namespace mirvo::mirvoctl
