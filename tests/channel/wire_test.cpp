#include "channel/wire.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>

#include "securefile/securefile.h"

namespace mirvo::channel {
namespace {

// A zlib stream of a 4-byte little-endian `announced` length followed by `content`.
std::string SelectBody(uint32_t announced, std::string_view content) {
  std::string raw(4, '\0');
  for (int i = 0; i < 4; ++i)
    raw[static_cast<size_t>(i)] = static_cast<char>((announced >> (8 * i)) & 0xFF);
  raw.append(content);
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  EXPECT_EQ(
      compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 6),
      Z_OK);
  out.resize(size);
  return out;
}

TEST(RequestHeaders, HttpsLinesGoInListOrderAsWindows1250) {
  securefile::SecureFiles files("heslo");
  auto values =
      BuildHeaderValues({"command=download", "user=Žluťoučký kůň", "par1=/a/b.dez"}, false, files);
  ASSERT_TRUE(values.ok()) << values.message();
  ASSERT_EQ(values->size(), 3u);
  EXPECT_EQ((*values)[0], "command=download");
  EXPECT_EQ((*values)[1], "user=\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2");
  EXPECT_EQ((*values)[2], "par1=/a/b.dez");
}

TEST(RequestHeaders, PlainHttpSealsAllLinesIntoOne) {
  securefile::SecureFiles files("heslo");
  auto values = BuildHeaderValues({"command=rename", "par1=a", "par2=č"}, true, files);
  ASSERT_TRUE(values.ok());
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ((*values)[0].find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(files.UnsealText((*values)[0]), "command=rename\r\npar1=a\r\npar2=č\r\n");
}

TEST(RequestHeaders, LineBreaksAndNulInsideAValueAreRefused) {
  securefile::SecureFiles files("heslo");
  const std::string bad_values[] = {"par1=a\r\nx-mirvo: user=admin", "par1=a\nb", "par1=a\rb",
                                    std::string("par1=a\0b", 8)};
  for (const std::string& bad : bad_values) {
    for (bool plain : {false, true}) {
      auto values = BuildHeaderValues({"command=delete", bad}, plain, files);
      EXPECT_FALSE(values.ok()) << bad;
      EXPECT_NE(values.message().find("par1"), std::string::npos);
    }
  }
  // The tab and every other byte of a value pass unchanged.
  EXPECT_TRUE(BuildHeaderValues({"SQL=select\t1 ° x"}, false, files).ok());
}

TEST(AnswerHeaders, NameInAnyCaseAndBlanksAroundTheValue) {
  const std::vector<std::string> raw = {
      "Content-Length: 12",          "X-Mirvo:   status=0  \r\n", "x-mirvo: size=12",
      "X-MIRVO:date=1234",           "x-mirvo-other: status=5",   "Server: x-mirvo: status=7",
      "x-mirvo: result=Hotovo \x9A",
  };
  const Lines answers = ParseAnswerLines(raw);
  EXPECT_EQ(answers, (Lines{"status=0", "size=12", "date=1234", "result=Hotovo š"}));
  EXPECT_EQ(ValueOf(answers, "STATUS"), "0");
  EXPECT_EQ(AnswerSize(answers), 12u);
  EXPECT_TRUE(StatusOk(answers));
  EXPECT_TRUE(ParseAnswerLines({"Content-Type: text/html", "Server: test"}).empty());
}

TEST(AnswerHeaders, SizeAndStatusOfOddAnswers) {
  EXPECT_EQ(AnswerSize({"size=-5"}), 0u);
  EXPECT_EQ(AnswerSize({"size=abc"}), 0u);
  EXPECT_EQ(AnswerSize({}), 0u);
  EXPECT_EQ(AnswerSize({"size=5000000000"}), 5000000000u);
  EXPECT_FALSE(StatusOk({"status=1"}));
  EXPECT_FALSE(StatusOk({"status="}));
  EXPECT_FALSE(StatusOk({"size=0"}));
  EXPECT_FALSE(StatusOk({"status=00"}));
}

TEST(AnswerHeaders, WhenARequestCountsAsAnswered) {
  struct Case {
    long http;
    Lines answers;
    bool dbselect;
    bool system;
    bool expected;
  };
  const Case cases[] = {
      {200, {"status=0"}, false, false, true},
      {200, {"status=3"}, false, false, true},  // answered; the command decides on status
      {200, {}, false, false, false},
      {500, {"status=0"}, false, false, false},
      {200, {"status=0", "size=0"}, true, true, false},
      {200, {"status=0", "size=0"}, true, false, true},
      {200, {"status=0", "size=10"}, true, true, true},
      {200, {"status=0"}, true, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RequestAnswered(c.http, c.answers, c.dbselect, c.system), c.expected)
        << c.http << " dbselect=" << c.dbselect << " system=" << c.system;
}

TEST(AnswerHeaders, SetValueReplacesOrAppends) {
  Lines list = {"PAR1=x", "SQL=select"};
  SetValueOf(list, "par1", "db");
  SetValueOf(list, "FBUser", "sysdba");
  EXPECT_EQ(list, (Lines{"PAR1=db", "SQL=select", "FBUser=sysdba"}));
}

TEST(SelectBody, DecodesTheCompressedPayload) {
  const std::string content = "table stream bytes \x01\x02\x03";
  auto body = securefile::SecureFiles::Compress(content);
  ASSERT_TRUE(body.ok());
  auto decoded = DecodeSelectBody(*body);
  ASSERT_TRUE(decoded.ok()) << decoded.message();
  EXPECT_EQ(*decoded, content);
  EXPECT_EQ(*DecodeSelectBody(SelectBody(0, "")), "");
}

TEST(SelectBody, LyingLengthsAndBrokenStreamsAreErrors) {
  const std::string content(5000, 'a');
  const std::string good = SelectBody(5000, content);
  const std::string broken_middle = [&] {
    std::string b = good;
    b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x55);
    return b;
  }();
  const std::pair<std::string, const char*> cases[] = {
      {SelectBody(0xFFFFFFF0u, content), "length far beyond what the body can hold"},
      {SelectBody(6000, content), "length longer than the content"},
      {SelectBody(4000, content), "content longer than its length"},
      {good.substr(0, good.size() - 6), "truncated stream"},
      {broken_middle, "damaged stream"},
      {std::string("not zlib at all"), "garbage"},
      {good.substr(0, 3), "shorter than the length"},
  };
  for (const auto& [body, what] : cases) {
    auto decoded = DecodeSelectBody(body);
    EXPECT_FALSE(decoded.ok()) << what;
  }
  EXPECT_TRUE(DecodeSelectBody(good).ok());
}

TEST(UpdateSql, TravelsOnOneLine) {
  EXPECT_EQ(FlattenUpdateSql("update a\r\nset b = 1\n where c\r"), "update a°set b = 1 where c°");
}

TEST(LogMasking, SecretsNeverReachALine) {
  const std::pair<const char*, const char*> cases[] = {
      {"pwd=tajne", "pwd=****"},
      {"FBPwd=masterkey", "FBPwd=****"},
      {"Heslo=x¶y", "Heslo=****"},
      {"ProxyPass: abc", "ProxyPass: ****"},
      {"Parametry: pwd=tajne", "Parametry: pwd=****"},
      {"HttpsSATestDefPwd=a-b*c", "HttpsSATestDefPwd=****"},
      {"user=jan", "user=jan"},
      {"pwd=", "pwd="},
      {"URL: https://jan:tajne@host/mirvo", "URL: https://jan:****@host/mirvo"},
      {"URL: https://host:443/mirvo", "URL: https://host:443/mirvo"},
      {"SQL=select * from x", "SQL=select * from x"},
  };
  for (const auto& [line, masked] : cases) EXPECT_EQ(MaskLine(line), masked) << line;
}

TEST(DosDates, ReadAsUtcBothWays) {
  using namespace std::chrono;
  // 14.5.2021 10:20:30 UTC
  const sys_seconds when = sys_days(year(2021) / 5 / 14) + hours(10) + minutes(20) + seconds(30);
  const auto file_time = file_clock::from_sys(when);
  const auto dos = DosDateTimeOf(file_time);
  ASSERT_TRUE(dos.has_value());
  const uint32_t expected =
      (((2021u - 1980u) << 9 | 5u << 5 | 14u) << 16) | (10u << 11 | 20u << 5 | 15u);
  EXPECT_EQ(*dos, expected);
  auto back = FileTimeOfDos(*dos);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(file_clock::to_sys(*back), when);
  EXPECT_FALSE(FileTimeOfDos(0).has_value());                // day 0, month 0
  EXPECT_FALSE(FileTimeOfDos(expected | 0x1F).has_value());  // second 62
  EXPECT_FALSE(
      DosDateTimeOf(file_clock::from_sys(sys_seconds(sys_days(year(1970) / 1 / 1)))).has_value());
}

}  // namespace
}  // namespace mirvo::channel
