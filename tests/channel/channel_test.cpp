// The channel over the scripted in-process transport: what it hands the transport for each
// command, and how it takes answers, failures, short bodies, drops, cancels and proxy refusals.
#include <gtest/gtest.h>

#include <random>

#include "channel/channel_test_support.h"
#include "config/passwords.h"
#include "securefile/securefile.h"
#include "support/fake_transport.h"
#include "tables/memtable.h"
#include "tables/table_stream.h"
#include "text/cp1250.h"

namespace mirvo::channel::testing {
namespace {

using mirvo::testing::FakeReply;
using mirvo::testing::FakeTransport;
using mirvo::testing::RecordedExchange;

// Drives HttpsChannel against a FakeTransport that records every exchange and replays scripted
// replies, then checks what the channel handed over and how it turned each outcome into a result
// and ConnectionErrors lines. The handed-over parts are the URL, the sealed or per-parameter
// header lines, the keep-alive and fresh-connection flags, the proxy route, the CA file, the
// timeouts and the body. ChannelTest owns one FakeServerHarness: UseServer writes the account and
// server settings through Configure, and Setup changes single settings between calls. Replies
// queued with Queue are served in order before the reply given to AnswerAlways, which then answers
// every further request. Cases that must not inherit earlier state build a FakeServerHarness of
// their own.
const std::string kPlainUrl = "http://server.test/mirvo";
const std::string kHttpsUrl = "https://server.test/mirvo";
// The ResultStr line that every failure without an HTTP answer carries, whatever the transport's
// code; NoAnswer and the refused-body test both build on it.
const Lines kNotFound = {"ResultStr: Server nebo proxy server nebyl nalezen."};

// A harness whose channel talks to a FakeTransport, `server`.
class FakeServerHarness : public ChannelHarness {
 public:
  // Allocates the transport and hands the raw pointer to the private constructor, so `server` can
  // bind to it in the same initialiser list that moves ownership into the unique_ptr given to
  // ChannelHarness.
  FakeServerHarness() : FakeServerHarness(new FakeTransport) {}
  // Tests script replies and read recorded exchanges through this reference; it names the
  // transport ChannelHarness received, so it is only usable while that owner keeps it.
  FakeTransport& server;

 private:
  // Private so the only way in is the default constructor, which always passes a freshly allocated
  // transport.
  explicit FakeServerHarness(FakeTransport* fake)
      : ChannelHarness(std::unique_ptr<HttpTransport>(fake)), server(*fake) {}
};

// The parameter lines the client sealed into its one header line.
Lines Unsealed(const securefile::SecureFiles& files, const RecordedExchange& x) {
  // Over plain http all parameters travel sealed in a single header value; any other count returns
  // a marker line such as "<4 headers>", so the vector comparison fails with a readable value
  // instead of indexing past the end.
  const auto values = x.MirvoValues();
  if (values.size() != 1) return {"<" + std::to_string(values.size()) + " headers>"};
  Lines lines;
  // Splits the unsealed text on CR LF; for "a\r\nb\r\n" the loop yields "a" and "b" and stops at
  // the end, so a trailing CR LF adds no empty line.
  const std::string text = files.UnsealText(values[0]);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t eol = text.find("\r\n", pos);
    lines.push_back(text.substr(pos, eol - pos));
    // When no CR LF is left, substr took the rest of the text and pos jumps to the end, ending the
    // loop.
    pos = eol == std::string::npos ? text.size() : eol + 2;
  }
  return lines;
}

// Builds the body a select answer carries: a table stream with one string field ID of size 10 and
// the rows "A1" and "B2", compressed.
std::string TableBody() {
  tables::TableStream stream;
  tables::StreamFieldDef id;
  id.name = "ID";
  id.type_name = std::string(tables::FieldTypeName(tables::FieldType::String));
  id.size = 10;
  stream.fields.push_back(id);
  // The stream lists each field's type number apart from its definition, one entry per field.
  stream.type_numbers = {static_cast<int32_t>(tables::FieldType::String)};
  stream.records.push_back({0, {std::string("A1")}});
  stream.records.push_back({0, {std::string("B2")}});
  return *securefile::SecureFiles::Compress(tables::WriteTableStream(stream));
}

// The failure lines of a request that got no answer.
Lines NoAnswer(int code, const std::string& details) {
  // The three lines the channel leaves when the transport failed: the transport's code, the fixed
  // not-found text, and the transport's own message after "Podrobnosti: ".
  return {"ResultCode: " + std::to_string(code), kNotFound[0], "Podrobnosti: " + details};
}

// A scripted reply and the connection errors it must leave.
struct ReplyCase {
  // Case label printed with each failed expectation.
  const char* what;
  FakeReply reply;
  // The exact ConnectionErrors lines expected after the call, in order.
  Lines errors;
};

// The "Existence HTTP objektu" value of a request log: "0" or "1".
std::string KeptClientLogged(const Lines& log) {
  // Searches anywhere in each line, not just at its start, so a timestamp before the text does not
  // matter; the first matching line wins.
  constexpr std::string_view kLine = "Existence HTTP objektu: ";
  for (const std::string& line : log) {
    const size_t at = line.find(kLine);
    if (at != std::string::npos) return line.substr(at + kLine.size());
  }
  // A distinct value so a missing log line shows up in the failure message rather than as an empty
  // string.
  return "<none>";
}

// Fixture shared by most tests: one harness, with `server` aliasing its transport.
class ChannelTest : public ::testing::Test {
 protected:
  // Writes one fixed account and database; the tests look for exactly these values
  // (user=odberatel, pwd=…, par1=C:\db.fdb, FBUser, FBPwd) in the sent parameters and check that
  // the passwords are masked in logs. The second list goes to Configure separately and carries the
  // extra keys some tests need.
  void UseServer(const std::string& url, std::vector<std::string> klient = {}) {
    h.Configure({"HTTPSServer=" + url, "Jmeno=odberatel", "Heslo=tajne-heslo", "DB=C:\\db.fdb",
                 "FBUser=SYSDBA", "FBPwd=db-heslo"},
                klient);
  }
  // The tests expect each failing call to replace these lines with its own, so each check compares
  // against the last call only.
  const Lines& Errors() { return h.Channel().ConnectionErrors(); }

