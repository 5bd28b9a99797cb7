// Folder rights, account bindings and statement kinds: the decisions, one small step each.
#include "supplier/access_rules.h"

#include <algorithm>

#include "config/customer_profile.h"
#include "text/ascii.h"

namespace mirvo::supplier {
namespace {

// One table serves both directions: ParseFolderRight matches a word ignoring ASCII case, and
// FolderRightName writes the name back.
constexpr std::pair<std::string_view, FolderRight> kRightNames[] = {
    {"none", FolderRight::None},
    {"read", FolderRight::Read},
    {"drop", FolderRight::Drop},
    {"full", FolderRight::Full},
};

// The client uploads an order under this extension and renames it when the upload is complete;
// only such a name may be renamed in a drop folder, so that a finished file stays where it is.
constexpr std::string_view kTemporaryUpload = ".$$$";

// A remote name split into its folder (lower case) and its file name (lower case).
struct RemoteName {
  std::vector<std::string> folder;
  std::string file;
};

// Example: "/Cenik/A.CEN" gives folder {"cenik"} and file "a.cen". A name holding "." or "..", or
// with no parts at all such as "/", gives nothing.
std::optional<RemoteName> SplitRemoteName(std::string_view name) {
  auto parts = FolderKey(name);
  if (!parts || parts->empty()) return std::nullopt;
  RemoteName out;
  out.file = std::move(parts->back());
  parts->pop_back();
  out.folder = std::move(*parts);
  return out;
}

// The root, an empty folder list, is written as "/"; {"a","b"} is written as "/a/b".
std::string FolderText(const std::vector<std::string>& folder) {
  std::string text;
  for (const std::string& part : folder) text += "/" + part;
  return text.empty() ? "/" : text;
}

bool StartsWith(const std::vector<std::string>& folder, const std::vector<std::string>& prefix) {
  // An empty prefix matches every folder, and the comparison goes part by part, so {"ab"} does not
  // start with {"a"}.
  return folder.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), folder.begin());
}

AccessDecision Allow(bool may_replace = false) {
  return AccessDecision{Refusal::None, may_replace, {}};
}

AccessDecision Refuse(Refusal refusal, std::string reason) {
  return AccessDecision{refusal, false, std::move(reason)};
}

AccessDecision RefuseRight(std::string_view command, const std::vector<std::string>& folder,
                           FolderRight right) {
  return Refuse(Refusal::Right, std::string(command) + " is not allowed in " + FolderText(folder) +
                                    " (right " + std::string(FolderRightName(right)) + ")");
}

// A bound account reaches nothing in the profile folder but its own profile, named as the client
// names it: the ID made safe for a file name, and ".dez".
bool ProfileAllowed(const AccessPolicy& policy, const std::string* customer,
                    const RemoteName& name) {
  // Accounts bound to no customer, a policy with no profile folder, and names outside that folder
  // all pass here and are left to the folder rights.
  if (customer == nullptr || policy.profiles.empty() || !StartsWith(name.folder, policy.profiles))
    return true;
  const std::string own = config::SafeFileNamePart(*customer);
  // Inside the profile folder, only the file directly in it with the account's own name passes.
  // For customer 123 and profile folder {"odb"}, "/odb/123.dez" passes, while "/odb/sub/123.dez"
  // and "/odb/124.dez" do not. An ID that SafeFileNamePart turns into nothing passes nothing.
  return !own.empty() && name.folder.size() == policy.profiles.size() &&
         name.file == text::AsciiLower(own + ".dez");
}

// Rename takes the file out of one folder and puts it into another (or the same): the first needs
// full, or drop for a temporary upload finished in its own folder; the second full, or drop for a
// name that does not exist yet.
AccessDecision DecideRename(const AccessPolicy& policy, const RemoteName& from,
                            const RemoteName& to) {
  const FolderRight from_right = policy.rights.For(from.folder);
  const FolderRight to_right = policy.rights.For(to.folder);
  // Example: in a drop folder "/in", renaming "/in/o.$$$" to "/in/o.txt" finishes an upload;
  // renaming it into another folder does not.
  const bool finishes_upload = from_right == FolderRight::Drop && from.folder == to.folder &&
                               from.file.ends_with(kTemporaryUpload);
  if (from_right != FolderRight::Full && !finishes_upload)
    return Refuse(Refusal::Right, "rename from " + FolderText(from.folder) + " (right " +
                                      std::string(FolderRightName(from_right)) +
                                      ") is allowed only for a temporary upload (" +
                                      std::string(kTemporaryUpload) + ") renamed in a drop folder");
  if (to_right != FolderRight::Full && to_right != FolderRight::Drop)
    return RefuseRight("rename", to.folder, to_right);
  // may_replace is true only when the target folder has full rights.
  return Allow(to_right == FolderRight::Full);
}

}  // namespace

std::optional<FolderRight> ParseFolderRight(std::string_view word) {
  for (const auto& [name, right] : kRightNames)
    if (text::EqualsIgnoringAsciiCase(word, name)) return right;
  return std::nullopt;
}

std::string_view FolderRightName(FolderRight right) {
  for (const auto& [name, r] : kRightNames)
    if (r == right) return name;
  return "none";
}

