// The order panel on the offscreen platform: Enter and a double click in the price list add the
// selected items, the order grid `ObjGrid` shows the lines with the columns of the supplier's
// description, and its keys change (Enter), remove (Delete) and make no lines (Insert, moving
// past the end).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <optional>
#include <vector>

#include "app/session.h"
#include "catalog/price_tables.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "mirvoctl/commands.h"
#include "mirvoctl/demo.h"
#include "order/item_entry.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "text/numbers.h"
#include "ui/main_window.h"
#include "ui/order_panel.h"
#include "ui/price_grid.h"
#include "ui/program.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

namespace fs = std::filesystem;
using testing::BoxAnswerer;
using testing::ProcessEventsFor;

constexpr char kPassphrase[] = "heslo kontejneru objednavky";

// Confirms every item dialog with the next quantity of its list (the last one repeats).
class QuantityDialog : public order::ItemEntryDialog {
 public:
  std::optional<order::ItemEntry> Show(const order::ItemDialogRequest& request) override {
    requests.push_back(request);
    order::ItemEntry entry;
    entry.result = 1;
    entry.quantity = quantities.empty() ? 1 : quantities.front();
    if (quantities.size() > 1) quantities.erase(quantities.begin());
    entry.unit_price = 10;
    entry.no_discount = "0";
    return entry;
  }
  std::vector<double> quantities;
  std::vector<order::ItemDialogRequest> requests;
};

