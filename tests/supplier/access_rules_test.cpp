// The access decisions: folder rights by the nearest configured folder, each file command under
// each right, bound accounts and their own profile, and statements by kind and customer.
#include "supplier/access_rules.h"

#include <gtest/gtest.h>

namespace mirvo::supplier {
namespace {

using F = FolderRight;

FolderRights Rights(std::initializer_list<std::pair<const char*, const char*>> lines) {
  FolderRights rights;
  for (const auto& [folder, right] : lines) {
    const Status s = rights.AddLine(folder, right);
    EXPECT_TRUE(s.ok()) << folder << "=" << right << ": " << s.message();
  }
  return rights;
}

TEST(FolderRights, TheNearestConfiguredFolderDecides) {
  const FolderRights rights =
      Rights({{"Obj", "drop"}, {"obj/Archiv", "none"}, {"/A\\b/", "FULL"}, {"Cenik", "read"}});
  const struct {
    std::vector<std::string> folder;  // as FolderKey gives it: lower case
    FolderRight expected;
  } cases[] = {
      {{"obj"}, F::Drop},
      {{"obj", "archiv"}, F::None},
      {{"obj", "archiv", "2023"}, F::None},
      {{"obj", "archivy"}, F::Drop},  // whole folder names, not a text prefix
      {{"obj", "nove"}, F::Drop},
      {{"a", "b"}, F::Full},
      {{"a"}, F::Read},  // the default: read when not configured
      {{}, F::Read},     // the area's root
      {{"cenik"}, F::Read},
      {{"objx"}, F::Read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.folder));
    EXPECT_EQ(rights.For(c.folder), c.expected);
  }
  EXPECT_EQ(Rights({{"default", "none"}}).For({"anything"}), F::None);
  EXPECT_EQ(Rights({{"Default", "full"}, {"x", "read"}}).For({}), F::Full);
}

TEST(FolderRights, RefusesLinesThatCouldMeanSomethingElse) {
  const struct {
    const char* folder;
    const char* right;
    const char* message_part;
  } cases[] = {
      {"Obj", "write", "unknown right \"write\""},
      {"Obj", "", "unknown right"},
      {"Obj", "read,drop", "unknown right"},
      {"../Obj", "full", "\"..\""},
      {"Obj/./x", "full", "\".\""},
      {"/", "full", "no folder"},
      {"", "full", "no folder"},
  };
  for (const auto& c : cases) {
    FolderRights rights;
    const Status s = rights.AddLine(c.folder, c.right);
    EXPECT_FALSE(s.ok()) << c.folder << "=" << c.right;
    EXPECT_NE(s.message().find(c.message_part), std::string::npos) << s.message();
  }
  // Given twice, in any spelling of the same folder: which one was meant?
  FolderRights twice;
  ASSERT_TRUE(twice.AddLine("Obj/Stare", "drop").ok());
  EXPECT_FALSE(twice.AddLine("\\obj\\STARE\\", "full").ok());
  ASSERT_TRUE(twice.AddLine("default", "read").ok());
  EXPECT_FALSE(twice.AddLine("DEFAULT", "none").ok());
}

AccessPolicy Policy() {
  AccessPolicy p;
  p.rights = Rights({{"R", "read"},
                     {"D", "drop"},
                     {"F", "full"},
                     {"N", "none"},
                     {"F/Inbox", "drop"},
                     {"Odb", "read"},
                     {"Scratch", "full"}});
  p.profiles = *FolderKey("Odb");
  p.customers = {{"k7", "1001"}, {"k8", "Dvořák/8"}};
  return p;
}

struct FileCase {
  const char* user;
  const char* command;
  const char* name;
  const char* target;
  Refusal refusal;
  bool may_replace = false;
};

TEST(DecideFileCommand, EachCommandUnderEachRight) {
  const AccessPolicy policy = Policy();
  constexpr Refusal ok = Refusal::None, right = Refusal::Right, name = Refusal::BadName;
  const FileCase cases[] = {
      // download: read and full
      {"u", "download", "/R/a.txt", "", ok},
      {"u", "download", "/D/a.txt", "", right},  // a drop folder hands nothing out
      {"u", "download", "/F/a.txt", "", ok},
      {"u", "download", "/N/a.txt", "", right},
      {"u", "download", "/other/a.txt", "", ok},  // the default: read
      {"u", "download", "/a.txt", "", ok},        // the root has the default too
      // upload: drop (new names only) and full (replacing too)
      {"u", "upload", "/R/a.txt", "", right},
      {"u", "upload", "/D/a.$$$", "", ok, false},
      {"u", "upload", "d\\a.obj", "", ok, false},
      {"u", "upload", "/F/a.txt", "", ok, true},
      {"u", "upload", "/F/Inbox/a.txt", "", ok, false},  // the nearer folder decides
      {"u", "upload", "/f/INBOX/deeper/a.txt", "", ok, false},
      {"u", "upload", "/N/a.txt", "", right},
      {"u", "upload", "/a.txt", "", right},
      // delete: full only
      {"u", "delete", "/R/a.txt", "", right},
      {"u", "delete", "/D/a.obj", "", right},
      {"u", "delete", "/F/a.txt", "", ok},
      {"u", "delete", "/F/Inbox/a.txt", "", right},
      {"u", "delete", "/N/a.txt", "", right},
      // rename: a temporary upload finished in its drop folder, anything between full folders
      {"u", "rename", "/D/a.$$$", "/D/a.obj", ok, false},
      {"u", "rename", "/d/A.$$$", "/D/a.des", ok, false},
      {"u", "rename", "/D/a.obj", "/D/b.obj", right},  // a finished file stays
      {"u", "rename", "/D/a.$$$", "/F/a.obj", right},  // and only within its folder
      {"u", "rename", "/D/a.$$$", "/D/sub/a.obj", right},
      {"u", "rename", "/R/a.$$$", "/R/a.obj", right},
      {"u", "rename", "/N/a.$$$", "/N/a.obj", right},
      {"u", "rename", "/F/a.txt", "/F/b.txt", ok, true},
      {"u", "rename", "/F/a.txt", "/Scratch/b.txt", ok, true},
      {"u", "rename", "/F/a.txt", "/D/b.obj", ok, false},  // dropped: a new name only
      {"u", "rename", "/F/a.txt", "/R/b.txt", right},
      {"u", "rename", "/R/a.txt", "/F/b.txt", right},
      // names that could point elsewhere are refused before any right is looked at
      {"u", "download", "/F/../R/a.txt", "", name},
      {"u", "upload", "/F/./a.txt", "", name},
      {"u", "rename", "/F/a.txt", "/F/../N/a.txt", name},
      {"u", "download", "/", "", name},
      {"u", "unknown", "/F/a.txt", "", right},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.name + " " + c.target);
    const AccessDecision d = DecideFileCommand(policy, c.user, c.command, c.name, c.target);
    EXPECT_EQ(d.refusal, c.refusal) << d.reason;
    EXPECT_EQ(d.may_replace, c.may_replace);
    EXPECT_EQ(d.reason.empty(), d.allowed());
  }
}

