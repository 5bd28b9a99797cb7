// The file area's name guard and file commands, on a temporary folder.
#include "supplier/file_area.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "support/temp_files.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

class FileAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(top_ / "area" / "Obj");
    fs::create_directories(top_ / "outside");
  }

  mirvo::testing::TempDir dir_{"mirvo-area"};
  const fs::path top_ = dir_.path();
  FileArea area_{""};
  FileArea& Area() {
    area_ = FileArea(top_ / "area");
    return area_;
  }
  static size_t CountFiles(const fs::path& dir) {
    size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it)
      ++n;
    return n;
  }
};

TEST_F(FileAreaTest, NamesOutsideTheAreaAreRefusedAndNothingIsWritten) {
  FileArea& area = Area();
  const std::string outside_abs = (top_ / "outside" / "x.txt").string();
  const char* names[] = {"../x.txt",
                         "/Obj/../../x.txt",
                         "Obj/../../outside/x.txt",
                         "..\\outside\\x.txt",
                         "C:\\x.txt",
                         "c:x.txt",
                         "\\\\host\\share\\x.txt",
                         "//host/share/x.txt",
                         "/",
                         "",
                         "./.",
                         "Obj/./x"};
  const size_t before = CountFiles(top_);
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(area.Upload(name, "data", -1).error, AreaError::BadName);
    EXPECT_EQ(area.Delete(name).error, AreaError::BadName);
  }
  // An absolute path of this machine is a name inside the area, never that path.
  EXPECT_TRUE(area.Upload(outside_abs, "data", -1).ok());
  EXPECT_FALSE(fs::exists(outside_abs));
  EXPECT_TRUE(fs::exists(top_ / "area" / fs::path(outside_abs).relative_path()));
  EXPECT_EQ(CountFiles(top_ / "outside"), 0u);
  EXPECT_GT(CountFiles(top_), before);
}

TEST_F(FileAreaTest, SymbolicLinksOutOfTheAreaAreNotFollowed) {
  FileArea& area = Area();
  fs::create_directory_symlink(top_ / "outside", top_ / "area" / "link");
  ASSERT_TRUE(text::WriteFileAtomic(top_ / "outside" / "secret.txt", "secret"));
  fs::create_symlink(top_ / "outside" / "secret.txt", top_ / "area" / "Obj" / "s.txt");

  EXPECT_EQ(area.Upload("/link/new.txt", "x", -1).error, AreaError::BadName);
  EXPECT_FALSE(fs::exists(top_ / "outside" / "new.txt"));
  DownloadedFile file;
  EXPECT_EQ(area.Download("/link/secret.txt", file).error, AreaError::BadName);
  EXPECT_EQ(area.Download("/Obj/s.txt", file).error, AreaError::BadName);
  EXPECT_EQ(area.Delete("/Obj/s.txt").error, AreaError::BadName);
  EXPECT_EQ(area.Rename("/Obj/s.txt", "/Obj/t.txt").error, AreaError::BadName);
  EXPECT_TRUE(fs::exists(top_ / "outside" / "secret.txt"));
}

TEST_F(FileAreaTest, UploadDownloadRenameDeleteWithFoldersAndTimes) {
  FileArea& area = Area();
  // 12.3.2024 10:20:30 as a DOS date-time.
  const uint32_t dos =
      ((2024u - 1980u) << 25) | (3u << 21) | (12u << 16) | (10u << 11) | (20u << 5) | (30u / 2);
  ASSERT_TRUE(area.Upload("\\Nove\\Sub\\a.$$$", std::string("a\0b", 3), dos).ok());
  EXPECT_TRUE(fs::exists(top_ / "area" / "Nove" / "Sub" / "a.$$$"));
  DownloadedFile file;
  // Folder names are found in any case.
  ASSERT_TRUE(area.Download("/nove/SUB/a.$$$", file).ok());
  EXPECT_EQ(file.bytes, std::string("a\0b", 3));
  EXPECT_EQ(file.dos_time, dos);

  ASSERT_TRUE(area.Rename("/Nove/Sub/a.$$$", "/obj/a.obj").ok());
  EXPECT_FALSE(fs::exists(top_ / "area" / "Nove" / "Sub" / "a.$$$"));
  EXPECT_TRUE(fs::exists(top_ / "area" / "Obj" / "a.obj"));
  // No stray temporary files are left beside the stored ones.
  EXPECT_EQ(CountFiles(top_ / "area" / "Obj"), 1u);

  EXPECT_TRUE(area.Delete("/Obj/a.obj").ok());
  const struct {
    AreaResult result;
  } missing[] = {{area.Delete("/Obj/a.obj")},
                 {area.Download("/Obj/a.obj", file)},
                 {area.Rename("/Obj/a.obj", "/Obj/b.obj")},
                 {area.Download("/Obj", file)}};
  for (const auto& m : missing) EXPECT_EQ(m.result.error, AreaError::NotFound);
}

