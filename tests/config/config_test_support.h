// Helpers of the configuration tests: a fresh program folder per test, file access, and the
// container cipher the supplier's files are sealed with.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "config/program_folder.h"
#include "securefile/securefile.h"
#include "tables/ini_string_list.h"

#include "support/temp_files.h"

namespace mirvo::config::testing {

namespace fs = std::filesystem;

// Every test folder of this suite is named "mirvo-config-…".
class TempDir : public mirvo::testing::TempDir {
 public:
  TempDir() : mirvo::testing::TempDir("mirvo-config") {}
};
using mirvo::testing::ReadFile;
using mirvo::testing::WriteFile;

inline unsigned FileMode(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = std::string(old);
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

inline const securefile::SecureFiles& TestCipher() {
  static const securefile::SecureFiles files("test passphrase of the configuration tests");
  return files;
}

// A compressed list (supplier configuration, profile, language file) from its lines.
inline void SaveZipList(const fs::path& file, const std::vector<std::string>& lines) {
  fs::create_directories(file.parent_path());
  tables::TINIStringList list(lines);
  ASSERT_TRUE(list.SaveToZIPDes(TestCipher(), file).ok());
}

inline void SavePlainList(const fs::path& file, const std::vector<std::string>& lines) {
  fs::create_directories(file.parent_path());
  tables::TINIStringList list(lines);
  ASSERT_TRUE(list.SaveToDes(TestCipher(), file).ok());
}

}  // namespace mirvo::config::testing
