#include "config/passwords.h"

#include <gtest/gtest.h>

#include <random>

#include "config/supplier_config.h"
#include "config/user_settings.h"
#include "config_test_support.h"
#include "support/fake_prompts.h"
#include "text/cp1250.h"

namespace mirvo::config {
namespace {

using mirvo::testing::FakePrompts;
using testing::FileMode;
using testing::ReadFile;
using testing::ScopedEnv;
using testing::TempDir;

constexpr const char* kWrongPwd = "Špatné heslo. Opravte prosím zadání.";

TEST(ScrambleTest, RoundTripAndCheckLetter) {
  for (const std::string pw : {"", "a", "heslo", "Žluťoučký kůň", "with=equals", " lead",
                               "12345678901234567890123456789", "~!@#$%^&*()_+{}|:\"<>?"}) {
    const auto s = ScramblePassword(pw);
    ASSERT_TRUE(s.has_value()) << pw;
    EXPECT_EQ(s->back() >= 'A' && s->back() <= 'K', true);
    EXPECT_EQ(UnscramblePassword(*s), pw);
  }
  // The empty password scrambles to its check letter alone.
  EXPECT_EQ(ScramblePassword(""), "A");
  EXPECT_NE(ScramblePassword("heslo"), "heslo");
  EXPECT_NE(*ScramblePassword("ab"), *ScramblePassword("ba"));

  // Any other check letter fails.
  std::string s = *ScramblePassword("heslo");
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (c == s.back()) continue;
    std::string changed = s;
    changed.back() = c;
    EXPECT_FALSE(UnscramblePassword(changed).has_value()) << c;
  }
  EXPECT_FALSE(UnscramblePassword("").has_value());
  EXPECT_FALSE(UnscramblePassword("ab=cA").has_value());  // "=" is never produced
  EXPECT_FALSE(ScramblePassword("tab\there").has_value());
  EXPECT_FALSE(ScramblePassword("line\nbreak").has_value());
}

TEST(ScrambleTest, CheckLetterFollowsThePairRule) {
  // "ab": 10 × (97 mod 10) + (98 mod 10) = 78; 78 mod 11 = 1 -> "B". "abc": c is unpaired.
  EXPECT_EQ(ScramblePassword("ab")->back(), 'B');
  EXPECT_EQ(ScramblePassword("abc")->back(), 'B');
  // "abcd": 78 + 10 × 9 + 0 = 168; 168 mod 11 = 3 -> "D".
  EXPECT_EQ(ScramblePassword("abcd")->back(), 'D');
}

TEST(ScrambleTest, NeverProducesLineBreaksNulOrEquals) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 5000; ++round) {
    // Random Windows-1250 passwords over the whole printable range.
    std::string cp(static_cast<size_t>(rng() % 40), '\0');
    for (auto& c : cp) {
      unsigned b;
      do b = static_cast<unsigned>(0x20 + rng() % 0xE0);
      while (b == 0x7F);
      c = static_cast<char>(b);
    }
    const std::string pw = text::Cp1250ToUtf8(cp);
    const auto s = ScramblePassword(pw);
    ASSERT_TRUE(s.has_value());
    const std::string bytes = text::Utf8ToCp1250(*s);
    for (char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      ASSERT_GE(b, 0x20u);
      ASSERT_NE(b, '=');
    }
    ASSERT_EQ(UnscramblePassword(*s), pw);
  }
}

TEST(AccessDigestTest, NewFormVerifies) {
  const std::string d = MakeAccessDigest("tajne heslo");
  EXPECT_EQ(d.rfind("v2$150000$", 0), 0u);
  EXPECT_NE(d, MakeAccessDigest("tajne heslo"));  // random salt
  EXPECT_TRUE(VerifyAccessDigest("tajne heslo", d).match);
  EXPECT_FALSE(VerifyAccessDigest("tajne hesla", d).match);
  EXPECT_FALSE(VerifyAccessDigest("tajne heslo", d).replacement.has_value());
  // Damaged digests never match.
  std::string damaged = d;
  damaged.back() = damaged.back() == '0' ? '1' : '0';
  EXPECT_FALSE(VerifyAccessDigest("tajne heslo", damaged).match);
  EXPECT_FALSE(VerifyAccessDigest("tajne heslo", "v2$0$00$00").match);
  EXPECT_FALSE(VerifyAccessDigest("tajne heslo", "v2$999999999$00$00").match);
  EXPECT_FALSE(VerifyAccessDigest("", "").match);
}