  FakeServerHarness h;
  FakeTransport& server = h.server;
};

// Plain http: every command's parameters sealed into one header, in a fixed order, with the
// connection flags each command gets.
TEST_F(ChannelTest, CommandsSendTheirParametersSealedOverPlainHttp) {
  // One reply serves all five calls; size=0 and result=hotovo make it acceptable to the update and
  // to the body-less select.
  server.AnswerAlways(FakeReply::Answer({"status=0", "size=0", "result=hotovo"}));
  UseServer(kPlainUrl);
  h.Setup("Connection", "1");  // the select below answers without a body
  HttpsChannel& c = h.Channel();
  // The upload sends the file's modification time as a DOS date-time in its date= parameter, so
  // the expected line is computed from the file just written.
  WriteFile(h.dir / "obj.$$$", "order");
  const auto dos = DosDateTimeOf(fs::last_write_time(h.dir / "obj.$$$"));
  ASSERT_TRUE(c.UploadFile(h.dir / "obj.$$$", "/Obj/a.$$$"));
  ASSERT_TRUE(c.RenameRemoteFile("/Obj/a.$$$", "/Obj/a.obj"));
  ASSERT_TRUE(c.DeleteRemoteFile("/Obj/a.obj"));
  // The expected dbupdate line shows the statement's CR LF turned into a single '°', so the sealed
  // text still splits on CR LF into one line per parameter.
  EXPECT_EQ(c.HTTPSUpdate("update x\r\nset y = 'č'"), "hotovo");
  tables::MemTable table;
  EXPECT_TRUE(c.HttpsDirectSelect(table, {"SQL=select 1"}));

  const auto& sent = server.Exchanges();
  ASSERT_EQ(sent.size(), 5u);
  // Compared as whole vectors, so parameter order matters as well as content; only dbupdate adds
  // par1 with the database path and the database account.
  const std::vector<Lines> expected = {
      {"command=upload", "user=odberatel", "pwd=tajne-heslo", "par1=/Obj/a.$$$",
       "date=" + std::to_string(*dos)},
      {"command=rename", "user=odberatel", "pwd=tajne-heslo", "par1=/Obj/a.$$$", "par2=/Obj/a.obj"},
      {"command=delete", "user=odberatel", "pwd=tajne-heslo", "par1=/Obj/a.obj"},
      {"command=dbupdate", "FIB=1", "user=odberatel", "pwd=tajne-heslo", "par1=C:\\db.fdb",
       "FBUser=SYSDBA", "FBPwd=db-heslo", "SQL=update x°set y = 'č'"},
      {"command=dbselect", "FIB=1", "user=odberatel", "pwd=tajne-heslo", "SQL=select 1"},
  };
  // Everything that changes something goes on a new connection; only the read may reuse one.
  const bool fresh[] = {true, true, true, true, false};
  // Checks every exchange: the sealed parameters, a single header, the configured URL, no
  // keep-alive and the expected fresh flag.
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(Unsealed(h.files, sent[i]), expected[i]) << "request " << i;
    EXPECT_EQ(sent[i].headers.size(), 1u) << "request " << i;
    EXPECT_EQ(sent[i].url, kPlainUrl);
    // Plain http keeps no connection.
    EXPECT_FALSE(sent[i].keep_alive) << "request " << i;
    EXPECT_EQ(sent[i].fresh_connection, fresh[i]) << "request " << i;
    // Only the upload, the first exchange, carries a body.
    EXPECT_EQ(sent[i].body.has_value(), i == 0) << "request " << i;
  }
  EXPECT_EQ(sent[0].body, "order");
  // After a plain-http run the transport must hold no kept connection.
  EXPECT_FALSE(server.HasKeptConnection());
}

// Over https nothing is sealed: each parameter is its own x-mirvo header, converted from UTF-8 to
// Windows-1250.
TEST_F(ChannelTest, HttpsSendsOneWindows1250HeaderPerParameter) {
  server.AnswerAlways(FakeReply::Answer({"status=0", "size=3"}, "abc"));
  UseServer(kHttpsUrl);
  ASSERT_TRUE(h.Channel().DownloadFile("/Ceník/č.txt", h.dir / "c.txt"));
  ASSERT_TRUE(h.Channel().DeleteRemoteFile("/Ceník/č.txt"));
  const auto& sent = server.Exchanges();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].MirvoValues(), (Lines{"command=download", "user=odberatel", "pwd=tajne-heslo",
                                          text::Utf8ToCp1250("par1=/Ceník/č.txt")}));
  // Four headers: command, user, pwd and par1.
  EXPECT_EQ(sent[0].headers.size(), 4u);
  EXPECT_TRUE(sent[0].keep_alive);
  // The download is a read, so it may reuse a connection; the delete that follows changes
  // something and is marked fresh while still asking for keep-alive.
  EXPECT_FALSE(sent[0].fresh_connection);
  EXPECT_TRUE(sent[1].keep_alive);
  EXPECT_TRUE(sent[1].fresh_connection);
  EXPECT_EQ(ReadFile(h.dir / "c.txt"), "abc");
}

// The request log records, at the start of each request, whether a kept client exists: "0" on the
// first https request, "1" after it, still "1" when a plain request starts, and "0" again on the
// https request after the plain one.
TEST_F(ChannelTest, RequestLogSaysWhetherAClientIsKept) {
  server.AnswerAlways(FakeReply::Answer({"status=0"}));
  const std::pair<std::string, std::string> steps[] = {
      {kHttpsUrl, "0"},  // nothing kept yet
      {kHttpsUrl, "1"},  // kept from the request before
      {kPlainUrl, "1"},  // still kept when the plain request starts …
      {kHttpsUrl, "0"},  // … which ends it
  };
  for (const auto& [url, kept] : steps) {
    Lines answers;
    // DoMirvoRequest is called directly with one parameter; the channel adds nothing the test
    // depends on.
    ASSERT_TRUE(h.Channel().DoMirvoRequest(url, {"command=delete"}, answers));
    EXPECT_EQ(KeptClientLogged(h.Channel().RequestLog()), kept) << url;
  }
}