std::optional<std::vector<std::string>> FolderKey(std::string_view folder) {
  std::vector<std::string> parts;
  size_t pos = 0;
  // Looping up to and including the size gives the part after the last separator its turn. Empty
  // parts from doubled or trailing separators are skipped, so "//A\b/" gives {"a","b"} and an
  // empty string gives an empty list.
  while (pos <= folder.size()) {
    size_t end = folder.find_first_of("/\\", pos);
    if (end == std::string_view::npos) end = folder.size();
    const std::string_view part = folder.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;
    // A single "." or ".." anywhere rejects the whole name rather than being resolved.
    if (part == "." || part == "..") return std::nullopt;
    parts.push_back(text::AsciiLower(part));
  }
  return parts;
}

Status FolderRights::AddLine(std::string_view folder, std::string_view right_word) {
  const auto right = ParseFolderRight(right_word);
  if (!right)
    return Status::Error("unknown right \"" + std::string(right_word) +
                         "\" (read, drop, full or none)");
  // The word "default", in any ASCII case, sets the right for folders that no line matches, and it
  // may appear only once.
  if (text::EqualsIgnoringAsciiCase(folder, "default")) {
    if (default_) return Status::Error("the default right is given twice");
    default_ = *right;
    return Status::Ok();
  }
  auto key = FolderKey(folder);
  if (!key) return Status::Error("a folder name may not hold \".\" or \"..\"");
  // The root cannot be listed as a folder; it is reached only through "default".
  if (key->empty()) return Status::Error("no folder named (the area's root is \"default\")");
  // Folders are compared after splitting and lowering, so "/A/b" and "a\B" count as the same
  // folder.
  for (const auto& [configured, r] : folders_)
    if (configured == *key)
      return Status::Error("the folder " + FolderText(*key) + " is given twice");
  folders_.emplace_back(std::move(*key), *right);
  return Status::Ok();
}

FolderRight FolderRights::For(const std::vector<std::string>& folder) const {
  const std::pair<std::vector<std::string>, FolderRight>* best = nullptr;
  // The longest configured prefix wins: with {"a"} as drop and {"a","b"} as full, {"a","b","c"} is
  // full and {"a","c"} is drop.
  for (const auto& entry : folders_)
    if (StartsWith(folder, entry.first) &&
        (best == nullptr || entry.first.size() > best->first.size()))
      best = &entry;
  if (best != nullptr) return best->second;
  // With no matching line and no default line, a folder is readable.
  return default_.value_or(FolderRight::Read);
}

AccessDecision DecideFileCommand(const AccessPolicy& policy, std::string_view user,
                                 std::string_view command, std::string_view name,
                                 std::string_view target) {
  const auto remote = SplitRemoteName(name);
  if (!remote) return Refuse(Refusal::BadName, "invalid name");
  auto bound = policy.customers.find(std::string(user));
  const std::string* customer = bound == policy.customers.end() ? nullptr : &bound->second;
  // The profile check comes before the folder rights, so even full rights on the profile folder do
  // not reach another customer's profile.
  if (!ProfileAllowed(policy, customer, *remote))
    return Refuse(Refusal::Right,
                  "another customer's profile (account bound to " + *customer + ")");
  const FolderRight right = policy.rights.For(remote->folder);
  // Download needs read or full, upload needs drop or full, and delete needs full, so a drop
  // folder accepts files but gives none back.
  if (command == "download") {
    if (right == FolderRight::Read || right == FolderRight::Full) return Allow();
  } else if (command == "upload") {
    // Only an upload into a full folder may replace an existing file.
    if (right == FolderRight::Drop || right == FolderRight::Full)
      return Allow(right == FolderRight::Full);
  } else if (command == "delete") {
    if (right == FolderRight::Full) return Allow();
  } else if (command == "rename") {
    const auto to = SplitRemoteName(target);
    if (!to) return Refuse(Refusal::BadName, "invalid target name");
    // The target is checked as well, so a bound account cannot rename a file into another
    // customer's profile name.
    if (!ProfileAllowed(policy, customer, *to))
      return Refuse(Refusal::Right,
                    "another customer's profile (account bound to " + *customer + ")");
    return DecideRename(policy, *remote, *to);
  } else {
    return Refuse(Refusal::Right, "unknown file command");
  }
  // Reached when a known command lacks the right it needs.
  return RefuseRight(command, remote->folder, right);
}

AccessDecision DecideStatement(const AccessPolicy& policy, std::string_view user,
                               std::string_view command, const MatchedStatement& statement) {
  // Any command other than dbselect is held to writing statements.
  const StatementKind needed = command == "dbselect" ? StatementKind::Read : StatementKind::Write;
  if (statement.kind != needed)
    return Refuse(Refusal::Statement, needed == StatementKind::Read
                                          ? "dbselect runs reading statements only"
                                          : "dbupdate runs writing statements only");
  auto bound = policy.customers.find(std::string(user));
  // An account bound to no customer may run any statement of the right kind.
  if (bound == policy.customers.end()) return Allow();
  // Each value the statement marks as naming a customer must be text equal to the bound ID. A
  // number or another ID refuses the whole statement, while a statement with no such values
  // passes. at() throws for an index beyond the values.
  for (const size_t i : statement.customer_values) {
    const BoundValue& v = statement.values.at(i);
    if (v.kind != BoundValue::Kind::Text || v.text != bound->second)
      return Refuse(Refusal::Right, "the statement names another customer (account bound to " +
                                        bound->second + ")");
  }
  return Allow();
}

}  // namespace mirvo::supplier
