// Surcharges in the item dialog: shown per customer, refused at 0 only where the customer's
// surcharges are guarded and the item is not exempt, and saved to the file the price list reads
// at start.
#include <gtest/gtest.h>

#include "catalog/price_list_loader.h"
#include "config/program_folder.h"
#include "item_dialog_fixture.h"
#include "order/item_dialog_surcharges.h"
#include "securefile/securefile.h"
#include "support/temp_files.h"

namespace mirvo::order {
namespace {

using namespace dialog_testing;

// One SecureFiles object, built on first use; the restart test passes it both to the dialog's
// context and to the price list's start, so the file written is read with the same passphrase.
const securefile::SecureFiles& Cipher() {
  static const securefile::SecureFiles files("test passphrase of the order tests");
  return files;
}

class ItemDialogSurchargeTest : public ItemDialogTest {
 protected:
  // Each test gets its own temporary folder with a Data subfolder, surcharges switched on, and
  // error log lines collected in log_, so failures can be checked as logged rather than shown.
  ItemDialogSurchargeTest() {
    std::filesystem::create_directories(dir_.path() / "Data");
    context_.settings.surcharges = true;
    context_.files = &Cipher();
    context_.folder = &folder_;
    context_.error_log = [this](std::string_view line) { log_.emplace_back(line); };
  }

  // Declared before folder_ on purpose: members are initialised in declaration order, so the
  // temporary directory exists when folder_ is built from its path.
  mirvo::testing::TempDir dir_{"mirvo-surcharge"};
  config::ProgramFolder folder_{dir_.path()};
  std::vector<std::string> log_;
};

TEST_F(ItemDialogSurchargeTest, ZeroIsRefusedOnlyWhenGuardedAndNotExempt) {
  struct Case {
    const char* name;
    bool guarded;
    const char* exempt_field;
    int64_t exempt_value;
    const char* surcharge;
    bool refused;
  };
  // A refusal needs both a guard and no exemption: "-2" and an emptied field count as no surcharge
  // just like "0"; an exempt field that is 0, or a field name the item does not have ("Nic"), does
  // not exempt.
  const Case cases[] = {
      {"guarded, 0", true, "", 0, "0", true},
      {"guarded, negative", true, "", 0, "-2", true},
      {"guarded, emptied", true, "", 0, "", true},
      {"guarded, given", true, "", 0, "3", false},
      {"not guarded", false, "", 0, "0", false},
      {"exempt item", true, "INT2", 1, "0", false},
      {"exempt field 0", true, "INT2", 0, "0", true},
      {"exempt field missing", true, "Nic", 0, "0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for every case because Messages() is compared as a whole list; each case opens the
    // item afresh with its own INT2 value.
    prompts_.clear();
    context_.settings.guard_surcharges = c.guarded;
    context_.settings.surcharge_exempt_field = c.exempt_field;
    ItemDialogModel& m = OpenItem({{"EAN", Text("A")}, {"INT2", Int(c.exempt_value)}});
    m.SurchargeEdited(c.surcharge);
    // A refusal keeps the dialog open with focus on the surcharge and exactly one Info prompt; an
    // accepted confirm shows nothing.
    const ConfirmResult r = m.Confirm();
    if (c.refused) {
      EXPECT_EQ(r.outcome, ConfirmResult::Outcome::StayOpen);
      EXPECT_EQ(r.focus, ItemField::Surcharge);
      EXPECT_EQ(prompts_.Messages(),
                std::vector<std::string>{"Nebyla zadaná žádná přirážka, zadejte ji !"});
      EXPECT_EQ(prompts_.calls()[0].kind, mirvo::testing::FakePrompts::Kind::Info);
    } else {
      EXPECT_EQ(r.outcome, ConfirmResult::Outcome::Accepted);
      EXPECT_TRUE(prompts_.Messages().empty());
    }
  }
}

TEST_F(ItemDialogSurchargeTest, EmptiedFieldBecomesZeroOnLeaving) {
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")}});
  // A field holding only a space is turned into "0" when it is left, not when it is edited.
  m.SurchargeEdited(" ");
  m.SurchargeLeft();
  EXPECT_EQ(m.view().surcharge, "0");
}

// What the dialog saves is what the next start reads: one file, in the data folder.
TEST_F(ItemDialogSurchargeTest, SavedAndReadBackAfterARestart) {
  // As a dealer, surcharges are stored per customer and item, here under customer "C1".
  context_.settings.role = config::Role::Dealer;
  context_.customer_id = "C1";
  // Another customer's row for the same item, stored first, must not become C1's opening value,
  // which is why the dialog shows "0".
  ASSERT_TRUE(StoreSurcharge(tables_.prirazky_data, "C2", "A", 1).ok());  // another customer
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")}});
  EXPECT_EQ(m.view().surcharge, "0");
  m.SurchargeEdited("12,5");
  // Accept stores the edited surcharge; reopening the same item shows "12,5" again, so the row
  // just written is read back.
  Accept();
  // Typed again for the same pair: the row changes, no second one.
  ItemDialogModel& again = OpenItem({{"EAN", Text("A")}});
  EXPECT_EQ(again.view().surcharge, "12,5");
  again.SurchargeEdited("14");
  Accept();
  EXPECT_TRUE(log_.empty());
  // The whole surcharge table is saved to Data/priraz_cl.dez, the file CreatePriceTables loads at
  // the next start.
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "Data" / "priraz_cl.dez"));