// Maps the Connection and Proxy* settings to the route on each exchange: 0 gives Environment with
// no account, 1 gives None, and 2 picks the ProxyType kind (0 Http, 1 Socks5, 2 Socks4, 3
// Socks4a). The host is trimmed, a port written in the host wins when ProxyPort is empty, a port
// of 70000 gives 0 but keeps the kind, and an empty host gives None even with an account.
TEST_F(ChannelTest, ExchangeCarriesTheProxyOfTheSettings) {
  struct Case {
    const char* what;
    const char* connection;
    const char* host;
    const char* port;
    const char* type;
    const char* user;
    const char* password;
    ProxyKind kind;
    std::string want_host;
    long want_port;
    std::optional<std::string> want_user;
    std::optional<std::string> want_password;
  };
  const Case cases[] = {
      // The environment's proxy gets an account only when it asks for one.
      {"environment", "0", "proxy.test", "3128", "0", "alice", "s3cret", ProxyKind::Environment, "",
       0, std::nullopt, std::nullopt},
      {"direct", "1", "proxy.test", "3128", "0", "", "", ProxyKind::None, "", 0, std::nullopt,
       std::nullopt},
      {"http", "2", " proxy.test ", "3128", "0", "", "", ProxyKind::Http, "proxy.test", 3128,
       std::nullopt, std::nullopt},
      {"port in the host", "2", "proxy.test:8080", "", "1", "", "", ProxyKind::Socks5, "proxy.test",
       8080, std::nullopt, std::nullopt},
      {"socks4", "2", "proxy.test", "1080", "2", "", "", ProxyKind::Socks4, "proxy.test", 1080,
       std::nullopt, std::nullopt},
      {"socks4a with account", "2", "proxy.test", "1080", "3", "alice", "s3cret",
       ProxyKind::Socks4a, "proxy.test", 1080, "alice", "s3cret"},
      {"port out of range", "2", "proxy.test", "70000", "0", "", "", ProxyKind::Http, "proxy.test",
       0, std::nullopt, std::nullopt},
      {"no host", "2", "", "3128", "0", "alice", "s3cret", ProxyKind::None, "", 0, std::nullopt,
       std::nullopt},
  };
  // Every case just needs the delete to succeed, so the exchange's route can be read.
  server.AnswerAlways(FakeReply::Answer({"status=0"}));
  UseServer(kHttpsUrl);
  // The same channel serves every case; each case overwrites all six settings, so no value from
  // the case before carries over.
  for (const Case& c : cases) {
    h.Setup("Connection", c.connection);
    h.Setup("ProxyHost", c.host);
    h.Setup("ProxyPort", c.port);
    h.Setup("ProxyType", c.type);
    h.Setup("ProxyUser", c.user);
    // ProxyPass is stored scrambled; an empty password is stored as empty instead of scrambling an
    // empty string.
    h.Setup("ProxyPass", *c.password != 0 ? *config::ScramblePassword(c.password) : "");
    ASSERT_TRUE(h.Channel().DeleteRemoteFile("/x")) << c.what;
    const ProxyRoute& route = server.Last().proxy;
    EXPECT_EQ(route.kind, c.kind) << c.what;
    EXPECT_EQ(route.host, c.want_host) << c.what;
    EXPECT_EQ(route.port, c.want_port) << c.what;
    EXPECT_EQ(route.user, c.want_user) << c.what;
    EXPECT_EQ(route.password, c.want_password) << c.what;
  }
}

// The CA file setting is trimmed, a relative name is resolved against the harness folder and an
// absolute path is kept; an empty setting gives an empty path.
TEST_F(ChannelTest, ExchangeCarriesTheCaFileAndTheTimeouts) {
  server.AnswerAlways(FakeReply::Answer({"status=0"}));
  UseServer(kHttpsUrl);
  const std::pair<std::string, fs::path> cases[] = {
      {"", {}},
      {" ca.pem\t", h.dir / "ca.pem"},  // a relative name lies in the program folder
      {"/etc/mirvo/ca.pem", "/etc/mirvo/ca.pem"},
  };
  for (const auto& [setting, file] : cases) {
    h.Setup("CAFile", setting);
    ASSERT_TRUE(h.Channel().DeleteRemoteFile("/x"));
    EXPECT_EQ(server.Last().ca_file, file) << setting;
  }
  // Timeouts set on the channel must reach each exchange unchanged: 1500 ms to connect and a
  // low-speed limit of 10 over 7 seconds.
  Timeouts quick;
  quick.connect = std::chrono::milliseconds(1500);
  quick.low_speed_time = std::chrono::seconds(7);
  quick.low_speed_limit = 10;
  h.Channel().SetTimeouts(quick);
  ASSERT_TRUE(h.Channel().DeleteRemoteFile("/x"));
  EXPECT_EQ(server.Last().timeouts.connect, quick.connect);
  EXPECT_EQ(server.Last().timeouts.low_speed_time, quick.low_speed_time);
  EXPECT_EQ(server.Last().timeouts.low_speed_limit, 10);
}

// A raw CR LF in a path would split its header line, so the channel refuses the call before
// contacting the transport and names the parameter, here "par1", in its single error line.
TEST_F(ChannelTest, ParameterWithALineBreakIsNeverSent) {
  server.AnswerAlways(FakeReply::Answer({"status=0"}));
  UseServer(kPlainUrl);
  EXPECT_FALSE(h.Channel().DeleteRemoteFile("/a\r\nx-mirvo: user=admin"));
  EXPECT_TRUE(server.Exchanges().empty());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("\"par1\""), std::string::npos) << Errors()[0];
  // A statement's own line breaks are encoded, so it goes.
  EXPECT_EQ(h.Channel().HTTPSUpdate("update a\r\nset b = 1"), "");
  EXPECT_EQ(server.Exchanges().size(), 1u);
}

TEST_F(ChannelTest, AddressWithoutSchemeIsNotSealedButKeptAsHttps) {
  // With the prefix completion off, "host:port" stays without a scheme. Only an explicit
  // "http://" is sealed and sent without keep-alive; the transport sends anything else over TLS.
  server.AnswerAlways(FakeReply::Answer({"status=0"}));
  UseServer("127.0.0.1:4443", {"NedoplnitHTTPSPredponu=1"});
  // The command URL only gets "/mirvo" appended; no scheme is added.
  EXPECT_EQ(h.Channel().CommandUrl(), "127.0.0.1:4443/mirvo");
  EXPECT_TRUE(h.Channel().DeleteRemoteFile("/x"));
  EXPECT_EQ(server.Last().url, "127.0.0.1:4443/mirvo");
  EXPECT_TRUE(server.Last().keep_alive);
  // Four per-parameter headers rather than one sealed value, as for https.
  EXPECT_EQ(server.Last().MirvoValues().size(), 4u);
}

