// Who may do what on the server once the account is known: the right of each folder of the file
// area, accounts bound to one customer, and which statements each database command runs. Pure
// decisions on names and statements; the file area and the database act on them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "supplier/statements.h"
#include "text/result.h"

namespace mirvo::supplier {

// none: nothing; read: download; drop: upload a new name and finish a temporary upload by renaming
// it in its folder, nothing else (not even download: what one customer drops, another must not
// read); full: everything, replacing files included.
enum class FolderRight { None, Read, Drop, Full };

std::optional<FolderRight> ParseFolderRight(std::string_view word);
std::string_view FolderRightName(FolderRight right);

// A folder of the area as lower-case components ("Obj/Stare" -> {"obj", "stare"}); "\" is read as
// "/" and empty components are dropped. nullopt for "." or "..", which would name another folder.
std::optional<std::vector<std::string>> FolderKey(std::string_view folder);

// The folder rights: a folder has the right of its own line, else that of the nearest configured
// folder above it, else the default (read unless configured).
class FolderRights {
 public:
  // One line of [rights]: `default` or a folder, and a right word.
  Status AddLine(std::string_view folder, std::string_view right);
  FolderRight For(const std::vector<std::string>& folder) const;

 private:
  std::optional<FolderRight> default_;
  std::vector<std::pair<std::vector<std::string>, FolderRight>> folders_;
};

// The rights, the profile folder and the account bindings taken together.
struct AccessPolicy {
  FolderRights rights;
  std::vector<std::string> profiles;             // FolderKey of [area] profiles; empty: not set
  std::map<std::string, std::string> customers;  // account -> the customer ID it is bound to
};

enum class Refusal { None, BadName, Right, Statement };

struct AccessDecision {
  Refusal refusal = Refusal::None;
  bool may_replace = false;  // upload and rename: the target name may already exist
  std::string reason;        // why it was refused, for the server's log (English)
  bool allowed() const { return refusal == Refusal::None; }
};

// A file command (upload, download, rename, delete) on `name` (and `target` for rename).
AccessDecision DecideFileCommand(const AccessPolicy& policy, std::string_view user,
                                 std::string_view command, std::string_view name,
                                 std::string_view target = {});

// A matched statement under dbselect or dbupdate.
AccessDecision DecideStatement(const AccessPolicy& policy, std::string_view user,
                               std::string_view command, const MatchedStatement& statement);

}  // namespace mirvo::supplier