  // A new start: the price list's tables are created from the files.
  text::MessageCatalogue messages;
  mirvo::testing::FakePrompts prompts;
  catalog::PriceListContext start(Cipher(), folder_, messages, prompts);
  catalog::PriceTables restarted;
  catalog::CreatePriceTables(start, restarted);
  // Two rows: C2's untouched row and C1's row, updated in place by the second accept; a pair that
  // was never stored (C1, B) reads as 0.
  EXPECT_EQ(restarted.prirazky_data.TotalRowCount(), 2u);
  EXPECT_EQ(CurrentSurcharge(restarted.prirazky_data, "C1", "A"), 14);
  EXPECT_EQ(CurrentSurcharge(restarted.prirazky_data, "C2", "A"), 1);
  EXPECT_EQ(CurrentSurcharge(restarted.prirazky_data, "C1", "B"), 0);
}

TEST_F(ItemDialogSurchargeTest, ACustomersSurchargesAreKeptWithoutACustomerId) {
  // The role stays the customer's, so rows are keyed by an empty customer id and this customer_id
  // is ignored.
  context_.customer_id = "OWN";  // a customer's own identifier does not key surcharges
  ASSERT_TRUE(StoreSurcharge(tables_.prirazky_data, "", "A", 4).ok());
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")}});
  EXPECT_EQ(m.view().surcharge, "4");
  m.SurchargeEdited("6");
  Accept();
  EXPECT_EQ(CurrentSurcharge(tables_.prirazky_data, "", "A"), 6);
  EXPECT_EQ(CurrentSurcharge(tables_.prirazky_data, "OWN", "A"), 0);
}

TEST_F(ItemDialogSurchargeTest, AFailedSaveIsLoggedAndTheDialogGoesOn) {
  // Replacing the Data folder with a plain file of that name makes the save fail; exactly one log
  // line is expected and the in-memory table still holds the new value.
  std::filesystem::remove_all(dir_.path() / "Data");
  mirvo::testing::WriteFile(dir_.path() / "Data", "not a folder");
  ItemDialogModel& m = OpenItem({{"EAN", Text("A")}});
  m.SurchargeEdited("3");
  Accept();
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("Saving the surcharge of A failed"), std::string::npos);
  EXPECT_EQ(CurrentSurcharge(tables_.prirazky_data, "", "A"), 3);  // kept for this run
}

}  // namespace
}  // namespace mirvo::order
