// The channel against a scripted plain-HTTP server: what goes on the wire, and how answers no
// real server should give are handled.
#include <gtest/gtest.h>

#include <poll.h>

#include <random>
#include <thread>

#include "securefile/securefile.h"
#include "channel/channel_test_support.h"
#include "channel/scripted_server.h"
#include "tables/memtable.h"
#include "tables/table_stream.h"

namespace mirvo::channel::testing {
namespace {

// The parameter lines the client sealed into its one header line.
std::vector<std::string> Unsealed(const securefile::SecureFiles& files, const ScriptedRequest& r) {
  const auto values = r.MirvoValues();
  if (values.size() != 1) return {"<" + std::to_string(values.size()) + " headers>"};
  std::vector<std::string> lines;
  std::string text = files.UnsealText(values[0]);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t eol = text.find("\r\n", pos);
    lines.push_back(text.substr(pos, eol - pos));
    pos = eol == std::string::npos ? text.size() : eol + 2;
  }
  return lines;
}

std::string TableBody() {
  tables::TableStream stream;
  tables::StreamFieldDef id;
  id.name = "ID";
  id.type_name = std::string(tables::FieldTypeName(tables::FieldType::String));
  id.size = 10;
  stream.fields.push_back(id);
  stream.type_numbers = {static_cast<int32_t>(tables::FieldType::String)};
  stream.records.push_back({0, {std::string("A1")}});
  stream.records.push_back({0, {std::string("B2")}});
  return *securefile::SecureFiles::Compress(tables::WriteTableStream(stream));
}

class ScriptedChannelTest : public ::testing::Test {
 protected:
  void UseServer(const std::string& url, std::vector<std::string> klient = {}) {
    h.Configure({"HTTPSServer=" + url, "Jmeno=odberatel", "Heslo=tajne-heslo", "DB=C:\\db.fdb",
                 "FBUser=SYSDBA", "FBPwd=db-heslo"},
                klient);
  }
  ChannelHarness h;
};

TEST_F(ScriptedChannelTest, CommandsSendTheirParametersSealedOverPlainHttp) {
  ScriptedServer server([](const ScriptedRequest&) {
    return ScriptedReply{HttpAnswer({"status=0", "size=0", "result=hotovo"}, "")};
  });
  UseServer(server.Url());
  h.Setup("Connection", "1");  // the select below answers without a body
  HttpsChannel& c = h.Channel();
  WriteFile(h.dir / "obj.$$$", "order");
  const auto dos = DosDateTimeOf(fs::last_write_time(h.dir / "obj.$$$"));
  ASSERT_TRUE(c.UploadFile(h.dir / "obj.$$$", "/Obj/a.$$$"));
  ASSERT_TRUE(c.RenameRemoteFile("/Obj/a.$$$", "/Obj/a.obj"));
  ASSERT_TRUE(c.DeleteRemoteFile("/Obj/a.obj"));
  EXPECT_EQ(c.HTTPSUpdate("update x\r\nset y = 'č'"), "hotovo");
  tables::MemTable table;
  EXPECT_TRUE(c.HttpsDirectSelect(table, {"SQL=select 1"}));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 5u);
  const std::vector<std::vector<std::string>> expected = {
      {"command=upload", "user=odberatel", "pwd=tajne-heslo", "par1=/Obj/a.$$$",
       "date=" + std::to_string(*dos)},
      {"command=rename", "user=odberatel", "pwd=tajne-heslo", "par1=/Obj/a.$$$", "par2=/Obj/a.obj"},
      {"command=delete", "user=odberatel", "pwd=tajne-heslo", "par1=/Obj/a.obj"},
      {"command=dbupdate", "FIB=1", "user=odberatel", "pwd=tajne-heslo", "par1=C:\\db.fdb",
       "FBUser=SYSDBA", "FBPwd=db-heslo", "SQL=update x°set y = 'č'"},
      {"command=dbselect", "FIB=1", "user=odberatel", "pwd=tajne-heslo", "SQL=select 1"},
  };
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(Unsealed(h.files, requests[i]), expected[i]) << "request " << i;
    EXPECT_EQ(requests[i].request_line, "POST /mirvo HTTP/1.1");
  }
  EXPECT_EQ(requests[0].body, "order");
  // Plain http keeps no connection: every request comes on a connection of its own.
  EXPECT_NE(requests[0].connection, requests[1].connection);
  EXPECT_NE(requests[1].connection, requests[2].connection);
}

