// Helpers of the channel tests: a throw-away program folder with its settings file and supplier
// configuration, the channel over them, and scripted fakes of the dialogs and the logs.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "channel/https_channel.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "securefile/securefile.h"
#include "tables/ini_string_list.h"

#include "support/temp_files.h"

namespace mirvo::channel::testing {

namespace fs = std::filesystem;

using mirvo::testing::ReadFile;
using mirvo::testing::WriteFile;

// The names in a folder (to see that no temporary file was left behind).
inline std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A loopback port that nothing listens on: connections to it are refused at once.
inline int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class FakeErrorPrompt : public ConnectionErrorPrompt {
 public:
  bool AskRetry(const std::string& server_url) override {
    urls.push_back(server_url);
    if (answers.empty()) return false;
    const bool retry = answers.front();
    answers.pop_front();
    return retry;
  }
  std::deque<bool> answers;
  std::vector<std::string> urls;
};

class FakeProxyPrompt : public ProxyPrompt {
 public:
  std::optional<ProxyAccount> AskProxyAccount(std::string_view user,
                                              std::string_view password) override {
    shown.emplace_back(std::string(user), std::string(password));
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::optional<ProxyAccount>> answers;
  std::vector<std::pair<std::string, std::string>> shown;
};

class FakeLog : public ChannelLog {
 public:
  void WriteRequestLog(std::vector<std::string>& lines) override {
    request.insert(request.end(), lines.begin(), lines.end());
  }
  void LogCommandText(std::string_view text) override { command.emplace_back(text); }
  void LogCommandList(std::vector<std::string>& lines) override {
    command.insert(command.end(), lines.begin(), lines.end());
  }
  void LogDiagnosticNote(std::string_view text) override { notes.emplace_back(text); }
  std::string All() const {
    std::string all;
    for (const auto* list : {&request, &command, &notes})
      for (const std::string& line : *list) all += line + "\n";
    return all;
  }
  std::vector<std::string> request, command, notes;
};

// A program folder, its settings and the supplier's lists, and a channel over them that talks
// through `transport` (libcurl when none is given).
class ChannelHarness {
 public:
  explicit ChannelHarness(std::unique_ptr<HttpTransport> transport = nullptr)
      : files(securefile::PassphraseFromEnvironment()),
        settings(dir / "mirvo.ini"),
        channel(std::make_unique<HttpsChannel>(supplier, settings, files, ChannelOptions{},
                                               std::move(transport))) {
    channel->SetConnectionErrorPrompt(&error_prompt);
    channel->SetProxyPrompt(&proxy_prompt);
    channel->SetLog(&log);
  }

  // `ftp` and `klient`: "name=value" lines of the two sections.
  void Configure(const std::vector<std::string>& ftp, const std::vector<std::string>& klient = {}) {
    std::vector<std::string> lines = {"[FTP]"};
    lines.insert(lines.end(), ftp.begin(), ftp.end());
    lines.emplace_back("[Klient]");
    lines.insert(lines.end(), klient.begin(), klient.end());
    supplier.LoadFromList(tables::TINIStringList(lines));
    channel->RefreshActiveServer();
  }
  void Setup(std::string_view key, std::string_view value) {
    ASSERT_TRUE(settings.WriteString("Setup", key, value).ok());
  }
  HttpsChannel& Channel() { return *channel; }

  mirvo::testing::TempDir dir{"mirvo-channel"};
  securefile::SecureFiles files;
  config::SettingsFile settings;
  config::SupplierConfig supplier;
  FakeErrorPrompt error_prompt;
  FakeProxyPrompt proxy_prompt;
  FakeLog log;
  std::unique_ptr<HttpsChannel> channel;
};

}  // namespace mirvo::channel::testing
