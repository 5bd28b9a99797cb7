/*
 * Looks up timer rows by name and computes the TimerCasu panel text and the TimerDown progress
 * position.
 */
#include "app/timers.h"

#include <cmath>

#include "app/main_window.h"

namespace mirvo::app {

std::optional<TimerRow> FindTimer(std::string_view name) {
  for (const TimerRow& row : kMainWindowTimers)
    if (row.name == name) return row;
  return std::nullopt;
}

std::string TimerCasuText(const text::MessageCatalogue& messages, const LocalDateTime& now) {
  return TimePanelText(messages, now);
}

int DownloadProgressPercent(unsigned long long bytes_done, unsigned long long bytes_expected) {
  if (bytes_expected == 0) return 0;
  const double percent =
      std::round(static_cast<double>(bytes_done) / static_cast<double>(bytes_expected) * 100.0);
  // For example 1 of 3 bytes gives 33, 999 of 1000 rounds to 100, and more bytes than expected are
  // held at 100.
  if (percent <= 0) return 0;
  if (percent >= 100) return 100;
  return static_cast<int>(percent);
}

}  // namespace mirvo::app
