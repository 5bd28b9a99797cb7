/*
 * Finds the program folder and turns relative names, given with "/" or "\" separators, into paths
 * beneath it. On a case-sensitive file system, a component that exists under a different case is
 * matched through a case-folded listing of its directory, and a component that does not exist
 * keeps its spelling, except that "Data", "Pic", "Obj" and "Tmp" get their canonical case.
 * Listings are cached per directory behind one mutex and rebuilt when the directory's modification
 * time changes. Locate chooses the folder, and every later Resolve call and CreateStandardFolders
 * works relative to it.
 */
#include "config/program_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "tables/text_lookups.h"

namespace mirvo::config {
namespace {

// When a component is not on disk these names take this exact spelling, so a request for "data"
// creates "Data".
constexpr std::string_view kCanonicalFolders[] = {"Data", "Pic", "Obj", "Tmp"};

// Uses full Unicode case folding, so "DATA", "data" and "Data" share one key, as do accented
// letters in either case.
std::string FoldKey(std::string_view name) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())))
      .foldCase(U_FOLD_CASE_DEFAULT)
      .toUTF8String(out);
  return out;
}

std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Creates the folder and any missing parents. Returns the absolute, normalised path, or the Czech
// error when either step fails.
Result<fs::path> EnsureFolder(const fs::path& folder) {
  std::error_code ec;
  const fs::path abs = fs::absolute(folder, ec);
  if (ec) return Result<fs::path>::Error("Nelze vytvořit adresář " + folder.string());
  if (!fs::is_directory(abs, ec)) {
    fs::create_directories(abs, ec);
    if (ec || !fs::is_directory(abs))
      return Result<fs::path>::Error("Nelze vytvořit adresář " + abs.string());
  }
  return abs.lexically_normal();
}

// Directory listings by folded name, kept while the directory's modification time stays the
// same, so that resolving many names in a large folder (pictures) does not list it every time.
struct ListingCache {
  struct Listing {
    fs::file_time_type mtime;
    std::unordered_map<std::string, std::string> by_key;  // folded name -> first name in order
  };
  std::mutex mutex;
  std::map<fs::path, Listing> listings;

  std::optional<std::string> Find(const fs::path& dir, std::string_view component) {
    std::error_code ec;
    // A directory whose modification time cannot be read is treated as having no match, so the
    // caller keeps the name as given.
    const auto mtime = fs::last_write_time(dir, ec);
    if (ec) return std::nullopt;
    std::lock_guard lock(mutex);
    auto it = listings.find(dir);
    if (it == listings.end() || it->second.mtime != mtime) {
      Listing listing;
      listing.mtime = mtime;
      std::vector<std::string> names;
      for (fs::directory_iterator d(dir, ec), end; !ec && d != end; d.increment(ec))
        names.push_back(d->path().filename().string());
      // Sorting before emplace makes the first name in byte order win among case variants: "DATA"
      // is kept over "Data", because "A" sorts before "a". A listing error ends the loop and keeps
      // the names read so far.
      std::sort(names.begin(), names.end());
      for (auto& n : names) listing.by_key.emplace(FoldKey(n), n);
      // With more than 64 cached directories, all of them are dropped at once to keep memory
      // bounded.
      if (listings.size() > 64) listings.clear();
      it = listings.insert_or_assign(dir, std::move(listing)).first;
    }
    const auto found = it->second.by_key.find(FoldKey(component));
    if (found == it->second.by_key.end()) return std::nullopt;
    return found->second;
  }
};

ListingCache& Cache() {
  // One cache is shared by every ProgramFolder, and its mutex guards concurrent Find calls.
  static ListingCache cache;
  return cache;
}

}  // namespace

ProgramFolder::ProgramFolder(fs::path root) {
  std::error_code ec;
  fs::path abs = fs::absolute(root, ec);
  // When the path cannot be made absolute it is kept as given, only normalised.
  root_ = (ec ? root : abs).lexically_normal();
  // "dir/" normalises to "dir/" with an empty file name; keep the folder itself.
  if (!root_.has_filename() && root_.has_parent_path() && root_ != root_.root_path())
    root_ = root_.parent_path();
}