TEST(AccessDigestTest, OldFormIsTwentyLettersAndAcceptedWithReplacement) {
  const std::string old = LegacyAccessDigest("heslo");
  EXPECT_TRUE(IsLegacyDigest(old));
  EXPECT_EQ(old, LegacyAccessDigest("heslo"));
  EXPECT_NE(old, LegacyAccessDigest("hesla"));
  // Only the first 20 characters count in the old form.
  EXPECT_EQ(LegacyAccessDigest("abcdefghijklmnopqrstUVW"),
            LegacyAccessDigest("abcdefghijklmnopqrstXYZ"));

  const DigestCheck check = VerifyAccessDigest("heslo", old);
  EXPECT_TRUE(check.match);
  ASSERT_TRUE(check.replacement.has_value());
  EXPECT_TRUE(VerifyAccessDigest("heslo", *check.replacement).match);
  EXPECT_FALSE(VerifyAccessDigest("hesla", old).match);
  EXPECT_FALSE(VerifyAccessDigest("hesla", old).replacement.has_value());
}

struct PasswordFixture : ::testing::Test {
  TempDir dir;
  UserSettings user{dir / "cfg" / "mirvo" / "user.ini"};
  FakePrompts prompts;
  text::MessageCatalogue messages;
  PasswordContext context{prompts, messages, user, {}, {}};
};

TEST_F(PasswordFixture, AccessPromptAndOldDigestReplacedOnce) {
  // No digest: no prompt at all.
  EXPECT_TRUE(AskPassword(PasswordMode::Access, context));
  EXPECT_TRUE(prompts.calls().empty());

  ASSERT_TRUE(user.SetAccessDigest(LegacyAccessDigest("heslo")).ok());
  EXPECT_EQ(FileMode(user.Path()), 0600u);
  EXPECT_EQ(FileMode(user.Path().parent_path()), 0700u);

  prompts.QueuePassword("spatne");
  prompts.QueuePassword("heslo");
  EXPECT_TRUE(AskPassword(PasswordMode::Access, context));
  ASSERT_EQ(prompts.Messages(), std::vector<std::string>{kWrongPwd});
  EXPECT_EQ(prompts.CallsOf(FakePrompts::Kind::Password).front().text, "Autorizace");
  EXPECT_EQ(prompts.CallsOf(FakePrompts::Kind::Typed).front().type, text::MessageType::Warning);

  // The old form was replaced by the new one, which still opens the program.
  const std::string stored = user.AccessDigest();
  EXPECT_EQ(stored.rfind("v2$", 0), 0u);
  EXPECT_EQ(ReadFile(user.Path()).find(LegacyAccessDigest("heslo")), std::string::npos);
  prompts.QueuePassword("heslo");
  EXPECT_TRUE(AskPassword(PasswordMode::Access, context));
  EXPECT_EQ(user.AccessDigest(), stored);

  // Cancel ends the prompt without confirmation.
  prompts.QueueCancel();
  EXPECT_FALSE(AskPassword(PasswordMode::Access, context));
}

TEST_F(PasswordFixture, ServiceModeOffWithoutAServicePassword) {
  ScopedEnv env("MIRVO_SERVICE_PASSWORD", std::nullopt);
  context.service = ServicePassword::FromEnvironment(user);
  EXPECT_FALSE(context.service.IsSet());
  prompts.QueuePassword("");
  prompts.QueuePassword("anything");
  EXPECT_FALSE(AskPassword(PasswordMode::Service, context));  // refused twice, then cancelled
  EXPECT_EQ(prompts.Messages(), (std::vector<std::string>{kWrongPwd, kWrongPwd}));

  // From the per-user file (as a digest) and, over it, from the environment.
  ASSERT_TRUE(user.SetServiceDigest(MakeAccessDigest("servis12")).ok());
  context.service = ServicePassword::FromEnvironment(user);
  prompts.QueuePassword("servis12");
  EXPECT_TRUE(AskPassword(PasswordMode::Service, context));
  {
    ScopedEnv set("MIRVO_SERVICE_PASSWORD", "jiny1234");
    context.service = ServicePassword::FromEnvironment(user);
    prompts.QueuePassword("servis12");
    prompts.QueuePassword("jiny1234");
    EXPECT_TRUE(AskPassword(PasswordMode::Service, context));
    EXPECT_EQ(prompts.PendingPasswords(), 0u);
  }
}