// Maps each kind of failed answer to its ConnectionErrors lines: an HTTP error gives code, reason,
// a blank line and the page split into lines; an answer without x-mirvo values gets its own text;
// a transport failure gives the NoAnswer lines with the transport's code and message unchanged.
TEST_F(ChannelTest, FailedAnswersAndTheirConnectionErrors) {
  const ReplyCase cases[] = {
      {"500",
       FakeReply::HttpStatus(500, "Internal Server Error", "Chyba serveru\r\ndruhy radek"),
       {"ResultCode: 500", "ResultStr: Internal Server Error", "", "Chyba serveru", "druhy radek"}},
      // The reason and the error page come in Windows-1250.
      {"503 in Windows-1250",
       FakeReply::HttpStatus(503,
                             "Slu\x9E"
                             "ba nedostupn\xE1",
                             "P\xF8\xEDli\x9A mnoho"),
       {"ResultCode: 503", "ResultStr: Služba nedostupná", "", "Příliš mnoho"}},
      {"no x-mirvo", FakeReply::Answer({}), {"Odpověď serveru neobsahuje žádné hodnoty x-mirvo."}},
      {"dropped", FakeReply::DroppedAfterRequest(), NoAnswer(52, "Empty reply from server")},
      {"cut headers", FakeReply::Failure(56, "odpověď serveru skončila uprostřed hlavičky"),
       NoAnswer(56, "odpověď serveru skončila uprostřed hlavičky")},
      {"refused", FakeReply::Failure(7, "Failed to connect to server.test port 443"),
       NoAnswer(7, "Failed to connect to server.test port 443")},
      {"stalled", FakeReply::Failure(28, "Operation too slow"), NoAnswer(28, "Operation too slow")},
  };
  UseServer(kPlainUrl);
  for (const ReplyCase& c : cases) {
    server.AnswerAlways(c.reply);
    // Seeded with a stale line to prove a failed request clears the caller's answers instead of
    // leaving old content.
    Lines answers = {"stale"};
    EXPECT_FALSE(h.Channel().DoMirvoRequest(kPlainUrl, {"command=delete"}, answers)) << c.what;
    EXPECT_TRUE(answers.empty()) << c.what;
    // The channel's own copy of the last answers is cleared as well.
    EXPECT_TRUE(h.Channel().LastAnswers().empty()) << c.what;
    EXPECT_EQ(Errors(), c.errors) << c.what;
  }
}

// A body callback that returns false makes the body unsavable; the channel reports code 23 with
// the not-found line and a fixed details line.
TEST_F(ChannelTest, RefusedBodyIsReportedAsNotSaved) {
  server.AnswerAlways(FakeReply::Answer({"status=0", "size=5"}, "12345"));
  UseServer(kHttpsUrl);
  Lines answers;
  EXPECT_FALSE(h.Channel().DoMirvoRequest(kHttpsUrl, {"command=download"}, answers,
                                          [](std::string_view) { return false; }));
  EXPECT_EQ(Errors(), (Lines{"ResultCode: 23", kNotFound[0], "Odpověď serveru nelze uložit."}));
}

// A nonzero status in an otherwise good answer fails each command, with a message that depends on
// the command.
TEST_F(ChannelTest, StatusOtherThanZeroFailsTheCommand) {
  server.AnswerAlways(FakeReply::Answer({"status=3"}));
  UseServer(kPlainUrl);
  h.Setup("Connection", "1");  // the select's answer counts without a body
  EXPECT_FALSE(h.Channel().RenameRemoteFile("/a", "/b"));
  EXPECT_FALSE(h.Channel().DeleteRemoteFile("/a"));
  // Unlike a transport failure, a refusal keeps the server's answer lines available.
  EXPECT_EQ(h.Channel().LastAnswers(), (Lines{"status=3"}));
  tables::MemTable table;
  EXPECT_FALSE(h.Channel().HttpsDirectSelect(table, {"SQL=x"}));
  EXPECT_EQ(Errors(), (Lines{"Server dotaz odmítl (status 3)."}));
  WriteFile(h.dir / "f", "x");
  EXPECT_FALSE(h.Channel().UploadFile(h.dir / "f", "/f"));
  EXPECT_EQ(Errors(), (Lines{"Server odmítl soubor (status 3)."}));
  // One exchange per call: with a single configured server, a refused upload is not tried again.
  EXPECT_EQ(server.Exchanges().size(), 4u);
}

// The upload walks the configured servers in order (HTTPSServer, DefaultServer, the second list's
// HTTPSServer1, then HttpsSATestDef with its own name and password) until one accepts the file.
TEST_F(ChannelTest, UploadTriesEachConfiguredServerWithItsAccount) {
  h.Configure({"HTTPSServer=https://a.test", "DefaultServer=https://b.test", "Jmeno=odberatel",
               "Heslo=tajne-heslo", "HttpsSATestDef=https://d.test/mirvo",
               "HttpsSATestDefName=zaloha", "HttpsSATestDefPwd=zalozni-heslo"},
              {"HTTPSServer1=c.test"});
  // Three kinds of failure in a row: no connection, a refusal with status 5, and a dropped
  // request; the fourth server gets the always-reply and succeeds.
  server.Queue(FakeReply::Failure(7, "Failed to connect"));
  server.Queue(FakeReply::Answer({"status=5"}));  // refused: the next server is tried
  server.Queue(FakeReply::DroppedAfterRequest());
  server.AnswerAlways(FakeReply::Answer({"status=0"}));
  WriteFile(h.dir / "o.tmp", "order");
  UploadTarget won;
  ASSERT_TRUE(h.Channel().UploadFile(h.dir / "o.tmp", "/Obj/o.$$$", &won));
  const auto& sent = server.Exchanges();
  ASSERT_EQ(sent.size(), 4u);
  const std::pair<std::string, std::string> expected[] = {
      {"https://a.test/mirvo", "user=odberatel"},
      {"https://b.test/mirvo", "user=odberatel"},
      {"https://c.test/mirvo", "user=odberatel"},
      {"https://d.test/mirvo", "user=zaloha"},
  };
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].url, expected[i].first) << i;
    // Index 1 of the values is the user line, which shows which account went with each server.
    EXPECT_EQ(sent[i].MirvoValues().at(1), expected[i].second) << i;
    EXPECT_EQ(sent[i].body, "order") << i;  // each attempt sends the whole file again
  }
  // attempt counts from zero: 3 is the fourth server tried.
  EXPECT_EQ(won.attempt, 3);
  EXPECT_EQ(won.url, "https://d.test/mirvo");
  EXPECT_EQ(won.password, "zalozni-heslo");
  ASSERT_TRUE(h.Channel().LastUploadTarget().has_value());
  EXPECT_EQ(h.Channel().LastUploadTarget()->user, "zaloha");
  // The follow-up goes where the file went.
  ASSERT_TRUE(h.Channel().RenameRemoteFile("/Obj/o.$$$", "/Obj/o.obj", &won));
  EXPECT_EQ(server.Last().url, "https://d.test/mirvo");
  EXPECT_EQ(server.Last().MirvoValues().at(2), "pwd=zalozni-heslo");
}