void SendKey(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

class OrderPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const securefile::SecureFiles files(kPassphrase);
    mirvoctl::DemoOptions demo;
    demo.sources = mirvoctl::DefaultDemoSources();
    demo.target = root_ / "program";
    demo.items = 200;
    demo.seed = 9;
    ASSERT_TRUE(mirvoctl::WriteDemoFolder(demo, files).ok());
    config::SettingsFile settings(root_ / "program" / "mirvo.ini");
    ASSERT_TRUE(settings.WriteString("Odberatel", "NefiltrovatSkupiny", "1").ok());
    options_.folder = root_ / "program";
    options_.executable = root_ / "program" / "mirvo";
    options_.user_settings_file = root_ / "user" / "user.ini";
    options_.passphrase = kPassphrase;
    options_.connection_probe = [] { return false; };
    boxes_ = std::make_unique<BoxAnswerer>();
    program_ = std::make_unique<Program>(options_);
    ASSERT_TRUE(program_->Start());
    if (!window_dialog_) program_->session().AttachItemDialog(&dialog_);
    ProcessEventsFor(20);
  }
  void TearDown() override {
    if (program_ && !window_dialog_) program_->session().AttachItemDialog(nullptr);
    program_.reset();
  }

  PriceGrid* prices() { return program_->window()->priceGrid(); }
  PriceGrid* lines() {
    return program_->window()->findChild<PriceGrid*>(QStringLiteral("ObjGrid"));
  }
  tables::MemTable& obj() { return program_->session().order().obj(); }
  // The price list's model row of an orderable item, from `from` on.
  int OrderableRow(int from = 0) {
    const tables::MemTable& data = program_->catalog().data();
    for (int r = from; r < prices()->model()->rowCount(); ++r) {
      const uint32_t record = *prices()->tableModel().recordAt(r);
      if (data.NumberAt(record, catalog::kOdmena) != 1 &&
          data.NumberAt(record, catalog::kNeobjednat) != 1) {
        return r;
      }
    }
    return -1;
  }
  std::string EanOfPriceRow(int row) {
    return program_->catalog().data().TextAt(*prices()->tableModel().recordAt(row), catalog::kEAN);
  }
  // A line right after the `[Klient]` header of the folder's supplier configuration, for the
  // next start.
  void AddKlientKey(const std::string& line) {
    const securefile::SecureFiles files(kPassphrase);
    tables::TINIStringList config;
    const fs::path file = root_ / "program" / "Data" / "c.dez";
    ASSERT_TRUE(config.LoadFromZIPDes(files, file).ok());
    config.WriteStringAt("Klient", 0, line);
    ASSERT_TRUE(config.SaveToZIPDes(files, file).ok());
  }
  void SetPriceRow(int row) {
    prices()->selectionModel()->setCurrentIndex(
        prices()->model()->index(row, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }

  // True: the window's own item dialog answers, driven by keys.
  bool window_dialog_ = false;
  app::SessionOptions options_;
  mirvo::testing::TempDir temp_{"mirvo-orderui"};
  const fs::path& root_ = temp_.path();
  QuantityDialog dialog_;
  std::unique_ptr<BoxAnswerer> boxes_;
  std::unique_ptr<Program> program_;
};

TEST_F(OrderPanelTest, TheOrderGridShowsTheColumnsOfTheOrderGridDescription) {
  ASSERT_NE(lines(), nullptr);
  // The demo's `Fields` entries with field 6 = "1": code, name, unit, price, price with VAT (the
  // line's total in the order) and quantity (the stock in the price list, the ordered quantity
  // in the order).
  QStringList captions;
  for (int c = 0; c < lines()->model()->columnCount(); ++c) {
    captions << lines()->model()->headerData(c, Qt::Horizontal).toString();
  }
  EXPECT_EQ(captions,
            (QStringList{QStringLiteral("Kód"), QStringLiteral("Název"), QStringLiteral("MJ"),
                         QStringLiteral("Cena bez DPH"), QStringLiteral("Cena s DPH"),
                         QStringLiteral("Množství")}));
  EXPECT_EQ(lines()->model()->rowCount(), 0);
}

TEST_F(OrderPanelTest, EnterAndDoubleClickInThePriceListAddTheItem) {
  const int first = OrderableRow();
  const int second = OrderableRow(first + 1);
  ASSERT_GE(second, 0);
  dialog_.quantities = {4};
  SetPriceRow(first);
  SendKey(prices(), Qt::Key_Return);
  ASSERT_EQ(obj().TotalRowCount(), 1u);
  ASSERT_EQ(lines()->model()->rowCount(), 1);
  EXPECT_EQ(lines()->tableModel().cellText(0, 0).toStdString(), EanOfPriceRow(first));
  EXPECT_EQ(tables::RowView(obj(), 0).AsFloat("ks"), 4);

  SetPriceRow(second);
  emit prices()->doubleClicked(prices()->model()->index(second, 0));
  ASSERT_EQ(obj().TotalRowCount(), 2u);
  EXPECT_EQ(lines()->model()->rowCount(), 2);
  // The new line is the order grid's current line.
  EXPECT_EQ(lines()->currentIndex().row(), 1);
}

TEST_F(OrderPanelTest, TheOrderGridsKeysChangeAndRemoveButNeverMakeLines) {
  const int row = OrderableRow();
  dialog_.quantities = {2, 7};
  SetPriceRow(row);
  SendKey(prices(), Qt::Key_Return);
  ASSERT_EQ(lines()->model()->rowCount(), 1);

  lines()->setCurrentIndex(lines()->model()->index(0, 0));
  SendKey(lines(), Qt::Key_Return);
  ASSERT_EQ(dialog_.requests.size(), 2u);
  EXPECT_TRUE(dialog_.requests[1].change_caption);
  EXPECT_EQ(tables::RowView(obj(), 0).AsFloat("ks"), 7);

  SendKey(lines(), Qt::Key_Insert);
  SendKey(lines(), Qt::Key_Down);
  EXPECT_EQ(lines()->model()->rowCount(), 1);
  EXPECT_EQ(obj().TotalRowCount(), 1u);
  EXPECT_EQ(dialog_.requests.size(), 2u);

  // Delete asks ("Ano" from the answerer) and removes the line.
  SendKey(lines(), Qt::Key_Delete);
  EXPECT_EQ(obj().TotalRowCount(), 0u);
  EXPECT_EQ(lines()->model()->rowCount(), 0);
  ASSERT_FALSE(boxes_->seen().isEmpty());
  EXPECT_TRUE(boxes_->seen().last().contains(QStringLiteral("Přejete si odstranit zboží")))
      << boxes_->seen().last().toStdString();
}

TEST_F(OrderPanelTest, TheTotalsBelowTheLinesFollowEveryChange) {
  auto label = [this](const char* name) {
    return program_->window()->findChild<QLabel*>(QString::fromLatin1(name));
  };
  QLabel* caption = label("ObjednavkaL");
  QLabel* net = label("BezDPHL");
  QLabel* to_pay = label("KUhradeL");
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(net, nullptr);
  ASSERT_NE(to_pay, nullptr);
  EXPECT_EQ(caption->text(), QStringLiteral("Objednávka je prázdná"));

  dialog_.quantities = {4};
  SetPriceRow(OrderableRow());
  SendKey(prices(), Qt::Key_Return);
  ASSERT_EQ(obj().TotalRowCount(), 1u);
  EXPECT_EQ(caption->text(), QStringLiteral("Objednávka (1 položka, 4 ks)"));
  // The net in the display currency is the line's display price times its quantity.
  const tables::RowView line(obj(), obj().OrderedRows()[0]);
  EXPECT_EQ(net->text().toStdString(),
            "Bez DPH: " + text::FormatFixed(line.AsFloat("CenaE") * 4, 2));
  EXPECT_FALSE(net->isHidden());
  EXPECT_EQ(to_pay->text().toStdString(),
            "K úhradě: " + program_->session().order().totals().k_uhrade.Text());
  EXPECT_GT(program_->session().order().totals().to_pay, 0);

  lines()->setCurrentIndex(lines()->model()->index(0, 0));
  SendKey(lines(), Qt::Key_Delete);
  ASSERT_EQ(obj().TotalRowCount(), 0u);
  EXPECT_EQ(caption->text(), QStringLiteral("Objednávka je prázdná"));
  EXPECT_EQ(to_pay->text(), QStringLiteral("K úhradě: 0,00"));
}

// The order is written after every change; the program started again shows the same lines
// and the same amount to pay.
TEST_F(OrderPanelTest, TheOrderIsThereAgainAfterARestart) {
  const int first = OrderableRow();
  const int second = OrderableRow(first + 1);
  dialog_.quantities = {3, 5};
  SetPriceRow(first);
  SendKey(prices(), Qt::Key_Return);
  SetPriceRow(second);
  SendKey(prices(), Qt::Key_Return);
  ASSERT_EQ(lines()->model()->rowCount(), 2);
  auto* to_pay = program_->window()->findChild<QLabel*>(QStringLiteral("KUhradeL"));
  ASSERT_NE(to_pay, nullptr);
  const QString shown = to_pay->text();
  const std::string eans[] = {tables::RowView(obj(), 0).AsString("EAN"),
                              tables::RowView(obj(), 1).AsString("EAN")};

  program_->session().AttachItemDialog(nullptr);
  program_.reset();
  // The order comes back as it was entered (repricing at start is tested below).
  AddKlientKey("NeprepocistObjPriStartu=1");
  program_ = std::make_unique<Program>(options_);
  ASSERT_TRUE(program_->Start());
  program_->session().AttachItemDialog(&dialog_);
  ProcessEventsFor(20);
  ASSERT_EQ(lines()->model()->rowCount(), 2);
  EXPECT_EQ(tables::RowView(obj(), 0).AsString("EAN"), eans[0]);
  EXPECT_EQ(tables::RowView(obj(), 1).AsString("EAN"), eans[1]);
  EXPECT_EQ(tables::RowView(obj(), 1).AsFloat("ks"), 5);
  to_pay = program_->window()->findChild<QLabel*>(QStringLiteral("KUhradeL"));
  EXPECT_EQ(to_pay->text(), shown);
}

// `mirvoctl order show` on the program's folder prints the totals the window's panel shows.
TEST_F(OrderPanelTest, OrderShowPrintsTheTotalsTheWindowShows) {
  const int first = OrderableRow();
  const int second = OrderableRow(first + 1);
  dialog_.quantities = {4, 11};
  SetPriceRow(first);
  SendKey(prices(), Qt::Key_Return);
  SetPriceRow(second);
  SendKey(prices(), Qt::Key_Return);
  ASSERT_EQ(lines()->model()->rowCount(), 2);

  std::ostringstream out, err;
  ASSERT_EQ(mirvoctl::RunMirvoctl({"--passphrase", kPassphrase, "order", "show",
                                   options_.folder.string()},
                                  out, err),
            0)
      << err.str();
  const nlohmann::json shown = nlohmann::json::parse(out.str());
  ASSERT_EQ(shown["lines"].size(), 2u);
  for (const char* name : {"BezDPHL", "CelkemBezL", "DPHL", "KUhradeL"}) {
    SCOPED_TRACE(name);
    auto* label = program_->window()->findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(),
              shown["totals"]["panel"][name]["text"].get<std::string>());
  }
}

