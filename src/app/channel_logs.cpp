#include "app/channel_logs.h"

namespace mirvo::app {
namespace {

// A failed log write never fails a request: the writers report nothing further here.
class LogsChannelLog : public channel::ChannelLog {
 public:
  explicit LogsChannelLog(Logs& logs) : logs_(logs) {}

  void WriteRequestLog(std::vector<std::string>& lines) override {
    (void)logs_.WriteRequestLog(lines);
  }
  void LogCommandText(std::string_view text) override { (void)logs_.LogCommandText(text); }
  void LogCommandList(std::vector<std::string>& lines) override {
    (void)logs_.LogCommandList(lines);
  }
  void LogDiagnosticNote(std::string_view text) override { (void)logs_.LogDiagnosticNote(text); }

 private:
  Logs& logs_;
};

}  // namespace

std::unique_ptr<channel::ChannelLog> MakeChannelLog(Logs& logs) {
  return std::make_unique<LogsChannelLog>(logs);
}

}  // namespace mirvo::app