// A select body is read in 7-byte pieces and must still decode into the table; a non-zlib body and
// a zlib body that holds no table stream fail with different messages.
TEST_F(ChannelTest, SelectFillsTheTableAndRejectsBrokenBodies) {
  const std::string body = TableBody();
  FakeReply reply = FakeReply::Answer({"status=0", "size=" + std::to_string(body.size())}, body);
  reply.chunk_size = 7;  // the body comes in many small pieces
  server.Queue(reply);
  UseServer(kPlainUrl);
  tables::MemTable table;
  ASSERT_TRUE(h.Channel().HTTPSSelect(table, "select id from x"))
      << h.Channel().ConnectionErrorText();
  ASSERT_EQ(table.TotalRowCount(), 2u);
  // Row 1, column 0: the second record's ID.
  EXPECT_EQ(table.TextAt(1, 0), "B2");

  server.Queue(FakeReply::Answer({"status=0", "size=24"}, "garbage that is not zlib"));
  EXPECT_FALSE(h.Channel().HTTPSSelect(table, "select id from x"));
  ASSERT_EQ(Errors().size(), 1u);
  // A starts-with check, because the rest of the message carries details from the failed decoding.
  EXPECT_EQ(Errors()[0].rfind("Odpověď serveru na dotaz je poškozena (", 0), 0u) << Errors()[0];
  // A valid zlib payload whose content is no table stream.
  const std::string not_a_table = *securefile::SecureFiles::Compress("no table stream here");
  server.Queue(FakeReply::Answer({"status=0", "size=9"}, not_a_table));
  EXPECT_FALSE(h.Channel().HTTPSSelect(table, "select id from x"));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].rfind("Odpověď serveru nelze načíst do tabulky: ", 0), 0u) << Errors()[0];
}

// With an empty body the result depends on Connection: 0 fails because it wants a body, and 1
// accepts the answer and leaves the one row already in the table untouched.
TEST_F(ChannelTest, SelectWithAnEmptyBodyDependsOnTheTransport) {
  server.AnswerAlways(FakeReply::Answer({"status=0", "size=0"}));
  UseServer(kPlainUrl);
  tables::MemTable table;
  tables::FieldDef id;
  id.name = "ID";
  id.size = 10;
  // Gives the table one posted row, "old", so the test can show that the accepted empty answer
  // changed nothing.
  ASSERT_TRUE(table.AddField(id).ok());
  ASSERT_TRUE(table.Append().ok());
  ASSERT_TRUE(table.SetValue("ID", tables::Value(std::string("old"))).ok());
  ASSERT_TRUE(table.Post().ok());
  // `Connection` 0, the system's transport, wants a body.
  EXPECT_FALSE(h.Channel().HttpsDirectSelect(table, {"SQL=x"}));
  // The program's own client takes the empty answer; the table is left as it was.
  h.Setup("Connection", "1");
  EXPECT_TRUE(h.Channel().HttpsDirectSelect(table, {"SQL=x"}));
  EXPECT_EQ(table.TotalRowCount(), 1u);
}

// Malformed answers must fail with a defined error rather than crash or misread: a header without
// a colon, a status too big for any range, a huge nameless value, and sizes that are no valid
// number.
TEST_F(ChannelTest, OddAnswersFailWithAClearError) {
  enum class Command { Select, Update, Download };
  struct Case {
    const char* what;
    FakeReply reply;
    Command command;
    Lines errors;
  };
  // A status far beyond 32 bits; the expected lines show it printed as given, with the reason and
  // a blank line but no page lines.
  FakeReply huge_status = FakeReply::HttpStatus(999999999999L, "Whatever");
  const Case cases[] = {
      {"header line without a colon",
       [] {
         FakeReply r = FakeReply::Answer({});
         r.headers.insert(r.headers.begin(), "x-mirvo status=0");
         return r;
       }(),
       Command::Update,
       {"Odpověď serveru neobsahuje žádné hodnoty x-mirvo."}},
      {"status out of every range",
       huge_status,
       Command::Update,
       {"ResultCode: 999999999999", "ResultStr: Whatever", ""}},
      {"answer value without a name",
       FakeReply::Answer({std::string(200000, 'x')}),
       Command::Select,
       {"Server dotaz odmítl (status )."}},
      // A size that is no number counts as none: the body is longer than announced.
      {"size beyond 64 bits",
       FakeReply::Answer({"status=0", "size=99999999999999999999"}, "abc"),
       Command::Download,
       {"Soubor ze serveru nepřišel celý (3 z 0 bajtů)."}},
      {"negative size",
       FakeReply::Answer({"status=0", "size=-5"}, "abc"),
       Command::Download,
       {"Soubor ze serveru nepřišel celý (3 z 0 bajtů)."}},
  };
  // Connection 1 throughout, so the download and select cases use the program's own client.
  UseServer(kPlainUrl);
  h.Setup("Connection", "1");
  WriteFile(h.dir / "keep.dat", "old");
  for (const Case& c : cases) {
    server.Queue(c.reply);
    if (c.command == Command::Update) {
      // A failed update returns the channel's fixed connection-error result instead of a server
      // text.
      EXPECT_EQ(h.Channel().HTTPSUpdate("x"), std::string(kConnectionErrorResult)) << c.what;
    } else if (c.command == Command::Download) {
      // A download retries after a bad answer, so the same reply is queued five times in all;
      // afterwards the target keeps its old bytes and no partial file is left beside it.
      for (int i = 0; i < 4; ++i) server.Queue(c.reply);  // five answers in all
      EXPECT_FALSE(h.Channel().DownloadFile("/x", h.dir / "keep.dat")) << c.what;
      EXPECT_EQ(ReadFile(h.dir / "keep.dat"), "old") << c.what;
      EXPECT_EQ(Names(h.dir.path()), (std::vector<std::string>{"keep.dat", "mirvo.ini"}));
    } else {
      tables::MemTable table;
      EXPECT_FALSE(h.Channel().HttpsDirectSelect(table, {"SQL=x"})) << c.what;
    }
    EXPECT_EQ(Errors(), c.errors) << c.what;
  }
  // Noise in place of a select body.
  std::mt19937 rng(7);
  for (int i = 0; i < 20; ++i) {
    std::string noise(1 + rng() % 3000, '\0');
    for (char& ch : noise) ch = static_cast<char>(rng() & 0xFF);
    server.Queue(FakeReply::Answer({"status=0", "size=" + std::to_string(noise.size())}, noise));
    tables::MemTable table;
    EXPECT_FALSE(h.Channel().HttpsDirectSelect(table, {"SQL=x"})) << i;
    ASSERT_EQ(Errors().size(), 1u) << i;
    // Every noise body must be reported as a damaged answer, with exactly one error line.
    EXPECT_EQ(Errors()[0].rfind("Odpověď serveru na dotaz je poškozena (", 0), 0u) << Errors()[0];
  }
}

// --- Proxy accounts ----------------------------------------------------------------------------