// At a restart the restored order is checked against the price list: the prices entered by hand
// give way to the price list's, and the change report window tells the user so.
TEST_F(OrderPanelTest, ARestoredOrderIsRepricedAtStartAndTheReportOpens) {
  const int row = OrderableRow();
  const uint32_t record = *prices()->tableModel().recordAt(row);
  const double list_price = program_->catalog().data().NumberAt(record, catalog::kCena);
  ASSERT_NE(list_price, 10);
  dialog_.quantities = {2};
  SetPriceRow(row);
  SendKey(prices(), Qt::Key_Return);
  ASSERT_EQ(tables::RowView(obj(), 0).AsFloat("Cena"), 10);

  program_->session().AttachItemDialog(nullptr);
  program_.reset();
  boxes_ = std::make_unique<BoxAnswerer>();
  program_ = std::make_unique<Program>(options_);
  ASSERT_TRUE(program_->Start());
  ProcessEventsFor(20);
  ASSERT_EQ(obj().TotalRowCount(), 1u);
  EXPECT_DOUBLE_EQ(tables::RowView(obj(), 0).AsFloat("Cena"), list_price);
  EXPECT_TRUE(boxes_->seen().contains(QStringLiteral("Informace: ")))
      << boxes_->seen().join(QStringLiteral(" | ")).toStdString();
}

