// The commands' phases without sockets: the account is checked before any body is taken, limits
// and parameters are decided before the body, uploads go through a temporary file, and failed
// logins wait longer each time, on a clock the test moves by hand.
#include "supplier/commands.h"

#include <gtest/gtest.h>

#include <chrono>

#include "supplier/password_hash.h"
#include "support/temp_files.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

using std::chrono::milliseconds;
using Clock = LoginThrottle::Clock;

constexpr const char* kUser = "klient";
constexpr const char* kPassword = "Tajne-heslo-1";

class CommandsTest : public ::testing::Test {
 protected:
  CommandsTest() {
    config_.area = dir_.path() / "area";
    fs::create_directories(config_.area);
    config_.accounts.push_back({kUser, HashPassword(kPassword, 1000).value()});
    config_.accounts.push_back({"druhy", HashPassword("jine-heslo", 1000).value()});
    config_.limits.max_upload_bytes = 1000;
    config_.limits.max_body_bytes = 10;
    config_.limits.login_delay = milliseconds(250);
    config_.limits.max_login_delay = milliseconds(2000);
  }
  Commands& Make() {
    // These tests are about the request phases; the folders' rights have tests of their own.
    if (!rights_set_) rights_set_ = config_.access.rights.AddLine("default", "full").ok();
    commands_ = std::make_unique<Commands>(config_, area_, nullptr, StatementList{},
                                           [this] { return now_; });
    return *commands_;
  }
  static std::vector<std::string> Lines(const std::string& command, const std::string& user,
                                        const std::string& pwd,
                                        std::vector<std::string> extra = {}) {
    std::vector<std::string> lines = {"command=" + command, "user=" + user, "pwd=" + pwd};
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
  }
  // One login attempt taken through its wait: the wait it was given and its status.
  std::pair<milliseconds, CommandStatus> Attempt(Commands& c, const std::string& user,
                                                 const std::string& pwd,
                                                 const std::string& peer = "10.0.0.1") {
    CommandRequest r = c.Start(Lines("delete", user, pwd, {"par1=/Obj/none"}), peer);
    const milliseconds wait = r.login_wait();
    now_ += wait;
    if (auto refused = c.Admit(r, 0)) return {wait, refused->status};
    return {wait, c.Finish(r).status};
  }

  mirvo::testing::TempDir dir_{"mirvo-commands"};
  ServerConfig config_;
  bool rights_set_ = false;
  FileArea area_{dir_.path() / "area"};
  Clock::time_point now_ = Clock::time_point() + std::chrono::hours(1000);
  std::unique_ptr<Commands> commands_;
};

TEST_F(CommandsTest, TheAccountIsCheckedBeforeTheBodyAndNothingIsWrittenForARefusal) {
  Commands& c = Make();
  for (const auto& [user, pwd] :
       std::vector<std::pair<std::string, std::string>>{{kUser, "wrong"}, {"nobody", kPassword}}) {
    CommandRequest r = c.Start(Lines("upload", user, pwd, {"par1=/Obj/big.bin"}), "10.0.0.2");
    now_ += r.login_wait();
    const auto refused = c.Admit(r, 200u << 20);  // a 200 MB body that is never read
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, CommandStatus::AccountRefused);
    EXPECT_EQ(refused->lines.front(), "status=2");
    EXPECT_FALSE(r.WriteBody("x"));
  }
  EXPECT_EQ(mirvo::testing::CountFilesUnder(config_.area), 0u);

  // The good account: the body goes into a temporary file, the file appears complete.
  now_ += std::chrono::seconds(10);
  CommandRequest r = c.Start(Lines("upload", kUser, kPassword, {"par1=/Obj/a.obj"}), "10.0.0.2");
  now_ += r.login_wait();
  ASSERT_FALSE(c.Admit(r, 6).has_value());
  ASSERT_TRUE(r.WriteBody("abc"));
  ASSERT_TRUE(r.WriteBody("def"));
  EXPECT_FALSE(r.WriteBody("g"));  // more than announced
  EXPECT_FALSE(fs::exists(config_.area / "Obj" / "a.obj"));
  EXPECT_EQ(mirvo::testing::CountFilesUnder(config_.area), 1u);
  const CommandAnswer a = c.Finish(r);
  EXPECT_EQ(a.status, CommandStatus::Ok) << a.log;
  EXPECT_EQ(text::ReadWholeFile(config_.area / "Obj" / "a.obj").value(), "abcdef");
  EXPECT_EQ(mirvo::testing::CountFilesUnder(config_.area), 1u);
}

