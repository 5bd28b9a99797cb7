// Fault switches for tests: "faults.ini" in the server's state folder, read again on every
// request, so that one running server can answer a whole test file, fault after fault.
//
//   [faults]
//   http500=N      answer HTTP 500, without running the command
//   no_headers=N   run the command, answer 200 without any x-mirvo header
//   status=N       run the command, answer with status=<status_value> (default 9)
//   delay=N        wait delay_ms milliseconds (default 1000) before answering
//   short_body=N   run the command, send a body shorter than its size= value
//   drop=N         run the command, then drop the connection without answering
//   command=NAME   when set, only requests of this command count and are affected
//
// N is how many of the next requests are affected (counted down and written back), -1 means every
// request until the file changes, 0 or a missing key means off.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

namespace mirvo::supplier {

struct FaultCounts {
  int http500 = 0;
  int no_headers = 0;
  int status = 0;
  int status_value = 9;
  int delay = 0;
  int delay_ms = 1000;
  int short_body = 0;
  int drop = 0;
  std::string command;  // lower case; empty: every command
};

// What one request gets.
struct FaultActions {
  bool http500 = false;
  bool no_headers = false;
  bool status = false;
  int status_value = 9;
  int delay_ms = 0;
  bool short_body = false;
  bool drop = false;
  bool any() const { return http500 || no_headers || status || delay_ms > 0 || short_body || drop; }
};

FaultCounts ParseFaults(std::string_view ini_text);
std::string FaultsToIni(const FaultCounts& faults);

class FaultSwitches {
 public:
  explicit FaultSwitches(std::filesystem::path file) : file_(std::move(file)) {}
  // Reads the file, takes this request's faults and writes the remaining counts back.
  FaultActions Next(std::string_view command);

 private:
  std::filesystem::path file_;
  std::mutex mutex_;
};

}  // namespace mirvo::supplier
