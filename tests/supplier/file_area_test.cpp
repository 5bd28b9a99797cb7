// The file area's name guard and file commands, on a temporary folder.
#include "supplier/file_area.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <set>

#include "support/temp_files.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

// The short names used below: kReplace lets an upload or rename overwrite an existing name, while
// kKeep makes it fail with AreaError::Exists and leave both files untouched.
constexpr IfTargetExists kReplace = IfTargetExists::Replace;
constexpr IfTargetExists kKeep = IfTargetExists::Fail;

// What a download would send: the open file's bytes from its start.
std::string Bytes(const DownloadedFile& file) {
  // The buffer starts at file.size, and pread is retried because it may return fewer bytes than
  // asked. A result of 0 (end of file) or -1 (error) stops the loop, and the resize then drops the
  // unread tail, so a short file gives a shorter string rather than trailing NULs.
  std::string bytes(file.size, '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    // The explicit offset continues after the bytes already read and leaves the descriptor's own
    // position where it was.
    const ssize_t n =
        ::pread(file.file.fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

// Each test gets a fresh temporary folder laid out as top_/area/Obj beside a sibling top_/outside,
// so any escape from the area would show up as a file in outside.
class FileAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(top_ / "area" / "Obj");
    fs::create_directories(top_ / "outside");
  }

  // dir_ must stay declared before top_: members are initialised in declaration order, and top_
  // reads dir_.path().
  mirvo::testing::TempDir dir_{"mirvo-area"};
  const fs::path top_ = dir_.path();
  // The area starts on an empty root. Area() replaces it with one on top_/area, which SetUp has
  // already created, and it builds a new FileArea on each call over the same root.
  FileArea area_{""};
  FileArea& Area() {
    area_ = FileArea(top_ / "area");
    return area_;
  }
  // Folders are counted as well as files, at every depth. Just after SetUp, top_ holds area,
  // area/Obj and outside, which gives 3.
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
  // Each name climbs above the root through '..', carries a drive or share prefix with either kind
  // of slash, names the root itself, is empty, or holds a '.' step. The '.' step is refused even
  // when the path would stay inside.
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
    // -1 stands in the time argument here, as in every upload below that does not set a date.
    EXPECT_EQ(area.Upload(name, "data", -1, kReplace).error, AreaError::BadName);
    EXPECT_EQ(area.Delete(name).error, AreaError::BadName);
  }
  // An absolute path of this machine is a name inside the area, never that path.
  EXPECT_TRUE(area.Upload(outside_abs, "data", -1, kReplace).ok());
  EXPECT_FALSE(fs::exists(outside_abs));
  // The accepted absolute name is placed under the area through its relative_path, with its
  // folders created on the way. For example, /tmp/a/outside/x.txt lands at
  // area/tmp/a/outside/x.txt.
  EXPECT_TRUE(fs::exists(top_ / "area" / fs::path(outside_abs).relative_path()));
  EXPECT_EQ(CountFiles(top_ / "outside"), 0u);
  // The count exceeds the one taken before the refusals, so the accepted upload did create entries
  // while outside stayed empty.
  EXPECT_GT(CountFiles(top_), before);
}

TEST_F(FileAreaTest, SymbolicLinksOutOfTheAreaAreNotFollowed) {
  FileArea& area = Area();
  // A folder link inside the area points at outside, and the file link in Obj points at a file
  // there. Every command through either link must be refused.
  fs::create_directory_symlink(top_ / "outside", top_ / "area" / "link");
  ASSERT_TRUE(text::WriteFileAtomic(top_ / "outside" / "secret.txt", "secret"));
  fs::create_symlink(top_ / "outside" / "secret.txt", top_ / "area" / "Obj" / "s.txt");

  EXPECT_EQ(area.Upload("/link/new.txt", "x", -1, kReplace).error, AreaError::BadName);
  EXPECT_FALSE(fs::exists(top_ / "outside" / "new.txt"));
  DownloadedFile file;
  EXPECT_EQ(area.Download("/link/secret.txt", file).error, AreaError::BadName);
  EXPECT_EQ(area.Download("/Obj/s.txt", file).error, AreaError::BadName);
  EXPECT_EQ(area.Delete("/Obj/s.txt").error, AreaError::BadName);
  EXPECT_EQ(area.Rename("/Obj/s.txt", "/Obj/t.txt", kReplace).error, AreaError::BadName);
  EXPECT_TRUE(fs::exists(top_ / "outside" / "secret.txt"));
}

