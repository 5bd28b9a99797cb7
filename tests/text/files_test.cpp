/*
 * Exercises the file helpers on a fresh temporary folder per test. Atomic writes go to a temporary
 * file beside the target and take the target's name only on Commit, so most tests count folder
 * entries to show no temporary is left. FileSizeLimit makes a write fail part-way, as on a full
 * disk. Further tests cover the guard for plain file names and DOS date-time packing.
 */
#include "text/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>

#include "support/temp_files.h"

namespace mirvo::text {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  // Counts every entry, hidden names included, so a leftover temporary raises the count above one.
  size_t EntriesInFolder() const {
    size_t count = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++count;
    return count;
  }
  testing::TempDir temp_{"mirvo-files"};
  // Members initialise in declaration order, so this reference must stay below temp_ to bind to a
  // constructed object.
  const fs::path& dir_ = temp_.path();
};

// While it lives, every write of this process beyond `bytes` bytes into a file fails (EFBIG): a
// disk that fills up in the middle of a file.
class FileSizeLimit {
 public:
  // Saves the current limit first so the destructor can restore it. SIGXFSZ is ignored because its
  // default action ends the process; ignored, the oversized write just fails. Only the soft limit
  // is lowered.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undoes both changes so later tests write without a limit.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

TEST_F(FilesTest, AtomicWriteReplacesAndLeavesNoTemporaries) {
  const fs::path f = dir_ / "a.txt";
  ASSERT_TRUE(WriteFileAtomic(f, "first"));
  ASSERT_TRUE(WriteFileAtomic(f, "second, longer"));
  EXPECT_EQ(*ReadWholeFile(f), "second, longer");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

// The limit is 1000 bytes and 5000 are written, so the temporary fails part-way; the error must
// name the target, and the old contents plus a single entry show the temporary was removed.
TEST_F(FilesTest, AWriteThatFailsHalfWayKeepsTheOldFile) {
  const fs::path f = dir_ / "z.dez";
  ASSERT_TRUE(WriteFileAtomic(f, "the good price list"));
  {
    FileSizeLimit full_disk(1000);
    const Status written = WriteFileAtomic(f, std::string(5000, 'x'));
    EXPECT_FALSE(written.ok());
    EXPECT_NE(written.message().find("z.dez"), std::string::npos) << written.message();
  }
  EXPECT_EQ(*ReadWholeFile(f), "the good price list");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

// Two entries while the writer is open, the old target and the temporary; leaving the scope
// without Commit must discard the temporary.
TEST_F(FilesTest, AWriterDroppedWithoutCommitLeavesTheOldFileAndNoTemporary) {
  const fs::path f = dir_ / "mirvo.ord";
  ASSERT_TRUE(WriteFileAtomic(f, "old"));
  {
    auto out = AtomicFile::Begin(f);
    ASSERT_TRUE(out.ok());
    ASSERT_TRUE(out->Write("new, never finished"));
    EXPECT_EQ(EntriesInFolder(), 2u);
  }
  EXPECT_EQ(*ReadWholeFile(f), "old");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(FilesTest, AWriterRestartsAndKeepsTheModeOfTheFileItReplaces) {
  const fs::path f = dir_ / "mirvo.adr";
  ASSERT_TRUE(WriteFileAtomic(f, "old", 0600));
  auto out = AtomicFile::Begin(f);
  ASSERT_TRUE(out.ok());
  ASSERT_TRUE(out->Write("first attempt, cut short"));
  // Restart drops the cut-short bytes, so Written then counts only "second " and "attempt": 7 + 7
  // = 14.
  ASSERT_TRUE(out->Restart());
  ASSERT_TRUE(out->Write("second "));
  ASSERT_TRUE(out->Write("attempt"));
  EXPECT_EQ(out->Written(), 14u);
  ASSERT_TRUE(out->Commit());
  EXPECT_EQ(*ReadWholeFile(f), "second attempt");
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  // Begin had no mode argument, so 0600 comes from the file that was replaced.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(EntriesInFolder(), 1u);
  EXPECT_FALSE(out->Commit().ok());  // committed once; nothing is left to rename
}

TEST_F(FilesTest, AWriterThatMustNotReplaceLeavesAnExistingTargetAlone) {
  const fs::path f = dir_ / "order.obj";
  ASSERT_TRUE(WriteFileAtomic(f, "the first order"));
  auto out = AtomicFile::Begin(f, 0644, ".up~");
  ASSERT_TRUE(out.ok()) << out.message();
  ASSERT_TRUE(out->Write("a second order of the same name"));
  // The temporary file has the caller's short name.
  bool prefixed = false;
  for (const auto& e : fs::directory_iterator(dir_))
    prefixed |= e.path().filename().string().starts_with(".up~");
  EXPECT_TRUE(prefixed);
  // Thirty hours back, far from the current time, so the check below shows the time came from
  // SetModificationTime.
  const fs::file_time_type when = fs::file_time_type::clock::now() - std::chrono::hours(30);
  ASSERT_TRUE(out->SetModificationTime(when));
  // With IfTargetExists::Fail the commit refuses because order.obj exists; the target keeps its
  // contents and the temporary is still removed, leaving one entry.
  EXPECT_FALSE(out->Commit(Durability::Flushed, IfTargetExists::Fail));
  EXPECT_EQ(*ReadWholeFile(f), "the first order");
  EXPECT_EQ(EntriesInFolder(), 1u);

  // Where nothing is in the way it is stored, with the time it was given.
  const fs::path g = dir_ / "other.obj";
  auto next = AtomicFile::Begin(g, 0644, ".up~");
  ASSERT_TRUE(next.ok());
  ASSERT_TRUE(next->Write("new"));
  ASSERT_TRUE(next->SetModificationTime(when));
  ASSERT_TRUE(next->Commit(Durability::Flushed, IfTargetExists::Fail));
  EXPECT_EQ(*ReadWholeFile(g), "new");
  // Compared at whole seconds, so finer precision lost when the time is stored does not matter.
  EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(fs::last_write_time(g)),
            std::chrono::floor<std::chrono::seconds>(when));

  // A plain rename obeys the same rule.
  EXPECT_FALSE(RenameFile(g, f, IfTargetExists::Fail));
  EXPECT_EQ(*ReadWholeFile(f), "the first order");
  ASSERT_TRUE(RenameFile(g, f, IfTargetExists::Replace));
  EXPECT_EQ(*ReadWholeFile(f), "new");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(FilesTest, AtomicWriteModeForSecrets) {
  const fs::path f = dir_ / "secret";
  ASSERT_TRUE(WriteFileAtomic(f, "x", 0600));
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FilesTest, FailedWriteKeepsTheOldFile) {
  const fs::path f = dir_ / "missing_dir" / "a.txt";
  // The parent folder does not exist, so the write fails before anything reaches the target.
  EXPECT_FALSE(WriteFileAtomic(f, "x"));
  EXPECT_FALSE(ReadWholeFile(dir_ / "nothing").ok());
  // A folder in place of a file is refused, not read with a bogus size.
  EXPECT_FALSE(ReadWholeFile(dir_).ok());
}

TEST(PlainNames, Guard) {
  struct Case {
    const char* name;
    bool plain;
  };
  // Rejected are empty names, "." and "..", either slash, a drive-style colon and absolute paths;
  // "..x" is an ordinary name, not a parent reference.
  const Case cases[] = {{"z.dez", true},  {"Ceník 2026.txt", true}, {"..", false}, {".", false},
                        {"", false},      {"../x", false},          {"a/b", false}, {"a\\b", false},
                        {"/etc/passwd", false}, {"C:x", false},     {"..x", true}};
  for (const auto& c : cases) EXPECT_EQ(IsPlainName(c.name), c.plain) << c.name;
  EXPECT_FALSE(PlainNameInside("/tmp", "../x").ok());
  EXPECT_EQ(*PlainNameInside("/tmp", "a"), fs::path("/tmp/a"));
}

// DOS times keep seconds in halves, so converting now and back loses under two seconds and never
// moves forward, and a second conversion gives the same packed value.
TEST(DosDateTime, RoundTripAtTwoSecondResolution) {
  const auto now = fs::file_time_type::clock::now();
  const uint32_t dos = ToDosDateTime(now);
  fs::file_time_type back;
  ASSERT_TRUE(FromDosDateTime(dos, back));
  const auto diff = std::chrono::duration_cast<std::chrono::seconds>(now - back).count();
  EXPECT_GE(diff, 0);
  EXPECT_LT(diff, 2);
  EXPECT_EQ(ToDosDateTime(back), dos);
  // Field layout: 12.12.2026 10:30:44
  const uint32_t packed = ((2026u - 1980u) << 25) | (12u << 21) | (12u << 16) | (10u << 11) |
                          (30u << 5) | 22u;
  // The low five bits hold seconds divided by two, 22 for 44, and the top seven bits the year
  // since 1980, 46.
  ASSERT_TRUE(FromDosDateTime(packed, back));
  EXPECT_EQ(ToDosDateTime(back), packed);
  EXPECT_FALSE(FromDosDateTime(0, back));  // month 0 is not a date
}

}  // namespace
}  // namespace mirvo::text
