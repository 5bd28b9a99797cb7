// Demo supplier folders for the benchmarks: written once per run by the demo writer (the same
// generator as `mirvoctl demo`, fixed seed) into a temporary folder, and removed at the end.
#pragma once

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "mirvoctl/demo.h"
#include "securefile/securefile.h"
#include "text/user_prompts.h"

namespace mirvo::bench {

namespace fs = std::filesystem;

class DemoFolders {
 public:
  explicit DemoFolders(std::string_view name)
      : root_(fs::temp_directory_path() /
              ("mirvo_bench_" + std::string(name) + "_" + std::to_string(::getpid()))) {}
  ~DemoFolders() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  DemoFolders(const DemoFolders&) = delete;
  DemoFolders& operator=(const DemoFolders&) = delete;

  const securefile::SecureFiles& files() const { return files_; }

  // The folder of a demo supplier with `items` items.
  const fs::path& Folder(int items) {
    if (auto it = folders_.find(items); it != folders_.end()) return it->second;
    mirvoctl::DemoOptions options;
    options.sources = mirvoctl::DefaultDemoSources();
    options.target = root_ / std::to_string(items);
    options.items = items;
    options.seed = 20261212;
    if (Status s = mirvoctl::WriteDemoFolder(options, files_); !s) {
      std::fprintf(stderr, "demo folder: %s\n", s.message().c_str());
      std::abort();
    }
    return folders_.emplace(items, options.target).first->second;
  }

 private:
  fs::path root_;
  securefile::SecureFiles files_{securefile::PassphraseFromEnvironment()};
  std::map<int, fs::path> folders_;
};

// The CPU time of the process: steadier than the wall clock on a shared machine.
inline double CpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Prompts that answer nothing, for loads that must not stop for a user.
class SilentPrompts : public text::UserPrompts {
 public:
  bool ShowInfo(std::string_view) override { return true; }
  void ShowTyped(std::string_view, text::MessageType, int) override {}
  bool AskQuestion(std::string_view, int) override { return false; }
  text::Answer AskYesNoCancel(std::string_view, int) override { return text::Answer::Cancel; }
  std::optional<std::string> AskPassword(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  void ShowWait(bool, std::string_view) override {}
};

}  // namespace mirvo::bench