TEST_F(FileAreaTest, WithoutReplaceAnExistingNameIsLeftAsItIs) {
  FileArea& area = Area();
  const fs::path obj = top_ / "area" / "Obj";
  ASSERT_TRUE(text::WriteFileAtomic(obj / "Kept.obj", "kept"));
  ASSERT_TRUE(text::WriteFileAtomic(obj / "b.$$$", "new"));
  // Found in any spelling, as every name of the area.
  EXPECT_EQ(area.Upload("/obj/kept.OBJ", "other", -1, false).error, AreaError::Exists);
  EXPECT_EQ(area.Rename("/Obj/b.$$$", "/Obj/KEPT.obj", false).error, AreaError::Exists);
  EXPECT_EQ(text::ReadWholeFile(obj / "Kept.obj").value(), "kept");
  EXPECT_EQ(text::ReadWholeFile(obj / "b.$$$").value(), "new");
  EXPECT_EQ(CountFiles(obj), 2u);
  // New names go in as they would with replacing allowed.
  ASSERT_TRUE(area.Upload("/Obj/c.$$$", "c", -1, false).ok());
  ASSERT_TRUE(area.Rename("/Obj/c.$$$", "/Obj/c.obj", false).ok());
  EXPECT_EQ(text::ReadWholeFile(obj / "c.obj").value(), "c");
  EXPECT_FALSE(fs::exists(obj / "c.$$$"));
  // Allowed to replace, they do.
  ASSERT_TRUE(area.Rename("/Obj/b.$$$", "/Obj/kept.obj", true).ok());
  EXPECT_EQ(text::ReadWholeFile(obj / "Kept.obj").value(), "new");
}

TEST_F(FileAreaTest, DatesAreFileTimesAsStoredWhateverTheLocalZone) {
  // The client sends and reads `date` as the file time in UTC; a server in another zone must not
  // shift it. TZ is set for this test only.
  const char* old_tz = std::getenv("TZ");
  const std::string saved = old_tz != nullptr ? old_tz : "";
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  using namespace std::chrono;
  struct Case {
    sys_seconds when;
  } cases[] = {
      {sys_days(year(2024) / 3 / 12) + hours(10) + minutes(20) + seconds(30)},
      {sys_days(year(2024) / 3 / 31) + hours(1) + minutes(30)},   // the hour CET skips
      {sys_days(year(2023) / 10 / 29) + hours(1) + minutes(10)},  // the hour CEST repeats
  };
  FileArea& area = Area();
  for (const Case& c : cases) {
    const auto ymd = year_month_day(floor<days>(c.when));
    const hh_mm_ss hms(c.when - floor<days>(c.when));
    const uint32_t dos =
        ((static_cast<uint32_t>(int(ymd.year()) - 1980) << 25) | (unsigned(ymd.month()) << 21) |
         (unsigned(ymd.day()) << 16) | (static_cast<uint32_t>(hms.hours().count()) << 11) |
         (static_cast<uint32_t>(hms.minutes().count()) << 5) |
         static_cast<uint32_t>(hms.seconds().count() / 2));
    ASSERT_TRUE(area.Upload("/Obj/t.dat", "t", dos).ok());
    EXPECT_EQ(time_point_cast<seconds>(
                  file_clock::to_sys(fs::last_write_time(top_ / "area" / "Obj" / "t.dat"))),
              c.when);
    DownloadedFile file;
    ASSERT_TRUE(area.Download("/Obj/t.dat", file).ok());
    EXPECT_EQ(file.dos_time, dos);
  }
  if (old_tz != nullptr)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace mirvo::supplier
