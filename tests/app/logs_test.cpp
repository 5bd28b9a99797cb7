#include "app/logs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "app/masking.h"
#include "support/temp_files.h"
#include "text/cp1250.h"
#include "text/files.h"

namespace mirvo::app {
namespace {

constexpr LocalDateTime kMoment{2020, 2, 3, 14, 5, 9, 42};  // a Monday
constexpr std::string_view kEntry = "03.02. 14:05:09:042";

class LogsTest : public ::testing::Test {
 protected:
  Logs MakeLogs(std::string program_log = "mirvo.log") {
    return Logs(dir_, std::move(program_log), [this] { return moment_; });
  }
  std::string Read(std::string_view name) {
    auto bytes = text::ReadWholeFile(dir_ / name);
    return bytes.ok() ? text::Cp1250ToUtf8(*bytes) : std::string("<missing>");
  }
  bool Exists(std::string_view name) { return fs::exists(dir_ / name); }
  void MakeFile(std::string_view name, size_t size) {
    mirvo::testing::WriteFile(dir_ / name, std::string(size, 'x'));
  }
  unsigned Mode(std::string_view name) {
    struct stat st {};
    if (::stat((dir_ / name).c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
  }

  mirvo::testing::TempDir temp_{"mirvo-logs"};
  const fs::path& dir_ = temp_.path();
  LocalDateTime moment_ = kMoment;
};

TEST_F(LogsTest, SizeLimitsAppendBelowAndStartAnewAtTheLimit) {
  struct Case {
    std::string_view name;
    size_t size;
    bool appended;
  };
  const Case cases[] = {{"sql_err.log", 499'999, true},
                        {"sql_err.log", 500'000, false},
                        {"MirvoError.log", 999'999, true},
                        {"MirvoError.log", 1'000'000, false}};
  for (const Case& c : cases) {
    MakeFile(c.name, c.size);
    Logs logs = MakeLogs();
    std::string entry;
    if (c.name == "sql_err.log") {
      ASSERT_TRUE(logs.LogError("chyba"));
      entry = "pondělí, 3. února 2020, 14:05\r\n\r\nchyba\r\n";
    } else {
      logs.ApplicationEvents1Exception("Access violation");
      entry = "3.2.2020 14:05:09\tAccess violation\r\n";
    }
    const std::string content = Read(c.name);
    if (c.appended) {
      EXPECT_EQ(content.size(), c.size + entry.size()) << c.name << c.size;
      EXPECT_EQ(content.substr(c.size), entry);
    } else {
      EXPECT_EQ(content, entry) << c.name << c.size;
    }
  }
}

TEST_F(LogsTest, FirstExceptionCreatesTheLogWithOneLine) {
  Logs logs = MakeLogs();
  logs.SetNotLogWrite(true);  // the exception log is written whatever the switches say
  logs.ApplicationEvents1Exception(std::runtime_error("Nelze otevřít"));
  EXPECT_EQ(Read("MirvoError.log"), "3.2.2020 14:05:09\tNelze otevřít\r\n");
  moment_ = {2020, 2, 4, 0, 0, 0, 0};
  logs.ApplicationEvents1Exception("o půlnoci");
  EXPECT_EQ(Read("MirvoError.log"), "3.2.2020 14:05:09\tNelze otevřít\r\n4.2.2020\to půlnoci\r\n");
}

TEST_F(LogsTest, ExceptionHandlerNeverThrowsWhenItCannotWrite) {
  fs::create_directory(dir_ / "MirvoError.log");  // a folder where the file should be
  Logs logs = MakeLogs();
  // Dropped: the handler is noexcept, and what stands in the file's place is left as it was.
  logs.ApplicationEvents1Exception("x");
  EXPECT_TRUE(fs::is_directory(dir_ / "MirvoError.log"));
  EXPECT_TRUE(fs::is_empty(dir_ / "MirvoError.log"));
  Logs nowhere(dir_ / "missing" / "folder", "mirvo.log");
  nowhere.ApplicationEvents1Exception("x");
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(LogsTest, FailedEntryIsReturnedNotThrown) {
  fs::create_directory(dir_ / "sql_err.log");
  Logs logs = MakeLogs();
  Status status = logs.LogError("text");
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("sql_err.log"), std::string::npos);
}

TEST_F(LogsTest, EmptyTextTouchesNothingEvenOverTheLimit) {
  MakeFile("sql_err.log", 600'000);
  const auto before = fs::last_write_time(dir_ / "sql_err.log");
  Logs logs = MakeLogs();
  ASSERT_TRUE(logs.WriteLogEntry("", {}, kEntryStamp));
  ASSERT_TRUE(logs.LogNote(dir_ / "sql_err.log", ""));
  ASSERT_TRUE(logs.WriteLogEntry("", dir_ / "other.log", kEntryStamp));
  EXPECT_EQ(fs::file_size(dir_ / "sql_err.log"), 600'000u);
  EXPECT_EQ(fs::last_write_time(dir_ / "sql_err.log"), before);
  EXPECT_FALSE(Exists("other.log"));
}

TEST_F(LogsTest, EntryLayoutKeepsTheTextsOwnLineBreaks) {
  Logs logs = MakeLogs();
  ASSERT_TRUE(logs.WriteLogEntry("řádek 1\r\nřádek 2\nřádek 3", "x.log", "dd.mm. hh:nn:ss"));
  EXPECT_EQ(Read("x.log"), "03.02. 14:05:09\r\n\r\nřádek 1\r\nřádek 2\r\nřádek 3\r\n");
  // Windows-1250 on disk.
  EXPECT_EQ(text::ReadWholeFile(dir_ / "x.log")->substr(19, 5), "\xF8\xE1\x64\x65k");
}

TEST_F(LogsTest, NotLogWriteSilencesEverythingButTheExceptionLogOutsideDiagnosticMode) {
  Logs logs = MakeLogs();
  logs.SetTimeMeasurement(true);
  logs.SetNotLogWrite(true);
  ASSERT_TRUE(logs.LogError("a"));
  ASSERT_TRUE(logs.TraceStep("FormActivate - zacatek"));
  logs.ApplicationEvents1Exception("b");
  EXPECT_FALSE(Exists("sql_err.log"));
  EXPECT_FALSE(Exists("MereniCasu.log"));
  EXPECT_TRUE(Exists("MirvoError.log"));

  logs.SetDiagnostic(true);
  ASSERT_TRUE(logs.LogError("a"));
  ASSERT_TRUE(logs.TraceStep("FormActivate - zacatek"));
  EXPECT_TRUE(Exists("sql_err.log"));
  EXPECT_EQ(Read("MereniCasu.log"),
            std::string(kEntry) + "\r\n\r\n" + std::string(kEntry) + " FormActivate - zacatek\r\n");
}

TEST_F(LogsTest, TraceStepOnlyWithTimeMeasurement) {
  Logs logs = MakeLogs();
  ASSERT_TRUE(logs.TraceStep("x"));
  EXPECT_FALSE(Exists("MereniCasu.log"));
}

TEST_F(LogsTest, CommandTextLayouts) {
  Logs logs = MakeLogs();
  bool https_switch = false;
  logs.SetHttpsLogSwitch([&] { return https_switch; });
  logs.SetHttpsLogName("Mirvo_https.log");
  ASSERT_TRUE(logs.LogCommandText("https://server/mirvo"));
  EXPECT_FALSE(Exists("Mirvo_https.log"));

  https_switch = true;  // read at the moment of the write
  ASSERT_TRUE(logs.LogCommandText("https://server/mirvo"));
  const std::string one =
      std::string(kEntry) + "\r\n\r\n" + std::string(kEntry) + " https://server/mirvo\r\n";
  EXPECT_EQ(Read("Mirvo_https.log"), one);

  ASSERT_TRUE(logs.LogCommandText("command=download\r\nuser=novak\r\npar1=/ceniky/1.des"));
  EXPECT_EQ(Read("Mirvo_https.log"),
            one + std::string(kEntry) +
                "\r\ncommand=download\r\nuser=novak\r\npar1=/ceniky/1.des\r\n\r\n");
}

TEST_F(LogsTest, CommandLogBeforeStartUpHasTheEarlyName) {
  Logs logs = MakeLogs();
  logs.SetDiagnostic(true);
  ASSERT_TRUE(logs.LogCommandText("x"));
  EXPECT_TRUE(Exists("Https.log"));
}

TEST_F(LogsTest, BlockChangesTheCallersList) {
  Logs logs = MakeLogs();
  std::vector<std::string> lines = {"a", "b"};
  ASSERT_TRUE(logs.WriteLogBlock(lines, {}, kEntryStamp));
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(kEntry), "a", "b", ""}));
  EXPECT_EQ(Read("sql_err.log"), std::string(kEntry) + "\r\na\r\nb\r\n\r\n");
}

TEST_F(LogsTest, ProgramLogIsNamedAfterTheExecutable) {
  EXPECT_EQ(ProgramLogNameFor("/opt/mirvo/mirvo"), "mirvo.log");
  EXPECT_EQ(ProgramLogNameFor("/opt/mirvo/Objednavky.exe"), "Objednavky.log");
  EXPECT_EQ(ProgramLogNameFor("klient.bin"), "klient.log");
  Logs logs = MakeLogs(ProgramLogNameFor("/usr/bin/Objednavky"));
  logs.SetDiagnostic(true);
  ASSERT_TRUE(logs.LogDiagnosticNote("ProcessDIniFile.HTTPSServer: https://s/mirvo"));
  EXPECT_EQ(Read("Objednavky.log"), std::string(kEntry) + "\r\n\r\n" + std::string(kEntry) +
                                        " ProcessDIniFile.HTTPSServer: https://s/mirvo\r\n");
}

TEST_F(LogsTest, DiagnosticNotesOnlyInDiagnosticMode) {
  Logs logs = MakeLogs();
  ASSERT_TRUE(logs.LogDiagnosticNote("x"));
  EXPECT_FALSE(Exists("mirvo.log"));
}

TEST_F(LogsTest, RequestLogSwitches) {
  Logs logs = MakeLogs();
  bool https_switch = true;
  logs.SetHttpsLogSwitch([&] { return https_switch; });
  EXPECT_TRUE(logs.RequestLogEnabled());
  logs.SetNotLogWrite(true);
  EXPECT_FALSE(logs.RequestLogEnabled());
  logs.SetDiagnostic(true);
  EXPECT_TRUE(logs.RequestLogEnabled());
  EXPECT_EQ(logs.RequestLogLine("Odpoved:"), "03.02. 14:05:09 Odpoved:");
  EXPECT_EQ(logs.RequestLogLine(""), "");
  std::vector<std::string> lines = {logs.RequestLogLine("POST")};
  ASSERT_TRUE(logs.WriteRequestLog(lines));
  EXPECT_EQ(Read("mirvo.log"), std::string(kEntry) + "\r\n03.02. 14:05:09 POST\r\n\r\n");
}

TEST_F(LogsTest, SecretsAreMaskedInEveryWriter) {
  const std::string secret_text = "user=novak\r\npwd=tajne1\r\nHeslo: tajne2";
  using Writer = std::function<void(Logs&)>;
  const std::vector<std::pair<std::string, Writer>> writers = {
      {"MirvoError.log", [&](Logs& l) { l.ApplicationEvents1Exception(secret_text); }},
      {"sql_err.log", [&](Logs& l) { (void)l.LogError(secret_text); }},
      {"e.log", [&](Logs& l) { (void)l.WriteLogEntry(secret_text, "e.log", kEntryStamp); }},
      {"b.log",
       [&](Logs& l) {
         std::vector<std::string> lines = {"FBPwd=tajne1", "ProxyPass=tajne2"};
         (void)l.WriteLogBlock(lines, "b.log", kEntryStamp);
       }},
      {"mirvo.log", [&](Logs& l) { (void)l.LogNote({}, secret_text); }},
      {"MereniCasu.log", [&](Logs& l) { (void)l.TraceStep("SchvalovatObjHeslo=tajne1"); }},
      {"Mirvo_https.log", [&](Logs& l) { (void)l.LogCommandText(secret_text); }},
      {"c.log",
       [&](Logs& l) {
         std::vector<std::string> lines = {"x-mirvo: pwd=tajne1", "KonfiguraceHeslo=tajne2"};
         (void)l.LogCommandList(lines, "c.log");
       }},
      {"ImgDown.log", [&](Logs& l) { (void)l.WritePictureList("ImgDown.log", {"pwd=tajne1"}); }},
      {"Tmp/_tmpT_c.dez",
       [&](Logs& l) {
         (void)l.DumpDecryptedList("Data/c.dez", {"[FTP]", "Heslo=tajne1"});
       }},
  };
  for (const auto& [file, write] : writers) {
    Logs logs = MakeLogs();
    logs.SetDiagnostic(true);
    logs.SetTimeMeasurement(true);
    logs.SetHttpsLogName("Mirvo_https.log");
    write(logs);
    const std::string content = Read(file);
    EXPECT_NE(content, "<missing>") << file;
    EXPECT_EQ(content.find("tajne"), std::string::npos) << file << ": " << content;
    EXPECT_NE(content.find("****"), std::string::npos) << file;
  }
}

TEST_F(LogsTest, LogsThatCanHoldSecretsAreOwnerOnly) {
  Logs logs = MakeLogs();
  logs.SetDiagnostic(true);
  logs.SetHttpsLogName("Mirvo_https.log");
  // An HTTPS log left readable by an older run is narrowed on its next write.
  MakeFile("Mirvo_https.log", 10);
  ::chmod((dir_ / "Mirvo_https.log").c_str(), 0644);
  ASSERT_TRUE(logs.LogCommandText("a"));
  ASSERT_TRUE(logs.LogNote({}, "b"));
  ASSERT_TRUE(logs.LogError("c"));
  std::vector<std::string> request = {"d"};
  ASSERT_TRUE(logs.WriteRequestLog(request));
  EXPECT_EQ(Mode("Mirvo_https.log"), 0600u);
  EXPECT_EQ(Mode("mirvo.log"), 0600u);
  EXPECT_EQ(Mode("sql_err.log") & 0600u, 0600u);
  ASSERT_TRUE(logs.DumpDecryptedList("c.dez", {"x"}));
  EXPECT_EQ(Mode("Tmp/_tmpT_c.dez"), 0600u);
}

TEST_F(LogsTest, DumpsGoOnlyToTmpAndOnlyInDiagnosticMode) {
  Logs logs = MakeLogs();
  ASSERT_TRUE(logs.DumpDecryptedList(dir_ / "Data" / "c.dez", {"a"}));
  EXPECT_FALSE(Exists("Tmp"));
  logs.SetDiagnostic(true);
  ASSERT_TRUE(logs.DumpDecryptedList(dir_ / "Data" / "c.dez", {"a"}));
  EXPECT_EQ(logs.DumpFolder(), dir_ / "Tmp");
  EXPECT_EQ(Read("Tmp/_tmpT_c.dez"), "a\r\n");
  EXPECT_FALSE(Exists("Data"));
}

TEST_F(LogsTest, PictureListsReplaceTheFileAndNeedDiagnosticMode) {
  Logs logs = MakeLogs();
  ASSERT_TRUE(logs.WritePictureList("ImgDown.log", {"a.jpg"}));
  EXPECT_FALSE(Exists("ImgDown.log"));
  logs.SetDiagnostic(true);
  logs.SetNotLogWrite(true);  // the picture lists ignore NotLogWrite
  ASSERT_TRUE(logs.WritePictureList("ImgDown.log", {"a.jpg", "b.jpg"}));
  ASSERT_TRUE(logs.WritePictureList("ImgDown.log", {"c.jpg"}));
  EXPECT_EQ(Read("ImgDown.log"), "c.jpg\r\n");
  EXPECT_FALSE(logs.WritePictureList("../x.log", {"a"}).ok());
}

TEST_F(LogsTest, StartUpDeletionTakesTheSevenNamesInAnySpelling) {
  for (std::string_view name :
       {"https.log", "MIRVO_HTTPS.LOG", "sql_err.log", "mirvo.log", "Chyby.log", "last_err.log",
        "MereniCasu.log", "MirvoError.log", "ImgDown.log", "mirvo.ini"})
    MakeFile(name, 3);
  Logs logs = MakeLogs();
  logs.DeleteStartupLogs();
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"ImgDown.log", "MirvoError.log", "mirvo.ini"}));
}

TEST(MaskingTest, SecretValuesInEveryForm) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"pwd=abc", "pwd=****"},
      {"PWD = abc def", "PWD = ****"},
      {"FBPwd=masterkey\r\nDB=x", "FBPwd=****\r\nDB=x"},
      {"x-mirvo: pwd=tajne", "x-mirvo: pwd=****"},
      {"Heslo: tajne", "Heslo: ****"},
      {"user=a¶pwd=b¶par1=c", "user=a¶pwd=****¶par1=c"},
      {"pwd=a¶b¶c", "pwd=****"},
      {"pwd=a&user=b", "pwd=****&user=b"},
      {"pwd=a&b;c", "pwd=****"},
      {"ProxyPass=x;ProxyUser=y", "ProxyPass=****;ProxyUser=y"},
      {"SchvalovatObjHeslo=1 KonfiguraceHeslo=2", "SchvalovatObjHeslo=****"},
      {"password: x\nuser=y", "password: ****\nuser=y"},
      {"http://novak:tajne@proxy:8080/", "http://novak:****@proxy:8080/"},
      {"https://server:443/mirvo", "https://server:443/mirvo"},
      {"Server=https://s/mirvo", "Server=https://s/mirvo"},
      {"pwd=", "pwd="},
      {"Špatné heslo. Opravte prosím zadání.", "Špatné heslo. Opravte prosím zadání."},
      {"14:05:09 user=novak", "14:05:09 user=novak"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskSecrets(c.in), c.out) << c.in;
  for (std::string_view key : {"pwd", "Password", "HESLO", "FBPwd", "ProxyPass",
                               "SchvalovatObjHeslo", "KonfiguraceHeslo", "HttpsSATestDefPwd"})
    EXPECT_TRUE(IsSecretKey(key)) << key;
  for (std::string_view key : {"user", "Jmeno", "Server", "", "ProxyUser"})
    EXPECT_FALSE(IsSecretKey(key)) << key;
}

}  // namespace
}  // namespace mirvo::app
