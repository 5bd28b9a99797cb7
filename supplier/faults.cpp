// Reading and counting down the fault switches.
#include "supplier/faults.h"

#include <algorithm>
#include <charconv>

#include "supplier/server_config.h"
#include "text/ascii.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

// The whole string must be a number: "12x" or an empty value gives `fallback`, so "delay_ms=abc"
// reads as 1000.
int ToInt(const std::string& s, int fallback) {
  int v = fallback;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() ? v : fallback;
}

// Takes one use of a count: -1 stays, a positive count goes down by one.
bool Take(int& count) {
  // Zero is off and takes nothing; -1 is never counted down, so it fires on every request.
  if (count == 0) return false;
  if (count > 0) --count;
  return true;
}

// The counted keys in the order the file is written back; `fallback` is taken for a value that is
// not a number.
struct FaultKey {
  std::string_view key;
  int FaultCounts::*count;
  int fallback;
};

// One table drives both reading and writing back; status_value and delay_ms are values, never
// passed to Take.
constexpr FaultKey kFaultKeys[] = {
    {"http500", &FaultCounts::http500, 0},       {"no_headers", &FaultCounts::no_headers, 0},
    {"status", &FaultCounts::status, 0},         {"status_value", &FaultCounts::status_value, 9},
    {"delay", &FaultCounts::delay, 0},           {"delay_ms", &FaultCounts::delay_ms, 1000},
    {"short_body", &FaultCounts::short_body, 0}, {"drop", &FaultCounts::drop, 0},
};

}  // namespace

FaultCounts ParseFaults(std::string_view ini_text) {
  FaultCounts f;
  for (const IniEntry& e : ParseIni(ini_text)) {
    if (e.section != "faults" || !e.has_value) continue;
    if (e.key == "command") f.command = text::AsciiLower(e.value);
    for (const FaultKey& k : kFaultKeys)
      if (e.key == k.key) f.*k.count = ToInt(e.value, k.fallback);
  }
  return f;
}

std::string FaultsToIni(const FaultCounts& f) {
  std::string s = "[faults]\n";
  for (const FaultKey& k : kFaultKeys)
    s += std::string(k.key) + "=" + std::to_string(f.*k.count) + "\n";
  if (!f.command.empty()) s += "command=" + f.command + "\n";
  return s;
}

FaultActions FaultSwitches::Next(std::string_view command) {
  std::lock_guard lock(mutex_);
  FaultActions a;
  auto bytes = text::ReadWholeFile(file_);
  // No file, or one that cannot be read: no faults.
  if (!bytes) return a;
  FaultCounts f = ParseFaults(*bytes);
  // A request of another command neither gets faults nor uses up a count.
  if (!f.command.empty() && f.command != text::AsciiLower(command)) return a;
  const FaultCounts before = f;
  a.http500 = Take(f.http500);
  a.no_headers = Take(f.no_headers);
  a.status = Take(f.status);
  a.status_value = f.status_value;
  // A negative delay_ms becomes zero, which any() does not count as a fault.
  if (Take(f.delay)) a.delay_ms = std::max(f.delay_ms, 0);
  a.short_body = Take(f.short_body);
  a.drop = Take(f.drop);
  // Written back only when a count went down (http500=2 becomes 1); with -1 counts alone the file
  // is left as it is. The rewrite keeps only the [faults] keys of the table and command.
  if (a.any() && FaultsToIni(before) != FaultsToIni(f))
    (void)text::WriteFileAtomic(file_, FaultsToIni(f));
  return a;
}

}  // namespace mirvo::supplier