TEST(DecideFileCommand, ABoundAccountReachesOnlyItsOwnProfile) {
  const AccessPolicy policy = Policy();
  constexpr Refusal ok = Refusal::None, right = Refusal::Right;
  const FileCase cases[] = {
      {"k7", "download", "/Odb/1001.dez", "", ok},
      {"k7", "download", "\\odb\\1001.DEZ", "", ok},
      {"k7", "download", "/Odb/1002.dez", "", right},
      {"k7", "download", "/Odb/1001.dez.bak", "", right},
      {"k7", "download", "/Odb/old/1001.dez", "", right},
      {"k7", "download", "/Odb/1001", "", right},
      // The profile's name is the ID made safe for a file name, as the client asks for it.
      {"k8", "download", "/Odb/Dvorak8.dez", "", ok},
      {"k8", "download", "/Odb/Dvořák/8.dez", "", right},
      {"k7", "download", "/Odb/Dvorak8.dez", "", right},
      // Unbound accounts keep what the folder allows.
      {"u", "download", "/Odb/1002.dez", "", ok},
      {"u", "download", "/Odb/old/1001.dez", "", ok},
      // Its own profile is still under the folder's right.
      {"k7", "upload", "/Odb/1001.dez", "", right},
      // Elsewhere a bound account is like any other.
      {"k7", "upload", "/D/1002.obj", "", ok},
      {"k7", "download", "/R/1002.dez", "", ok},
      {"k7", "rename", "/F/x.dez", "/Odb/1002.dez", right},
      {"k7", "rename", "/Odb/1001.dez", "/F/x.dez", right},  // Odb is read
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " " + c.command + " " + c.name + " " + c.target);
    const AccessDecision d = DecideFileCommand(policy, c.user, c.command, c.name, c.target);
    EXPECT_EQ(d.refusal, c.refusal) << d.reason;
  }
}

MatchedStatement Statement(StatementKind kind, std::vector<BoundValue> values,
                           std::vector<size_t> customer_values) {
  return MatchedStatement{"select ?", std::move(values), kind, std::move(customer_values)};
}

TEST(DecideStatement, KindFitsTheCommandAndTheCustomerTheAccount) {
  const AccessPolicy policy = Policy();
  const BoundValue own{BoundValue::Kind::Text, "1001", 0};
  const BoundValue other{BoundValue::Kind::Text, "1002", 0};
  const BoundValue own_padded{BoundValue::Kind::Text, "1001 ", 0};
  const BoundValue null{};
  using K = StatementKind;
  const struct {
    const char* user;
    const char* command;
    MatchedStatement statement;
    Refusal refusal;
  } cases[] = {
      {"u", "dbselect", Statement(K::Read, {other}, {0}), Refusal::None},
      {"u", "dbupdate", Statement(K::Write, {other}, {0}), Refusal::None},
      {"u", "dbselect", Statement(K::Write, {}, {}), Refusal::Statement},
      {"u", "dbupdate", Statement(K::Read, {}, {}), Refusal::Statement},
      {"k7", "dbselect", Statement(K::Read, {other, own}, {1}), Refusal::None},
      {"k7", "dbselect", Statement(K::Read, {own, other}, {1}), Refusal::Right},
      {"k7", "dbupdate", Statement(K::Write, {own}, {0}), Refusal::None},
      {"k7", "dbupdate", Statement(K::Write, {other}, {0}), Refusal::Right},
      {"k7", "dbselect", Statement(K::Read, {own_padded}, {0}), Refusal::Right},
      {"k7", "dbselect", Statement(K::Read, {null}, {0}), Refusal::Right},
      {"k7", "dbselect", Statement(K::Read, {other}, {}), Refusal::None},  // names no customer
      {"k7", "dbupdate", Statement(K::Read, {own}, {0}), Refusal::Statement},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " " + c.command + " " +
                 ::testing::PrintToString(c.statement.customer_values));
    const AccessDecision d = DecideStatement(policy, c.user, c.command, c.statement);
    EXPECT_EQ(d.refusal, c.refusal) << d.reason;
  }
}

}  // namespace
}  // namespace mirvo::supplier