class ProxyAccountTest : public ChannelTest {
 protected:
  // Every test here starts with the environment's proxy and a stored account whose password is
  // "wrong", so the first refusal can be told apart from a typed account.
  void SetUp() override {
    UseServer(kHttpsUrl);
    h.Setup("Connection", "0");  // the environment's proxy, which asks for an account
    h.Setup("ProxyUser", "alice");
    h.Setup("ProxyPass", *config::ScramblePassword("wrong"));
  }
  // The proxy user sent on each exchange in order; nullopt means no account went with it.
  std::vector<std::optional<std::string>> UsersSent() const {
    std::vector<std::optional<std::string>> users;
    for (const RecordedExchange& x : server.Exchanges()) users.push_back(x.proxy.user);
    return users;
  }
};

// First try without an account, then the stored one, then the dialog; the account typed there with
// the remember flag set is used and saved.
TEST_F(ProxyAccountTest, StoredAccountFirstThenTheDialogWhichMayRememberIt) {
  server.Queue(FakeReply::ProxyRefusal(407));
  server.Queue(FakeReply::ProxyRefusal(407));
  server.AnswerAlways(FakeReply::Answer({"status=0"}));
  h.proxy_prompt.answers = {ProxyAccount{"alice", "s3cret", true}};
  ASSERT_TRUE(h.Channel().DeleteRemoteFile("/x")) << h.Channel().ConnectionErrorText();
  // Three exchanges: none, the stored account (refused), and the typed account.
  EXPECT_EQ(UsersSent(), (std::vector<std::optional<std::string>>{std::nullopt, "alice", "alice"}));
  EXPECT_EQ(server.Exchanges()[1].proxy.password, "wrong");
  EXPECT_EQ(server.Exchanges()[2].proxy.password, "s3cret");
  // The dialog came once, after the stored account was refused, showing that account.
  EXPECT_EQ(h.proxy_prompt.shown,
            (std::vector<std::pair<std::string, std::string>>{{"alice", "wrong"}}));
  EXPECT_EQ(h.settings.ReadString("Setup", "ProxyUser"), "alice");
  EXPECT_EQ(config::UnscramblePassword(h.settings.ReadString("Setup", "ProxyPass")), "s3cret");
  // The saved password must not appear in plain text anywhere in the settings file.
  EXPECT_EQ(ReadFile(h.settings.Path()).find("s3cret"), std::string::npos);
}

// An account typed without the remember flag leaves the stored password as it was, yet stays in
// use for the rest of the run.
TEST_F(ProxyAccountTest, AccountNotRememberedHoldsForThisRunOnly) {
  server.Queue(FakeReply::ProxyRefusal(407));
  server.Queue(FakeReply::ProxyRefusal(407));
  server.AnswerAlways(FakeReply::Answer({"status=0"}));
  h.proxy_prompt.answers = {ProxyAccount{"bob", "typed", false}};
  ASSERT_TRUE(h.Channel().DeleteRemoteFile("/x"));
  EXPECT_EQ(config::UnscramblePassword(h.settings.ReadString("Setup", "ProxyPass")), "wrong");
  // A chosen proxy carries the typed account from the first try on.
  h.Setup("Connection", "2");
  h.Setup("ProxyHost", "proxy.test:3128");
  ASSERT_TRUE(h.Channel().DeleteRemoteFile("/y"));
  EXPECT_EQ(server.Last().proxy.user, "bob");
  EXPECT_EQ(server.Last().proxy.password, "typed");
  EXPECT_EQ(h.proxy_prompt.shown.size(), 1u);
}

// When the dialog is cancelled the request fails with a fixed text for a refused tunnel, whether
// 407 or 401; a 407 that comes as an ordinary HTTP answer is reported like any other HTTP failure.
TEST_F(ProxyAccountTest, RefusalWithoutANewAccountFails) {
  const ReplyCase cases[] = {
      {"tunnel 407",
       FakeReply::ProxyRefusal(407),
       {"ResultCode: 407", "ResultStr: Proxy server odmítl přihlášení."}},
      {"tunnel 401",
       FakeReply::ProxyRefusal(401),
       {"ResultCode: 401", "ResultStr: Proxy server odmítl přihlášení."}},
      // A proxy in front of plain http answers the request itself.
      {"answer 407",
       FakeReply::HttpStatus(407, "Proxy Authentication Required", "Access denied"),
       {"ResultCode: 407", "ResultStr: Proxy Authentication Required", "", "Access denied"}},
  };
  for (const ReplyCase& c : cases) {
    // A new harness per case, so no account typed or remembered in an earlier case can change the
    // count of tries.
    FakeServerHarness fresh;
    fresh.Configure({"HTTPSServer=" + kHttpsUrl, "Jmeno=a", "Heslo=b"});
    fresh.Setup("ProxyUser", "alice");
    fresh.server.AnswerAlways(c.reply);
    // No dialog answers are queued, so the dialog counts as cancelled.
    EXPECT_FALSE(fresh.Channel().DeleteRemoteFile("/x")) << c.what;
    // Without an account, then with the stored one; the cancelled dialog ends it.
    EXPECT_EQ(fresh.server.Exchanges().size(), 2u) << c.what;
    EXPECT_EQ(fresh.proxy_prompt.shown.size(), 1u) << c.what;
    EXPECT_EQ(fresh.Channel().ConnectionErrors(), c.errors) << c.what;
  }
}

// The dialog is shown ten times at most, though twenty answers are ready.
TEST_F(ProxyAccountTest, TheDialogAsksTenTimesAtMost) {
  server.AnswerAlways(FakeReply::ProxyRefusal(407));
  for (int i = 0; i < 20; ++i) h.proxy_prompt.answers.push_back(ProxyAccount{"u", "p", false});
  EXPECT_FALSE(h.Channel().DeleteRemoteFile("/x"));
  EXPECT_EQ(h.proxy_prompt.shown.size(), 10u);
  // 12 exchanges: one without an account, one with the stored account, then one for each of the
  // ten dialog answers.
  EXPECT_EQ(server.Exchanges().size(), 12u);
}

// --- Downloads ---------------------------------------------------------------------------------

class DownloadTest : public ChannelTest {
 protected:
  // The target starts with old content so each test can show that a failed download leaves it
  // alone.
  void SetUp() override {
    WriteFile(Target(), "old price list");
    UseServer(kHttpsUrl);
  }
  fs::path Target() const { return h.dir / "cenik.dez"; }
  std::string TargetBytes() const { return ReadFile(Target()); }
  // Only the target may remain: no temporary or partial file beside it.
  void ExpectNoLeftovers() {
    EXPECT_EQ(Names(h.dir.path()), (std::vector<std::string>{"cenik.dez"}));
  }
};

