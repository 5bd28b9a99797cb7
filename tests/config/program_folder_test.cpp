/*
 * Tests for ProgramFolder. Locate picks a root from an explicit folder, then MIRVO_HOME, then a
 * writable executable folder, then the XDG data folder or HOME/.local/share. Resolve maps slash-
 * or backslash-separated relative names onto existing entries whatever their case, and refuses any
 * name that would leave the root. CreateStandardFolders reuses the spelling that is already on
 * disk and stops at the first folder it cannot make. ScopedEnv puts each environment variable back
 * when its block ends, so the blocks do not leak into each other.
 */
#include "config/program_folder.h"

#include <gtest/gtest.h>

#include "config_test_support.h"

namespace mirvo::config {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteFile;

TEST(ProgramFolderTest, LocatePrecedence) {
  TempDir dir;
  fs::create_directories(dir / "exe");
  // XDG_DATA_HOME points into the temporary folder for every block, so the XDG fallback never
  // touches the real user data folder.
  ScopedEnv xdg("XDG_DATA_HOME", (dir / "xdg").string());

  {
    ScopedEnv home("MIRVO_HOME", (dir / "home").string());
    // --folder wins over everything and is created when missing.
    auto f = ProgramFolder::Locate(dir / "arg", dir / "exe");
    ASSERT_TRUE(f.ok()) << f.message();
    EXPECT_EQ(f->Root(), dir / "arg");
    EXPECT_TRUE(fs::is_directory(dir / "arg"));
    // Then MIRVO_HOME.
    f = ProgramFolder::Locate(std::nullopt, dir / "exe");
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f->Root(), dir / "home");
  }
  {
    ScopedEnv home("MIRVO_HOME", std::nullopt);
    // Then the executable's folder when it is writable.
    auto f = ProgramFolder::Locate(std::nullopt, dir / "exe");
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f->Root(), dir / "exe");
    // Else the XDG data folder, created.
    f = ProgramFolder::Locate(std::nullopt, dir / "no-such-exe-folder");
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f->Root(), dir / "xdg" / "mirvo");
    EXPECT_TRUE(fs::is_directory(dir / "xdg" / "mirvo"));
  }
  {
    // An empty MIRVO_HOME counts as unset and a relative XDG_DATA_HOME is passed over, so with an
    // empty executable path the root falls back to HOME/.local/share/mirvo.
    ScopedEnv home("MIRVO_HOME", "");
    ScopedEnv relative_xdg("XDG_DATA_HOME", "relative/path");
    ScopedEnv user_home("HOME", (dir / "user").string());
    auto f = ProgramFolder::Locate(std::nullopt, fs::path());
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f->Root(), dir / "user" / ".local" / "share" / "mirvo");
  }
}

TEST(ProgramFolderTest, ResolvesCaseInsensitively) {
  TempDir dir;
  fs::create_directories(dir / "data");
  WriteFile(dir / "data" / "CenyL.dez", "x");
  WriteFile(dir / "data" / "z.dez", "x");
  fs::create_directories(dir / "Letaky" / "Akce");
  const ProgramFolder folder(dir.path());

  struct Case {
    const char* relative;
    fs::path expected;
  };
  // Separators may go either way, case is ignored per component, and "." and doubled separators
  // are dropped. A component with no match keeps its given spelling, except known folders such as
  // Pic and Tmp, which get a canonical one. An empty name yields the root.
  const Case cases[] = {
      {"Data\\cenyl.dez", dir / "data" / "CenyL.dez"},
      {"DATA/CENYL.DEZ", dir / "data" / "CenyL.dez"},
      {"Data\\z.dez", dir / "data" / "z.dez"},
      {"data\\new.dez", dir / "data" / "new.dez"},  // not there yet: spelling as given
      {"pic\\a.jpg", dir / "Pic" / "a.jpg"},        // missing folder: canonical spelling
      {"TMP", dir / "Tmp"},
      {"letaky\\akce\\1.pdf", dir / "Letaky" / "Akce" / "1.pdf"},
      {".\\Data\\\\z.dez", dir / "data" / "z.dez"},
      {"", dir.path()},
  };
  for (const auto& c : cases) {
    const auto r = folder.Resolve(c.relative);
    ASSERT_TRUE(r.ok()) << c.relative;
    EXPECT_EQ(*r, c.expected) << c.relative;
  }
  // A file created after a first lookup is found too.
  ASSERT_TRUE(folder.Resolve("data\\late.DEZ").ok());
  WriteFile(dir / "data" / "Late.dez", "x");
  EXPECT_EQ(*folder.Resolve("data\\late.DEZ"), dir / "data" / "Late.dez");
}

TEST(ProgramFolderTest, NeverLeavesTheRoot) {
  TempDir dir;
  const ProgramFolder folder(dir.path());
  // Parent steps, absolute paths, a leading backslash and drive letters are all rejected, even
  // "Data/../x", which would stay inside. ResolveOrEmpty gives an empty path for each of them.
  for (const char* bad : {"..", "../x", "Data\\..\\..\\etc\\passwd", "/etc/passwd", "\\x", "C:\\x",
                          "c:x", "Data/../x"}) {
    EXPECT_FALSE(folder.Resolve(bad).ok()) << bad;
    EXPECT_TRUE(folder.ResolveOrEmpty(bad).empty()) << bad;
  }
}

TEST(ProgramFolderTest, CreatesStandardFolders) {
  TempDir dir;
  fs::create_directories(dir / "DATA");
  const ProgramFolder folder(dir.path());
  ASSERT_TRUE(folder.CreateStandardFolders().ok());
  EXPECT_TRUE(fs::is_directory(dir / "DATA"));
  EXPECT_FALSE(fs::exists(dir / "Data"));  // the existing spelling is used
  EXPECT_TRUE(fs::is_directory(dir / "Pic"));
  EXPECT_TRUE(fs::is_directory(dir / "Obj"));

  // A file in the way: the error names the full path and no further folder is made.
  TempDir other;
  // Pic exists as a regular file here. Folders are made in order, so Data is made before the
  // failure and Obj, which comes after, is never attempted.
  WriteFile(other / "Pic", "not a folder");
  const ProgramFolder blocked(other.path());
  const Status s = blocked.CreateStandardFolders();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "Nelze vytvořit adresář " + (other / "Pic").string());
  EXPECT_TRUE(fs::is_directory(other / "Data"));
  EXPECT_FALSE(fs::exists(other / "Obj"));
}

}  // namespace
}  // namespace mirvo::config