Result<ProgramFolder> ProgramFolder::Locate(const std::optional<fs::path>& folder_arg,
                                            const fs::path& executable_dir) {
  // Order of choice: the argument, MIRVO_HOME, a writable executable folder, then
  // $XDG_DATA_HOME/mirvo or ~/.local/share/mirvo. The first two and the last are created when
  // missing.
  if (folder_arg && !folder_arg->empty()) {
    auto dir = EnsureFolder(*folder_arg);
    if (!dir) return dir.status();
    return ProgramFolder(*dir);
  }
  if (const std::string home = EnvOrEmpty("MIRVO_HOME"); !home.empty()) {
    auto dir = EnsureFolder(home);
    if (!dir) return dir.status();
    return ProgramFolder(*dir);
  }
  std::error_code ec;
  // The executable folder is never created. It is used only when it already exists and the process
  // can write to it.
  if (!executable_dir.empty() && fs::is_directory(executable_dir, ec) &&
      ::access(executable_dir.c_str(), W_OK) == 0)
    return ProgramFolder(executable_dir);
  fs::path data_home = EnvOrEmpty("XDG_DATA_HOME");
  // The base directory specification ignores relative values.
  if (data_home.empty() || data_home.is_relative()) {
    const std::string home = EnvOrEmpty("HOME");
    if (home.empty())
      return Result<ProgramFolder>::Error(
          "Nelze určit složku programu: zadejte --folder nebo MIRVO_HOME.");
    data_home = fs::path(home) / ".local" / "share";
  }
  auto dir = EnsureFolder(data_home / "mirvo");
  if (!dir) return dir.status();
  return ProgramFolder(*dir);
}

Result<fs::path> ProgramFolder::Resolve(std::string_view relative) const {
  const auto refuse = [&] {
    return Result<fs::path>::Error("Neplatný název souboru: \"" + std::string(relative) + "\"");
  };
  if (relative.find('\0') != std::string_view::npos) return refuse();
  if (!relative.empty() && (relative.front() == '/' || relative.front() == '\\')) return refuse();
  // Any second character ":" is refused, so a relative name like "a:b" fails as well.
  if (relative.size() >= 2 && relative[1] == ':') return refuse();  // "C:\…", "C:x"

  fs::path path = root_;
  bool exists = true;  // whether `path` still names something on disk
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view component = relative.substr(start, end - start);
    start = end + 1;
    // Empty and "." components are skipped, so "Data//c.dez" and "./Data/c.dez" resolve like
    // "Data/c.dez". A trailing separator ends the loop.
    if (component.empty() || component == ".") {
      if (end == relative.size()) break;
      continue;
    }
    if (component == "..") return refuse();

    std::string name(component);
    // After the first missing component, later components are not looked up, since nothing can
    // exist beneath it. For example, "data/new/x" with no "data" on disk becomes "Data/new/x".
    if (exists) {
      std::error_code ec;
      // symlink_status keeps a dangling link under its exact spelling rather than searching for a
      // case variant.
      if (fs::exists(fs::symlink_status(path / name, ec))) {
        // Exact spelling exists: take it.
      } else if (auto found = Cache().Find(path, component)) {
        name = *found;
      } else {
        exists = false;
      }
    }
    if (!exists) {
      for (std::string_view canonical : kCanonicalFolders)
        if (tables::EqualsIgnoringCase(canonical, component)) name = std::string(canonical);
    }
    path /= name;
    if (end == relative.size()) break;
  }
  return path;
}

fs::path ProgramFolder::ResolveOrEmpty(std::string_view relative) const {
  auto r = Resolve(relative);
  return r ? *r : fs::path();
}

Status ProgramFolder::CreateStandardFolders() const {
  for (std::string_view name :
       {std::string_view("Data"), std::string_view("Pic"), std::string_view("Obj")}) {
    const auto path = Resolve(name);
    if (!path) return path.status();
    std::error_code ec;
    if (fs::is_directory(*path, ec)) continue;
    fs::create_directory(*path, ec);
    if (ec || !fs::is_directory(*path))
      return Status::Error("Nelze vytvořit adresář " + path->string());
  }
  return Status::Ok();
}

}  // namespace mirvo::config
