#include "text/cp1250.h"

#include <gtest/gtest.h>

namespace mirvo::text {
namespace {

TEST(Cp1250, EveryByteSurvivesRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = Cp1250ToUtf8(all);
  EXPECT_EQ(Utf8ToCp1250(utf8), all);
  EXPECT_TRUE(IsCp1250Encodable(utf8));
}

TEST(Cp1250, KnownCharacters) {
  struct Case {
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {"\xB6", "\xC2\xB6"},                            // ¶, the field separator
      {"\x8A\x9A", "Šš"},
      {"\xC8\xE8\xD8\xF8", "ČčŘř"},
      {"\x8E\x9E", "Žž"},
      {"\x80", "€"},
      {"\xF9\xDA", "ůÚ"},
      {"\x81\x83\x88\x90\x98", "\xC2\x81\xC2\x83\xC2\x88\xC2\x90\xC2\x98"},  // unassigned bytes
      {"abc\r\n", "abc\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1250ToUtf8(c.bytes), c.utf8);
    EXPECT_EQ(Utf8ToCp1250(c.utf8), c.bytes);
  }
}

TEST(Cp1250, CharactersOutsideTheCodePage) {
  EXPECT_EQ(Utf8ToCp1250("a€→b"), "a\x80?b");
  EXPECT_EQ(Utf8ToCp1250("\xF0\x9F\x98\x80"), "?");  // an emoji is one character, one '?'
  EXPECT_FALSE(IsCp1250Encodable("→"));
}

TEST(Cp1250, MalformedUtf8IsKeptByteByByte) {
  // A stray lead byte and an overlong encoding are not decoded; nothing is dropped.
  EXPECT_EQ(Utf8ToCp1250("a\xC3"), "a\xC3");
  EXPECT_EQ(Utf8ToCp1250("\xC0\xAF"), "\xC0\xAF");
  EXPECT_FALSE(IsCp1250Encodable("a\xC3"));
}

}  // namespace
}  // namespace mirvo::text