TEST_F(CommandsTest, LimitsAndParametersAreDecidedBeforeTheBody) {
  Commands& c = Make();
  const struct {
    std::vector<std::string> lines;
    uint64_t body;
    CommandStatus expected;  // Ok: admitted
  } cases[] = {
      {Lines("upload", kUser, kPassword, {"par1=/Obj/u"}), 1000, CommandStatus::Ok},
      {Lines("upload", kUser, kPassword, {"par1=/Obj/u"}), 1001, CommandStatus::BadRequest},
      {Lines("download", kUser, kPassword, {"par1=/Obj/u"}), 10, CommandStatus::Ok},
      {Lines("download", kUser, kPassword, {"par1=/Obj/u"}), 11, CommandStatus::BadRequest},
      {Lines("dbselect", kUser, kPassword), 11, CommandStatus::BadRequest},
      {Lines("upload", kUser, kPassword), 1, CommandStatus::BadRequest},
      {Lines("rename", kUser, kPassword, {"par1=/Obj/u"}), 0, CommandStatus::BadRequest},
      {Lines("format", kUser, kPassword, {"par1=/Obj/u"}), 0, CommandStatus::BadRequest},
      {Lines("upload", kUser, kPassword, {"par1=/../u"}), 1, CommandStatus::NameRefused},
      {Lines("upload", kUser, kPassword, {"par1=/Obj/u\r"}), 1, CommandStatus::NameRefused},
      {{"command=upload", "user=klient", "par1=/Obj/u"}, 1, CommandStatus::AccountRefused},
      {{"user=klient", "pwd=x"}, 0, CommandStatus::BadRequest},
      {Lines("upload", kUser, kPassword, {"par1=/Obj/u", "PAR1=/Obj/v"}), 1,
       CommandStatus::BadRequest},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.lines) + " body " + std::to_string(k.body));
    CommandRequest r = c.Start(k.lines, "10.0.0.3");
    const auto refused = c.Admit(r, k.body);
    EXPECT_EQ(refused ? refused->status : CommandStatus::Ok, k.expected);
    if (refused) {
      EXPECT_FALSE(refused->log.empty());
    }
  }
  // Only the admitted uploads made temporary files, and those went with their requests.
  EXPECT_EQ(mirvo::testing::CountFilesUnder(config_.area), 0u);
}

TEST_F(CommandsTest, AnUploadCutShortLeavesNoFile) {
  Commands& c = Make();
  {
    CommandRequest r = c.Start(Lines("upload", kUser, kPassword, {"par1=/Obj/cut.obj"}), "p");
    ASSERT_FALSE(c.Admit(r, 10).has_value());
    ASSERT_TRUE(r.WriteBody("12345"));
    const CommandAnswer a = c.Finish(r);  // the front end would not even get here
    EXPECT_EQ(a.status, CommandStatus::IoError);
  }
  {
    CommandRequest r = c.Start(Lines("upload", kUser, kPassword, {"par1=/Obj/cut.obj"}), "p");
    ASSERT_FALSE(c.Admit(r, 10).has_value());
    ASSERT_TRUE(r.WriteBody("12345"));
  }  // the connection went: the request is dropped
  EXPECT_EQ(mirvo::testing::CountFilesUnder(config_.area), 0u);
}

TEST_F(CommandsTest, ADownloadAnswersAnOpenFile) {
  Commands& c = Make();
  fs::create_directories(config_.area / "Obj");
  ASSERT_TRUE(text::WriteFileAtomic(config_.area / "Obj" / "d.bin", std::string(5000, 'd')));
  const CommandAnswer a = c.Handle(Lines("download", kUser, kPassword, {"par1=/obj/D.BIN"}), "");
  ASSERT_EQ(a.status, CommandStatus::Ok) << a.log;
  EXPECT_TRUE(a.has_file());
  EXPECT_TRUE(a.body.empty());
  EXPECT_EQ(a.body_size(), 5000u);
  EXPECT_EQ(a.lines[1], "size=5000");
}

TEST_F(CommandsTest, FailedLoginsWaitLongerEachTimeUntilOneSucceeds) {
  Commands& c = Make();
  std::vector<long> waits;
  for (int i = 0; i < 6; ++i) {
    const auto [wait, status] = Attempt(c, kUser, "wrong");
    EXPECT_EQ(status, CommandStatus::AccountRefused);
    waits.push_back(static_cast<long>(wait.count()));
  }
  EXPECT_EQ(waits, (std::vector<long>{0, 250, 500, 1000, 2000, 2000}));
  EXPECT_EQ(c.throttle().FailuresOf("10.0.0.1", kUser), 6);

  // The right password after the wait gets in and clears the record.
  const auto [wait, status] = Attempt(c, kUser, kPassword);
  EXPECT_EQ(wait, milliseconds(2000));
  EXPECT_EQ(status, CommandStatus::NotFound);  // logged in; the file is just not there
  EXPECT_EQ(c.throttle().FailuresOf("10.0.0.1", kUser), 0);
  EXPECT_EQ(Attempt(c, kUser, "wrong").first, milliseconds(0));
  EXPECT_EQ(Attempt(c, kUser, "wrong").first, milliseconds(250));
}

