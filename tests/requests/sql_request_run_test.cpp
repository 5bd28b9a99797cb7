// A request sent and waited for, against the scripted in-process transport playing the
// supplier's file area: polling until the answer is there, taking only the requested tables into
// `Data`, refusing damaged answers, text answers, cancelling, failed uploads, and the statements
// sent without waiting.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "channel/channel_test_support.h"
#include "requests/file_area.h"
#include "requests/sql_request_run.h"
#include "requests/sql_statement.h"
#include "securefile/pack.h"
#include "support/fake_transport.h"
#include "text/cp1250.h"

namespace mirvo::requests {
namespace {

using Lines = std::vector<std::string>;
using mirvo::testing::FakeReply;
using mirvo::testing::FakeTransport;
using mirvo::testing::ReadFile;
using mirvo::testing::RecordedExchange;
using mirvo::testing::WriteFile;

using namespace mirvo::requests::testing;  // NOLINT: the fake server's names

// Fixture that runs requests over a harness channel whose transport is a FakeTransport scripted by
// FileArea, so every upload, download and delete the run sends lands in `area.files` and
// `area.log`.
class SqlRequestRunTest : public ::testing::Test {
 protected:
  // The raw `fake` pointer is kept after the harness takes ownership, so that FileArea can install
  // its script on the same transport the channel uses.
  SqlRequestRunTest()
      : fake(new FakeTransport),
        h(std::unique_ptr<channel::HttpTransport>(fake)),
        area(*fake),
        folder(h.dir.path()),
        parts{h.Channel(), h.files, folder, h.supplier, messages} {
    // The tests below rely on these values: requests go to the remote folder "pozadavky" and
    // answers are read from "odpovedi". The second list turns price-list logging on and points
    // logging off, and leaves statistics logging absent.
    h.Configure({"HTTPSServer=" + kServer, "DefaultServer=" + kSecondServer, "Jmeno=odberatel",
                 "Heslo=tajne", "KeyRDir=pozadavky", "KeyDir=odpovedi"},
                {"LogCeniku=1", "LogBodu=0"});
    // Data must exist before any run so that DataNames can list it, and so that a run which takes
    // no tables leaves it empty rather than missing.
    fs::create_directories(h.dir / "Data");
  }

  // Two statements naming odb.dez and vfa.dez, so only those two tables may reach Data from an
  // answer. EXPECT is used because gtest ASSERT macros only work in functions returning void.
  SqlRequest TableRequest() {
    auto request = NewSqlRequest();
    EXPECT_TRUE(request.ok());
    request->lines.insert(request->lines.end(),
                          {"PocetSQL=2", "Soubor1=odb.dez", "SQL1=select * from odberatel",
                           "Soubor2=vfa.dez", "SQL2=select * from vfa"});
    return *request;
  }
  // The request lines as the server finds them in an uploaded file.
  Lines Uploaded(const std::string& remote) {
    // The uploaded bytes go through the same secure-list reader the harness uses. The file is
    // removed so it never shows up in a later listing, and "<unreadable>" makes a failed read fail
    // the comparison instead of throwing.
    WriteFile(h.dir / "uploaded", area.files.at(remote));
    auto lines = h.files.LoadListFromSecureFile(h.dir / "uploaded");
    fs::remove(h.dir / "uploaded");
    return lines.ok() ? *lines : Lines{"<unreadable>"};
  }
  // The answer is polled for under the request's own name. For a name ABCDEFGHIJKLMNO this gives
  // "/odpovedi/ABCDEFGHIJKLMNO.des".
  std::string AnswerPath(const SqlRequest& r) { return "/odpovedi/" + r.name + ".des"; }
  Lines DataNames() { return channel::testing::Names(h.dir / "Data"); }
  // Tmp is listed after runs to check that no temporary download or upload file is left behind.
  Lines TmpNames() { return channel::testing::Names(h.dir / "Tmp"); }

