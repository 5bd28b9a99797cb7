// The open order as a part of the session: a demo folder opened without a window, an item added
// through the session's order with a scripted item dialog, and what a session without a dialog
// tells the user.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "catalog/price_tables.h"
#include "catalog/round_by_mode.h"
#include "mirvoctl/demo.h"
#include "order/item_entry.h"
#include "support/temp_files.h"

namespace mirvo::app {
namespace {

constexpr char kPassphrase[] = "heslo kontejneru objednavky";

// Stands in for the item dialog: it records every request it gets and always answers with result
// 1, quantity 3, unit price 123.5, a line note and no_discount "0", the values the first test then
// finds on the order line.
class OneEntryDialog : public order::ItemEntryDialog {
 public:
  std::optional<order::ItemEntry> Show(const order::ItemDialogRequest& request) override {
    requests.push_back(request);
    order::ItemEntry entry;
    entry.result = 1;
    entry.quantity = 3;
    entry.unit_price = 123.5;
    entry.note = "k nádraží";
    entry.no_discount = "0";
    return entry;
  }
  std::vector<order::ItemDialogRequest> requests;
};

// Counts the order's change notifications; the test only needs the count to be above zero after
// one add.
class Changes : public order::OrderObserver {
 public:
  void OrderChanged() override { ++count; }
  int count = 0;
};

class OrderSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mirvoctl::DemoOptions demo;
    demo.sources = mirvoctl::DefaultDemoSources();
    demo.target = folder_;
    demo.items = 300;
    demo.seed = 5;
    ASSERT_TRUE(mirvoctl::WriteDemoFolder(demo, securefile::SecureFiles(kPassphrase)).ok());
  }
  SessionOptions Options() const {
    SessionOptions options;
    options.folder = folder_;
    options.executable = folder_ / "mirvo";
    options.user_settings_file = dir_ / "user.ini";
    options.passphrase = kPassphrase;
    // The probe always answers false, so the session starts as if no connection were there.
    options.connection_probe = [] { return false; };
    return options;
  }
  // The first item of the price list shown that is neither a reward nor marked not orderable.
  static std::optional<uint32_t> OrderableRow(catalog::CatalogSession& catalog) {
    const tables::MemTable& data = catalog.data();
    // Rows are taken in visible order; besides rewards and items not to be ordered, rows with a
    // price of zero or below are skipped, and nullopt comes back when no row is left.
    for (uint32_t row : data.VisibleRows()) {
      if (data.NumberAt(row, catalog::kOdmena) != 1 &&
          data.NumberAt(row, catalog::kNeobjednat) != 1 && data.NumberAt(row, catalog::kCena) > 0)
        return row;
    }
    return std::nullopt;
  }

  testing::TempDir dir_{"mirvo-order-session"};
  fs::path folder_ = dir_ / "program";
};

TEST_F(OrderSessionTest, AnItemAddedThroughTheSessionBecomesAnOrderLine) {
  Session session(Options());
  ASSERT_EQ(session.Start(), StartupResult::Running);
  OneEntryDialog dialog;
  Changes changes;
  session.AttachItemDialog(&dialog);
  session.order().AddObserver(&changes);

  catalog::CatalogSession& catalog = session.catalog();
  const std::optional<uint32_t> row = OrderableRow(catalog);
  ASSERT_TRUE(row.has_value());
  // PridatAExecute adds from the current row of the price list, so the row is selected first; the
  // dialog request's data_row must then equal it.
  ASSERT_TRUE(catalog.data().GotoRow(*row));
  const order::AddOutcome outcome = session.order().PridatAExecute();
  EXPECT_EQ(outcome.added, 1u);
  EXPECT_FALSE(outcome.ended);
  EXPECT_GT(changes.count, 0);

  ASSERT_EQ(dialog.requests.size(), 1u);
  EXPECT_EQ(dialog.requests[0].data_row, *row);
  tables::MemTable& obj = session.order().obj();
  ASSERT_EQ(obj.TotalRowCount(), 1u);
  const tables::RowView line(obj, 0);
  const tables::MemTable& data = catalog.data();
  EXPECT_EQ(line.AsString("EAN"), data.TextAt(*row, catalog::kEAN));
  EXPECT_EQ(line.AsString("Nazev"), data.TextAt(*row, catalog::kNazev));
  EXPECT_EQ(line.AsFloat("ks"), 3);
  EXPECT_EQ(line.AsFloat("Cena"), 123.5);
  // The demo customer has no discount and the rate 1.
  EXPECT_EQ(line.AsFloat("CenaS"), 123.5);
  EXPECT_EQ(line.AsFloat("CenaE"), 123.5);
  EXPECT_EQ(line.AsString("PolPoznamka"), "k nádraží");
  // Cena holds the dialog's 123.5, while CenaCenik keeps the price list's own price of the row.
  EXPECT_EQ(line.AsFloat("CenaCenik"), data.NumberAt(*row, catalog::kCenaE));
  EXPECT_EQ(line.AsFloat("Skladem"), data.NumberAt(*row, catalog::kKs));
  const double vat = data.NumberAt(*row, catalog::kDPH);
  // Worked through: at a VAT of 21 the line total is 123.5 × 3 × 1.21 = 448.305, which
  // RoundByMode(0, 2, …) brings to two decimals.
  EXPECT_DOUBLE_EQ(line.AsFloat("SDPH"), catalog::RoundByMode(0, 2, 123.5 * 3 * (vat / 100 + 1)));
  // With a dialog attached, adding leaves no message for the headless user.
  EXPECT_TRUE(session.HeadlessMessages().empty());
}

TEST_F(OrderSessionTest, WithoutAnItemDialogAddingSaysSoAndChangesNothing) {
  Session session(Options());
  ASSERT_EQ(session.Start(), StartupResult::Running);
  const std::optional<uint32_t> row = OrderableRow(session.catalog());
  ASSERT_TRUE(row.has_value());
  ASSERT_TRUE(session.catalog().data().GotoRow(*row));
  // No dialog was attached in this test, so the add ends at once, adds no line and leaves exactly
  // one headless message.
  EXPECT_TRUE(session.order().PridatAExecute().ended);
  EXPECT_EQ(session.order().obj().TotalRowCount(), 0u);
  ASSERT_EQ(session.HeadlessMessages().size(), 1u);
  EXPECT_EQ(session.HeadlessMessages()[0],
            "Okno pro zadání množství zde není k dispozici, zboží nelze přidat do objednávky.");
}

}  // namespace
}  // namespace mirvo::app