// `PrepnoutObalyA` in the "Objednávka" menu flips the packaging toggle of the totals; its
// caption names what the next click gives.
TEST_F(OrderPanelTest, ThePackagingToggleIsInTheOrderMenu) {
  auto* toggle = program_->window()->findChild<QAction*>(QStringLiteral("PrepnoutObalyA"));
  ASSERT_NE(toggle, nullptr);
  auto* menu = program_->window()->findChild<QMenu*>(QStringLiteral("ObjednavkaM"));
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->actions().contains(toggle));
  ASSERT_TRUE(program_->session().order().packaging_on());
  EXPECT_EQ(toggle->text(), QStringLiteral("Součty bez obalů"));
  toggle->trigger();
  EXPECT_FALSE(program_->session().order().packaging_on());
  EXPECT_EQ(toggle->text(), QStringLiteral("Součty s obaly"));
  toggle->trigger();
  EXPECT_TRUE(program_->session().order().packaging_on());
  EXPECT_EQ(toggle->text(), QStringLiteral("Součty bez obalů"));
}

// The rows the supplier turns on: the order's points, the profit `ZiskL` and the planned
// offtake of the customer, each following the order.
TEST_F(OrderPanelTest, PointsProfitAndOfftakeRowsFollowTheOrder) {
  auto label = [this](const char* name) {
    return program_->window()->findChild<QLabel*>(QString::fromLatin1(name));
  };
  QLabel* points = label("ObjednavkaBodyL");
  QLabel* profit = label("ZiskL");
  QLabel* planned = label("OdberPlanL");
  QLabel* actual = label("OdberAktualL");
  QLabel* left = label("OdberZbyvaL");
  ASSERT_TRUE(points && profit && planned && actual && left);
  dialog_.quantities = {4};
  SetPriceRow(OrderableRow());
  SendKey(prices(), Qt::Key_Return);
  ASSERT_EQ(obj().TotalRowCount(), 1u);
  // Off by default.
  for (QLabel* l : {points, profit, planned, actual, left}) EXPECT_TRUE(l->isHidden());

  config::SupplierConfig& supplier = program_->session().supplier();
  supplier.MutableSection("BodovySystem").SetValues("BodovySystem", "1");
  supplier.MutableSection("Klient").SetValues("ZobrazitZisk", "1");
  supplier.MutableSection("Klient").SetValues("ZobrazovatZapujcky", "1");
  ASSERT_TRUE(program_->session().settings().WriteString("Odberatel", "OdberPlan", "5000").ok());
  ASSERT_TRUE(
      program_->session().settings().WriteString("Odberatel", "OdberAktual", "1000,5").ok());
  lines()->setCurrentIndex(lines()->model()->index(0, 0));
  dialog_.quantities = {6};
  SendKey(lines(), Qt::Key_Return);  // the line changed: the totals run again
  const order::OrderTotals& t = program_->session().order().totals();
  ASSERT_GT(t.items_net, 0);
  EXPECT_FALSE(points->isHidden());
  EXPECT_EQ(points->text(), QStringLiteral("0 bodů"));
  EXPECT_TRUE(label("ObjednavkaL")->text().endsWith(QStringLiteral(", bodů (0)")));
  EXPECT_FALSE(profit->isHidden());
  EXPECT_EQ(profit->text().toStdString(), "Zisk: " + text::FormatFixed(t.profit, 2));
  EXPECT_FALSE(planned->isHidden());
  EXPECT_EQ(planned->text(), QStringLiteral("Požadované odběry: 5000,00"));
  EXPECT_EQ(actual->text().toStdString(),
            "Skutečné odběry: " + text::FormatFixed(1000.5 + t.items_net, 2));
  EXPECT_EQ(left->text().toStdString(),
            "Zbývá odebrat: " + text::FormatFixed(5000 - 1000.5 - t.items_net, 2));
}