TEST_F(FileAreaTest, UploadDownloadRenameDeleteWithFoldersAndTimes) {
  FileArea& area = Area();
  // 12.3.2024 10:20:30 as a DOS date-time.
  const uint32_t dos =
      ((2024u - 1980u) << 25) | (3u << 21) | (12u << 16) | (10u << 11) | (20u << 5) | (30u / 2);
  // The DOS value packs 2024-1980=44, month 3, day 12, hour 10, minute 20 and 30/2=15 in
  // two-second units. The upload creates Nove and Sub, and its data holds a NUL that must survive.
  ASSERT_TRUE(area.Upload("\\Nove\\Sub\\a.$$$", std::string("a\0b", 3), dos, kReplace).ok());
  EXPECT_TRUE(fs::exists(top_ / "area" / "Nove" / "Sub" / "a.$$$"));
  DownloadedFile file;
  // Folder names are found in any case.
  ASSERT_TRUE(area.Download("/nove/SUB/a.$$$", file).ok());
  // The expected value is built with an explicit length of 3, so the NUL in the middle takes part
  // in the comparison.
  EXPECT_EQ(Bytes(file), std::string("a\0b", 3));
  EXPECT_EQ(file.dos_time, dos);

  // The target's "obj" resolves to the existing Obj folder instead of creating a second one in
  // lower case.
  ASSERT_TRUE(area.Rename("/Nove/Sub/a.$$$", "/obj/a.obj", kReplace).ok());
  EXPECT_FALSE(fs::exists(top_ / "area" / "Nove" / "Sub" / "a.$$$"));
  EXPECT_TRUE(fs::exists(top_ / "area" / "Obj" / "a.obj"));
  // No stray temporary files are left beside the stored ones.
  EXPECT_EQ(CountFiles(top_ / "area" / "Obj"), 1u);

  EXPECT_TRUE(area.Delete("/Obj/a.obj").ok());
  // Every call runs in order while the array is initialised, all after the delete. Downloading the
  // folder /Obj also gives NotFound.
  const struct {
    AreaResult result;
  } missing[] = {{area.Delete("/Obj/a.obj")},
                 {area.Download("/Obj/a.obj", file)},
                 {area.Rename("/Obj/a.obj", "/Obj/b.obj", kReplace)},
                 {area.Download("/Obj", file)}};
  for (const auto& m : missing) EXPECT_EQ(m.result.error, AreaError::NotFound);
}

