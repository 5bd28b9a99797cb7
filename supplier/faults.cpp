// Reading and counting down the fault switches.
#include "supplier/faults.h"

#include <cctype>
#include <charconv>

#include "supplier/server_config.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

int ToInt(const std::string& s, int fallback) {
  int v = fallback;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() ? v : fallback;
}

// Takes one use of a count: -1 stays, a positive count goes down by one.
bool Take(int& count) {
  if (count == 0) return false;
  if (count > 0) --count;
  return true;
}

}  // namespace

FaultCounts ParseFaults(std::string_view ini_text) {
  FaultCounts f;
  for (const IniEntry& e : ParseIni(ini_text)) {
    if (e.section != "faults") continue;
    if (e.key == "http500")
      f.http500 = ToInt(e.value, 0);
    else if (e.key == "no_headers")
      f.no_headers = ToInt(e.value, 0);
    else if (e.key == "status")
      f.status = ToInt(e.value, 0);
    else if (e.key == "status_value")
      f.status_value = ToInt(e.value, 9);
    else if (e.key == "delay")
      f.delay = ToInt(e.value, 0);
    else if (e.key == "delay_ms")
      f.delay_ms = ToInt(e.value, 1000);
    else if (e.key == "short_body")
      f.short_body = ToInt(e.value, 0);
    else if (e.key == "drop")
      f.drop = ToInt(e.value, 0);
    else if (e.key == "command") {
      f.command = e.value;
      for (char& c : f.command) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return f;
}

std::string FaultsToIni(const FaultCounts& f) {
  std::string s = "[faults]\n";
  s += "http500=" + std::to_string(f.http500) + "\n";
  s += "no_headers=" + std::to_string(f.no_headers) + "\n";
  s += "status=" + std::to_string(f.status) + "\n";
  s += "status_value=" + std::to_string(f.status_value) + "\n";
  s += "delay=" + std::to_string(f.delay) + "\n";
  s += "delay_ms=" + std::to_string(f.delay_ms) + "\n";
  s += "short_body=" + std::to_string(f.short_body) + "\n";
  s += "drop=" + std::to_string(f.drop) + "\n";
  if (!f.command.empty()) s += "command=" + f.command + "\n";
  return s;
}

FaultActions FaultSwitches::Next(std::string_view command) {
  std::lock_guard lock(mutex_);
  FaultActions a;
  auto bytes = text::ReadWholeFile(file_);
  if (!bytes) return a;
  FaultCounts f = ParseFaults(*bytes);
  std::string cmd(command);
  for (char& c : cmd) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!f.command.empty() && f.command != cmd) return a;
  const FaultCounts before = f;
  a.http500 = Take(f.http500);
  a.no_headers = Take(f.no_headers);
  a.status = Take(f.status);
  a.status_value = f.status_value;
  if (Take(f.delay)) a.delay_ms = std::max(f.delay_ms, 0);
  a.short_body = Take(f.short_body);
  a.drop = Take(f.drop);
  if (a.any() && FaultsToIni(before) != FaultsToIni(f))
    (void)text::WriteFileAtomic(file_, FaultsToIni(f));
  return a;
}

}  // namespace mirvo::supplier
