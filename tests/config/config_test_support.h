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

namespace mirvo::config::testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "mirvo-config-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / fs::path(std::string(name)); }

 private:
  fs::path path_;
};

inline std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

inline void WriteFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