TEST_F(FileAreaTest, WithoutReplaceAnExistingNameIsLeftAsItIs) {
  FileArea& area = Area();
  const fs::path obj = top_ / "area" / "Obj";
  ASSERT_TRUE(text::WriteFileAtomic(obj / "Kept.obj", "kept"));
  ASSERT_TRUE(text::WriteFileAtomic(obj / "b.$$$", "new"));
  // Found in any spelling, as every name of the area.
  EXPECT_EQ(area.Upload("/obj/kept.OBJ", "other", -1, kKeep).error, AreaError::Exists);
  // KEPT.obj matches the stored Kept.obj despite the different spelling, so the rename is refused.
  EXPECT_EQ(area.Rename("/Obj/b.$$$", "/Obj/KEPT.obj", kKeep).error, AreaError::Exists);
  EXPECT_EQ(text::ReadWholeFile(obj / "Kept.obj").value(), "kept");
  EXPECT_EQ(text::ReadWholeFile(obj / "b.$$$").value(), "new");
  // Still two files: the refused commands left neither a new name nor a temporary file.
  EXPECT_EQ(CountFiles(obj), 2u);
  // New names go in as they would with replacing allowed.
  ASSERT_TRUE(area.Upload("/Obj/c.$$$", "c", -1, kKeep).ok());
  ASSERT_TRUE(area.Rename("/Obj/c.$$$", "/Obj/c.obj", kKeep).ok());
  EXPECT_EQ(text::ReadWholeFile(obj / "c.obj").value(), "c");
  EXPECT_FALSE(fs::exists(obj / "c.$$$"));
  // Allowed to replace, they do.
  ASSERT_TRUE(area.Rename("/Obj/b.$$$", "/Obj/kept.obj", kReplace).ok());
  EXPECT_EQ(text::ReadWholeFile(obj / "Kept.obj").value(), "new");
}

