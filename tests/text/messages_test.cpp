#include "text/messages.h"

#include <gtest/gtest.h>

namespace mirvo::text {
namespace {

TEST(MessageCatalogue, LookupWithFallback) {
  MessageCatalogue c;
  EXPECT_EQ(c.LookupText("WrongPwd", "Špatné heslo."), "Špatné heslo.");
  c.SetMessages({"#WrongPwd=Wrong password.~Try again.", "#Vše=All", "junk line", "#Empty=",
                 "#wrongpwd=second"});
  EXPECT_EQ(c.LookupText("WrongPwd", "x"), "Wrong password.\r\nTry again.");
  EXPECT_EQ(c.LookupText("WRONGPWD", "x"), "Wrong password.\r\nTry again.");
  EXPECT_EQ(c.LookupWord("Vše"), "All");
  EXPECT_EQ(c.LookupWord("Filtr"), "Filtr");
  EXPECT_EQ(c.LookupText("Empty", "Prázdné"), "Prázdné");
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
