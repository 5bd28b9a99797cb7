// The send dialog `TOdeslatF` reached through `OdeslatA` ("Odeslat...") in the "Objednávka" menu,
// against the running reference server: the default delivery address preselected, the send with
// its steps and its green result, the open order emptied and the order in the server's orders
// folder; a send that cannot reach the server ends red with the connection's own reason, keeps
// the order, and the next opening of the dialog shows what the user had entered.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <memory>
#include <optional>
#include <string>

#include "app/session.h"
#include "config/settings_file.h"
#include "mirvoctl/demo.h"
#include "order/item_entry.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"
#include "ui/main_window.h"
#include "ui/price_grid.h"
#include "ui/program.h"
#include "ui/send_dialog.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

namespace fs = std::filesystem;
using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;
using testing::ProcessEventsFor;

constexpr char kPassphrase[] = "heslo kontejneru odeslani";

class FixedItemDialog : public order::ItemEntryDialog {
 public:
  std::optional<order::ItemEntry> Show(const order::ItemDialogRequest& /*request*/) override {
    order::ItemEntry entry;
    entry.result = 1;
    entry.quantity = 2;
    entry.unit_price = 100;
    entry.no_discount = "0";
    return entry;
  }
};

class SendDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SupplierServerOptions o;
    o.user = "demo";
    o.password = "demo-2026";
    o.rights = {"default=read", "objednavky=drop"};
    o.more_config = {"[orders]", "folder=objednavky", std::string("passphrase=") + kPassphrase};
    server_ = new SupplierServer(o);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    const securefile::SecureFiles files(kPassphrase);
    mirvoctl::DemoOptions demo;
    demo.sources = mirvoctl::DefaultDemoSources();
    demo.target = root_ / "program";
    demo.items = 200;
    demo.seed = 5;
    ASSERT_TRUE(mirvoctl::WriteDemoFolder(demo, files).ok());
    UseServer(server_->base_url());
    options_.folder = root_ / "program";
    options_.executable = root_ / "program" / "mirvo";
    options_.user_settings_file = root_ / "user" / "user.ini";
    options_.passphrase = kPassphrase;
    options_.connection_probe = [] { return false; };
    program_ = std::make_unique<Program>(options_);
    ASSERT_TRUE(program_->Start());
    program_->session().AttachItemDialog(&items_);
    ProcessEventsFor(20);
  }
  void TearDown() override {
    if (program_) program_->session().AttachItemDialog(nullptr);
    program_.reset();
  }
  void UseServer(const std::string& url) {
    config::SettingsFile settings(root_ / "program" / "mirvo.ini");
    ASSERT_TRUE(settings.WriteString("Setup", "Server", url).ok());
    ASSERT_TRUE(settings.WriteString("Setup", "CAFile", server_->ca_file().string()).ok());
    if (program_) program_->session().channel().RefreshActiveServer();
  }

  QAction* sendAction() {
    return program_->window()->findChild<QAction*>(QStringLiteral("OdeslatA"));
  }
  void AddItem() {
    PriceGrid* prices = program_->window()->priceGrid();
    prices->selectionModel()->setCurrentIndex(
        prices->model()->index(0, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    testing::PressKey(prices, Qt::Key_Return);
    ProcessEventsFor(10);
  }
  size_t OrderLines() { return program_->session().order().obj().TotalRowCount(); }

  // Opens the dialog through the action; `work` fills it, the send button is pressed, and the
  // result view's title and text come back (the dialog is then closed with OK).
  std::pair<QString, QString> SendThroughDialog(const std::function<void(SendDialog*)>& work) {
    std::pair<QString, QString> out;
    bool opened = false;
    testing::WhenModalOpens([&](QDialog* dialog) {
      auto* send = qobject_cast<SendDialog*>(dialog);
      if (send == nullptr) {
        dialog->reject();
        ADD_FAILURE() << "not the send dialog";
        return;
      }
      opened = true;
      work(send);
      send->sendButton()->click();
      out.first = send->findChild<QLabel*>(QStringLiteral("VysledekL"))->text();
      out.second = send->findChild<QLabel*>(QStringLiteral("VysledekTextL"))->text();
      send->findChild<QPushButton*>(QStringLiteral("OKB"))->click();
      if (send->isVisible()) send->reject();
    });
    sendAction()->trigger();
    EXPECT_TRUE(opened);
    return out;
  }

  static SupplierServer* server_;
  mirvo::testing::TempDir temp_{"mirvo-sendui"};
  const fs::path& root_ = temp_.path();
  app::SessionOptions options_;
  FixedItemDialog items_;
  std::unique_ptr<Program> program_;
};
SupplierServer* SendDialogTest::server_ = nullptr;

TEST_F(SendDialogTest, TheOrderGoesToTheServerAndTheOpenOrderIsEmptied) {
  auto* menu = program_->window()->findChild<QMenu*>(QStringLiteral("ObjednavkaM"));
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->actions().contains(sendAction()));
  EXPECT_FALSE(sendAction()->isEnabled());  // nothing to send yet
  AddItem();
  ASSERT_EQ(OrderLines(), 1u);
  EXPECT_TRUE(sendAction()->isEnabled());

  QString address;
  const auto [title, text] = SendThroughDialog([&](SendDialog* dialog) {
    address = dialog->findChild<QComboBox*>(QStringLiteral("Seznam"))->currentText();
    dialog->findChild<QLineEdit*>(QStringLiteral("KodObjE"))->setText(QStringLiteral("ABC"));
  });
  EXPECT_EQ(address, QStringLiteral("Nádražní 5, Přerov - výchozí"));
  EXPECT_EQ(title, QStringLiteral("Objednávka byla úspěšně odeslána.")) << text.toStdString();
  EXPECT_EQ(OrderLines(), 0u);
  EXPECT_FALSE(sendAction()->isEnabled());
  // The server has the order under its final name; the local archive keeps it under its code.
  const auto records = program_->session().sending().journal().All();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front().state, send::SendState::Confirmed);
  EXPECT_TRUE(fs::exists(server_->area() / "objednavky" / records.front().file));
  EXPECT_TRUE(fs::exists(program_->session().documents().OrdersFolder() / "ABC.obj"));
}

