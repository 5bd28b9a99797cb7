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

// Plain text is copied in runs; a letter of the code page at any place of a run, and runs of
// every length around it, come out as they would byte by byte.
TEST(Cp1250, LettersAtEveryPlaceOfAPlainRun) {
  for (size_t before = 0; before < 20; ++before) {
    for (size_t after : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{16}}) {
      const std::string bytes =
          std::string(before, 'a') + "\xE8" + std::string(after, 'b') + "\x80";
      const std::string expected =
          std::string(before, 'a') + "\xC4\x8D" + std::string(after, 'b') + "\xE2\x82\xAC";
      EXPECT_EQ(Cp1250ToUtf8(bytes), expected) << before << " " << after;
    }
  }
  EXPECT_EQ(Cp1250ToUtf8(std::string(33, 'x')), std::string(33, 'x'));
  // A whole file at once, larger than the buffer kept for lines, and a line after it.
  std::string file, expected;
  for (int i = 0; i < 40000; ++i) {
    file +=
        "\x80"
        "ab";
    expected +=
        "\xE2\x82\xAC"
        "ab";
  }
  EXPECT_EQ(Cp1250ToUtf8(file), expected);
  EXPECT_EQ(Cp1250ToUtf8("\x8A"), "\xC5\xA0");
}

TEST(Cp1250, KnownCharacters) {
  struct Case {
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {"\xB6", "\xC2\xB6"},  // ¶, the field separator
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
