// The pieces of sending an order: the names it travels and is archived under, the checks before
// the send dialog (minimum order, special sum, the price list's freshness), the record of a send
// on disk, the delivery header, and the online order's statement.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "send/online_order.h"
#include "send/pre_checks.h"
#include "send/send_header.h"
#include "send/send_journal.h"
#include "send/send_names.h"
#include "support/fake_prompts.h"
#include "support/temp_files.h"

namespace mirvo::send {
namespace {

namespace fs = std::filesystem;

TEST(SendNames, FileNameStampLettersAndTheCustomerMadeSafe) {
  // The stamp is two-digit year, month, day, hour, minute and second. For 2026-03-04 09:05:07 that
  // gives "260304090507". The customer part loses its diacritics and keeps only letters, digits
  // and '-'. "Šťastný-12/3" becomes "Stastny-123".
  const SendStamp at{2026, 3, 4, 9, 5, 7};
  EXPECT_EQ(SendFileName(at, "QXZ", "Šťastný-12/3"), "260304090507QXZStastny-123.obj");
  // Dots, slashes, backslashes and colons are dropped, so a customer name cannot bring a path into
  // the file name.
  EXPECT_EQ(SendFileName(at, "ABC", "../a\\b:c"), "260304090507ABCabc.obj");
  // Only the extension is swapped for ".$$$", whatever it was.
  EXPECT_EQ(TemporaryRemoteName("260304090507QXZ1001.obj"), "260304090507QXZ1001.$$$");
  EXPECT_EQ(TemporaryRemoteName("AAAA.des"), "AAAA.$$$");
}

TEST(SendNames, ArchiveNamesTakeTheNextFreeLetter) {
  const mirvo::testing::TempDir temp("send-archive");
  const fs::path dir = temp.path();
  struct Case {
    std::string code;
    std::string expected;
  };
  // Each archived file stays, so "ABC" twice gives ABC.obj and ABCA.obj.
  for (const Case& c : std::vector<Case>{{"ABC", "ABC.obj"},
                                         {"ABC", "ABCA.obj"},
                                         {"ABC", "ABCB.obj"},
                                         {"../etc/x", "etcx.obj"},
                                         {"", "own.obj"},
                                         {"///", "own.obj"}}) {
    const fs::path path = ArchivePath(dir, c.code, "own.obj");
    EXPECT_EQ(path, dir / c.expected) << c.code;
    // The file is written so that the next call finds the name taken.
    mirvo::testing::WriteFile(path, "x");
  }
}

// The firm and the money format are fixed, so the cases differ only in the two minimums, the total
// and the rate.
MinimumInputs Inputs(std::string profile, std::string klient, double total, double rate = 1) {
  MinimumInputs in;
  in.profile_minimum = std::move(profile);
  in.klient_minimum = std::move(klient);
  in.total_net = total;
  in.rate = rate;
  in.firm = "Dodavatel s.r.o.";
  in.money_format = "#,##0.00";
  return in;
}

TEST(PreChecks, MinimumOrderTheProfileBeforeTheSupplier) {
  const text::MessageCatalogue messages;
  struct Case {
    MinimumInputs in;
    std::string expected;  // empty: the order may go
  };
  // A profile minimum of 0, or one that is not a number, leaves the supplier's minimum in force.
  // In the first case 800 against 1000 is 200 short. A valid profile minimum of 500 wins over
  // 1000. A total equal to the minimum may go. With rate 25, 1000 and 200 become 40 and 8. The
  // money format shows 1000 as "1 000,00".
  const std::vector<Case> cases = {
      {Inputs("0", "1000", 800),
       "Minimální hodnota objednávky, kterou přes Mirvo příjímá firma Dodavatel s.r.o., je 1 000,00 "
       "bez DPH.\rDo této částky Vám chybí ještě 200,00."},
      {Inputs("500", "1000", 800), ""},
      {Inputs("", "", 800), ""},
      {Inputs("0", "1000", 1000), ""},
      {Inputs("x", "1000", 999.5), "0,50"},
      // Amounts are shown in the display currency.
      {Inputs("0", "1000", 800, 25), "je 40,00 bez DPH.\rDo této částky Vám chybí ještě 8,00."},
  };
  for (const Case& c : cases) {
    const auto warning = MinimumOrderWarning(messages, c.in);
    if (c.expected.empty()) {
      // The message after << is evaluated only if the check fails. In that case the warning holds
      // a value, so dereferencing it is fine.
      EXPECT_FALSE(warning) << *warning;
    } else {
      ASSERT_TRUE(warning) << c.in.total_net;
      EXPECT_NE(warning->find(c.expected), std::string::npos) << *warning;
    }
  }
}

TEST(PreChecks, SpecialSumMinimum) {
  const text::MessageCatalogue messages;
  const MinimumInputs in = Inputs("", "", 5000);
  // A minimum of 0 means no check at all, and an empty special sum raises no warning.
  EXPECT_FALSE(SpecialSumWarning(messages, "0", "", 100, in));
  EXPECT_FALSE(SpecialSumWarning(messages, "500", "", 0, in));  // nothing in the special sum
  EXPECT_FALSE(SpecialSumWarning(messages, "500", "", 500, in));
  const auto built_in = SpecialSumWarning(messages, "500", "", 120, in);
  ASSERT_TRUE(built_in);
  EXPECT_EQ(*built_in,
            "Minimální hodnota zboží v akci, kterou přes Mirvo příjímá firma Dodavatel s.r.o., je "
            "500,00 bez DPH.\rDo této částky Vám chybí ještě 380,00.");
  // An own text takes the firm, the minimum and the missing amount through its three %s, and '~'
  // becomes the '\r' line break. 500 minus 120 gives the 380,00 shown.
  const auto own = SpecialSumWarning(messages, "500", "Akce od %s: aspoň %s.~Chybí %s.", 120, in);
  ASSERT_TRUE(own);
  EXPECT_EQ(*own, "Akce od Dodavatel s.r.o.: aspoň 500,00.\rChybí 380,00.");
}

TEST(PreChecks, BatchMinimums) {
  struct Case {
    std::string text;
    double items_net;
    bool goes;
  };
  // Zero or an empty minimum lets anything go, and 500 lets exactly 500 go. Text that is not a
  // whole number, such as "12,5" or "abc", does not block even an order of 1. A minimum of -1
  // blocks even 100000.
  for (const Case& c : std::vector<Case>{{"0", 10, true},
                                         {"", 10, true},
                                         {"500", 499.99, false},
                                         {"500", 500, true},
                                         {"-1", 100000, false},
                                         {"12,5", 1, true},
                                         {"abc", 1, true}}) {
    EXPECT_EQ(BatchOrderReachesMinimum(BatchWholeNumber(c.text), c.items_net), c.goes)
        << c.text << " " << c.items_net;
  }
}

TEST(PreChecks, PriceListFreshnessByMode) {
  const text::MessageCatalogue messages;
  struct Case {
    std::string mode;
    std::optional<bool> newer;
    std::optional<text::Answer> answer;
    PriceListCheck expected;
    bool update_started;
  };
  // Mode 0 never asks. Mode 1 asks only when a newer price list is known: Yes starts the update,
  // No goes on, Cancel stops. Unknown freshness goes on. Mode 2 starts the update and stops
  // without asking.
  const std::vector<Case> cases = {
      {"0", true, std::nullopt, PriceListCheck::GoOn, false},
      {"1", false, std::nullopt, PriceListCheck::GoOn, false},
      {"1", std::nullopt, std::nullopt, PriceListCheck::GoOn, false},
      {"1", true, text::Answer::Yes, PriceListCheck::StartUpdate, true},
      {"1", true, text::Answer::No, PriceListCheck::GoOn, false},
      {"1", true, text::Answer::Cancel, PriceListCheck::Stop, false},
      {"2", false, std::nullopt, PriceListCheck::GoOn, false},
      {"2", true, std::nullopt, PriceListCheck::Stop, true},
  };
  for (const Case& c : cases) {
    mirvo::testing::FakePrompts prompts;
    // An answer is queued only for the cases that expect a question.
    if (c.answer) prompts.QueueThreeWayAnswer(*c.answer);
    bool started = false;
    bool asked_with_flag = false;
    PriceListCheckInputs in;
    in.mode = c.mode;
    in.dont_always_download = true;
    in.newer_available = [&](bool flag) {
      asked_with_flag = flag;
      return c.newer;
    };
    in.start_update = [&] { started = true; };
    EXPECT_EQ(CheckPriceListBeforeSend(messages, prompts, in), c.expected) << c.mode;
    EXPECT_EQ(started, c.update_started) << c.mode;
    // In modes 1 and 2 the freshness callback must have been called with true.
    if (c.mode == "1" || c.mode == "2") {
      EXPECT_TRUE(asked_with_flag);
    }
  }
  // A customer without own data is never asked.
  mirvo::testing::FakePrompts prompts;
  PriceListCheckInputs in;
  in.mode = "2";
  // Even in mode 2, with a newer list reported, a customer without own data goes on and no prompt
  // is shown at all.
  in.customer_without_data = true;
  in.newer_available = [](bool) { return std::optional<bool>(true); };
  EXPECT_EQ(CheckPriceListBeforeSend(messages, prompts, in), PriceListCheck::GoOn);
  EXPECT_TRUE(prompts.calls().empty());
}

TEST(SendJournal, RecordsRoundTripAndALineBreakStartsNoKey) {
  const mirvo::testing::TempDir temp("send-journal");
  SendJournal journal(temp.path() / "Odeslani");
  SendRecord r;
  r.id = "Abc123";
  r.file = "260304090507QXZ1001.obj";
  r.remote_folder = "objednavky";
  r.state = SendState::Uploaded;
  r.order_code = "Šťastný";
  r.server = "https://127.0.0.1:8443/mirvo";
  r.server_attempt = 1;
  r.attempts = 2;
  // The reason holds a CRLF followed by text shaped like a key line.
  r.reason = "Chyba\r\nstate=confirmed";
  r.updated = "2026-03-04 09:05:07.123";
  ASSERT_TRUE(journal.Save(r).ok());
  const auto all = journal.All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].state, SendState::Uploaded);
  EXPECT_EQ(all[0].order_code, "Šťastný");
  EXPECT_EQ(all[0].server_attempt, 1);
  // Each line break in the reason is stored as a space, so "state=confirmed" cannot become a key
  // of its own.
  EXPECT_EQ(all[0].reason, "Chyba  state=confirmed");
  // A record stays pending while Uploaded and stops being pending once Confirmed. An unknown id is
  // never pending.
  ASSERT_TRUE(journal.Pending("Abc123"));
  EXPECT_FALSE(journal.Pending("other"));
  r.state = SendState::Confirmed;
  ASSERT_TRUE(journal.Save(r).ok());
  EXPECT_FALSE(journal.Pending("Abc123"));
  // A damaged record or one naming a path is left out, never followed.
  mirvo::testing::WriteFile(temp.path() / "Odeslani" / "x.stav", "id=1\r\nfile=../../x\r\nstate=prepared\r\n");
  mirvo::testing::WriteFile(temp.path() / "Odeslani" / "y.stav", "nonsense");
  EXPECT_EQ(journal.All().size(), 1u);
  r.file = "../x.obj";
  // Saving a record whose file names a path is refused.
  EXPECT_FALSE(journal.Save(r).ok());
}