TEST_F(CommandsTest, AnUnknownNameAndAWrongPasswordTakeTheSamePath) {
  // Two servers, the same history, once for a name that exists and once for one that does not:
  // the same waits, the same hashing work and the same answers.
  struct Trace {
    std::vector<long> waits;
    std::vector<uint64_t> checks;
    std::vector<std::string> lines;
  };
  auto run = [&](const std::string& user) {
    Trace t;
    Commands& c = Make();
    for (int i = 0; i < 5; ++i) {
      const uint64_t before = c.password_checks();
      CommandRequest r = c.Start(Lines("download", user, "wrong", {"par1=/x"}), "10.0.0.9");
      t.waits.push_back(static_cast<long>(r.login_wait().count()));
      now_ += r.login_wait();
      const auto refused = c.Admit(r, 0);
      EXPECT_TRUE(refused.has_value());
      if (refused) t.lines.insert(t.lines.end(), refused->lines.begin(), refused->lines.end());
      t.checks.push_back(c.password_checks() - before);
    }
    return t;
  };
  const Trace known = run(kUser);
  const Trace unknown = run("nikdo");
  EXPECT_EQ(known.waits, unknown.waits);
  EXPECT_EQ(known.checks, (std::vector<uint64_t>(5, 1)));
  EXPECT_EQ(unknown.checks, known.checks);
  EXPECT_EQ(known.lines, unknown.lines);
}

TEST_F(CommandsTest, AnAcceptedPasswordIsNotHashedAgainButAWrongOneAlwaysIs) {
  Commands& c = Make();
  EXPECT_EQ(Attempt(c, kUser, kPassword).second, CommandStatus::NotFound);
  EXPECT_EQ(c.password_checks(), 1u);
  EXPECT_EQ(Attempt(c, kUser, kPassword).second, CommandStatus::NotFound);
  EXPECT_EQ(c.password_checks(), 1u);
  // A wrong password for the remembered account costs a full check, as for any other name.
  EXPECT_EQ(Attempt(c, kUser, "wrong").second, CommandStatus::AccountRefused);
  EXPECT_EQ(c.password_checks(), 2u);
  // While the address is being throttled, the remembered account still gets in at once.
  CommandRequest r = c.Start(Lines("delete", kUser, kPassword, {"par1=/x"}), "10.0.0.1");
  EXPECT_EQ(r.login_wait(), milliseconds(0));
  EXPECT_FALSE(c.Admit(r, 0).has_value());
}

TEST_F(CommandsTest, WaitsFollowTheAddressAndTheNameAndSpaceOutParallelAttempts) {
  Commands& c = Make();
  EXPECT_EQ(Attempt(c, kUser, "wrong", "10.0.0.1").second, CommandStatus::AccountRefused);
  const auto wait_of = [&](const std::string& user, const std::string& peer) {
    return c.Start(Lines("delete", user, "wrong", {"par1=/x"}), peer).login_wait();
  };
  EXPECT_EQ(wait_of("druhy", "10.0.0.7"), milliseconds(0));    // neither the name nor the address
  EXPECT_EQ(wait_of(kUser, "10.0.0.7"), milliseconds(250));    // the name
  EXPECT_EQ(wait_of("druhy", "10.0.0.1"), milliseconds(250));  // the address
  // Attempts that arrive together take turns, each a full delay after the one before.
  EXPECT_EQ(wait_of(kUser, "10.0.0.1"), milliseconds(500));
  EXPECT_EQ(wait_of(kUser, "10.0.0.1"), milliseconds(750));
}

TEST(LoginThrottleTest, RecordsAreForgottenAndBounded) {
  auto now = LoginThrottle::Clock::time_point() + std::chrono::hours(1);
  LoginThrottle::Settings settings;
  settings.forget_after = std::chrono::minutes(15);
  settings.max_records = 100;
  LoginThrottle t(settings, [&] { return now; });
  t.Failed("a", "u");
  t.Failed("a", "u");
  EXPECT_EQ(t.Wait("a", "u"), milliseconds(500));
  now += std::chrono::minutes(16);
  EXPECT_EQ(t.Wait("a", "u"), milliseconds(0));
  EXPECT_EQ(t.FailuresOf("a", "u"), 0);

  // A flood of made-up names keeps at most the newer records.
  for (int i = 0; i < 1000; ++i) {
    now += milliseconds(1);
    t.Failed("b", "name" + std::to_string(i));
  }
  EXPECT_EQ(t.FailuresOf("x", "name999"), 1);
  EXPECT_EQ(t.FailuresOf("x", "name0"), 0);
}

}  // namespace
}  // namespace mirvo::supplier