TEST_F(PasswordFixture, ConfigurationPasswordOrServicePassword) {
  ScopedEnv env("MIRVO_SERVICE_PASSWORD", "servis12");
  context.service = ServicePassword::FromEnvironment(user);
  context.configuration_password = "konfig";
  for (const char* accepted : {"konfig", "servis12"}) {
    prompts.QueuePassword(accepted);
    EXPECT_TRUE(AskPassword(PasswordMode::Configuration, context)) << accepted;
  }
  prompts.QueuePassword("KONFIG");
  EXPECT_FALSE(AskPassword(PasswordMode::Configuration, context));

  SupplierConfig supplier;
  supplier.LoadFromList(
      tables::TINIStringList({"[Klient]", "KonfiguraceHeslovana=1", "KonfiguraceHesloVerze=K"}));
  EXPECT_TRUE(ConfigurationPasswordRequired(supplier, Role::Klient));
  EXPECT_FALSE(ConfigurationPasswordRequired(supplier, Role::Dealer));
  supplier.LoadFromList(tables::TINIStringList({"[Klient]", "KonfiguraceHeslovana=1"}));
  EXPECT_TRUE(ConfigurationPasswordRequired(supplier, Role::Dealer));
  supplier.LoadFromList(tables::TINIStringList({"[Klient]", "KonfiguraceHeslovana=0"}));
  EXPECT_FALSE(ConfigurationPasswordRequired(supplier, Role::Klient));
}

TEST_F(PasswordFixture, ChangeAccessPassword) {
  const std::string wrong_old = "Špatné heslo. Opravte prosím zadání starého hesla.";
  // None stored: the old password must be empty.
  EXPECT_FALSE(ChangeAccessPassword("x", "nove", context));
  EXPECT_EQ(prompts.Messages(), std::vector<std::string>{wrong_old});
  EXPECT_TRUE(ChangeAccessPassword("", "nove", context));
  EXPECT_TRUE(VerifyAccessDigest("nove", user.AccessDigest()).match);

  prompts.clear();
  EXPECT_FALSE(ChangeAccessPassword("", "jine", context));
  EXPECT_FALSE(ChangeAccessPassword("spatne", "jine", context));
  EXPECT_EQ(prompts.Messages().size(), 2u);
  EXPECT_TRUE(VerifyAccessDigest("nove", user.AccessDigest()).match);

  // An empty new password given with the right old one removes the start-up prompt.
  EXPECT_TRUE(ChangeAccessPassword("nove", "", context));
  EXPECT_TRUE(user.AccessDigest().empty());
  prompts.clear();
  EXPECT_TRUE(AskPassword(PasswordMode::Access, context));
  EXPECT_TRUE(prompts.calls().empty());
}

TEST_F(PasswordFixture, OrderApprovalComparesScrambledInput) {
  const std::string expected = *ScramblePassword("schval");
  prompts.QueuePassword("schvaL");
  prompts.QueuePassword("schval");
  EXPECT_TRUE(AskOrderApproval(expected, prompts, messages));
  EXPECT_EQ(prompts.Messages(), std::vector<std::string>{kWrongPwd});
  EXPECT_FALSE(AskOrderApproval(expected, prompts, messages));  // cancelled
}

TEST_F(PasswordFixture, WrongPasswordTextComesFromTheCatalogue) {
  messages.SetMessages({"#WrongPwd=Wrong password.~Try again."});
  ASSERT_TRUE(user.SetAccessDigest(MakeAccessDigest("a")).ok());
  prompts.QueuePassword("b");
  EXPECT_FALSE(AskPassword(PasswordMode::Access, context));
  EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"Wrong password.\r\nTry again."});
}

TEST(UserSettingsTest, PointsLoginAndDefaultPath) {
  TempDir dir;
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "xdg").string());
    EXPECT_EQ(UserSettings::DefaultPath(), dir / "xdg" / "mirvo" / "user.ini");
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", (dir / "home").string());
    EXPECT_EQ(UserSettings::DefaultPath(), dir / "home" / ".config" / "mirvo" / "user.ini");
  }
  UserSettings user(dir / "u" / "user.ini");
  EXPECT_FALSE(user.RememberedPointsLogin().has_value());
  ASSERT_TRUE(user.SetRememberedPointsLogin({"novak", "sealed=="}).ok());
  UserSettings again(dir / "u" / "user.ini");
  ASSERT_TRUE(again.RememberedPointsLogin().has_value());
  EXPECT_EQ(again.RememberedPointsLogin()->name, "novak");
  EXPECT_EQ(again.RememberedPointsLogin()->sealed_password, "sealed==");
  ASSERT_TRUE(again.ForgetPointsLogin().ok());
  EXPECT_FALSE(user.RememberedPointsLogin().has_value());
}

}  // namespace
}  // namespace mirvo::config
