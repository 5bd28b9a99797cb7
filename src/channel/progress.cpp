#include "channel/progress.h"

#include <cmath>
#include <cstdio>

namespace mirvo::channel {

std::string FormatSpan(std::chrono::milliseconds span) {
  using namespace std::chrono;
  if (span.count() < 0) span = milliseconds(0);
  const auto total = duration_cast<seconds>(span).count();
  const long long h = total / 3600;
  const long long m = (total / 60) % 60;
  const long long s = total % 60;
  char buffer[48];
  if (h == 0)
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", m, s);
  else
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", h, m, s);
  return buffer;
}

void UpdateProgressTimes(TransferProgress& p, SteadyClock::time_point now) {
  using namespace std::chrono;
  if (p.BytesTotal == 0 || p.BytesDone == 0) return;
  const double ratio = static_cast<double>(p.BytesDone) / static_cast<double>(p.BytesTotal);
  p.Percent = static_cast<int>(std::lround(std::min(ratio, 1.0) * 100.0));
  p.Elapsed = duration_cast<milliseconds>(now - p.StartTime);
  if (p.Elapsed.count() < 0) p.Elapsed = milliseconds(0);
  if (p.BytesDone >= p.BytesTotal) {
    p.Remaining = milliseconds(0);
  } else {
    const double left = static_cast<double>(p.BytesTotal - p.BytesDone) /
                        static_cast<double>(p.BytesDone) * static_cast<double>(p.Elapsed.count());
    p.Remaining = milliseconds(static_cast<int64_t>(std::llround(left)));
  }
  p.ElapsedText = FormatSpan(p.Elapsed);
  p.RemainingText = FormatSpan(p.Remaining);
}

void StartProgress(TransferProgress& p, SteadyClock::time_point now) {
  p = TransferProgress{};
  p.StartTime = now;
}

}  // namespace mirvo::channel