TEST_F(OrderPanelTest, WithMultiSelectTheSelectedItemsAreAddedAndTheSelectionCleared) {
  program_->session().supplier().MutableSection("Klient").SetValues("MultiSelect", "1");
  program_->window()->orderPanel()->bind();
  EXPECT_EQ(prices()->selectionMode(), QAbstractItemView::ExtendedSelection);
  const int first = OrderableRow();
  const int second = OrderableRow(first + 1);
  ASSERT_GE(second, 0);
  QItemSelectionModel* selection = prices()->selectionModel();
  selection->setCurrentIndex(prices()->model()->index(second, 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  selection->select(prices()->model()->index(first, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
  SendKey(prices(), Qt::Key_Return);
  ASSERT_EQ(obj().TotalRowCount(), 2u);
  EXPECT_EQ(tables::RowView(obj(), 0).AsString("EAN"), EanOfPriceRow(second));
  EXPECT_EQ(tables::RowView(obj(), 1).AsString("EAN"), EanOfPriceRow(first));
  EXPECT_FALSE(selection->hasSelection() && selection->selectedRows().size() > 1);
}


// The window's own item dialog, as a user at the keyboard meets it: arrow keys and Enter in the
// price list, the quantity typed over the offered one, Enter to confirm; Enter in the order grid
// to change a line, Delete to remove one.
class OrderKeyboardTest : public OrderPanelTest {
 protected:
  OrderKeyboardTest() { window_dialog_ = true; }

  // Once the item dialog is open: the quantity field has the keyboard with its text selected,
  // `typed` replaces it and Enter confirms. Records the field's name.
  void TypeQuantityWhenTheDialogOpens(const QString& typed) {
    testing::WhenModalOpens([this, typed](QDialog* dialog) {
      auto* edit = qobject_cast<QLineEdit*>(dialog->focusWidget());
      focused_ << (edit != nullptr && edit->hasSelectedText() ? edit->objectName()
                                                                : QStringLiteral("?"));
      for (const QChar c : typed) testing::PressKey(dialog, c.unicode(), QString(c));
      // The total the dialog shows for what was typed (typed packages count their pieces).
      auto* total = dialog->findChild<QLineEdit*>(QStringLiteral("PocetE"));
      totals_.push_back(total != nullptr ? total->text().toDouble() : -1);
      testing::PressKey(dialog, Qt::Key_Return);
    });
  }
  // Moves the price list's cursor down with the arrow key to the next orderable row.
  void ArrowDownTo(int row) {
    while (prices()->currentIndex().row() < row) SendKey(prices(), Qt::Key_Down);
  }

  QStringList focused_;
  std::vector<double> totals_;
};

TEST_F(OrderKeyboardTest, ADozenItemsAreAddedOneChangedAndOneRemovedWithTheKeyboardAlone) {
  boxes_.reset();  // the item dialog is answered by keys, not accepted as it stands
  prices()->setFocus();
  SetPriceRow(OrderableRow());
  std::vector<std::string> added;
  for (int i = 0; i < 12; ++i) {
    if (i > 0) {
      const int next = OrderableRow(prices()->currentIndex().row() + 1);
      ASSERT_GE(next, 0);
      ArrowDownTo(next);
    }
    added.push_back(EanOfPriceRow(prices()->currentIndex().row()));
    TypeQuantityWhenTheDialogOpens(QString::number(i + 2));
    SendKey(prices(), Qt::Key_Return);
    ASSERT_EQ(obj().TotalRowCount(), static_cast<size_t>(i + 1)) << "item " << i;
  }
  ASSERT_EQ(lines()->model()->rowCount(), 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(tables::RowView(obj(), static_cast<uint32_t>(i)).AsString("EAN"),
              added[static_cast<size_t>(i)]);
    EXPECT_EQ(tables::RowView(obj(), static_cast<uint32_t>(i)).AsFloat("ks"),
              totals_[static_cast<size_t>(i)])
        << "line " << i << " typed " << i + 2 << " in " << focused_.value(i).toStdString();
    EXPECT_GE(totals_[static_cast<size_t>(i)], i + 2);
  }
  EXPECT_EQ(focused_.size(), 12);
  EXPECT_EQ(focused_.count(QStringLiteral("?")), 0) << focused_.join(',').toStdString();

  // Tab leads from the price list to the order's lines; change the fourth line to 25.
  ASSERT_EQ(program_->window()->focusWidget(), prices());
  testing::PressKey(program_->window(), Qt::Key_Tab);
  ASSERT_EQ(program_->window()->focusWidget(), lines());
  lines()->setCurrentIndex(lines()->model()->index(3, 0));
  TypeQuantityWhenTheDialogOpens(QStringLiteral("25"));
  SendKey(lines(), Qt::Key_Return);
  ASSERT_EQ(totals_.size(), 13u);
  EXPECT_GE(totals_.back(), 25);
  EXPECT_EQ(tables::RowView(obj(), 3).AsFloat("ks"), totals_.back());
  EXPECT_EQ(obj().TotalRowCount(), 12u);

  // Remove the fifth line; the question is answered "Ano".
  boxes_ = std::make_unique<BoxAnswerer>();
  lines()->setCurrentIndex(lines()->model()->index(4, 0));
  SendKey(lines(), Qt::Key_Delete);
  ASSERT_EQ(obj().TotalRowCount(), 11u);
  EXPECT_EQ(lines()->model()->rowCount(), 11);
  for (uint32_t r = 0; r < 11; ++r) {
    EXPECT_NE(tables::RowView(obj(), r).AsString("EAN"), added[4]);
  }
}

TEST_F(OrderKeyboardTest, EscapeInTheItemDialogAddsNothing) {
  boxes_.reset();
  SetPriceRow(OrderableRow());
  testing::WhenModalOpens([](QDialog* dialog) {
    testing::PressKey(dialog, Qt::Key_7, QStringLiteral("7"));
    testing::PressKey(dialog, Qt::Key_Escape);
  });
  SendKey(prices(), Qt::Key_Return);
  EXPECT_EQ(obj().TotalRowCount(), 0u);
  EXPECT_EQ(lines()->model()->rowCount(), 0);
}
}  // namespace
}  // namespace mirvo::ui
