// The send button's checks before anything goes out, through the session: the required order
// code, the approval password (`TSendPwdF`) asked again after a wrong one, the details of a
// customer without own data (`TNROdberatel`) asked until complete and added to the note, and the
// identity an order is sent under — kept in the working copy before the first attempt, never the
// identity of an order the server already confirmed.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "catalog/price_tables.h"
#include "config/passwords.h"
#include "config/settings_file.h"
#include "mirvoctl/demo.h"
#include "order/item_entry.h"
#include "support/fake_prompts.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

constexpr char kPassphrase[] = "heslo kontejneru odesilani";

class FixedEntry : public order::ItemEntryDialog {
 public:
  std::optional<order::ItemEntry> Show(const order::ItemDialogRequest&) override {
    order::ItemEntry entry;
    entry.result = 1;
    entry.quantity = 2;
    entry.unit_price = 40;
    entry.no_discount = "0";
    return entry;
  }
};

class ScriptedSendPrompts : public SendPrompts {
 public:
  std::optional<std::string> AskApprovalPassword(bool wrong) override {
    password_wrong.push_back(wrong);
    if (passwords.empty()) return std::nullopt;
    auto p = passwords.front();
    passwords.pop_front();
    return p;
  }
  std::optional<CustomerDetails> AskCustomerDetails(const CustomerDetails&,
                                                    const std::string& missing) override {
    missing_seen.push_back(missing);
    if (details.empty()) return std::nullopt;
    auto d = details.front();
    details.pop_front();
    return d;
  }
  std::deque<std::optional<std::string>> passwords;
  std::vector<bool> password_wrong;
  std::deque<std::optional<CustomerDetails>> details;
  std::vector<std::string> missing_seen;
};

class OrderSendingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mirvoctl::DemoOptions demo;
    demo.sources = mirvoctl::DefaultDemoSources();
    demo.target = folder_;
    demo.items = 200;
    demo.seed = 5;
    ASSERT_TRUE(mirvoctl::WriteDemoFolder(demo, securefile::SecureFiles(kPassphrase)).ok());
    // Nobody listens there: whatever reaches the transfer fails, and the checks before it count.
    config::SettingsFile settings(folder_ / "mirvo.ini");
    ASSERT_TRUE(settings.WriteString("Setup", "Server", "https://127.0.0.1:1/mirvo").ok());
  }
  void AddKlientKeys(const std::vector<std::string>& lines) {
    const securefile::SecureFiles files(kPassphrase);
    tables::TINIStringList config;
    ASSERT_TRUE(config.LoadFromZIPDes(files, folder_ / "Data" / "c.dez").ok());
    for (const std::string& line : lines) config.WriteStringAt("Klient", 0, line);
    ASSERT_TRUE(config.SaveToZIPDes(files, folder_ / "Data" / "c.dez").ok());
  }
  void Open() {
    SessionOptions options;
    options.folder = folder_;
    options.executable = folder_ / "mirvo";
    options.user_settings_file = temp_.path() / "user.ini";
    options.passphrase = kPassphrase;
    options.connection_probe = [] { return false; };
    session_ = std::make_unique<Session>(std::move(options));
    ASSERT_EQ(session_->Start(), StartupResult::Running);
    session_->AttachPrompts(&prompts_);
    session_->AttachItemDialog(&entry_);
    session_->sending().AttachPrompts(&send_prompts_);
  }
  void TearDown() override {
    if (!session_) return;
    session_->sending().AttachPrompts(nullptr);
    session_->AttachItemDialog(nullptr);
    session_->AttachPrompts(nullptr);
  }
  void AddItems(int count) {
    tables::MemTable& data = session_->catalog().data();
    int added = 0;
    for (uint32_t row : std::vector<uint32_t>(data.VisibleRows())) {
      if (added == count) break;
      if (data.NumberAt(row, catalog::kOdmena) == 1 ||
          data.NumberAt(row, catalog::kNeobjednat) == 1)
        continue;
      ASSERT_TRUE(data.GotoRow(row));
      added += static_cast<int>(session_->order().PridatAExecute().added);
    }
    ASSERT_EQ(added, count);
  }
  // The profile as the server gave it, with more keys.
  void AddProfileKeys(const std::vector<std::string>& lines) {
    tables::TINIStringList list = session_->profile().All();
    for (const std::string& line : lines) list.Add(line);
    session_->profile().LoadFromList(list);
  }
  SendResult Send(const std::string& code = {}) {
    OrderSending& s = session_->sending();
    send::SendChoices choices = s.DefaultChoices(s.Setup());
    choices.order_code = code;
    return s.Send(choices, nullptr);
  }
  size_t Lines() { return session_->order().obj().TotalRowCount(); }

  mirvo::testing::TempDir temp_{"app-sending"};
  fs::path folder_ = temp_.path() / "program";
  mirvo::testing::FakePrompts prompts_;
  FixedEntry entry_;
  ScriptedSendPrompts send_prompts_;
  std::unique_ptr<Session> session_;
};

TEST_F(OrderSendingTest, ARequiredOrderCodeStopsTheSendUntilItIsTyped) {
  AddKlientKeys({"VynutitKodObjednavky=1"});
  Open();
  AddItems(2);
  const SendResult r = Send();
  EXPECT_FALSE(r.reached_transfer);
  ASSERT_FALSE(prompts_.Messages().empty());
  EXPECT_EQ(prompts_.Messages().back(),
            "Musíte zadat kód objednávky, jinak nebudete moci odeslat objednávku.");
  EXPECT_TRUE(session_->sending().journal().All().empty());
  EXPECT_TRUE(Send("ABC").reached_transfer);
}