// A complete answer replaces the file, sets its time from the date= value (a DOS date-time, read
// back the same way) and reports 300000 bytes at 100 percent.
TEST_F(DownloadTest, CompleteAnswerReplacesTheFileAndSetsItsDate) {
  const std::string body(300000, 'n');
  server.AnswerAlways(FakeReply::Answer({"status=0", "size=300000", "date=1387166248"}, body));
  ASSERT_TRUE(h.Channel().DownloadFile("/Cenik/cenik.dez", Target()));
  EXPECT_EQ(TargetBytes(), body);
  EXPECT_EQ(h.Channel().LastDownloadAnswered(), 0);
  EXPECT_EQ(DosDateTimeOf(fs::last_write_time(Target())), 1387166248u);
  EXPECT_EQ(h.Channel().Progress().BytesDone, 300000u);
  EXPECT_EQ(h.Channel().Progress().Percent, 100);
  EXPECT_EQ(server.Exchanges().size(), 1u);
  ExpectNoLeftovers();
}

// A nonzero status is an answer, so the channel retries silently up to five times and never asks
// the user; LastDownloadAnswered stays 0.
TEST_F(DownloadTest, FiveFailedAnswersStopWithoutTheDialog) {
  server.AnswerAlways(FakeReply::Answer({"status=1", "size=7"}, "partial"));
  EXPECT_FALSE(h.Channel().DownloadFile("/Cenik/cenik.dez", Target()));
  EXPECT_EQ(server.Exchanges().size(), 5u);
  EXPECT_TRUE(h.error_prompt.urls.empty());
  EXPECT_EQ(h.Channel().LastDownloadAnswered(), 0);
  EXPECT_EQ(TargetBytes(), "old price list");
  ExpectNoLeftovers();
}

// A short body never replaces the file, but the two causes differ: a dropped connection is no
// answer, asks the user once and is not retried when the user declines; a whole body smaller than
// the announced size is an answer and is retried five times without asking.
TEST_F(DownloadTest, BodyShorterThanItsSizeNeverReplacesTheFile) {
  struct Case {
    const char* what;
    FakeReply reply;
    bool answered;
    Lines errors;
    size_t requests;
  };
  const std::string body(1000, 'z');
  const Case cases[] = {
      // The connection drops in the middle of the body: no answer, the user is asked (no).
      {"cut", FakeReply::ShortBody({"status=0", "size=1000"}, body, 600), false,
       NoAnswer(18, "transfer closed with 400 bytes remaining to read"), 1},
      // The body arrives whole, but the server announced more: retried silently.
      {"size",
       FakeReply::Answer({"status=0", "size=2000"}, body),
       true,
       {"Soubor ze serveru nepřišel celý (1000 z 2000 bajtů)."},
       5},
  };
  for (const Case& c : cases) {
    FakeServerHarness fresh;
    fresh.Configure({"HTTPSServer=" + kHttpsUrl, "Jmeno=a", "Heslo=b"});
    fresh.server.AnswerAlways(c.reply);
    WriteFile(fresh.dir / "cenik.dez", "old price list");
    EXPECT_FALSE(fresh.Channel().DownloadFile("/x", fresh.dir / "cenik.dez")) << c.what;
    EXPECT_EQ(ReadFile(fresh.dir / "cenik.dez"), "old price list") << c.what;
    // -1 marks a download that got no answer, 0 one that got an answer, even a failed one.
    EXPECT_EQ(fresh.Channel().LastDownloadAnswered(), c.answered ? 0 : -1) << c.what;
    EXPECT_EQ(fresh.error_prompt.urls.size(), c.answered ? 0u : 1u) << c.what;
    EXPECT_EQ(fresh.Channel().ConnectionErrors(), c.errors) << c.what;
    EXPECT_EQ(fresh.server.Exchanges().size(), c.requests) << c.what;
    EXPECT_EQ(Names(fresh.dir.path()), (std::vector<std::string>{"cenik.dez"})) << c.what;
  }
}

// A dropped request asks the user, naming the address normalised from "server.test\" to the https
// URL with /mirvo; answering yes retries, and the retry succeeds.
TEST_F(DownloadTest, NoAnswerAsksAndRetryCanSucceed) {
  server.Queue(FakeReply::DroppedAfterRequest());
  server.AnswerAlways(FakeReply::Answer({"status=0", "size=3"}, "new"));
  // The dialog names the address as normalised, not as configured.
  h.Configure({"HTTPSServer=server.test\\", "Jmeno=a", "Heslo=b"});
  h.error_prompt.answers = {true};
  ASSERT_TRUE(h.Channel().DownloadFile("/x", Target()));
  EXPECT_EQ(h.error_prompt.urls, (std::vector<std::string>{kHttpsUrl}));
  EXPECT_EQ(server.Exchanges().size(), 2u);
  EXPECT_EQ(TargetBytes(), "new");
  ExpectNoLeftovers();
}

// Cancelling from the event callback on its third call stops the download at once, with one fixed
// error line, no dialog and no retry.
TEST_F(DownloadTest, CancelEndsAtOnceWithoutTheDialog) {
  // Pressed while the body arrives, or while the server still thinks.
  struct Case {
    const char* what;
    int wait_steps;
    bool bytes_moved;
  };
  // With no wait steps the body is already moving when the cancel comes; with five wait steps the
  // cancel comes while no byte has arrived yet.
  const Case cases[] = {{"receiving", 0, true}, {"waiting", 5, false}};
  const std::string body(1024 * 1024, 'c');
  for (const Case& c : cases) {
    FakeReply reply = FakeReply::Answer({"status=0", "size=" + std::to_string(body.size())}, body);
    reply.wait_steps = c.wait_steps;
    server.AnswerAlways(reply);
    int steps = 0;
    // Called from inside the transfer; cancelling on the third call lets the test check that the
    // callback is not called again afterwards.
    h.Channel().SetProcessEvents([&] {
      if (++steps == 3) h.Channel().CancelTransfer();
    });
    // The cancelled flag stays set after the first case, so it must be cleared before the next
    // download.
    h.Channel().ClearTransferCancelled();
    EXPECT_FALSE(h.Channel().DownloadFile("/x", Target())) << c.what;
    EXPECT_TRUE(h.Channel().TransferCancelled()) << c.what;
    EXPECT_EQ(h.Channel().Progress().BytesDone > 0, c.bytes_moved) << c.what;
    EXPECT_LT(h.Channel().Progress().BytesDone, body.size()) << c.what;
    EXPECT_EQ(Errors(), (Lines{"Přenos byl přerušen uživatelem."})) << c.what;
    EXPECT_EQ(steps, 3) << c.what;
  }
  EXPECT_TRUE(h.error_prompt.urls.empty());
  // One exchange per case, which shows that a cancel is never retried.
  EXPECT_EQ(server.Exchanges().size(), 2u);
  EXPECT_EQ(TargetBytes(), "old price list");
  ExpectNoLeftovers();
}

