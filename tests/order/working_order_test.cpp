// The working copy `mirvo.ord`: written after every change of the open order with the previous
// copy kept as `mirvobak.ord`, never left half-written, and read back into the order.
#include "order/working_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "order_fixture.h"
#include "support/temp_files.h"
#include "text/files.h"

namespace mirvo::order::testing {
namespace {

// The working file is sealed with this passphrase. FileLines and ParseOrderFile read it back
// through the same files_, so both depend on it.
constexpr char kPassphrase[] = "heslo pracovni objednavky";

class WorkingOrderTest : public OrderFixture {
 protected:
  void SetUp() override {
    a_ = AddItem({.ean = "A", .name = "Alfa", .cena = 100, .ks = 10});
    b_ = AddItem({.ean = "B", .name = "Beta", .cena = 50, .ks = 5});
  }
  // The environment is filled by position. The stamp callback returns a fixed date, time and
  // version so the written lines do not depend on the clock, errors go to error_log_, and a test
  // can pass its own writer to fake a failing disk.
  std::unique_ptr<WorkingOrder> MakeWorking(FileWriter writer = {}) {
    return std::make_unique<WorkingOrder>(
        order(),
        WorkingOrderEnvironment{files_,
                                folder_,
                                {},
                                [] {
                                  OrderFileWrite w;
                                  w.date = "1.2.2026";
                                  w.time = "8:00:00";
                                  w.version = "0.100";
                                  return w;
                                },
                                [this](std::string_view line) { error_log_.emplace_back(line); },
                                std::move(writer)});
  }
  // An unreadable file gives the single line "unreadable", so a comparison fails with a clear
  // message instead of dereferencing an empty result.
  std::vector<std::string> FileLines(const fs::path& file) {
    auto lines = files_.LoadListFromSecureFile(file);
    return lines ? *lines : std::vector<std::string>{"unreadable"};
  }
  std::vector<std::string> Eans() {
    std::vector<std::string> eans;
    for (size_t n = 0; n < obj().TotalRowCount(); ++n) eans.push_back(Text(n, "EAN"));
    return eans;
  }

  // dir_ is declared before folder_, and members are built in declaration order, so folder_ is
  // given the path of an existing directory.
  mirvo::testing::TempDir dir_{"working-order"};
  config::ProgramFolder folder_{dir_.path()};
  securefile::SecureFiles files_{kPassphrase};
  uint32_t a_ = 0, b_ = 0;
};

// The first change writes mirvo.ord with one line and no backup. The second leaves that exact
// content in mirvobak.ord, writes two lines, and leaves no temporary mirvo.ord1 behind.
TEST_F(WorkingOrderTest, EveryChangeRewritesTheFileAndKeepsThePreviousOne) {
  auto working = MakeWorking();
  ASSERT_EQ(AddRow(a_, 2, 100).added, 1u);
  const std::vector<std::string> first = FileLines(dir_ / "mirvo.ord");
  EXPECT_NE(std::find(first.begin(), first.end(), "Pocet=1"), first.end());
  EXPECT_FALSE(fs::exists(dir_ / "mirvobak.ord"));
  ASSERT_EQ(AddRow(b_, 3, 50).added, 1u);
  EXPECT_EQ(FileLines(dir_ / "mirvobak.ord"), first);
  const std::vector<std::string> second = FileLines(dir_ / "mirvo.ord");
  EXPECT_NE(std::find(second.begin(), second.end(), "Pocet=2"), second.end());
  EXPECT_FALSE(fs::exists(dir_ / "mirvo.ord1"));

  // A new session on the same folder finds the same lines.
  const std::vector<std::string> eans = Eans();
  // Emptying the table stands in for a fresh session. Restore returning true means an order was
  // read back, and row 1 is Beta with 3 pieces at 50.
  obj().EmptyTable();
  auto restored = working->Restore();
  ASSERT_TRUE(restored.ok());
  EXPECT_TRUE(*restored);
  EXPECT_EQ(Eans(), eans);
  EXPECT_DOUBLE_EQ(Number(1, "ks"), 3);
  EXPECT_DOUBLE_EQ(Number(1, "Cena"), 50);
}

TEST_F(WorkingOrderTest, AWriteThatFailsHalfwayLeavesThePreviousOrderReadable) {
  auto good = MakeWorking();
  ASSERT_EQ(AddRow(a_, 2, 100).added, 1u);
  const std::string previous = mirvo::testing::ReadFile(dir_ / "mirvo.ord");
  ASSERT_FALSE(previous.empty());
  // The first working copy is dropped so that, in each round, only the failing writer reacts to
  // the added row.
  good.reset();

  // Limits 0 to 200 cut the new file short. 100000 is treated as large enough for the whole file,
  // so that round commits and only the leftover-file check applies to it.
  for (uint64_t limit : {0u, 1u, 27u, 200u, 100000u}) {
    // A disk that takes `limit` bytes of the new order and then fails.
    FileWriter failing = [limit](const fs::path& file, std::string_view bytes) -> Status {
      if (file.filename() != "mirvo.ord") return text::WriteFileAtomic(file, bytes);
      auto out = text::AtomicFile::Begin(file);
      if (!out) return out.status();
      if (auto st = out->Write(bytes.substr(0, std::min<uint64_t>(limit, bytes.size()))); !st.ok())
        return st;
      if (limit < bytes.size()) return Status::Error("disk full");
      return out->Commit();
    };
    auto working = MakeWorking(failing);
    error_log_.clear();
    ASSERT_EQ(AddRow(b_, 1, 50).added + 0u, 1u);
    if (limit < 100000u) {
      // The file must still hold the previous order byte for byte, with one logged error for the
      // failed write, and must still parse.
      EXPECT_EQ(mirvo::testing::ReadFile(dir_ / "mirvo.ord"), previous) << limit;
      EXPECT_EQ(error_log_.size(), 1u) << limit;
      EXPECT_TRUE(ParseOrderFile(files_, dir_ / "mirvo.ord").ok()) << limit;
    }
    // Only the file and its backup are left: no temporary file stays behind.
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      (void)entry;
      ++entries;
    }
    EXPECT_LE(entries, 2u) << limit;
    // Back to one line for the next round.
    working.reset();
    obj().DeleteRows({obj().OrderedRows().back()});
    ASSERT_EQ(Lines(), 1u);
  }
}

// A file that cannot be read makes Restore fail without touching the rows or the lists.
TEST_F(WorkingOrderTest, ADamagedWorkingFileChangesNothing) {
  auto working = MakeWorking();
  ASSERT_EQ(AddRow(a_, 2, 100).added, 1u);
  mirvo::testing::WriteFile(dir_ / "mirvo.ord", "nothing sealed here");
  working->lists().note = {"poznámka"};
  auto restored = working->Restore();
  EXPECT_FALSE(restored.ok());
  EXPECT_EQ(Eans(), std::vector<std::string>{"A"});
  EXPECT_EQ(working->lists().note, std::vector<std::string>{"poznámka"});

  // The name is found whatever its case.
  fs::remove(dir_ / "mirvo.ord");
  working.reset();
  auto other = MakeWorking();
  ASSERT_TRUE(other->Save().ok());
  fs::rename(dir_ / "mirvo.ord", dir_ / "MIRVO.ORD");
  obj().EmptyTable();
  auto again = other->Restore();
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(*again);
  EXPECT_EQ(Eans(), std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace mirvo::order::testing