TEST(SendHeader, ChoicesBecomeTheDeliveryHeaderAndTheNote) {
  DeliveryAddresses addresses;
  DeliveryAddress a;
  a.firma = "Firma";
  a.jmeno = "Jan";
  a.ulice = "Hlavní 1";
  a.ulice_b = "dvůr";
  a.psc = "602 00";
  a.mesto = "Brno";
  a.tel = "123";
  a.id = "K1";
  a.id_adresy = "A1";
  addresses.items.push_back(a);
  SendChoices c;
  c.address = 0;
  c.payment = 1;
  c.payment_text = "Dobírka";
  c.asap = false;
  c.date = "5.3.2026";
  c.time = "8-12";
  c.order_code = "ABC";
  c.note = {"první", "druhý"};
  c.transport_code = "2";
  c.transport_name = "PPL";
  c.transport_vat = "21";
  // The header already holds a key Stare, which filling must remove.
  tables::TINIStringList header({"Stare=1"});
  std::vector<std::string> note;
  FillOrderHeader(c, addresses, "ID1", header, note);
  EXPECT_EQ(header.Values("Stare"), "");
  // The address with index 0 supplies its id, code and street. ulice_b goes into both Ulice2 and
  // UliceB. Without a payment code, Platba is the payment index. With a date and time given and
  // asap off, ASAP stays empty.
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"UUID_Doklad", "ID1"}, {"IDAdresy", "A1"},
                                                        {"KodAdresy", "K1"}, {"Ulice2", "dvůr"},
                                                        {"UliceB", "dvůr"}, {"Platba", "1"},
                                                        {"ZpusobUhrady", "Dobírka"},
                                                        {"KodObjednavky", "ABC"},
                                                        {"DopravaKod", "2"}, {"Datum", "5.3.2026"},
                                                        {"Cas", "8-12"}, {"ASAP", ""}})
    EXPECT_EQ(header.Values(name), value) << name;
  EXPECT_EQ(note, (std::vector<std::string>{"první", "druhý"}));
  c.asap = true;
  c.payment_code = "DOB";
  // With asap on, ASAP becomes "1" and Datum is cleared. A payment code takes Platba's place over
  // the index.
  FillOrderHeader(c, addresses, "ID1", header, note);
  EXPECT_EQ(header.Values("ASAP"), "1");
  EXPECT_EQ(header.Values("Datum"), "");
  EXPECT_EQ(header.Values("Platba"), "DOB");
}

TEST(OnlineOrder, ValuesAreQuotedAndTheSuppliersTextMustFit) {
  OnlineOrderValues v;
  v.party = "O'Brien";
  v.order_id = "U1";
  v.note = {"první 'řádek'", "druhý"};
  // An empty template gives the built-in statement with ten values. Each single quote is doubled,
  // and the note lines are joined with CRLF.
  auto ten = OnlineOrderStatement("", v);
  ASSERT_TRUE(ten.ok());
  EXPECT_EQ(*ten,
            "execute procedure SP_MIRVO_NOVA_OBJ('O''Brien', '0', 'U1', '', '', '', '', '40', '', "
            "'první ''řádek''\r\ndruhý')");
  // With the personal column present, the statement gets an eleventh value, '1' when personal is
  // set.
  v.personal_column = true;
  v.personal = true;
  auto eleven = OnlineOrderStatement("", v);
  ASSERT_TRUE(eleven.ok());
  EXPECT_TRUE(eleven->ends_with(", '1')")) << *eleven;
  // A template with a single %s is refused when the statement needs eleven values.
  EXPECT_FALSE(OnlineOrderStatement("execute procedure X('%s')", v).ok());
}

}  // namespace
}  // namespace mirvo::send