TEST_F(ScriptedChannelTest, ParameterWithALineBreakIsNeverSent) {
  ScriptedServer server(
      [](const ScriptedRequest&) { return ScriptedReply{HttpAnswer({"status=0"}, "")}; });
  UseServer(server.Url());
  EXPECT_FALSE(h.Channel().DeleteRemoteFile("/a\r\nx-mirvo: user=admin"));
  EXPECT_TRUE(server.Requests().empty());
  ASSERT_FALSE(h.Channel().ConnectionErrors().empty());
  EXPECT_NE(h.Channel().ConnectionErrors()[0].find("par1"), std::string::npos);
  // A statement's own line breaks are encoded, so it goes.
  EXPECT_EQ(h.Channel().HTTPSUpdate("update a\r\nset b = 1"), "");
  EXPECT_EQ(server.Requests().size(), 1u);
}

// What a client sends first on one connection to a loopback port: the listener takes one
// connection, keeps its first bytes and closes it.
class FirstBytesListener {
 public:
  FirstBytesListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 1);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20000) <= 0) return;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      pollfd q{c, POLLIN, 0};
      char buffer[4096];
      if (::poll(&q, 1, 20000) > 0) {
        const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
        if (n > 0) bytes_.assign(buffer, static_cast<size_t>(n));
      }
      ::close(c);
    });
  }
  ~FirstBytesListener() {
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  std::string Bytes() {
    if (thread_.joinable()) thread_.join();
    return bytes_;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string bytes_;
};

TEST_F(ScriptedChannelTest, AddressWithoutSchemeGoesOverTlsNeverInClear) {
  // With the prefix completion off, "host:port" stays without a scheme. Parameters are sealed
  // only for an explicit "http://", so such an address must not be sent as plain http either.
  FirstBytesListener listener;
  UseServer("127.0.0.1:" + std::to_string(listener.port()), {"NedoplnitHTTPSPredponu=1"});
  EXPECT_EQ(h.Channel().CommandUrl(), "127.0.0.1:" + std::to_string(listener.port()) + "/mirvo");
  EXPECT_FALSE(h.Channel().DeleteRemoteFile("/x"));
  const std::string sent = listener.Bytes();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.find("tajne-heslo"), std::string::npos);
  EXPECT_NE(sent.rfind("POST", 0), 0u);
  EXPECT_EQ(static_cast<unsigned char>(sent[0]), 0x16u);  // a TLS handshake record
}

TEST_F(ScriptedChannelTest, FailedAnswersAndTheirConnectionErrors) {
  struct Case {
    const char* what;
    ScriptedReply reply;
    std::vector<std::string> errors_start;  // the first lines of ConnectionErrors
  };
  const Case cases[] = {
      {"500",
       {HttpAnswer({"status=0"}, "Chyba serveru\r\ndruhy radek", 500, "Internal Server Error")},
       {"ResultCode: 500", "ResultStr: Internal Server Error", "", "Chyba serveru", "druhy radek"}},
      {"no x-mirvo", {HttpAnswer({}, "")}, {"Odpověď serveru neobsahuje žádné hodnoty x-mirvo."}},
      {"dropped", {"", 0, true}, {"ResultCode: 52"}},
      {"cut headers",
       {"HTTP/1.1 200 OK\r\nx-mirvo: status=0\r\nContent-Le", 40},
       {"ResultCode: 56"}},
  };
  for (const Case& c : cases) {
    ScriptedServer server([&](const ScriptedRequest&) { return c.reply; });
    UseServer(server.Url());
    Lines answers;
    EXPECT_FALSE(h.Channel().DoMirvoRequest(server.Url(), {"command=delete"}, answers)) << c.what;
    const Lines& errors = h.Channel().ConnectionErrors();
    ASSERT_GE(errors.size(), c.errors_start.size()) << c.what;
    for (size_t i = 0; i < c.errors_start.size(); ++i)
      EXPECT_EQ(errors[i], c.errors_start[i]) << c.what;
    EXPECT_FALSE(errors.empty()) << c.what;
  }
}

