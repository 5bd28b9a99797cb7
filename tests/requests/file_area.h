// The supplier's file area played by the request channel's scripted transport, for the tests
// of SQL requests and of the dialogs that show them: uploads are stored, downloads answer what
// is stored, deletes remove; pack payloads can be written byte by byte.
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_transport.h"
#include "text/cp1250.h"

namespace mirvo::requests::testing {

using mirvo::testing::FakeReply;
using mirvo::testing::FakeTransport;
using mirvo::testing::RecordedExchange;

inline const std::string kServer = "https://server.test/mirvo";
inline const std::string kSecondServer = "https://zaloha.test/mirvo";

// The supplier's file area as the fake transport's script: uploads are stored, downloads answer
// what is stored (status 2 with a size when nothing is, as a busy server might announce), deletes
// remove. Uploads to the servers in `refusing` are refused.
class FileArea {
 public:
  explicit FileArea(FakeTransport& fake) {
    fake.AnswerWith([this](const RecordedExchange& x) { return Answer(x); });
  }
  std::map<std::string, std::string> files;
  std::vector<std::string> log;  // "command par1 url" per request
  std::set<std::string> refusing;
  // Progress steps before an upload is answered (a slow line, so that Cancel can come between).
  int upload_wait_steps = 0;
  // Replies that come before the file area's own (a slow answer, say).
  std::deque<FakeReply> next_downloads;

 private:
  FakeReply Answer(const RecordedExchange& x) {
    std::string command, path;
    for (const std::string& v : x.MirvoValues()) {
      if (v.rfind("command=", 0) == 0) command = v.substr(8);
      if (v.rfind("par1=", 0) == 0) path = text::Cp1250ToUtf8(v.substr(5));
    }
    log.push_back(command + " " + path + " " + x.url);
    if (command == "upload") {
      if (refusing.count(x.url)) return FakeReply::Answer({"status=3"});
      files[path] = x.body.value_or("");
      FakeReply stored = FakeReply::Answer({"status=0"});
      stored.wait_steps = upload_wait_steps;
      return stored;
    }
    if (command == "download") {
      if (!next_downloads.empty()) {
        FakeReply reply = next_downloads.front();
        next_downloads.pop_front();
        return reply;
      }
      auto it = files.find(path);
      if (it == files.end()) return FakeReply::Answer({"status=2", "size=7"});
      return FakeReply::Answer({"status=0", "size=" + std::to_string(it->second.size())},
                               it->second);
    }
    if (command == "delete") {
      files.erase(path);
      return FakeReply::Answer({"status=0"});
    }
    return FakeReply::Answer({"status=9"});
  }
};

// A pack payload written byte by byte, so that it can hold what the pack writer refuses.
inline std::string RawPack(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string directory;
  std::string bytes;
  for (const auto& [name, content] : members) {
    directory += text::Utf8ToCp1250(name) + "\xB6" + std::to_string(content.size()) +
                 "\xB6"
                 "1387166248\r\n";
    bytes += content;
  }
  const auto d = static_cast<uint32_t>(directory.size());
  std::string payload(4, '\0');
  std::memcpy(payload.data(), &d, 4);
  return payload + directory + bytes;
}

}  // namespace mirvo::requests::testing
