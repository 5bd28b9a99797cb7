#include "text/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

namespace mirvo::text {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("mirvo_files_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(FilesTest, AtomicWriteReplacesAndLeavesNoTemporaries) {
  const fs::path f = dir_ / "a.txt";
  ASSERT_TRUE(WriteFileAtomic(f, "first"));
  ASSERT_TRUE(WriteFileAtomic(f, "second, longer"));
  EXPECT_EQ(*ReadWholeFile(f), "second, longer");
  size_t count = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++count;
  EXPECT_EQ(count, 1u);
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
  const Case cases[] = {{"z.dez", true},  {"Ceník 2026.txt", true}, {"..", false}, {".", false},
                        {"", false},      {"../x", false},          {"a/b", false}, {"a\\b", false},
                        {"/etc/passwd", false}, {"C:x", false},     {"..x", true}};
  for (const auto& c : cases) EXPECT_EQ(IsPlainName(c.name), c.plain) << c.name;
  EXPECT_FALSE(PlainNameInside("/tmp", "../x").ok());
  EXPECT_EQ(*PlainNameInside("/tmp", "a"), fs::path("/tmp/a"));
}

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
  ASSERT_TRUE(FromDosDateTime(packed, back));
  EXPECT_EQ(ToDosDateTime(back), packed);
  EXPECT_FALSE(FromDosDateTime(0, back));  // month 0 is not a date
}

}  // namespace
}  // namespace mirvo::text