  // Declaration order fixes construction order: the harness owns `fake` and is built before
  // `area`, which scripts it; `messages` is default-built before `parts`, which refers to it.
  FakeTransport* fake;
  channel::testing::ChannelHarness h;
  FileArea area;
  config::ProgramFolder folder;
  text::MessageCatalogue messages;
  RequestParts parts;
};

TEST_F(SqlRequestRunTest, PollsUntilTheAnswerIsThereThenStoresItsTables) {
  const SqlRequest request = TableRequest();
  SqlRequestRun run(parts);
  ASSERT_TRUE(run.Start(request).ok());
  EXPECT_EQ(run.State(), RunState::Polling);
  EXPECT_EQ(run.Mark(RequestStep::Send), StepMark::Done);
  EXPECT_EQ(run.Mark(RequestStep::Logout), StepMark::Pending);
  // A fresh name of its own, the answer's name inside.
  ASSERT_EQ(area.files.size(), 1u);
  const std::string remote = area.files.begin()->first;
  // "/pozadavky/" is 11 characters, plus 15 letters of a fresh name and ".drq", giving 30.
  EXPECT_EQ(remote.size(), std::string("/pozadavky/").size() + 15 + 4) << remote;
  EXPECT_EQ(remote.rfind("/pozadavky/", 0), 0u);
  EXPECT_EQ(remote.substr(remote.size() - 4), ".drq");
  EXPECT_NE(remote, "/pozadavky/" + request.name + ".drq");
  EXPECT_EQ(Uploaded(remote), request.lines);
  EXPECT_TRUE(TmpNames().empty());

  // Not there yet: the counts of the failed attempt are forgotten.
  for (int i = 0; i < 2; ++i) {
    run.Tick();
    EXPECT_EQ(run.State(), RunState::Polling);
    EXPECT_FALSE(run.Busy());
    EXPECT_EQ(h.Channel().Progress().BytesDone, 0u);
    EXPECT_EQ(h.Channel().Progress().BytesTotal, 0u);
  }
  EXPECT_TRUE(DataNames().empty());

  WriteFile(h.dir / "old", "");
  // The existing file is spelled in upper case while the pack member is "odb.dez". The run must
  // overwrite ODB.dez, not add a second file; the listing below expects ODB.dez and vfa.dez.
  WriteFile(h.dir / "Data" / "ODB.dez", "old customers");  // replaced under its own spelling
  const std::string pack =
      h.files.Seal(RawPack({{"odb.dez", "customers"}, {"vfa.dez", "invoices"}}));
  area.files[AnswerPath(request)] = pack;
  run.Tick();
  EXPECT_EQ(run.State(), RunState::Answered);
  EXPECT_EQ(run.AnswerError(), "");
  for (auto step :
       {RequestStep::Send, RequestStep::Wait, RequestStep::Download, RequestStep::Logout})
    EXPECT_EQ(run.Mark(step), StepMark::Done);
  EXPECT_EQ(DataNames(), (Lines{"ODB.dez", "vfa.dez"}));
  EXPECT_EQ(ReadFile(h.dir / "Data" / "ODB.dez"), "customers");
  EXPECT_EQ(ReadFile(h.dir / "Data" / "vfa.dez"), "invoices");
  // The progress maximum is the size of the sealed pack as downloaded, not the sum of the member
  // sizes.
  EXPECT_EQ(run.ProgressMax(), pack.size());
  // Taken once: deleted on the server, nothing left in Tmp, a later tick asks nothing.
  EXPECT_EQ(area.files.count(AnswerPath(request)), 0u);
  EXPECT_EQ(area.log.back(), "delete " + AnswerPath(request) + " " + kServer);
  EXPECT_TRUE(TmpNames().empty());
  // The request count is captured so the extra tick can be shown to send nothing once the answer
  // has been taken.
  const size_t requests = area.log.size();
  run.Tick();
  EXPECT_EQ(area.log.size(), requests);
}

TEST_F(SqlRequestRunTest, PollsTheServerThatTookTheRequest) {
  // The first server refuses the upload, so the request goes to the second. Every later download
  // and delete must address that same server; only upload lines may name the first one.
  area.refusing.insert(kServer);
  const SqlRequest request = TableRequest();
  SqlRequestRun run(parts);
  ASSERT_TRUE(run.Start(request).ok());
  area.files[AnswerPath(request)] = h.files.Seal(RawPack({{"odb.dez", "customers"}}));
  run.Tick();
  ASSERT_EQ(run.State(), RunState::Answered);
  for (const std::string& line : area.log) {
    if (line.rfind("upload", 0) == 0) continue;
    EXPECT_NE(line.find(kSecondServer), std::string::npos) << line;
  }
}

// Each case starts with Data holding odb.dez = "old". A damaged answer must leave it at "old" and
// set kDataError, while the run still ends Answered.
TEST_F(SqlRequestRunTest, OnlyRequestedTablesReachDataAndDamagedAnswersNone) {
  struct Case {
    const char* what;
    std::string answer;  // sealed
    Lines data;          // what Data holds afterwards (it held "odb.dez" = "old")
    bool data_error;
  };
  const Case cases[] = {
      {"an unrequested table is dropped",
       h.files.Seal(RawPack({{"odb.dez", "new"}, {"z.dez", "price list"}, {"c.dez", "x"}})),
       {"odb.dez"},
       false},
      {"a member that climbs out of the folder",
       h.files.Seal(RawPack({{"odb.dez", "new"}, {"../x", "escape"}})),
       {"odb.dez"},
       true},
      {"a member with a folder",
       h.files.Seal(RawPack({{"Data/odb.dez", "new"}})),
       {"odb.dez"},
       true},
      {"a broken seal",
       [this] {
         std::string sealed = h.files.Seal(RawPack({{"odb.dez", "new"}}));
         // A single byte of the sealed container is changed, so the seal check has to refuse the
         // whole answer.
         sealed[10] = static_cast<char>(sealed[10] ^ 0x55);
         return sealed;
       }(),
       {"odb.dez"},
       true},
      {"sizes beyond the bytes",
       [this] {
         // The directory still announces 3 bytes for "new", but cutting 2 bytes leaves only 1
         // content byte. The sizes then run past the payload and the pack must be refused.
         const std::string raw = RawPack({{"odb.dez", "new"}});
         return h.files.Seal(raw.substr(0, raw.size() - 2));
       }(),
       {"odb.dez"},
       true},
  };
  // Data is rebuilt for each case and a fresh request gets a new name, so the answers stored by
  // earlier cases are never polled.
  for (const Case& c : cases) {
    fs::remove_all(h.dir / "Data");
    fs::create_directories(h.dir / "Data");
    WriteFile(h.dir / "Data" / "odb.dez", "old");
    SqlRequest request = TableRequest();
    SqlRequestRun run(parts);
    ASSERT_TRUE(run.Start(request).ok()) << c.what;
    area.files[AnswerPath(request)] = c.answer;
    run.Tick();
    EXPECT_EQ(run.State(), RunState::Answered) << c.what;
    EXPECT_EQ(DataNames(), c.data) << c.what;
    EXPECT_EQ(ReadFile(h.dir / "Data" / "odb.dez"), c.data_error ? "old" : "new") << c.what;
    EXPECT_EQ(run.AnswerError(), c.data_error ? std::string(kDataError) : "") << c.what;
    // The member "../x" is resolved against Data, which would land at h.dir/x. Its absence shows
    // the member was refused, not written outside Data.
    EXPECT_FALSE(fs::exists(h.dir / "x")) << c.what;
    EXPECT_TRUE(TmpNames().empty()) << c.what;
  }
}

TEST_F(SqlRequestRunTest, TextAnswerBringsTheServersMessages) {
  auto request = NewSqlRequest();
  ASSERT_TRUE(request.ok());
  // An update statement makes no table answer, and the non-ASCII letter checks that the request
  // lines come back unchanged from the uploaded file.
  ASSERT_TRUE(AddDeveloperQuery(*request, "update objednavka set poznamka = 'ř'").ok());
  ASSERT_FALSE(request->table_answer);
  SqlRequestRun run(parts);
  ASSERT_TRUE(run.Start(*request).ok());
  // Under the answer's own name, so that the server writes the answer it is polled for.
  EXPECT_EQ(Uploaded("/pozadavky/" + request->name + ".sql"), request->lines);

  // A text answer is a secure list file; its lines become the run's Messages, and no table reaches
  // Data.
  ASSERT_TRUE(h.files.SaveListToSecureFile({"OK", "Změněno řádků: 3"}, h.dir / "answer").ok());
  area.files[AnswerPath(*request)] = ReadFile(h.dir / "answer");
  run.Tick();
  EXPECT_EQ(run.State(), RunState::Answered);
  EXPECT_EQ(run.Messages(), (Lines{"OK", "Změněno řádků: 3"}));
  EXPECT_TRUE(DataNames().empty());

  // A text answer that is no list is a damaged answer too.
  SqlRequestRun second(parts);
  ASSERT_TRUE(second.Start(*request).ok());
  area.files[AnswerPath(*request)] = "garbage";
  second.Tick();
  EXPECT_EQ(second.AnswerError(), kDataError);
  EXPECT_TRUE(second.Messages().empty());
}

TEST_F(SqlRequestRunTest, CancelStopsPolling) {
  SqlRequestRun run(parts);
  const SqlRequest request = TableRequest();
  ASSERT_TRUE(run.Start(request).ok());
  // The tick finds nothing, so the run is still Polling when Cancel comes.
  run.Tick();
  run.Cancel();
  EXPECT_EQ(run.State(), RunState::Cancelled);
  // The answer arrives only after the cancel. The next tick must neither fetch it nor write Data.
  area.files[AnswerPath(request)] = h.files.Seal(RawPack({{"odb.dez", "new"}}));
  const size_t requests = area.log.size();
  run.Tick();
  EXPECT_EQ(area.log.size(), requests);
  EXPECT_TRUE(DataNames().empty());
}

// The channel lets the user interface run while the answer downloads, so the dialog's timer
// fires inside the running tick and the user may press Cancel.
TEST_F(SqlRequestRunTest, NestedTicksOnlyShowProgressAndCancelAbortsTheDownload) {
  SqlRequestRun run(parts);
  const SqlRequest request = TableRequest();
  ASSERT_TRUE(run.Start(request).ok());
  // A 5000-byte member makes the sealed pack span many 100-byte chunks, so process events fires
  // several times during the one download.
  const std::string pack = h.files.Seal(RawPack({{"odb.dez", std::string(5000, 'c')}}));
  area.files[AnswerPath(request)] = pack;
  FakeReply slow = FakeReply::Answer({"status=0", "size=" + std::to_string(pack.size())}, pack);
  slow.chunk_size = 100;
  // Queued replies are served before FileArea's own files, so this download is chunked while the
  // stored copy stays in place.
  area.next_downloads.push_back(slow);
  int nested = 0;
  size_t requests_at_nested = 0;
  // The callback acts only while the run is inside its outer tick. It records the request count at
  // the first nested call, ticks again, and cancels on the third call.
  h.Channel().SetProcessEvents([&] {
    if (!run.Busy()) return;
    if (++nested == 1) requests_at_nested = area.log.size();
    run.Tick();
    if (nested == 3) run.Cancel();
  });
  run.Tick();
  EXPECT_GE(nested, 3);
  EXPECT_EQ(area.log.size(), requests_at_nested);  // the nested ticks asked nothing
  EXPECT_EQ(run.ProgressMax(), pack.size());
  EXPECT_EQ(run.State(), RunState::Cancelled);
  EXPECT_FALSE(run.Busy());
  EXPECT_TRUE(DataNames().empty());
  // The cancelled download takes nothing, so no delete is sent and the answer stays on the server.
  EXPECT_EQ(area.files.count(AnswerPath(request)), 1u);  // not taken, not deleted
}

TEST_F(SqlRequestRunTest, CancelDuringTheUploadStopsTheRun) {
  // The upload's reply is held for five progress steps, giving process events, and with it Cancel,
  // a chance to run before Start returns.
  area.upload_wait_steps = 5;
  SqlRequestRun run(parts);
  h.Channel().SetProcessEvents([&] { run.Cancel(); });
  EXPECT_FALSE(run.Start(TableRequest()).ok());
  EXPECT_EQ(run.State(), RunState::Cancelled);
  EXPECT_TRUE(h.Channel().AbortTransfer());
  EXPECT_TRUE(TmpNames().empty());
  // The callback is cleared so the final tick runs without a nested cancel.
  h.Channel().SetProcessEvents({});
  const size_t requests = area.log.size();
  run.Tick();
  EXPECT_EQ(area.log.size(), requests);
}

TEST_F(SqlRequestRunTest, FailedUploadIsReportedAsFailed) {
  // Both servers refuse, so there is no server left to fall back to.
  area.refusing = {kServer, kSecondServer};
  SqlRequestRun run(parts);
  const Status started = run.Start(TableRequest());
  EXPECT_FALSE(started.ok());
  EXPECT_EQ(run.State(), RunState::Failed);
  for (auto step :
       {RequestStep::Send, RequestStep::Wait, RequestStep::Download, RequestStep::Logout})
    EXPECT_EQ(run.Mark(step), StepMark::Failed);
  // The refusal text is checked as a substring because the error message may carry more around it.
  EXPECT_NE(run.AnswerError().find("Server odmítl soubor"), std::string::npos) << run.AnswerError();
  EXPECT_TRUE(TmpNames().empty());
  const size_t requests = area.log.size();
  run.Tick();
  EXPECT_EQ(area.log.size(), requests);
}

TEST_F(SqlRequestRunTest, RequestWithoutAPlainAnswerNameIsNotSent) {
  // The cases are a name climbing out of the folder, an empty name, and no HlavniSoubor line at
  // all. Each must fail before any request leaves, so the log stays empty.
  for (const char* line : {"HlavniSoubor=../odpoved.des", "HlavniSoubor=", "PocetSQL=0"}) {
    SqlRequest request;
    request.lines = {"VysledekUlozit=Tabulka", line};
    SqlRequestRun run(parts);
    EXPECT_FALSE(run.Start(request).ok()) << line;
    EXPECT_EQ(run.State(), RunState::Failed) << line;
  }
  EXPECT_TRUE(area.log.empty());
}

TEST_F(SqlRequestRunTest, StatementSentWithoutWaiting) {
  ASSERT_TRUE(SendSqlStatement(parts, "update x set y = 1"));
  ASSERT_EQ(area.files.size(), 1u);
  const std::string remote = area.files.begin()->first;
  ASSERT_EQ(remote.rfind("/pozadavky/", 0), 0u);
  ASSERT_EQ(remote.substr(remote.size() - 4), ".sql");
  // The remote path is "/pozadavky/" (11 characters), then the 15-letter name, then ".sql";
  // substr(11, 15) extracts the name.
  const std::string name = remote.substr(11, 15);
  EXPECT_EQ(Uploaded(remote),
            (Lines{"Mirvo SQL Dotaz", "VysledekUlozit=Tabulka", "HlavniSoubor=" + name + ".des",
                   "PocetSQL=1", "Soubor1=temp.tmp", "SQL1=update x set y = 1"}));
  EXPECT_EQ(area.log.size(), 1u);  // no answer is looked for
  EXPECT_TRUE(TmpNames().empty());

  area.refusing = {kServer, kSecondServer};
  EXPECT_FALSE(SendSqlStatement(parts, "update x set y = 2"));
  EXPECT_TRUE(TmpNames().empty());
  // A statement holding CR LF would split into extra request lines, so it must be refused.
  EXPECT_FALSE(SendSqlStatement(parts, "update x\r\nset y = 2"));
}

TEST_F(SqlRequestRunTest, UsageLogOnlyWhenTheSupplierAsks) {
  // The fixture configured LogBodu=0 and left LogStatistik out. Both return false, and nothing is
  // uploaded.
  EXPECT_FALSE(LogUsage(parts, "123", 2.761, UsageAction::Points));      // "0"
  EXPECT_FALSE(LogUsage(parts, "123", 2.761, UsageAction::Statistics));  // missing
  EXPECT_TRUE(area.log.empty());
  // LogCeniku=1 sends the insert; its statement is the last line of the uploaded request.
  ASSERT_TRUE(LogUsage(parts, "123", 2.761, UsageAction::PriceList));
  ASSERT_EQ(area.files.size(), 1u);
  EXPECT_EQ(Uploaded(area.files.begin()->first).back(),
            "SQL1=insert into log (ID_Zakaznika, Akce, Verze) values ('123', 1, '2.761')");
}

}  // namespace
}  // namespace mirvo::requests
