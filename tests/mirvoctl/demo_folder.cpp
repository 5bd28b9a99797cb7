/*
 * Helpers for the mirvoctl tests. RunCtl runs the command in-process and captures its status and
 * both streams. MakeDemo writes a 600-item demo folder with seed 5, built from a copy of the
 * default sources when extra Klient lines are given. Codes starts a session on that folder and
 * returns the EAN texts of rows chosen by a predicate, so it needs a folder MakeDemo has already
 * written.
 */
#include "mirvoctl/demo_folder.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/session.h"
#include "mirvoctl/commands.h"
#include "mirvoctl/demo.h"

namespace mirvo::mirvoctl {

Outcome RunCtl(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = RunMirvoctl(args, out, err);
  return {status, out.str(), err.str()};
}

fs::path MakeDemo(const testing::TempDir& temp, const std::string& extra_klient) {
  fs::path sources = DefaultDemoSources();
  if (!extra_klient.empty()) {
    const fs::path copy = temp / "sources";
    fs::copy(sources, copy, fs::copy_options::recursive);
    std::string config = testing::ReadFile(copy / "supplier.ini");
    const size_t at = config.find("[Klient]\n");
    // Nine is the length of "[Klient]\n", so the extra lines go right after the section header and
    // before its existing entries.
    config.insert(at + 9, extra_klient);
    testing::WriteFile(copy / "supplier.ini", config);
    sources = copy;
  }
  const fs::path dir = temp / "demo";
  const Outcome demo = RunCtl({"demo", dir.string(), "--items", "600", "--seed", "5", "--sources",
                               sources.string()});
  EXPECT_EQ(demo.status, 0) << demo.err;
  return dir;
}

std::vector<std::string> Codes(const fs::path& dir,
                               const std::function<bool(const tables::MemTable&, uint32_t)>& pick,
                               size_t count) {
  app::SessionOptions options;
  options.folder = dir;
  options.executable = dir / "mirvoctl";
  options.order_read_only = true;
  app::Session session(std::move(options));
  EXPECT_EQ(session.Start(), app::StartupResult::Running);
  const tables::MemTable& data = session.catalog().tables().data;
  std::vector<std::string> codes;
  const int ean = data.FieldIndex("EAN");
  // Stops after count matches; if fewer rows match, the check below fails and a shorter list comes
  // back.
  for (uint32_t r = 0; r < data.TotalRowCount() && codes.size() < count; ++r)
    if (pick(data, r)) codes.push_back(data.TextAt(r, ean));
  EXPECT_EQ(codes.size(), count);
  return codes;
}

}  // namespace mirvo::mirvoctl