// A cancelled upload ends the whole call: the next configured server is not tried, and the one
// exchange sent only part of the file.
TEST_F(ChannelTest, CancelledUploadIsNotSentToTheNextServer) {
  h.Configure({"HTTPSServer=" + kHttpsUrl, "DefaultServer=https://b.test", "Jmeno=a", "Heslo=b"});
  server.AnswerAlways(FakeReply::Answer({"status=0"}));
  WriteFile(h.dir / "big.tmp", std::string(300000, 'u'));
  h.Channel().SetProcessEvents([&] {
    if (h.Channel().Progress().BytesDone > 0) h.Channel().CancelTransfer();
  });
  EXPECT_FALSE(h.Channel().UploadFile(h.dir / "big.tmp", "/Obj/big.$$$"));
  ASSERT_EQ(server.Exchanges().size(), 1u);
  EXPECT_LT(server.Last().body->size(), 300000u);
  EXPECT_EQ(Errors(), (Lines{"Přenos byl přerušen uživatelem."}));
}

// A request started from the event callback during a transfer is refused with its own error and
// never reaches the transport; the outer download still completes.
TEST_F(ChannelTest, RequestFromInsideATransferIsRefused) {
  server.AnswerAlways(FakeReply::Answer({"status=0", "size=200000"}, std::string(200000, 'b')));
  UseServer(kHttpsUrl);
  bool inner_result = true;
  Lines inner_errors;
  bool tried = false;
  h.Channel().SetProcessEvents([&] {
    // Only the first callback tries the inner request; later calls do nothing.
    if (tried) return;
    tried = true;
    // A timer handler that fires during the transfer.
    inner_result = h.Channel().DeleteRemoteFile("/other");
    inner_errors = h.Channel().ConnectionErrors();
  });
  WriteFile(h.dir / "t", "old");
  EXPECT_TRUE(h.Channel().DownloadFile("/x", h.dir / "t"));
  EXPECT_TRUE(tried);
  EXPECT_FALSE(inner_result);
  EXPECT_EQ(inner_errors,
            (Lines{"Požadavek na server nelze spustit, dokud neskončí předchozí požadavek."}));
  EXPECT_EQ(server.Exchanges().size(), 1u);
  EXPECT_EQ(ReadFile(h.dir / "t"), std::string(200000, 'b'));
  // With event processing switched off the callback is not called at all.
  tried = false;
  // With event processing switched off the callback is never called, so the flag stays false.
  h.Channel().SetProcessMessagesDuringTransfer(false);
  EXPECT_TRUE(h.Channel().DownloadFile("/x", h.dir / "t"));
  EXPECT_FALSE(tried);
}

// dbupdate's callers read an empty result as "the statement ran": only a status of 0 with an
// empty result may give one.
TEST_F(ChannelTest, UpdateResultIsEmptyOnlyForAStatementThatRan) {
  // Each answer and the result HTTPSUpdate must return: the server's result text whenever one is
  // given, a refusal message for a nonzero status without a result, and "" only for status 0.
  const struct {
    Lines answer;
    std::string result;
  } cases[] = {
      {{"status=0", "size=0", "result="}, ""},
      {{"status=0", "size=0"}, ""},
      {{"status=0", "size=0", "result=Chyba v procedure"}, "Chyba v procedure"},
      {{"status=5", "size=0", "result="}, "Server příkaz odmítl (status 5)."},
      {{"status=2", "size=0"}, "Server příkaz odmítl (status 2)."},
      {{"status=6", "size=0", "result=lock conflict"}, "lock conflict"},
  };
  UseServer(kPlainUrl);
  for (const auto& c : cases) {
    server.Queue(FakeReply::Answer(c.answer));
    EXPECT_EQ(h.Channel().HTTPSUpdate("update a"), c.result) << c.answer[0];
  }
}

// With logging off nothing is written; with VypisHttpsLog=1 requests are logged with the passwords
// replaced by "****" and the SQL left readable.
TEST_F(ChannelTest, LogsOnlyWhenSwitchedOnAndNeverWithSecrets) {
  server.AnswerAlways(FakeReply::Answer({"status=0", "result="}));
  UseServer(kPlainUrl);
  EXPECT_EQ(h.Channel().HTTPSUpdate("update a"), "");
  EXPECT_TRUE(h.log.All().empty());

  UseServer(kPlainUrl, {"VypisHttpsLog=1"});
  h.Setup("Server", kPlainUrl);
  h.Setup("ProxyPass", "irrelevant");
  EXPECT_EQ(h.Channel().HTTPSUpdate("update a"), "");
  const std::string all = h.log.All();
  EXPECT_EQ(all.find("tajne-heslo"), std::string::npos) << all;
  EXPECT_EQ(all.find("db-heslo"), std::string::npos) << all;
  EXPECT_NE(all.find("pwd=****"), std::string::npos) << all;
  EXPECT_NE(all.find("FBPwd=****"), std::string::npos) << all;
  EXPECT_NE(all.find("DoMirvoRequest Start"), std::string::npos);
  EXPECT_NE(all.find("SQL=update a"), std::string::npos);
  // Request-log lines carry the "dd.mm. hh:nn:ss" stamp; blank lines stay blank.
  ASSERT_GE(h.log.request.size(), 4u);
  EXPECT_EQ(h.log.request[0], "");
  // A 16-character stamp, "dd.mm. hh:nn:ss" plus a space (6 + 1 + 8 + 1), followed by 23 '='
  // characters; character 2 is the dot after the day.
  EXPECT_EQ(h.log.request[1].size(), 16u + 23u);
  EXPECT_EQ(h.log.request[1].substr(2, 1), ".");
  EXPECT_EQ(h.log.request[1].substr(16), std::string(23, '='));
  // The development note names the local server only in development mode.
  EXPECT_TRUE(h.log.notes.empty());
  // With Vyvoj=1 one development note is written, starting with the fixed prefix and the
  // configured server URL.
  UseServer(kPlainUrl, {"Vyvoj=1"});
  (void)h.Channel().HTTPSUpdate("update a");
  ASSERT_EQ(h.log.notes.size(), 1u);
  EXPECT_EQ(h.log.notes[0].rfind("NactiHttpsUdaje.HTTPSServer 2: " + kPlainUrl, 0), 0u);
}

}  // namespace
}  // namespace mirvo::channel::testing
