// The "Aktualizace dat" dialog `TSQLF` and the developer's query window `TDotazF` over a request
// channel whose scripted transport plays the supplier's file area: the request sent when the
// dialog shows, polling until the answer is there, Esc as Cancel, a failed upload reported as
// such, and the query window's select into its grid and update into `AnswerM`.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "channel/channel_test_support.h"
#include "requests/file_area.h"
#include "support/fake_prompts.h"
#include "support/temp_files.h"
#include "tables/memtable.h"
#include "tables/table_file.h"
#include "ui/developer_query_dialog.h"
#include "ui/memtable_model.h"
#include "ui/sql_request_dialog.h"
#include "ui_test_support.h"

namespace mirvo::ui {
namespace {

namespace fs = std::filesystem;
using requests::RequestStep;
using requests::testing::FileArea;
using requests::testing::kSecondServer;
using requests::testing::kServer;
using requests::testing::RawPack;
using testing::WhenModalOpens;
using Lines = std::vector<std::string>;

class SqlDialogTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: `fake` first, then the harness that takes ownership of
  // it, then `area`, which scripts that same transport. `messages` comes before `parts`, so
  // `parts` only ever refers to objects that are already built.
  SqlDialogTest()
      : fake(new mirvo::testing::FakeTransport),
        h(std::unique_ptr<channel::HttpTransport>(fake)),
        area(*fake),
        folder(h.dir.path()),
        parts{h.Channel(), h.files, folder, h.supplier, messages} {
    // Requests go first to kServer, with kSecondServer as the default; the KeyRDir and KeyDir
    // folders are the "/pozadavky/" and "/odpovedi/" prefixes that the helpers below read and
    // write in the file area.
    h.Configure({"HTTPSServer=" + kServer, "DefaultServer=" + kSecondServer, "Jmeno=odberatel",
                 "Heslo=tajne", "KeyRDir=pozadavky", "KeyDir=odpovedi"});
    // Downloaded answer files land in Data, and DataNames lists it, so it must exist before any
    // dialog runs.
    fs::create_directories(h.dir / "Data");
  }

  // A table file of customers, as the server writes each requested table.
  std::string CustomersTable(const std::vector<std::pair<int, std::string>>& rows) {
    // Builds an ID integer column and a Nazev column of size 40, saves the table as a sealed zip
    // file, and returns its bytes. The temporary file is removed again, so it never shows up among
    // the harness files.
    tables::MemTable table;
    tables::FieldDef id_field;
    id_field.name = "ID";
    id_field.type = tables::FieldType::Integer;
    tables::FieldDef name_field;
    name_field.name = "Nazev";
    name_field.size = 40;
    EXPECT_TRUE(table.AddFields({id_field, name_field}).ok());
    for (const auto& [id, name] : rows) {
      std::vector<tables::Value> values = {tables::Value{int64_t{id}}, tables::Value{name}};
      EXPECT_TRUE(table.AppendRecord(values).ok());
    }
    const fs::path file = h.dir / "table.tmp";
    EXPECT_TRUE(tables::SaveTableToZipSecureFile(h.files, table, file).ok());
    std::string bytes = mirvo::testing::ReadFile(file);
    fs::remove(file);
    return bytes;
  }
  // Answers the request that was last uploaded with `sealed`.
  void AnswerLastRequest(const std::string& sealed, const std::string& name) {
    // The answer is keyed by the request's name with ".des" under the answer folder, where the
    // dialog's polling looks for it.
    area.files["/odpovedi/" + name + ".des"] = sealed;
  }
  // The HlavniSoubor name (without ".des") of the one request in the file area.
  std::string UploadedAnswerName() {
    // Only files under the request folder count (rfind with position 0 is a prefix test). The
    // first one is written to disk so it can be unsealed as a list, and the search stops there. An
    // unreadable file gives an empty name.
    for (const auto& [path, bytes] : area.files) {
      if (path.rfind("/pozadavky/", 0) != 0) continue;
      mirvo::testing::WriteFile(h.dir / "up", bytes);
      auto lines = h.files.LoadListFromSecureFile(h.dir / "up");
      fs::remove(h.dir / "up");
      if (!lines) return {};
      for (const std::string& line : *lines)
        if (line.rfind("HlavniSoubor=", 0) == 0) return line.substr(13, line.size() - 17);
    }
    return {};
  }
  Lines DataNames() { return channel::testing::Names(h.dir / "Data"); }

