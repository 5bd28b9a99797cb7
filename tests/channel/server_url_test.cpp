#include "channel/server_url.h"

#include <gtest/gtest.h>

namespace mirvo::channel {
namespace {

// One table row: the text, the two option flags, and the exact string expected back.
struct UrlCase {
  const char* input;
  bool add_prefix;
  bool add_suffix;
  const char* expected;
};

TEST(NormalizeServerUrl, CompletesAndCleansAddresses) {
  const UrlCase cases[] = {
      {"host\\x", true, true, "https://host/x/mirvo"},
      {"https://host/mirvo/", true, true, "https://host/mirvo"},
      {"HTTPS://host/MIRVO", true, true, "HTTPS://host/MIRVO"},
      {"host", true, true, "https://host/mirvo"},
      {"host", false, true, "host/mirvo"},
      {"host", true, false, "https://host"},
      {"  http://host:8080/app  ", true, true, "http://host:8080/app/mirvo"},
      {"http://host/mirvo", true, true, "http://host/mirvo"},
      {"", true, true, ""},
      {"   ", true, true, ""},
      // Only one trailing slash goes.
      {"https://host//", true, true, "https://host//mirvo"},
      // The suffix is judged at the end only: a host that starts with "mirvo" keeps its path.
      {"https://mirvo.example/mirvo", true, true, "https://mirvo.example/mirvo"},
      {"mirvo.example", true, true, "https://mirvo.example/mirvo"},
      {"https://host/mirvoapp", true, true, "https://host/mirvoapp/mirvo"},
      {"https://host/mirvo/x", true, true, "https://host/mirvo/x/mirvo"},
  };
  for (const UrlCase& c : cases) {
    // The flags go into the options in field order: prefix first, then suffix.
    EXPECT_EQ(NormalizeServerUrl(c.input, {c.add_prefix, c.add_suffix}), c.expected)
        << "input \"" << c.input << "\"";
  }
}

TEST(NormalizeServerUrl, PlainHttpIsRecognisedInAnyCase) {
  EXPECT_TRUE(IsPlainHttp("http://host/mirvo"));
  // Leading spaces and upper case still count as plain HTTP, matching the trimming seen above.
  EXPECT_TRUE(IsPlainHttp(" HTTP://host"));
  EXPECT_FALSE(IsPlainHttp("https://host"));
  EXPECT_FALSE(IsPlainHttp("host"));
}

}  // namespace
}  // namespace mirvo::channel