TEST_F(FileAreaTest, DatesAreFileTimesAsStoredWhateverTheLocalZone) {
  // The client sends and reads `date` as the file time in UTC; a server in another zone must not
  // shift it. TZ is set for this test only.
  const char* old_tz = std::getenv("TZ");
  // The value is copied because setenv may overwrite the string that getenv pointed to.
  const std::string saved = old_tz != nullptr ? old_tz : "";
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  using namespace std::chrono;
  // Each time is given in UTC. Every case has an even seconds value (30, 0, 0), so the two-second
  // DOS unit loses nothing and the comparisons can be exact.
  struct Case {
    sys_seconds when;
  } cases[] = {
      {sys_days(year(2024) / 3 / 12) + hours(10) + minutes(20) + seconds(30)},
      {sys_days(year(2024) / 3 / 31) + hours(1) + minutes(30)},   // the hour CET skips
      {sys_days(year(2023) / 10 / 29) + hours(1) + minutes(10)},  // the hour CEST repeats
  };
  FileArea& area = Area();
  for (const Case& c : cases) {
    // The UTC time is split into a calendar date and a time of day with no zone applied, then
    // packed with the same bit layout as in the earlier test.
    const auto ymd = year_month_day(floor<days>(c.when));
    const hh_mm_ss hms(c.when - floor<days>(c.when));
    const uint32_t dos =
        ((static_cast<uint32_t>(int(ymd.year()) - 1980) << 25) | (unsigned(ymd.month()) << 21) |
         (unsigned(ymd.day()) << 16) | (static_cast<uint32_t>(hms.hours().count()) << 11) |
         (static_cast<uint32_t>(hms.minutes().count()) << 5) |
         static_cast<uint32_t>(hms.seconds().count() / 2));
    ASSERT_TRUE(area.Upload("/Obj/t.dat", "t", dos, kReplace).ok());
    // The stored modification time must equal the UTC instant to the second. Reading the DOS
    // fields as local time would shift it by the zone's one or two hours.
    EXPECT_EQ(time_point_cast<seconds>(
                  file_clock::to_sys(fs::last_write_time(top_ / "area" / "Obj" / "t.dat"))),
              c.when);
    DownloadedFile file;
    ASSERT_TRUE(area.Download("/Obj/t.dat", file).ok());
    EXPECT_EQ(file.dos_time, dos);
  }
  // The previous TZ is restored, or removed if there was none, and tzset makes the C library read
  // it again.
  if (old_tz != nullptr)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST_F(FileAreaTest, ControlCharactersInNamesAreRefused) {
  FileArea& area = Area();
  ASSERT_TRUE(text::WriteFileAtomic(top_ / "area" / "Obj" / "a.obj", "keep"));
  // A CR or LF once ended the name on its way and wrote over the file named before it.
  const std::string names[] = {"/Obj/a.obj\rX", "/Obj/a.obj\n",   std::string("/Obj/a.obj\0x", 12),
                               "/Obj/a\tb.obj", "/Obj/a\x1F.obj", "/O\nbj/a.obj",
                               "\r/Obj/a.obj"};
  // The same count at the end shows that no refused name created a file or folder anywhere.
  const size_t before = CountFiles(top_);
  for (const std::string& name : names) {
    SCOPED_TRACE(::testing::PrintToString(name));
    // Resolve is checked directly as well as through each command that uses it.
    EXPECT_EQ(area.Resolve(name).ok(), false);
    EXPECT_EQ(area.Upload(name, "changed", -1, kReplace).error, AreaError::BadName);
    DownloadedFile file;
    EXPECT_EQ(area.Download(name, file).error, AreaError::BadName);
    // A bad name is refused both as the target and as the source of a rename. The first form would
    // otherwise overwrite or move a.obj.
    EXPECT_EQ(area.Rename("/Obj/a.obj", name, kReplace).error, AreaError::BadName);
    EXPECT_EQ(area.Rename(name, "/Obj/b.obj", kReplace).error, AreaError::BadName);
    EXPECT_EQ(area.Delete(name).error, AreaError::BadName);
  }
  EXPECT_EQ(text::ReadWholeFile(top_ / "area" / "Obj" / "a.obj").value(), "keep");
  EXPECT_EQ(CountFiles(top_), before);
}

TEST_F(FileAreaTest, UploadsInProgressAreInvisibleAndLeaveNothingWhenDropped) {
  FileArea& area = Area();
  std::optional<AreaUpload> upload;
  ASSERT_TRUE(area.BeginUpload("/Obj/new.obj", upload).ok());
  ASSERT_TRUE(upload->Write("half of it"));
  // Obj is empty after SetUp, so after Write its only entry is the upload's temporary file.
  std::vector<std::string> temps;
  for (const auto& e : fs::directory_iterator(top_ / "area" / "Obj"))
    temps.push_back(e.path().filename().string());
  ASSERT_EQ(temps.size(), 1u);
  const std::string temp = temps.front();
  EXPECT_TRUE(temp.starts_with(kUploadTempPrefix)) << temp;
  EXPECT_LE(temp.size(), 16u);  // short: long remote names still leave room for it
  // The target name does not exist until the upload is committed.
  EXPECT_FALSE(fs::exists(top_ / "area" / "Obj" / "new.obj"));

  // No command reaches it, in any spelling.
  std::string upper = temp;
  // An upper-case copy of the temporary name checks that the refusal ignores case.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& name : {"/Obj/" + temp, "/obj/" + upper}) {
    SCOPED_TRACE(name);
    DownloadedFile file;
    EXPECT_EQ(area.Download(name, file).error, AreaError::BadName);
    EXPECT_EQ(area.Rename(name, "/Obj/stolen.obj", kReplace).error, AreaError::BadName);
    // BadName is expected even though /Obj/x does not exist: the refused target wins over the
    // missing source.
    EXPECT_EQ(area.Rename("/Obj/x", name, kReplace).error, AreaError::BadName);
    EXPECT_EQ(area.Delete(name).error, AreaError::BadName);
    EXPECT_EQ(area.Upload(name, "over it", -1, kReplace).error, AreaError::BadName);
  }
  // None of the refused commands removed or replaced the temporary file.
  EXPECT_TRUE(fs::exists(top_ / "area" / "Obj" / temp));

  // Cut short: the upload goes without its commit, and so does its file.
  upload.reset();
  // Destroying the AreaUpload without a commit removes its temporary file, which leaves Obj empty.
  EXPECT_EQ(CountFiles(top_ / "area" / "Obj"), 0u);
}

