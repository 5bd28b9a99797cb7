// The shared transfer progress that the download dialogs read on their timers: bytes done and
// expected, the percentage, and the elapsed and remaining time with their texts.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace mirvo::channel {

using SteadyClock = std::chrono::steady_clock;

struct TransferProgress {
  // 64-bit counts: a price-list pack or a program file beyond 4 GB must not wrap around.
  uint64_t BytesDone = 0;
  uint64_t BytesTotal = 0;
  int Percent = 0;  // 0 … 100
  SteadyClock::time_point StartTime{};
  std::chrono::milliseconds Elapsed{0};
  std::chrono::milliseconds Remaining{0};
  std::string ElapsedText;
  std::string RemainingText;
};

// "hh:mm:ss" with a leading "00:" removed ("05:09", "01:02:03"); hours go beyond 23 rather than
// wrapping round to a day.
std::string FormatSpan(std::chrono::milliseconds span);

// With `BytesTotal` and `BytesDone` both non-zero: `Percent` = done / total × 100 rounded (at
// most 100), `Elapsed` = now − `StartTime`, `Remaining` = (total − done) / done × `Elapsed` (0
// once done reaches total), and both texts. Otherwise nothing changes.
void UpdateProgressTimes(TransferProgress& progress, SteadyClock::time_point now);

// A fresh transfer started at `now`.
void StartProgress(TransferProgress& progress, SteadyClock::time_point now);

}  // namespace mirvo::channel
