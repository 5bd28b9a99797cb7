#include "text/messages.h"

#include <gtest/gtest.h>

namespace mirvo::text {
namespace {

// Every rule of the message lookup in one table: a key or word found (in any case, the first of
// two spellings, "~" as a line break), and the Czech default for a missing key, an empty value,
// a line that is no message, and no language file at all. The language-file tests only check
// that a loaded file's messages are the ones in force.
TEST(MessageCatalogue, LookupWithFallback) {
  struct Case {
    bool loaded;        // the messages below are in force
    bool word;          // LookupWord(key) instead of LookupText(key, fallback)
    const char* key;
    const char* fallback;
    const char* wanted;
  };
  const Case cases[] = {
      {false, false, "WrongPwd", "Špatné heslo.", "Špatné heslo."},
      {false, true, "Vše", "", "Vše"},
      {true, false, "WrongPwd", "x", "Wrong password.\r\nTry again."},
      {true, false, "WRONGPWD", "x", "Wrong password.\r\nTry again."},
      {true, false, "Time", "Čas:", "Čas:"},
      {true, false, "Empty", "Prázdné", "Prázdné"},
      {true, false, "junk line", "Czech", "Czech"},
      {true, true, "Vše", "", "All"},
      {true, true, "Filtr", "", "Filtr"},
      {true, false, "Vše", "Czech", "All"},
  };
  for (const Case& c : cases) {
    MessageCatalogue catalogue;
    if (c.loaded) {
      catalogue.SetMessages({"#WrongPwd=Wrong password.~Try again.", "#Vše=All", "junk line",
                             "#Empty=", "#wrongpwd=second"});
    }
    const std::string got =
        c.word ? catalogue.LookupWord(c.key) : catalogue.LookupText(c.key, c.fallback);
    EXPECT_EQ(got, c.wanted) << c.key << (c.loaded ? " loaded" : " Czech");
  }
}

TEST(MessageCatalogue, LanguageCode) {
  MessageCatalogue c;
  EXPECT_EQ(c.LanguageCode(), "CZ");
  c.SetLanguageCode("en");
  EXPECT_EQ(c.LanguageCode(), "EN");
  EXPECT_FALSE(c.IsCzech());
  c.SetLanguageCode("");
  EXPECT_TRUE(c.IsCzech());
}

TEST(FoldDiacritics, EveryListedLetterAndNothingElse) {
  EXPECT_EQ(FoldDiacritics("áäéěíóôúůýčďřšťňžľÁÄÉĚÍÓÔÚŮÝČĎŘŠŤŇŽĽ"),
            "aaeeioouuycdrstnzlAAEEIOOUUYCDRSTNZL");
  EXPECT_EQ(FoldDiacritics("ĺŕ ß €"), "ĺŕ ß €");
  EXPECT_EQ(FoldDiacritics("Žluťoučký kůň"), "Zlutoucky kun");
}

TEST(PointsNoun, CzechPlural) {
  MessageCatalogue c;
  struct Case {
    long long count;
    const char* noun;
  };
  const Case cases[] = {{1, "bod"}, {2, "body"}, {3, "body"}, {4, "body"},
                        {0, "bodů"}, {5, "bodů"}, {11, "bodů"}, {-1, "bodů"}};
  for (const auto& k : cases) EXPECT_EQ(PointsNoun(c, {}, k.count, false), k.noun) << k.count;
  EXPECT_EQ(PointsNoun(c, {}, 3, true), "3 body");
  EXPECT_EQ(PointsNoun(c, {"kredit", "kredity", "kreditů"}, 7, true), "7 kreditů");
}

}  // namespace
}  // namespace mirvo::text
