/*
 * Checks TINIStringList as a plain list of lines, as name=value pairs, as INI sections, and as the
 * payload of SecureFiles containers, plain and compressed. Sample has a comment line, blank lines
 * and the name Jmeno in both its sections, so lookups over the whole list can be told from lookups
 * in one section. The file tests share one SecureFiles object and a temporary folder that goes
 * with each fixture.
 */
#include "tables/ini_string_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_files.h"
#include "text/files.h"

namespace mirvo::tables {
namespace {

namespace fs = std::filesystem;

TINIStringList Sample() {
  return TINIStringList({"; úvod", "[Hlavni]", "Jmeno=Novák", "Mesto=Brno", "", "[Fields]",
                         "FieldCount=1", "Jmeno=Druhé", ""});
}

TEST(TINIStringListTest, StringListOperations) {
  TINIStringList list;
  // Insert past the end appends and Delete past it does nothing: a, b, d after the first three
  // calls, then c goes in at 2; deleting index 1 leaves a, c, d.
  list.Add("b");
  list.Insert(0, "a");
  list.Insert(99, "d");
  list.Insert(2, "c");
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a", "b", "c", "d"}));
  list.Delete(1);
  list.Delete(42);
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list[1], "c");
  EXPECT_EQ(list.IndexOf("d"), 2u);
  // IndexOf compares exactly and gives nothing when no line matches.
  EXPECT_FALSE(list.IndexOf("D"));
  list.Clear();
  EXPECT_TRUE(list.Empty());
}

TEST(TINIStringListTest, TextSplitsAtEveryLineEnd) {
  TINIStringList list;
  // Any of \r\n, \n or \r ends a line; Text joins with \r\n and ends with one, and SetText makes
  // no empty line of a final line end.
  list.SetText("a\r\nb\nc\rd\r\n\r\ne");
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
  list.SetText("x\r\n");
  EXPECT_EQ(list.Lines(), std::vector<std::string>{"x"});
  list.SetText("");
  EXPECT_TRUE(list.Empty());
}

TEST(TINIStringListTest, ValuesOverTheWholeList) {
  TINIStringList list = Sample();
  // Values searches the whole list, ignoring sections and the case of the name, so the first
  // Jmeno, in Hlavni, wins.
  EXPECT_EQ(list.Values("jmeno"), "Novák");  // the first of the two sections
  EXPECT_EQ(list.Values("FIELDCOUNT"), "1");
  EXPECT_EQ(list.Values("Chybi"), "");
  list.SetValues("MESTO", "Praha");
  // The line is replaced where it stands, with the name spelt as now given.
  EXPECT_EQ(list[3], "MESTO=Praha");
  list.SetValues("Nove", "1");
  EXPECT_EQ(list[list.Count() - 1], "Nove=1");
  // An empty value removes the line; Names gives "" for a line without "=", such as the opening
  // comment.
  list.SetValues("mesto", "");
  EXPECT_FALSE(list.IndexOfName("Mesto"));
  EXPECT_EQ(list.Names(2), "Jmeno");
  EXPECT_EQ(list.ValueFromIndex(2), "Novák");
  EXPECT_EQ(list.Names(0), "");
}

TEST(TINIStringListTest, NameValuePairsSplitAtTheFirstEquals) {
  const TINIStringList list({"[Filtr]", "EKO=Ekologické", "bez rovnítka", "=prázdné jméno", "A=b=c",
                             "[X]=není položka", ""});
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Lines without "=" and section headers are left out even when they hold "=", an empty name is
  // kept, and the value starts after the first "=", so A=b=c gives b=c.
  EXPECT_EQ(list.NameValuePairs(),
            (Pairs{{"EKO", "Ekologické"}, {"", "prázdné jméno"}, {"A", "b=c"}}));
}

TEST(TINIStringListTest, Sections) {
  const TINIStringList list = Sample();
  EXPECT_TRUE(list.SectionExists("Hlavni"));
  EXPECT_FALSE(list.SectionExists("hlavni"));  // section names are exact
  std::vector<std::string> out = {"old"};
  // The output is cleared first, so "old" is gone; the blank line before the next header belongs
  // to the section.
  list.ReadSectionValues("Hlavni", out);
  EXPECT_EQ(out, (std::vector<std::string>{"Jmeno=Novák", "Mesto=Brno", ""}));
  // The last section runs to the end of the list, trailing empty line included.
  list.ReadSectionValues("Fields", out);
  EXPECT_EQ(out, (std::vector<std::string>{"FieldCount=1", "Jmeno=Druhé", ""}));
  list.ReadSectionValues("Chybi", out);
  EXPECT_TRUE(out.empty());
  TINIStringList section;
  // The lines can be read straight into another list and looked up there, giving the Jmeno of
  // Fields.
  list.ReadSectionValues("Fields", section);
  EXPECT_EQ(section.Values("jmeno"), "Druhé");
  list.ReadSections(out);
  EXPECT_EQ(out, (std::vector<std::string>{"Hlavni", "Fields"}));
}

TEST(TINIStringListTest, WriteSection) {
  TINIStringList list({"x"});
  list.WriteSection("Prazdna", {});
  EXPECT_EQ(list.Lines(), std::vector<std::string>{"x"});  // not even the header
  list.WriteSection("S", {"a=1", "b=2"});
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"x", "[S]", "a=1", "b=2", ""}));
}