TEST_F(OrderSendingTest, TheApprovalPasswordIsAskedAgainAfterAWrongOne) {
  Open();
  AddItems(2);
  AddProfileKeys({"SchvalovatObj=1",
                  "SchvalovatObjHeslo=" + *config::ScramblePassword("schvaleno")});
  // Wrong, then Cancel: nothing is sent, nothing is recorded.
  send_prompts_.passwords = {std::string("spatne"), std::nullopt};
  EXPECT_FALSE(Send().reached_transfer);
  EXPECT_EQ(send_prompts_.password_wrong, (std::vector<bool>{false, true}));
  EXPECT_TRUE(session_->sending().journal().All().empty());
  // Wrong, then right: the send goes on (and fails here only for want of a server).
  send_prompts_.password_wrong.clear();
  send_prompts_.passwords = {std::string("spatne"), std::string("schvaleno")};
  const SendResult r = Send();
  EXPECT_TRUE(r.reached_transfer);
  EXPECT_FALSE(r.sent);
  EXPECT_EQ(send_prompts_.password_wrong, (std::vector<bool>{false, true}));
  EXPECT_EQ(Lines(), 2u);
}

TEST_F(OrderSendingTest, ACustomerWithoutOwnDataFillsEveryDetailAndTheNoteCarriesThem) {
  Open();
  AddItems(1);
  AddProfileKeys({"DonutVyplnitUdaje=1"});
  send_prompts_.details = {CustomerDetails{"", "1", "2", ""},
                           CustomerDetails{"Jan", "", "2", ""},
                           CustomerDetails{"Jan", "123", "", ""},
                           CustomerDetails{"Jan", "123", "", "jan@example.cz"}};
  const SendResult r = Send();
  EXPECT_TRUE(r.reached_transfer);
  EXPECT_EQ(send_prompts_.missing_seen,
            (std::vector<std::string>{"", "Jméno", "IČO", "telefon nebo email"}));
  const std::vector<std::string>& note = session_->working_order().lists().note;
  ASSERT_GE(note.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(note.end() - 4, note.end()),
            (std::vector<std::string>{"Jan", "123", "", "jan@example.cz"}));
  // Cancel stops before anything is recorded beyond the first attempt.
  const size_t records = session_->sending().journal().All().size();
  send_prompts_.details = {std::nullopt};
  EXPECT_FALSE(Send().reached_transfer);
  EXPECT_EQ(session_->sending().journal().All().size(), records);
}

TEST_F(OrderSendingTest, TheIdentityIsKeptAcrossARestartButNeverThatOfAConfirmedOrder) {
  Open();
  AddItems(2);
  // Started again once, so that the lines carry the price list's prices (a start reprices).
  session_.reset();
  Open();
  const SendResult first = Send();
  ASSERT_TRUE(first.reached_transfer);
  ASSERT_FALSE(first.sent);
  const std::string id = first.record.id;
  ASSERT_FALSE(id.empty());
  // The working copy holds the identity: a new run sends the same order under the same name.
  session_.reset();
  Open();
  EXPECT_EQ(session_->working_order().lists().header.Values("UUID_Doklad"), id);
  const SendResult again = Send();
  EXPECT_EQ(again.record.id, id);
  EXPECT_EQ(again.record.file, first.record.file);
  EXPECT_EQ(again.record.attempts, 2);

  // An order whose identity the server confirmed (an archived order opened again) is another
  // order: it goes under a new identity.
  send::SendRecord confirmed = again.record;
  confirmed.state = send::SendState::Confirmed;
  ASSERT_TRUE(session_->sending().journal().Save(confirmed).ok());
  const SendResult other = Send();
  EXPECT_NE(other.record.id, id);
  EXPECT_NE(other.record.file, first.record.file);
}

TEST_F(OrderSendingTest, AnOrderChangedAfterAFailedUploadGoesAsANewFileOfTheSameOrder) {
  Open();
  AddItems(1);
  const SendResult first = Send();
  ASSERT_EQ(first.record.state, send::SendState::Prepared);
  AddItems(2);
  const SendResult changed = Send();
  // The server never confirmed the upload: it has no order under the first file, the changed
  // order goes under a new file with the same identity.
  EXPECT_EQ(changed.record.id, first.record.id);
  EXPECT_NE(changed.record.file, first.record.file);
  EXPECT_FALSE(fs::exists(session_->sending().journal().CopyPath(first.record)));
  EXPECT_FALSE(session_->sending().journal().Pending(first.record.id)->file == first.record.file);
}

TEST_F(OrderSendingTest, AnOrderWrittenUnderAnotherPriceListIsRepricedBeforeTheDialog) {
  AddKlientKeys({"KontrObjPredSend=1", "PrepocistObjPoZmenePasma=1"});
  Open();
  AddItems(1);
  tables::MemTable& obj = session_->order().obj();
  const int cena = obj.FieldIndex("Cena");
  ASSERT_EQ(obj.NumberAt(0, cena), 40);  // the item dialog's price, not the price list's
  // Written under the price list in force: nothing to check.
  ASSERT_TRUE(session_->sending().PreChecks());
  EXPECT_EQ(obj.NumberAt(0, cena), 40);
  // Written under an older one: repriced from the price list in force.
  session_->working_order().lists().values.SetValues("CenikVytvoren", "1.1.2020 8:00:00");
  ASSERT_TRUE(session_->sending().PreChecks());
  EXPECT_NE(obj.NumberAt(0, cena), 40);
}

}  // namespace
}  // namespace mirvo::app