TEST_F(ScriptedChannelTest, StatusOtherThanZeroFailsTheCommand) {
  ScriptedServer server(
      [](const ScriptedRequest&) { return ScriptedReply{HttpAnswer({"status=3"}, "")}; });
  UseServer(server.Url());
  EXPECT_FALSE(h.Channel().RenameRemoteFile("/a", "/b"));
  EXPECT_FALSE(h.Channel().DeleteRemoteFile("/a"));
  tables::MemTable table;
  EXPECT_FALSE(h.Channel().HttpsDirectSelect(table, {"SQL=x"}));
  WriteFile(h.dir / "f", "x");
  EXPECT_FALSE(h.Channel().UploadFile(h.dir / "f", "/f"));
}

TEST_F(ScriptedChannelTest, SelectFillsTheTableAndRejectsBrokenBodies) {
  std::string body = TableBody();
  ScriptedServer server([&](const ScriptedRequest&) {
    return ScriptedReply{HttpAnswer({"status=0", "size=" + std::to_string(body.size())}, body)};
  });
  UseServer(server.Url());
  tables::MemTable table;
  ASSERT_TRUE(h.Channel().HTTPSSelect(table, "select id from x"))
      << h.Channel().ConnectionErrorText();
  ASSERT_EQ(table.TotalRowCount(), 2u);
  EXPECT_EQ(table.TextAt(1, 0), "B2");

  body = "garbage that is not zlib";
  EXPECT_FALSE(h.Channel().HTTPSSelect(table, "select id from x"));
  EXPECT_NE(h.Channel().ConnectionErrorText().find("poškozena"), std::string::npos);
  // A valid zlib payload whose content is no table stream.
  body = *securefile::SecureFiles::Compress("no table stream here");
  EXPECT_FALSE(h.Channel().HTTPSSelect(table, "select id from x"));
}