  // Owned by `h`; kept here only so `area` can script the transport.
  mirvo::testing::FakeTransport* fake;
  channel::testing::ChannelHarness h;
  FileArea area;
  config::ProgramFolder folder;
  text::MessageCatalogue messages;
  mirvo::testing::FakePrompts prompts;
  requests::RequestParts parts;
};

// Asks for one statement whose answer file is odb.dez, the file the success test expects in Data.
requests::SqlRequest CustomersRequest() {
  auto request = requests::NewSqlRequest();
  EXPECT_TRUE(request.ok());
  request->lines.insert(request->lines.end(),
                        {"PocetSQL=1", "Soubor1=odb.dez", "SQL1=select * from odberatel"});
  return *request;
}

TEST_F(SqlDialogTest, SendsWhenShownAndClosesWithOkOnceTheAnswerIsThere) {
  const requests::SqlRequest request = CustomersRequest();
  SqlRequestDialog dialog(parts, request, prompts, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Aktualizace dat"));
  EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Zrušit"));
  QStringList captions;
  for (int i = 1; i <= 4; ++i)
    captions << dialog.findChild<QLabel*>(QStringLiteral("Krok%1L").arg(i))->text();
  EXPECT_EQ(captions, (QStringList{"Odeslání požadavku", "Čekání na odpověď", "Stahování údajů",
                                   "Odhlášení od serveru"}));
  // Checked inside the modal callback, where failing assertions cannot stop exec, and asserted
  // after it returns.
  bool polled_empty = false;
  WhenModalOpens([&](QDialog*) {
    dialog.pollOnce();  // sends, then finds nothing yet
    polled_empty = dialog.isVisible() &&
                   dialog.stepMark(RequestStep::Send)->text() == QStringLiteral("✓") &&
                   dialog.stepMark(RequestStep::Logout)->text().isEmpty() &&
                   dialog.progressBar()->value() == 0;
    // The first poll has already uploaded the request, so answering it now lets the second poll
    // download, mark Logout and accept the dialog.
    AnswerLastRequest(h.files.Seal(RawPack({{"odb.dez", "customers"}})), request.name);
    dialog.pollOnce();
  });
  ASSERT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_TRUE(polled_empty);
  EXPECT_EQ(dialog.stepMark(RequestStep::Logout)->text(), QStringLiteral("✓"));
  EXPECT_EQ(DataNames(), Lines{"odb.dez"});
  // A successful run shows no prompt at all.
  EXPECT_TRUE(prompts.calls().empty());
}

TEST_F(SqlDialogTest, EscapeCancelsTheWaiting) {
  SqlRequestDialog dialog(parts, CustomersRequest(), prompts, nullptr);
  WhenModalOpens([&](QDialog* shown) {
    dialog.pollOnce();
    testing::PressKey(shown, Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_EQ(dialog.run().State(), requests::RunState::Cancelled);
  // A cancelled wait is not counted as a failure.
  EXPECT_FALSE(dialog.failed());
  // Once cancelled, a further poll must not reach the transport: the file-area log keeps its
  // length.
  const size_t requests = area.log.size();
  dialog.pollOnce();
  EXPECT_EQ(area.log.size(), requests);
}

TEST_F(SqlDialogTest, FailedUploadClosesAsFailedWithTheReason) {
  // Both the configured server and the default refuse the upload, so the run fails at Send and
  // also marks Logout as failed. The user gets exactly one error prompt carrying the server's
  // reason.
  area.refusing = {kServer, kSecondServer};
  SqlRequestDialog dialog(parts, CustomersRequest(), prompts, nullptr);
  WhenModalOpens([&](QDialog*) { dialog.pollOnce(); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_TRUE(dialog.failed());
  EXPECT_EQ(dialog.stepMark(RequestStep::Send)->text(), QStringLiteral("✗"));
  EXPECT_EQ(dialog.stepMark(RequestStep::Logout)->text(), QStringLiteral("✗"));
  ASSERT_EQ(prompts.calls().size(), 1u);
  EXPECT_EQ(prompts.calls()[0].type, text::MessageType::Error);
  EXPECT_NE(prompts.calls()[0].text.find("Server odmítl soubor"), std::string::npos);
}

TEST_F(SqlDialogTest, DamagedAnswerShowsDataError) {
  const requests::SqlRequest request = CustomersRequest();
  SqlRequestDialog dialog(parts, request, prompts, nullptr);
  WhenModalOpens([&](QDialog*) {
    // The pack's one entry names a file outside Data via "../". The dialog still closes with OK,
    // but it reports a decoding error and writes nothing into Data.
    AnswerLastRequest(h.files.Seal(RawPack({{"../odb.dez", "x"}})), request.name);
    dialog.pollOnce();
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  ASSERT_EQ(prompts.calls().size(), 1u);
  EXPECT_EQ(prompts.calls()[0].text,
            "Chyba při dekódování souboru. Aktualizujte prosím data ještě jednou.");
  EXPECT_TRUE(DataNames().empty());
}

TEST_F(SqlDialogTest, QueryWindowShowsSelectsInTheGridAndOtherAnswersInTheMemo) {
  // The table of an earlier query is shown at once.
  mirvo::testing::WriteFile(h.dir / "Data" / "temp.tmp", CustomersTable({{7, "Starý"}}));
  DeveloperQueryDialog window(parts, prompts, nullptr);
  window.show();
  EXPECT_EQ(window.queryEdit()->text(), QStringLiteral("select * from "));
  EXPECT_EQ(window.grid()->model()->rowCount(), 1);
  window.activateWindow();
  window.queryEdit()->setFocus();
  // The window must be active for the Ctrl+Q shortcut to reach the query line.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(window.queryEdit(), Qt::Key_Q, Qt::ControlModifier);
  testing::ProcessEventsFor(10);
  EXPECT_EQ(window.queryEdit()->text(), QString::fromUtf8(kTotalsQuery));

  // A select: its table replaces the grid's.
  window.queryEdit()->setText(QStringLiteral("Select * from odberatel"));
  WhenModalOpens([&](QDialog* shown) {
    auto* request = qobject_cast<SqlRequestDialog*>(shown);
    ASSERT_NE(request, nullptr);
    request->pollOnce();
    // The window builds its own request, so its name is read back from the uploaded request's
    // HlavniSoubor line.
    const std::string name = UploadedAnswerName();
    AnswerLastRequest(h.files.Seal(RawPack(
                          {{"temp.tmp", CustomersTable({{2, "Beta"}, {1, "Alfa"}, {3, "Gama"}})}})),
                      name);
    request->pollOnce();
  });
  window.okButton()->click();
  ASSERT_EQ(window.table().TotalRowCount(), 3u);
  auto* model = qobject_cast<MemTableModel*>(window.grid()->model());
  ASSERT_NE(model, nullptr);
  auto column_texts = [&] {
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
      names << model->data(model->index(row, 1)).toString();
    return names;
  };
  EXPECT_EQ(column_texts(), (QStringList{"Beta", "Alfa", "Gama"}));
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nazev"));
  // A click on a column title sorts by it, a second click the other way round.
  window.grid()->horizontalHeader()->sectionClicked(0);
  EXPECT_EQ(column_texts(), (QStringList{"Alfa", "Beta", "Gama"}));
  window.grid()->horizontalHeader()->sectionClicked(0);
  EXPECT_EQ(column_texts(), (QStringList{"Gama", "Beta", "Alfa"}));
  EXPECT_TRUE(window.answerMemo()->toPlainText().isEmpty());

  // Anything else: sent as ".sql", its messages in AnswerM, the grid as it was.
  area.files.clear();
  // The file area was emptied just above, so UploadedAnswerName finds only this update's request.
  window.queryEdit()->setText(QStringLiteral("update objednavka set poznamka = 'x'"));
  WhenModalOpens([&](QDialog* shown) {
    auto* request = qobject_cast<SqlRequestDialog*>(shown);
    ASSERT_NE(request, nullptr);
    request->pollOnce();
    const std::string name = UploadedAnswerName();
    EXPECT_EQ(area.files.count("/pozadavky/" + name + ".sql"), 1u);
    // An update is answered with a plain sealed list, not a pack; the memo shows its lines joined
    // by newlines.
    ASSERT_TRUE(h.files.SaveListToSecureFile({"OK", "Změněno řádků: 2"}, h.dir / "a").ok());
    AnswerLastRequest(mirvo::testing::ReadFile(h.dir / "a"), name);
    request->pollOnce();
  });
  window.okButton()->click();
  EXPECT_EQ(window.answerMemo()->toPlainText(), QStringLiteral("OK\nZměněno řádků: 2"));
  // The select's three rows stay in the window's table.
  EXPECT_EQ(window.table().TotalRowCount(), 3u);
  EXPECT_TRUE(prompts.calls().empty());
}

}  // namespace
}  // namespace mirvo::ui
