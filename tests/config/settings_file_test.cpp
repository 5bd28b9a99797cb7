/*
 * Tests for SettingsFile, an INI reader and writer that follows profile-function rules. Reads
 * ignore case, trim values, strip quotes and convert Windows-1250 text to UTF-8. Each write
 * changes only the lines it must and keeps every other byte, including mixed line endings. Every
 * operation goes back to the file on disk, so two objects over one file see each other's writes. A
 * write that would change nothing is skipped, and input that would corrupt the file is refused
 * without touching it.
 */
#include "config/settings_file.h"

#include <gtest/gtest.h>

#include "config_test_support.h"

namespace mirvo::config {
namespace {

using testing::FileMode;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(SettingsFileTest, ReadsLikeTheProfileFunctions) {
  TempDir dir;
  // Windows-1250 on disk: "Firma=Šťastný" with Š = 0x8A, ť = 0x9D, ý = 0xFD.
  WriteFile(dir / "mirvo.ini",
            "[Setup]\r\n"
            "Server = https://a.example/mirvo \r\n"
            "; a comment=line\r\n"
            "Prodleva=abc\r\n"
            "JV=1\r\n"
            "Quoted=\"  two blanks\"\r\n"
            "server=second occurrence\r\n"
            "\r\n"
            "[odberatel]\r\n"
            "Firma=\x8A\x9D\x61stn\xFD\r\n"
            "ID=42\n"
            "[Setup]\r\n"
            "Extra=not read\r\n");
  SettingsFile ini(dir / "mirvo.ini");
  EXPECT_TRUE(ini.Exists());
  // Section and key match without case, blanks around the value are trimmed, and the first of the
  // duplicate Server keys wins.
  EXPECT_EQ(ini.ReadString("SETUP", "server"), "https://a.example/mirvo");
  EXPECT_EQ(ini.ReadString("Odberatel", "Firma"), "Šťastný");
  EXPECT_EQ(ini.ReadInteger("Odberatel", "id", 7), 42);
  // A value that is not a number falls back to the default, just as a missing key does.
  EXPECT_EQ(ini.ReadInteger("Setup", "Prodleva", 5), 5);
  EXPECT_EQ(ini.ReadInteger("Setup", "Missing", 5), 5);
  EXPECT_TRUE(ini.ReadFlag("Setup", "JV"));
  // A value that is not numeric reads as false; JV=1 reads as true.
  EXPECT_FALSE(ini.ReadFlag("Setup", "Server"));
  // The surrounding double quotes are removed and the blanks inside them kept.
  EXPECT_EQ(ini.ReadString("Setup", "Quoted"), "  two blanks");
  // A line that starts with ';' is a comment and never yields a key, even though it holds '='.
  EXPECT_EQ(ini.ReadString("Setup", "; a comment", "x"), "x");
  // Only the first section of a repeated name is searched, yet ReadSectionNames still lists every
  // header in file order with its own spelling.
  EXPECT_EQ(ini.ReadString("Setup", "Extra", "first section only"), "first section only");
  EXPECT_EQ(ini.ReadSection("Odberatel"), (std::vector<std::string>{"Firma=Šťastný", "ID=42"}));
  EXPECT_EQ(ini.ReadSectionNames(), (std::vector<std::string>{"Setup", "odberatel", "Setup"}));
}

TEST(SettingsFileTest, WriteThroughKeepsEveryOtherLineByteForByte) {
  TempDir dir;
  const std::string before =
      "; hand-written header\r\n"
      "[Setup]\r\n"
      "  Server = keep me  \r\n"
      "Verze=2.760\r\n"
      "\r\n"
      "[DataGrid]\n"
      "@EAN=80\n"
      "[Odberatel]\r\n"
      "Firma=\x8A\x9D\x61stn\xFD";  // no line break at the end
  WriteFile(dir / "mirvo.ini", before);
  SettingsFile ini(dir / "mirvo.ini");

  ASSERT_TRUE(ini.WriteString("setup", "VERZE", "2.761").ok());
  std::string expected = before;
  // 11 is the length of "Verze=2.760". The key matched "VERZE" without regard to case, and only
  // the value on that one line changed.
  expected.replace(expected.find("Verze=2.760"), 11, "Verze=2.761");
  EXPECT_EQ(ReadFile(dir / "mirvo.ini"), expected);

  // A new key goes to the end of its section, before the blank separator line.
  ASSERT_TRUE(ini.WriteString("Setup", "JV", "1").ok());
  // 13 is the length of "Verze=2.761\r\n", so the new line lands right after it and before the
  // blank line, with a CRLF ending.
  expected.replace(expected.find("Verze=2.761\r\n") + 13, 0, "JV=1\r\n");
  EXPECT_EQ(ReadFile(dir / "mirvo.ini"), expected);

  // A new section is appended; the last line gets its line break.
  ASSERT_TRUE(ini.WriteString("Adresy", "Pocet", "Žluťoučký").ok());
  // The missing CRLF is added to the last line first, and the new value is stored in Windows-1250
  // bytes.
  expected += "\r\n[Adresy]\r\nPocet=\x8Elu\x9Dou\xE8k\xFD\r\n";
  EXPECT_EQ(ReadFile(dir / "mirvo.ini"), expected);

  // A second object over the same file sees the change, and its own writes keep ours.
  SettingsFile other(dir / "mirvo.ini");
  EXPECT_EQ(other.ReadString("Adresy", "Pocet"), "Žluťoučký");
  ASSERT_TRUE(other.WriteString("Setup", "Server", "changed").ok());
  EXPECT_EQ(ini.ReadString("Setup", "Server"), "changed");
  ASSERT_TRUE(ini.WriteString("Setup", "GWidth", "159").ok());
  EXPECT_EQ(other.ReadString("Setup", "Server"), "changed");
  EXPECT_EQ(other.ReadString("Setup", "GWidth"), "159");

  ASSERT_TRUE(ini.DeleteKey("Setup", "JV").ok());
  EXPECT_FALSE(ini.KeyExists("Setup", "JV"));
  ASSERT_TRUE(ini.EraseSection("DataGrid").ok());
  EXPECT_FALSE(ini.SectionExists("DataGrid"));
  // EraseSection removes the section's key lines along with its header.
  EXPECT_EQ(ReadFile(dir / "mirvo.ini").find("@EAN"), std::string::npos);
  EXPECT_EQ(ini.ReadString("Odberatel", "Firma"), "Šťastný");
}

TEST(SettingsFileTest, CreatesThePrivateFileAndRoundTripsAwkwardValues) {
  TempDir dir;
  SettingsFile ini(dir / "mirvo.ini");
  EXPECT_FALSE(ini.Exists());
  EXPECT_EQ(ini.ReadString("Setup", "Server", "def"), "def");
  ASSERT_TRUE(ini.WriteString("Odberatel", "Heslo", " a=b \"").ok());
  EXPECT_TRUE(ini.Exists());
  // A file the object creates gets mode 0600 by default.
  EXPECT_EQ(FileMode(dir / "mirvo.ini"), 0600u);
  // Each awkward value is read back through a fresh object, so the round trip is checked against
  // what is on disk.
  for (const std::string value : {" lead", "trail ", "\"quoted\"", "\"", "", "x=y=z"}) {
    ASSERT_TRUE(ini.WriteString("Setup", "V", value).ok());
    EXPECT_EQ(SettingsFile(dir / "mirvo.ini").ReadString("Setup", "V", "missing"), value);
  }
  EXPECT_EQ(ini.ReadString("Odberatel", "Heslo"), " a=b \"");
  // A value with blanks at its ends is wrapped in quotes as it stands, with no escaping of the
  // inner quote. Only the first '=' splits key from value, so "x=y=z" needs no quotes.
  EXPECT_EQ(ReadFile(dir / "mirvo.ini"),
            "[Odberatel]\r\nHeslo=\" a=b \"\"\r\n[Setup]\r\nV=x=y=z\r\n");
}

// Storing what the file already says writes nothing; a file removed behind the program's back
// is written again.
TEST(SettingsFileTest, AChangeThatChangesNothingIsNoWrite) {
  TempDir dir;
  SettingsFile ini(dir / "mirvo.ini");
  // WriteCount counts real file writes; one WriteValues call with two keys counts as a single
  // write.
  ASSERT_TRUE(ini.WriteValues("Setup", {{"GWidth", "159"}, {"DWidth", "441"}}).ok());
  EXPECT_EQ(ini.WriteCount(), 1u);
  ASSERT_TRUE(ini.WriteValues("Setup", {{"GWidth", "159"}, {"DWidth", "441"}}).ok());
  ASSERT_TRUE(ini.WriteString("Setup", "GWidth", "159").ok());
  ASSERT_TRUE(ini.DeleteKey("Setup", "Missing").ok());
  EXPECT_EQ(ini.WriteCount(), 1u);
  ASSERT_TRUE(ini.WriteString("Setup", "GWidth", "160").ok());
  EXPECT_EQ(ini.WriteCount(), 2u);
  // With the file gone, the same value is a change again because the disk no longer holds it.
  fs::remove(dir / "mirvo.ini");
  ASSERT_TRUE(ini.WriteString("Setup", "GWidth", "160").ok());
  EXPECT_EQ(ini.WriteCount(), 3u);
  EXPECT_EQ(ReadFile(dir / "mirvo.ini"), "[Setup]\r\nGWidth=160\r\n");
}

TEST(SettingsFileTest, RefusesWhatWouldBreakTheFile) {
  TempDir dir;
  SettingsFile ini(dir / "mirvo.ini");
  ASSERT_TRUE(ini.WriteString("Setup", "A", "1").ok());
  const std::string before = ReadFile(dir / "mirvo.ini");
  // Line breaks in values, '=' or '[' in keys, ']' in section names and empty keys are all
  // refused. A batch with one bad pair writes none of its pairs.
  EXPECT_FALSE(ini.WriteString("Setup", "B", "x\r\n[Evil]").ok());
  EXPECT_FALSE(ini.WriteString("Setup", "B=C", "x").ok());
  EXPECT_FALSE(ini.WriteString("Setup", "[B", "x").ok());
  EXPECT_FALSE(ini.WriteString("Se]tup", "B", "x").ok());
  EXPECT_FALSE(ini.WriteString("Setup", "", "x").ok());
  EXPECT_FALSE(ini.WriteValues("Setup", {{"Good", "1"}, {"Bad", "a\nb"}}).ok());
  EXPECT_EQ(ReadFile(dir / "mirvo.ini"), before);
}

TEST(SettingsFileTest, FolderInThePlaceOfTheFile) {
  TempDir dir;
  fs::create_directories(dir / "ro");
  SettingsFile ini(dir / "ro" / "mirvo.ini");
  ASSERT_TRUE(ini.WriteString("Setup", "A", "1").ok());
  // Make the target a folder's name that cannot be replaced: a directory in its place.
  fs::remove(dir / "ro" / "mirvo.ini");
  fs::create_directories(dir / "ro" / "mirvo.ini" / "x");
  // The write fails and leaves the directory standing in the file's place.
  EXPECT_FALSE(ini.WriteString("Setup", "B", "2").ok());
  EXPECT_TRUE(fs::is_directory(dir / "ro" / "mirvo.ini"));
}

}  // namespace
}  // namespace mirvo::config