TEST_F(ScriptedChannelTest, SelectWithAnEmptyBodyDependsOnTheTransport) {
  ScriptedServer server([](const ScriptedRequest&) {
    return ScriptedReply{HttpAnswer({"status=0", "size=0"}, "")};
  });
  UseServer(server.Url());
  tables::MemTable table;
  tables::FieldDef id;
  id.name = "ID";
  id.size = 10;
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

TEST_F(ScriptedChannelTest, GarbageFromTheServerNeverCrashes) {
  std::mt19937 rng(7);
  std::vector<std::string> replies = {
      "garbage\r\n\r\n",
      "HTTP/1.1 200 OK\r\nx-mirvo status=0\r\n\r\n",
      "HTTP/1.1 200 OK\r\nx-mirvo: status=0\r\nx-mirvo: size=99999999999999999999\r\n"
      "Content-Length: 3\r\n\r\nabc",
      "HTTP/1.1 200 OK\r\nx-mirvo: status=0\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nxx",
      "HTTP/1.1 200 OK\r\nx-mirvo: status=0\r\nContent-Length: -5\r\n\r\n",
      "HTTP/1.1 999999999999 Whatever\r\nx-mirvo: status=0\r\n\r\n",
      "HTTP/1.1 200 OK\r\nx-mirvo: " + std::string(200000, 'x') + "\r\nContent-Length: 0\r\n\r\n",
  };
  for (int i = 0; i < 20; ++i) {
    std::string noise(static_cast<size_t>(rng() % 3000), '\0');
    for (char& ch : noise) ch = static_cast<char>(rng() & 0xFF);
    replies.push_back(
        "HTTP/1.1 200 OK\r\nx-mirvo: status=0\r\nx-mirvo: size=" + std::to_string(noise.size()) +
        "\r\nContent-Length: " + std::to_string(noise.size()) + "\r\n\r\n" + noise);
    replies.push_back(noise);
  }
  size_t next = 0;
  ScriptedServer server([&](const ScriptedRequest&) {
    return ScriptedReply{replies[next++ % replies.size()], std::string::npos, true};
  });
  UseServer(server.Url());
  h.Setup("Connection", "1");
  WriteFile(h.dir / "keep.dat", "old");
  for (size_t i = 0; i < replies.size(); ++i) {
    tables::MemTable table;
    (void)h.Channel().HttpsDirectSelect(table, {"SQL=x"});
    (void)h.Channel().HTTPSUpdate("x");
  }
  // Downloads of garbage: whatever arrives, the old file stays unless the answer was complete.
  for (size_t i = 0; i < 4; ++i) (void)h.Channel().DownloadFile("/x", h.dir / "keep.dat");
  for (const std::string& name : Names(h.dir.path()))
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;
}

class DownloadTest : public ScriptedChannelTest {
 protected:
  void SetUp() override { WriteFile(h.dir / "cenik.dez", "old price list"); }
  fs::path Target() const { return h.dir / "cenik.dez"; }
  std::string TargetBytes() const { return ReadFile(Target()); }
  void ExpectNoLeftovers() {
    EXPECT_EQ(Names(h.dir.path()), (std::vector<std::string>{"cenik.dez"}));
  }
};

TEST_F(DownloadTest, CompleteAnswerReplacesTheFileAndSetsItsDate) {
  const std::string body(300000, 'n');
  ScriptedServer server([&](const ScriptedRequest&) {
    return ScriptedReply{HttpAnswer({"status=0", "size=300000", "date=1387166248"}, body)};
  });
  UseServer(server.Url());
  ASSERT_TRUE(h.Channel().DownloadFile("/Cenik/cenik.dez", Target()));
  EXPECT_EQ(TargetBytes(), body);
  EXPECT_EQ(h.Channel().LastDownloadAnswered(), 0);
  EXPECT_EQ(DosDateTimeOf(fs::last_write_time(Target())), 1387166248u);
  EXPECT_EQ(h.Channel().Progress().BytesDone, 300000u);
  EXPECT_EQ(h.Channel().Progress().Percent, 100);
  ExpectNoLeftovers();
}

TEST_F(DownloadTest, FiveFailedAnswersStopWithoutTheDialog) {
  ScriptedServer server([](const ScriptedRequest&) {
    return ScriptedReply{HttpAnswer({"status=1", "size=7"}, "partial")};
  });
  UseServer(server.Url());
  EXPECT_FALSE(h.Channel().DownloadFile("/Cenik/cenik.dez", Target()));
  EXPECT_EQ(server.Requests().size(), 5u);
  EXPECT_TRUE(h.error_prompt.urls.empty());
  EXPECT_EQ(h.Channel().LastDownloadAnswered(), 0);
  EXPECT_EQ(TargetBytes(), "old price list");
  ExpectNoLeftovers();
}

TEST_F(DownloadTest, BodyShorterThanItsSizeNeverReplacesTheFile) {
  struct Case {
    const char* what;
    ScriptedReply reply;
    bool answered;
  };
  const std::string body(1000, 'z');
  const Case cases[] = {
      // The connection drops in the middle of the body.
      {"cut", {HttpAnswer({"status=0", "size=1000"}, body), 600}, false},
      // The body arrives whole, but the server announced more.
      {"size", {HttpAnswer({"status=0", "size=2000"}, body)}, true},
  };
  for (const Case& c : cases) {
    ScriptedServer server([&](const ScriptedRequest&) { return c.reply; });
    UseServer(server.Url());
    h.error_prompt.urls.clear();
    EXPECT_FALSE(h.Channel().DownloadFile("/x", Target())) << c.what;
    EXPECT_EQ(TargetBytes(), "old price list") << c.what;
    EXPECT_EQ(h.Channel().LastDownloadAnswered(), c.answered ? 0 : -1) << c.what;
    // No answer asks the user once (the fake says no); a short answer is retried silently.
    EXPECT_EQ(h.error_prompt.urls.size(), c.answered ? 0u : 1u) << c.what;
    ExpectNoLeftovers();
  }
}

TEST_F(DownloadTest, NoAnswerAsksAndRetryCanSucceed) {
  int n = 0;
  ScriptedServer server([&](const ScriptedRequest&) {
    if (n++ == 0) return ScriptedReply{"", 0, true};
    return ScriptedReply{HttpAnswer({"status=0", "size=3"}, "new")};
  });
  UseServer("127.0.0.1:" + std::to_string(server.port()) + "/", {"NedoplnitHTTPSPredponu=0"});
  // The address as configured lacks the scheme; the normalised one goes to the dialog.
  h.Configure({"HTTPSServer=http://127.0.0.1:" + std::to_string(server.port()) + "/", "Jmeno=a",
               "Heslo=b"});
  h.error_prompt.answers = {true};
  ASSERT_TRUE(h.Channel().DownloadFile("/x", Target()));
  EXPECT_EQ(
      h.error_prompt.urls,
      (std::vector<std::string>{"http://127.0.0.1:" + std::to_string(server.port()) + "/mirvo"}));
  EXPECT_EQ(TargetBytes(), "new");
}

TEST_F(DownloadTest, CancelEndsAtOnceWithoutTheDialog) {
  const std::string body(20 * 1024 * 1024, 'c');
  ScriptedServer server([&](const ScriptedRequest&) {
    return ScriptedReply{HttpAnswer({"status=0", "size=" + std::to_string(body.size())}, body)};
  });
  UseServer(server.Url());
  int steps = 0;
  h.Channel().SetProcessEvents([&] {
    // The dialog's Cancel button, pressed while bytes arrive.
    if (h.Channel().Progress().BytesDone > 0 && ++steps == 1) h.Channel().CancelTransfer();
  });
  EXPECT_FALSE(h.Channel().DownloadFile("/x", Target()));
  EXPECT_TRUE(h.Channel().TransferCancelled());
  EXPECT_TRUE(h.error_prompt.urls.empty());
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(TargetBytes(), "old price list");
  ExpectNoLeftovers();
}

TEST_F(ScriptedChannelTest, RequestFromInsideATransferIsRefused) {
  ScriptedServer server([](const ScriptedRequest&) {
    return ScriptedReply{HttpAnswer({"status=0", "size=200000"}, std::string(200000, 'b'))};
  });
  UseServer(server.Url());
  bool inner_result = true;
  Lines inner_errors;
  bool tried = false;
  h.Channel().SetProcessEvents([&] {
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
  ASSERT_EQ(inner_errors.size(), 1u);
  EXPECT_NE(inner_errors[0].find("nelze spustit"), std::string::npos);
  EXPECT_EQ(server.Requests().size(), 1u);
  // With event processing switched off the callback is not called at all.
  tried = false;
  h.Channel().SetProcessMessagesDuringTransfer(false);
  EXPECT_TRUE(h.Channel().DownloadFile("/x", h.dir / "t"));
  EXPECT_FALSE(tried);
}

TEST_F(ScriptedChannelTest, StalledTransferIsGivenUp) {
  ScriptedServer server([](const ScriptedRequest&) {
    // Headers and a little of the body, then silence.
    return ScriptedReply{HttpAnswer({"status=0", "size=100"}, std::string(100, 'x')), 0, false,
                         2500};
  });
  UseServer(server.Url());
  Timeouts quick;
  quick.low_speed_time = std::chrono::seconds(1);
  h.Channel().SetTimeouts(quick);
  Lines answers;
  EXPECT_FALSE(h.Channel().DoMirvoRequest(server.Url(), {"command=download"}, answers));
  EXPECT_EQ(h.Channel().ConnectionErrors().front(), "ResultCode: 28");
}

TEST_F(ScriptedChannelTest, LogsOnlyWhenSwitchedOnAndNeverWithSecrets) {
  ScriptedServer server([](const ScriptedRequest&) {
    return ScriptedReply{HttpAnswer({"status=0", "result="}, "")};
  });
  UseServer(server.Url());
  EXPECT_EQ(h.Channel().HTTPSUpdate("update a"), "");
  EXPECT_TRUE(h.log.All().empty());

  UseServer(server.Url(), {"VypisHttpsLog=1"});
  h.Setup("Server", server.Url());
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
  EXPECT_EQ(h.log.request[1].size(), 16u + 23u);
  EXPECT_EQ(h.log.request[1].substr(2, 1), ".");
  EXPECT_EQ(h.log.request[1].substr(16), std::string(23, '='));
  // The development note names the local server only in development mode.
  EXPECT_TRUE(h.log.notes.empty());
  UseServer(server.Url(), {"Vyvoj=1"});
  (void)h.Channel().HTTPSUpdate("update a");
  ASSERT_EQ(h.log.notes.size(), 1u);
  EXPECT_EQ(h.log.notes[0].rfind("NactiHttpsUdaje.HTTPSServer 2: " + server.Url(), 0), 0u);
}

}  // namespace
}  // namespace mirvo::channel::testing
