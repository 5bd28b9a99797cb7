/*
 * Checks the time and percentage arithmetic of transfer progress. FormatSpan turns a duration into
 * minutes and seconds, adding hours only when there are any. StartProgress fixes the start
 * instant, the caller fills BytesTotal and BytesDone, and UpdateProgressTimes derives Percent,
 * Elapsed, Remaining and their texts for a given instant.
 */
#include "channel/progress.h"

#include <gtest/gtest.h>

namespace mirvo::channel {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(TransferProgress, SpanTextsDropALeadingZeroHour) {
  const std::pair<milliseconds, const char*> cases[] = {
      {milliseconds(0), "00:00"},       {milliseconds(999), "00:00"},
      {seconds(309), "05:09"},          {seconds(3600 + 62 + 1), "01:01:03"},
      {seconds(30 * 3600), "30:00:00"},  // no wrap at a day
      {milliseconds(-5), "00:00"},
  };
  // span.count() in the failure message names the failing case in milliseconds.
  for (const auto& [span, text] : cases) EXPECT_EQ(FormatSpan(span), text) << span.count();
}

TEST(TransferProgress, PercentElapsedAndRemaining) {
  TransferProgress p;
  const auto start = SteadyClock::time_point{} + seconds(1000);
  StartProgress(p, start);
  p.BytesTotal = 1000;
  p.BytesDone = 250;
  // 250 of 1000 bytes in 10 s gives 25 %, and the other 750 bytes at the same rate take the
  // remaining 30 s.
  UpdateProgressTimes(p, start + seconds(10));
  EXPECT_EQ(p.Percent, 25);
  EXPECT_EQ(p.Elapsed, seconds(10));
  EXPECT_EQ(p.Remaining, seconds(30));
  EXPECT_EQ(p.ElapsedText, "00:10");
  EXPECT_EQ(p.RemainingText, "00:30");

  p.BytesDone = 1000;
  UpdateProgressTimes(p, start + seconds(40));
  EXPECT_EQ(p.Percent, 100);
  EXPECT_EQ(p.Remaining, milliseconds(0));

  // More bytes than announced: the percentage stops at 100, nothing goes negative.
  p.BytesDone = 1500;
  UpdateProgressTimes(p, start + seconds(41));
  EXPECT_EQ(p.Percent, 100);
  EXPECT_EQ(p.RemainingText, "00:00");
}

TEST(TransferProgress, NothingChangesBeforeBytesMove) {
  TransferProgress p;
  StartProgress(p, SteadyClock::time_point{});
  p.BytesTotal = 100;
  // While BytesDone is still 0 nothing is derived, not even the elapsed text.
  UpdateProgressTimes(p, SteadyClock::time_point{} + seconds(5));
  EXPECT_EQ(p.Percent, 0);
  EXPECT_EQ(p.ElapsedText, "");
  // Large transfers do not wrap around 32 bits.
  p.BytesTotal = uint64_t{6} << 30;
  p.BytesDone = uint64_t{3} << 30;
  UpdateProgressTimes(p, SteadyClock::time_point{} + seconds(5));
  EXPECT_EQ(p.Percent, 50);
}

}  // namespace
}  // namespace mirvo::channel