TEST_F(FileAreaTest, LeftoversOfAnEarlierRunAreRemoved) {
  const fs::path root = top_ / "area";
  fs::create_directories(root / "Deep" / "Er");
  // The leftovers start with .mirvo~ in any case, at the root and at any depth. The kept names
  // come close: no tilde, the tilde not at the start, or no leading dot.
  const char* leftovers[] = {".mirvo~a1B2c3", "Obj/.mirvo~zzzzzz", "Deep/Er/.MIRVO~q"};
  const char* kept[] = {"Obj/a.obj", "Obj/.mirvo", "Obj/x.mirvo~", "Deep/mirvo~1", "Deep/Er/b"};
  for (const char* f : leftovers) ASSERT_TRUE(text::WriteFileAtomic(root / f, "left"));
  for (const char* f : kept) ASSERT_TRUE(text::WriteFileAtomic(root / f, "kept"));
  fs::create_directories(root / ".mirvo~folder");  // only files are temporary uploads

  // The return value is the number of files removed, here 3. A second run finds nothing and
  // returns 0.
  EXPECT_EQ(Area().RemoveLeftovers(), std::size(leftovers));
  for (const char* f : leftovers) EXPECT_FALSE(fs::exists(root / f)) << f;
  for (const char* f : kept) EXPECT_TRUE(fs::exists(root / f)) << f;
  EXPECT_TRUE(fs::is_directory(root / ".mirvo~folder"));
  EXPECT_EQ(Area().RemoveLeftovers(), 0u);
}

TEST_F(FileAreaTest, AnExistingTargetIsReplacedOnlyWhenAllowed) {
  FileArea& area = Area();
  const fs::path obj = top_ / "area" / "Obj";
  struct Case {
    const char* what;
    // Each case runs the same operation with either mode. Its target spelling differs in case from
    // the stored t.obj.
    std::function<AreaResult(IfTargetExists)> run;
    const char* stored;  // what the target holds after a replacing run
  } cases[] = {
      {"upload", [&](IfTargetExists e) { return area.Upload("/obj/T.OBJ", "new", -1, e); }, "new"},
      {"rename", [&](IfTargetExists e) { return area.Rename("/Obj/src.obj", "/OBJ/t.obj", e); },
       "source"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are written again on each round, because the previous round's replacing run
    // changed t.obj and may have consumed src.obj.
    ASSERT_TRUE(text::WriteFileAtomic(obj / "t.obj", "old"));
    ASSERT_TRUE(text::WriteFileAtomic(obj / "src.obj", "source"));
    const AreaResult kept = c.run(kKeep);
    EXPECT_EQ(kept.error, AreaError::Exists) << kept.message;
    EXPECT_EQ(text::ReadWholeFile(obj / "t.obj").value(), "old");
    EXPECT_EQ(text::ReadWholeFile(obj / "src.obj").value(), "source");
    EXPECT_EQ(CountFiles(obj), 2u);  // no temporary file left behind

    ASSERT_TRUE(c.run(kReplace).ok());
    EXPECT_EQ(text::ReadWholeFile(obj / "t.obj").value(), c.stored);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(obj)) names.insert(e.path().filename().string());
    // After a replacing upload, src.obj remains next to t.obj (2 names). After a rename, src.obj
    // is gone (1 name). Any more would be a leftover temporary file.
    EXPECT_TRUE(names.count("t.obj") == 1 && names.size() <= 2u);
    // Both files are removed so the next case starts clean. fs::remove on a missing name returns
    // false without throwing.
    fs::remove(obj / "src.obj");
    fs::remove(obj / "t.obj");
  }
  // Without a file in the way, no-replace stores as usual.
  EXPECT_TRUE(area.Upload("/Obj/fresh.obj", "f", -1, kKeep).ok());
  ASSERT_TRUE(text::WriteFileAtomic(obj / "src.obj", "s"));
  EXPECT_TRUE(area.Rename("/Obj/src.obj", "/Obj/moved.obj", kKeep).ok());
  EXPECT_EQ(text::ReadWholeFile(obj / "moved.obj").value(), "s");
  EXPECT_FALSE(fs::exists(obj / "src.obj"));
}

}  // namespace
}  // namespace mirvo::supplier