TEST(TINIStringListTest, WriteStringAt) {
  struct Case {
    const char* section;
    int offset;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> base = {"[A]", "a1", "[B]", "b1", "b2"};
  // A line goes in at h + 1 + offset, h being the header's index: A with 2 gives 3, right before
  // b1. A position below zero goes to the top: C with −5 gives −5.
  const Case cases[] = {
      {"A", 0, {"[A]", "new", "a1", "[B]", "b1", "b2"}},
      {"A", 2, {"[A]", "a1", "[B]", "new", "b1", "b2"}},
      {"B", 0, {"[A]", "a1", "[B]", "new", "b1", "b2"}},
      // p = 4 is not less than Count - 1 = 4: appended.
      {"B", 1, {"[A]", "a1", "[B]", "b1", "b2", "new"}},
      {"B", 9, {"[A]", "a1", "[B]", "b1", "b2", "new"}},
      // Missing section: h = -1, so the offset counts from the top.
      {"C", 1, {"[A]", "new", "a1", "[B]", "b1", "b2"}},
      {"C", -5, {"new", "[A]", "a1", "[B]", "b1", "b2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.offset));
    TINIStringList list(base);
    list.WriteStringAt(c.section, c.offset, "new");
    EXPECT_EQ(list.Lines(), c.expected);
  }
}

class TINIStringListFileTest : public ::testing::Test {
 protected:
  securefile::SecureFiles files_{"0123456789abcdefghijABCDEFGH"};
  mirvo::testing::TempDir temp_{"mirvo-ini"};
  // Holds temp_'s path by reference, which works because temp_ is declared, and so made, before
  // it.
  const fs::path& dir_ = temp_.path();
};

TEST_F(TINIStringListFileTest, PlainContainerRoundTrip) {
  const TINIStringList list = Sample();
  ASSERT_TRUE(list.SaveToDes(files_, dir_ / "c.des"));
  // Starts with a stale line to show that loading replaces the content.
  TINIStringList back({"stale"});
  ASSERT_TRUE(back.LoadFromDes(files_, dir_ / "c.des"));
  EXPECT_EQ(back.Lines(), list.Lines());
  // The plain variant is the list text in Windows-1250 under the cipher.
  const auto payload = files_.Open(*text::ReadWholeFile(dir_ / "c.des"));
  ASSERT_TRUE(payload);
  EXPECT_NE(payload->find("Nov\xE1k\r\n"), std::string::npos);
}

TEST_F(TINIStringListFileTest, CompressedContainerWithDump) {
  const TINIStringList list = Sample();
  ASSERT_TRUE(list.SaveToZIPDes(files_, dir_ / "mirvo.adr"));
  TINIStringList back;
  securefile::DumpOptions dump;
  dump.enabled = true;
  ASSERT_TRUE(back.LoadFromZIPDes(files_, dir_ / "mirvo.adr", dump));
  EXPECT_EQ(back.Lines(), list.Lines());
  // With the dump switched on, loading leaves a file with the _tmpT_ prefix beside the container.
  EXPECT_TRUE(fs::exists(dir_ / "_tmpT_mirvo.adr"));
  // The plain loader does not take a compressed container.
  TINIStringList plain;
  // Either the plain loader refuses the file or it does not get the lines back.
  EXPECT_FALSE(plain.LoadFromDes(files_, dir_ / "mirvo.adr") && plain.Lines() == list.Lines());
}

TEST_F(TINIStringListFileTest, FailedLoadLeavesTheListEmpty) {
  ASSERT_TRUE(Sample().SaveToDes(files_, dir_ / "c.des"));
  auto bytes = *text::ReadWholeFile(dir_ / "c.des");
  // One flipped bit in the saved bytes must make the load fail.
  bytes[3] = static_cast<char>(bytes[3] ^ 1);
  ASSERT_TRUE(text::WriteFileAtomic(dir_ / "bad.des", bytes));
  TINIStringList list({"stale"});
  EXPECT_FALSE(list.LoadFromDes(files_, dir_ / "bad.des"));
  // A failed load clears the list rather than keeping stale lines; the same holds for a missing
  // file in the compressed loader.
  EXPECT_TRUE(list.Empty());
  list.Add("stale");
  EXPECT_FALSE(list.LoadFromZIPDes(files_, dir_ / "chybi.dez"));
  EXPECT_TRUE(list.Empty());
}

}  // namespace
}  // namespace mirvo::tables
