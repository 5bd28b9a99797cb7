#include "config/language.h"

#include <gtest/gtest.h>

#include "config/program_folder.h"
#include "config_test_support.h"

namespace mirvo::config {
namespace {

using testing::SaveZipList;
using testing::TempDir;
using testing::TestCipher;
using testing::WriteFile;

TEST(LanguageTest, LanguageFileTranslatesMessagesAndForms) {
  TempDir dir;
  SaveZipList(dir / "mircleng.lng",
              {"Language=English¶en", "*LngShort=en", "[Messages]",
               "#WrongPwd=Wrong password.~Please correct it.", "#Vše=All", "[MainF]", "OKB=°°OK¶x",
               "@OKB=Press~here¶y", "FiltrRGItems=One~Two~Three", "[OtherF]",
               "#WrongOldPwd=not a message here"});
  text::MessageCatalogue catalogue;
  LanguageFile language;
  ASSERT_TRUE(language.Load(TestCipher(), dir / "mircleng.lng", catalogue).ok());
  EXPECT_EQ(catalogue.LanguageCode(), "EN");
  // The file's `Messages` section is in force, and only that section.
  EXPECT_EQ(catalogue.LookupText("WrongPwd", "Špatné heslo. Opravte prosím zadání."),
            "Wrong password.\r\nPlease correct it.");
  EXPECT_EQ(catalogue.LookupText("WrongOldPwd", "Czech"), "Czech");

  const auto section = language.FormSection("mainf");
  ASSERT_EQ(section.size(), 3u);
  const auto ok = TranslationFor(section, "OKB");
  EXPECT_EQ(ok.caption, "  OK");
  EXPECT_EQ(ok.hint, "Press\r\nhere");
  EXPECT_FALSE(ok.items.has_value());
  const auto radio = TranslationFor(section, "FiltrRG");
  EXPECT_EQ(radio.items, (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_TRUE(language.FormSection("NoSuchF").empty());
}

TEST(LanguageTest, MissingOrDamagedFileLeavesCzech) {
  TempDir dir;
  text::MessageCatalogue catalogue;
  catalogue.SetMessages({"#WrongPwd=left over"});
  catalogue.SetLanguageCode("EN");
  EXPECT_FALSE(LanguageFile().Load(TestCipher(), dir / "missing.lng", catalogue).ok());
  EXPECT_TRUE(catalogue.IsCzech());
  EXPECT_EQ(catalogue.LookupText("WrongPwd", "Špatné heslo."), "Špatné heslo.");

  WriteFile(dir / "bad.lng", "not a container");
  EXPECT_FALSE(LanguageFile().Load(TestCipher(), dir / "bad.lng", catalogue).ok());
  EXPECT_TRUE(catalogue.IsCzech());

  // A file without *LngShort keeps the Czech data files.
  SaveZipList(dir / "x.lng", {"Language=Pokus", "[Messages]", "#A=B"});
  ASSERT_TRUE(LanguageFile().Load(TestCipher(), dir / "x.lng", catalogue).ok());
  EXPECT_TRUE(catalogue.IsCzech());
  EXPECT_EQ(catalogue.LookupText("A", "a"), "B");
}

TEST(LanguageTest, ListLanguages) {
  TempDir dir;
  SaveZipList(dir / "mirclcze.lng", {"Language=Česky¶cz", "*LngShort=CZ"});
  SaveZipList(dir / "mircleng.LNG", {"Language=English"});
  SaveZipList(dir / "nolanguage.lng", {"*LngShort=DE"});
  WriteFile(dir / "broken.lng", "x");
  SaveZipList(dir / "other.txt", {"Language=Text"});
  const LanguageList list = ListLanguages(TestCipher(), dir.path());
  ASSERT_EQ(list.choices.size(), 2u);
  EXPECT_EQ(list.choices[0].display_name, "Česky");
  EXPECT_EQ(list.choices[0].file_name, "mirclcze.lng");
  EXPECT_EQ(list.choices[1].display_name, "English");
  EXPECT_EQ(list.choices[1].file_name, "mircleng.LNG");
  EXPECT_EQ(list.preselected, 0u);
}

TEST(LanguageTest, LanguageSpecificDataFiles) {
  struct Case {
    const char* base;
    const char* code;
    const char* expected;
  };
  const Case cases[] = {
      {"z", "CZ", "Data\\z.dez"},      {"z", "cz", "Data\\z.dez"},   {"z", "EN", "Data\\z_EN.dez"},
      {"gi", "SK", "Data\\gi_SK.dez"}, {"z", "../x", "Data\\z.dez"}, {"g", "E N", "Data\\g.dez"},
      {"z", "", "Data\\z.dez"},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageDataFileName(c.base, c.code), c.expected) << c.code;

  TempDir dir;
  const ProgramFolder folder(dir.path());
  fs::create_directories(dir / "data");
  WriteFile(dir / "data" / "g_EN.dez", "x");
  EXPECT_EQ(LanguageDataFile(folder, "g", "EN"), dir / "data" / "g_EN.dez");
  EXPECT_EQ(LanguageDataFile(folder, "gi", "EN"), dir / "data" / "gi.dez");
}

}  // namespace
}  // namespace mirvo::config
