// The profile refresh: which price list the server has for the customer, and that a profile
// reaches `mirvo.adr` only when it arrived whole and opens as a profile.
#include <gtest/gtest.h>

#include "update/profile_refresh.h"
#include "update_fixture.h"

namespace mirvo::update::testing {
namespace {

// In the cases the first name and version are the installed ones, the second pair the server's,
// and the last flag asks to always download.
struct AvailableCase {
  const char* name;
  PriceListVersions versions;
  bool ignore_always;
  bool expected;
};

// A newer server version, another name, or an unknown server version (0) counts as new; the always
// flag makes the same version new unless ignore_always suspends it, which still leaves a newer
// version new.
TEST(NewPriceListAvailableTest, ComparesNameAndVersion) {
  const AvailableCase cases[] = {
      {"same name and version", {"VO.cen", 17, "VO.cen", 17, false}, false, false},
      {"installed newer", {"VO.cen", 18, "VO.cen", 17, false}, false, false},
      {"server newer", {"VO.cen", 17, "VO.cen", 18, false}, false, true},
      {"other name", {"VO.cen", 17, "VO2.cen", 17, false}, false, true},
      {"server version unknown", {"VO.cen", 17, "VO.cen", 0, false}, false, true},
      {"always download", {"VO.cen", 17, "VO.cen", 17, true}, false, true},
      {"always download suspended", {"VO.cen", 17, "VO.cen", 17, true}, true, false},
      {"suspended but newer", {"VO.cen", 17, "VO.cen", 18, true}, true, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NewPriceListAvailable(c.versions, c.ignore_always), c.expected) << c.name;
}

// The identifier is reduced before use: "Novák/01" becomes "Novak01"; an empty folder or
// identifier, or one like "../" that leaves nothing, gives an empty name.
TEST(RemoteProfileNameTest, UsesTheSafeIdentifier) {
  EXPECT_EQ(RemoteProfileName("odberatele", "Novák/01"), "/odberatele/Novak01.dez");
  EXPECT_EQ(RemoteProfileName("", "X"), "");
  EXPECT_EQ(RemoteProfileName("odberatele", ""), "");
  EXPECT_EQ(RemoteProfileName("odberatele", "../"), "");
}

class ProfileRefreshTest : public UpdateFixture {
 protected:
  // Assembles the refresh parts from the fixture's channel, files, folder, supplier, settings and
  // profile.
  ProfileRefresh Refresh(bool ignore_always = false) {
    return RefreshCustomerProfile(
        ProfileRefreshParts{*channel, files, folder, supplier, settings, profile}, ignore_always);
  }
};

// A whole profile replaces mirvo.adr with no mirvo._ad left, is loaded at once so Cenik reads
// VO.cen, and loses the others-read permission.
TEST_F(ProfileRefreshTest, InstallsAndLoadsTheNewProfile) {
  const std::string fresh = Profile("VO.cen", 18);
  server->Queue(File(fresh));
  const ProfileRefresh r = Refresh();
  EXPECT_EQ(r.outcome, ProfileRefresh::Outcome::Installed);
  EXPECT_EQ(r.server_price_list_name, "VO.cen");
  EXPECT_EQ(r.server_price_list_version, 18);
  EXPECT_TRUE(r.new_price_list_available);
  EXPECT_EQ(ReadFile(dir / "mirvo.adr"), fresh);
  EXPECT_FALSE(fs::exists(dir / "mirvo._ad"));
  EXPECT_EQ(profile.Cenik(), "VO.cen");
  EXPECT_EQ(server->Last().MirvoValues().back(), "par1=/odberatele/Novak 01.dez");
  // The profile carries the password: only its owner reads it.
  EXPECT_EQ(fs::status(dir / "mirvo.adr").permissions() & fs::perms::others_read, fs::perms::none);
}

TEST_F(ProfileRefreshTest, SameVersionIsNotNew) {
  server->Queue(File(Profile("VO.cen", 17)));
  EXPECT_FALSE(Refresh().new_price_list_available);
}

TEST_F(ProfileRefreshTest, FailuresKeepTheOldProfile) {
  struct Case {
    const char* name;
    FakeReply reply;
    ProfileRefresh::Outcome outcome;
    const char* server_name;
  };
  // A failed connection and a body that breaks off both give NoConnection with the name "CE"; an
  // unknown customer and a body that is not a profile leave the name empty.
  const Case cases[] = {
      {"no connection", FakeReply::Failure(7, "Couldn't connect"),
       ProfileRefresh::Outcome::NoConnection, "CE"},
      {"unknown customer", FakeReply::Answer({"status=1"}), ProfileRefresh::Outcome::NotDownloaded,
       ""},
      // A body that breaks off is a connection that broke, not an answer.
      {"short body", FakeReply::ShortBody({"status=0", "size=100"}, std::string(100, 'x'), 40),
       ProfileRefresh::Outcome::NoConnection, "CE"},
      {"not a profile", File("garbage that is no container at all, longer than a digest"),
       ProfileRefresh::Outcome::Rejected, ""},
  };
  for (const Case& c : cases) {
    server->AnswerAlways(c.reply);
    const ProfileRefresh r = Refresh();
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.server_price_list_name, c.server_name) << c.name;
    // Whatever failed, mirvo.adr keeps its old content and no mirvo._ad remains.
    EXPECT_EQ(ReadFile(dir / "mirvo.adr"), "old profile") << c.name;
    EXPECT_FALSE(fs::exists(dir / "mirvo._ad")) << c.name;
  }
}

// With an empty customer ID the refresh is Skipped before any exchange with the server.
TEST_F(ProfileRefreshTest, NothingWithoutCustomerOrFolder) {
  ASSERT_TRUE(settings.WriteString("Odberatel", "ID", "").ok());
  EXPECT_EQ(Refresh().outcome, ProfileRefresh::Outcome::Skipped);
  EXPECT_TRUE(server->Exchanges().empty());
}

}  // namespace
}  // namespace mirvo::update::testing
