// The [server] limits: every key reaches its setting, and values that are no plain number in the
// key's range keep the server from starting.
#include <gtest/gtest.h>

#include "supplier/server_config.h"

namespace mirvo::supplier {
namespace {

using namespace std::chrono_literals;

// Every key gets a value that no other key shares, so a key that is wired to the wrong setting
// shows up as a mismatch on its own line.
TEST(ServerLimits, EveryKeyReachesItsSetting) {
  const auto c = ParseServerConfig(
      "[server]\nmax_connections=7\nmax_connections_per_address=3\nmax_header_fields=20\n"
      "max_header_bytes=2048\nmax_body_bytes=5\nmax_upload_bytes=123456789012\n"
      "handshake_timeout=4\nheader_timeout=5\nidle_timeout=6\nmin_bytes_per_second=77\n"
      "rate_window=8\nlogin_delay_ms=90\nmax_login_delay_ms=900\nio_threads=3\n"
      "worker_threads=9\n",
      "/tmp");
  ASSERT_TRUE(c.ok()) << c.message();
  const ServerLimits& l = c->limits;
  EXPECT_EQ(l.max_connections, 7);
  EXPECT_EQ(l.max_connections_per_address, 3);
  EXPECT_EQ(l.max_header_fields, 20);
  EXPECT_EQ(l.max_header_bytes, 2048u);
  EXPECT_EQ(l.max_body_bytes, 5u);
  // This value is above 2^32 (4294967296), so the setting has to hold more than 32 bits.
  EXPECT_EQ(l.max_upload_bytes, 123456789012u);
  EXPECT_EQ(l.handshake_timeout, 4s);
  EXPECT_EQ(l.header_timeout, 5s);
  EXPECT_EQ(l.idle_timeout, 6s);
  EXPECT_EQ(l.min_bytes_per_second, 77u);
  EXPECT_EQ(l.rate_window, 8s);
  // The two delay keys are read as milliseconds, while the timeout and rate_window keys are read
  // as seconds.
  EXPECT_EQ(l.login_delay, 90ms);
  EXPECT_EQ(l.max_login_delay, 900ms);
  EXPECT_EQ(l.io_threads, 3);
  EXPECT_EQ(l.worker_threads, 9);
}

TEST(ServerLimits, ValuesThatAreNotPlainNumbersInRangeAreRefused) {
  // Some entries are out of range: zero, negative, a header limit too small, or too many threads.
  // The others are not a plain number: an exponent, a unit suffix, an empty value, a leading blank
  // with trailing letters, or letters.
  const char* bad[] = {"max_connections=0",    "max_connections=-1", "max_connections=1e3",
                       "max_header_bytes=100", "idle_timeout=",      "idle_timeout=10s",
                       "max_body_bytes= 5x",   "io_threads=100000",  "rate_window=0",
                       "max_upload_bytes=abc"};
  for (const char* line : bad) {
    const auto c = ParseServerConfig(std::string("[server]\n") + line + "\n", "/tmp");
    EXPECT_FALSE(c.ok()) << line;
  }
  // Limits are [server] keys only.
  const auto elsewhere = ParseServerConfig("[area]\nmax_connections=0\n", "/tmp");
  ASSERT_TRUE(elsewhere.ok());
  // The same key in another section is ignored rather than refused: the limit keeps the default of
  // a value-initialised ServerLimits.
  EXPECT_EQ(elsewhere->limits.max_connections, ServerLimits{}.max_connections);
}

}  // namespace
}  // namespace mirvo::supplier
