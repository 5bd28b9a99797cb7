// The main window's eight timers as data: the Qt layer creates one QTimer per row and calls the
// task's logic when it fires. Nothing here waits or sleeps.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/regional.h"
#include "text/messages.h"

namespace mirvo::app {

struct TimerRow {
  std::string_view name;
  int interval_ms;
  bool active_at_creation;
  std::string_view task;
};

namespace timer {
inline constexpr std::string_view kTimerCasu = "TimerCasu";
inline constexpr std::string_view kPripojeniTimer = "PripojeniTimer";
inline constexpr std::string_view kTimerExitAppli = "TimerExitAppli";
inline constexpr std::string_view kOdpojitTimer = "OdpojitTimer";
inline constexpr std::string_view kBannerTimer = "BannerTimer";
inline constexpr std::string_view kTimerDown = "TimerDown";
inline constexpr std::string_view kAktualizovatStavyAuto = "AktualizovatStavyAuto";
inline constexpr std::string_view kKontrolaAuto = "KontrolaAuto";
}  // namespace timer

// `PripojeniTimer` is started by the first connection check at start-up, not at creation.
// `AktualizovatStavyAuto` and `KontrolaAuto` run at 1000 ms unless the supplier's stock-update
// settings give another interval.
inline constexpr std::array<TimerRow, 8> kMainWindowTimers = {{
    {timer::kTimerCasu, 500, true, "time in status panel 0; ends a pending grid drag"},
    {timer::kPripojeniTimer, 3000, false, "connection watch"},
    {timer::kTimerExitAppli, 200, false, "ends the program"},
    {timer::kOdpojitTimer, 200, false, "disconnect and price-list step machine"},
    {timer::kBannerTimer, 50, false, "banner animation of the points panel"},
    {timer::kTimerDown, 100, false, "progress of an attachment download"},
    {timer::kAktualizovatStavyAuto, 1000, false, "periodic stock update"},
    {timer::kKontrolaAuto, 1000, false, "warning when the stock update is overdue"},
}};

// The row of a timer; nullopt for an unknown name.
std::optional<TimerRow> FindTimer(std::string_view name);

// `TimerCasu`: the text of status panel 0 at this moment.
std::string TimerCasuText(const text::MessageCatalogue& messages, const LocalDateTime& now);

// `TimerDown`: the progress bar position, bytes done ÷ bytes expected × 100, rounded and kept
// within 0..100; 0 while nothing is expected.
int DownloadProgressPercent(unsigned long long bytes_done, unsigned long long bytes_expected);

}  // namespace mirvo::app