TEST_F(SendDialogTest, AFailedSendKeepsTheOrderAndWhatTheUserEntered) {
  AddItem();
  ASSERT_EQ(OrderLines(), 1u);
  // Nobody listens on this port.
  UseServer("https://127.0.0.1:1/mirvo");
  const auto [title, text] = SendThroughDialog([](SendDialog* dialog) {
    dialog->findChild<QLineEdit*>(QStringLiteral("KodObjE"))->setText(QStringLiteral("XYZ-1"));
    dialog->findChild<QComboBox*>(QStringLiteral("Seznam"))->setCurrentIndex(1);
  });
  EXPECT_EQ(title, QStringLiteral("Objednávka nebyla odeslána."));
  // The connection's own reason, not only the fixed text.
  EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1"))) << text.toStdString();
  EXPECT_EQ(OrderLines(), 1u);

  UseServer(server_->base_url());
  QString code, address;
  const auto [title2, text2] = SendThroughDialog([&](SendDialog* dialog) {
    code = dialog->findChild<QLineEdit*>(QStringLiteral("KodObjE"))->text();
    address = dialog->findChild<QComboBox*>(QStringLiteral("Seznam"))->currentText();
  });
  EXPECT_EQ(code, QStringLiteral("XYZ-1"));
  EXPECT_EQ(address, QStringLiteral("Skladová 12, Přerov"));
  EXPECT_EQ(title2, QStringLiteral("Objednávka byla úspěšně odeslána.")) << text2.toStdString();
  EXPECT_EQ(OrderLines(), 0u);
}

}  // namespace
}  // namespace mirvo::ui
