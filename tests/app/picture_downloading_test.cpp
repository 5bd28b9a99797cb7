// The picture download of a demo program folder against the running reference server: pictures
// chosen item by item come down in two passes and leave the choice list, which is deleted when it
// is empty; a picture the server lacks stays chosen; a refresh that fails keeps the old picture
// byte for byte; the headless download of all new pictures reports its counts and, when the
// server cannot be reached, the Czech failure text. The list left by a run is read at start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "catalog/price_tables.h"
#include "config/settings_file.h"
#include "mirvoctl/demo.h"
#include "support/fake_prompts.h"
#include "support/supplier_server.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "text/ascii.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

using mirvo::testing::ReadFile;
using mirvo::testing::SupplierServer;
using mirvo::testing::SupplierServerOptions;
using mirvo::testing::WriteFile;

constexpr char kPassphrase[] = "heslo kontejneru obrazku";

class PictureDownloadingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SupplierServerOptions options;
    options.rights = {"default=read", "pozadavky=drop"};
    server_ = new SupplierServer(options);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    server_->ClearFaults();
    fs::remove_all(server_->area() / "obrazky");
    fs::remove_all(server_->area() / "obrazkyhq");
    fs::create_directories(server_->area() / "obrazky");
    fs::create_directories(server_->area() / "obrazkyhq");
    mirvoctl::DemoOptions demo;
    demo.sources = mirvoctl::DefaultDemoSources();
    demo.target = folder_;
    demo.items = 200;
    demo.seed = 5;
    ASSERT_TRUE(mirvoctl::WriteDemoFolder(demo, files_).ok());
  }
  void TearDown() override {
    if (session_) session_->AttachPrompts(nullptr);
  }

  // The supplier's configuration pointed at the test server, with further `Klient` keys first.
  void Configure(const std::vector<std::string>& klient) {
    tables::TINIStringList config;
    ASSERT_TRUE(config.LoadFromZIPDes(files_, folder_ / "Data" / "c.dez").ok());
    for (const std::string& line : std::vector<std::string>{
             "HTTPSServer=" + server_->base_url(), "Jmeno=" + server_->user(),
             "Heslo=" + server_->password(), "PicIDir=obrazky", "PicCDDir=obrazkyhq"})
      config.WriteStringAt("FTP", 0, line);
    for (const std::string& line : klient) config.WriteStringAt("Klient", 0, line);
    ASSERT_TRUE(config.SaveToZIPDes(files_, folder_ / "Data" / "c.dez").ok());
  }
  void Open(const std::vector<std::string>& klient = {"Prilohy=0"}) {
    if (session_) session_->AttachPrompts(nullptr);
    session_.reset();
    Configure(klient);
    config::SettingsFile settings(folder_ / "mirvo.ini");
    ASSERT_TRUE(settings.WriteString("Setup", "CAFile", server_->ca_file().string()).ok());
    ASSERT_TRUE(settings.WriteString("Setup", "Server", server_->base_url()).ok());
    SessionOptions options;
    options.folder = folder_;
    options.executable = folder_ / "mirvo";
    options.user_settings_file = dir_ / "user.ini";
    options.passphrase = kPassphrase;
    options.connection_probe = [] { return true; };
    session_ = std::make_unique<Session>(std::move(options));
    ASSERT_EQ(session_->Start(), StartupResult::Running);
    session_->AttachPrompts(&prompts_);
    session_->channel().RefreshActiveServer();
  }
  // Rows of `Data` whose picture is not here (state −1), `count` of them.
  std::vector<uint32_t> MissingPictureRows(size_t count) {
    std::vector<uint32_t> rows;
    std::vector<std::string> codes;
    const tables::MemTable& data = session_->catalog().data();
    const auto& states = session_->catalog().price_list().picture_states;
    for (uint32_t row = 0; row < states.size() && rows.size() < count; ++row)
      if (states[row].rfind("-1", 0) == 0 && !Name(row).empty()) {
        // Second listings of an item share its code and picture.
        const std::string code(data.RawTextAt(row, catalog::kEAN));
        if (std::find(codes.begin(), codes.end(), code) != codes.end()) continue;
        codes.push_back(code);
        rows.push_back(row);
      }
    return rows;
  }
  std::string Name(uint32_t row) { return session_->catalog().PictureFileNameOf(row); }
  fs::path Local(const std::string& name) { return session_->catalog().PictureFolder() / name; }
  void Publish(const std::string& folder, const std::string& name, const std::string& bytes) {
    WriteFile(server_->area() / folder / name, bytes);
  }
  fs::path ChoiceFile() const { return folder_ / "mirvo.dlp"; }

  static SupplierServer* server_;
  mirvo::testing::TempDir dir_{"mirvo-pictures-app"};
  fs::path folder_ = dir_ / "program";
  securefile::SecureFiles files_{kPassphrase};
  mirvo::testing::FakePrompts prompts_;
  std::unique_ptr<Session> session_;
};

SupplierServer* PictureDownloadingTest::server_ = nullptr;

TEST_F(PictureDownloadingTest, ChosenPicturesComeDownAndLeaveTheChoiceList) {
  Open();
  ASSERT_FALSE(session_->pictures().AttachmentMode());
  const std::vector<uint32_t> rows = MissingPictureRows(3);
  ASSERT_EQ(rows.size(), 3u);
  PictureDownloading& pictures = session_->pictures();
  ASSERT_TRUE(pictures.SetChoiceOfDataRow(rows[0], 1).ok());
  ASSERT_TRUE(pictures.SetChoiceOfDataRow(rows[1], 2).ok());
  ASSERT_TRUE(pictures.SetChoiceOfDataRow(rows[2], 1).ok());
  EXPECT_EQ(pictures.ChoiceOfDataRow(rows[1]), 2);
  Publish("obrazky", Name(rows[0]), "low picture 0");
  Publish("obrazkyhq", Name(rows[1]), "high picture 1");
  Publish("obrazky", Name(rows[1]), "low picture 1 (not wanted)");

  // The catalogue view's thumbnails hear of each picture that arrived.
  std::vector<std::string> thumbnails;
  pictures.SetThumbnailHook(
      [&](const fs::path& picture) { thumbnails.push_back(picture.filename().string()); });
  const PictureDialogSetup setup = pictures.Prepare();
  EXPECT_EQ(setup.selected_count, 3);
  EXPECT_GT(setup.new_count, 0);
  const pictures::DownloadOutcome outcome = pictures.Download({.selected = true});
  EXPECT_EQ(outcome.downloaded, 2);
  EXPECT_EQ(outcome.not_delivered, 1);
  EXPECT_EQ(ReadFile(Local(Name(rows[0]))), "low picture 0");
  EXPECT_EQ(ReadFile(Local(Name(rows[1]))), "high picture 1");
  EXPECT_EQ(thumbnails, (std::vector<std::string>{Name(rows[0]), Name(rows[1])}));
  // The picture the server lacks stays chosen, in the file as well.
  ASSERT_TRUE(fs::exists(ChoiceFile()));
  const std::string code =
      std::string(session_->catalog().data().RawTextAt(rows[2], catalog::kEAN));
  EXPECT_EQ(ReadFile(ChoiceFile()), code + "=1\xB6" + Name(rows[2]) + "\r\n");
  // The price list was reloaded: the downloaded pictures are current now.
  pictures.ReloadAfterDownload();
  EXPECT_EQ(session_->catalog().price_list().picture_states[rows[0]].substr(0, 2), "-3");

  // A new run reads the list at start-up; once the last picture came, the file is gone.
  Open();
  EXPECT_EQ(session_->pictures().ChoiceOfItem(code), 1);
  Publish("obrazky", Name(rows[2]), "low picture 2");
  (void)session_->pictures().Download({.selected = true});
  EXPECT_EQ(ReadFile(Local(Name(rows[2]))), "low picture 2");
  EXPECT_FALSE(fs::exists(ChoiceFile()));
}

TEST_F(PictureDownloadingTest, ARefreshThatFailsKeepsTheOldPictureByteForByte) {
  Open();
  const std::vector<uint32_t> rows = MissingPictureRows(1);
  ASSERT_EQ(rows.size(), 1u);
  const std::string name = Name(rows[0]);
  fs::create_directories(Local(name).parent_path());
  WriteFile(Local(name), "old picture \x01\x02\xFF");
  Publish("obrazky", name, "a newer picture that never arrives whole");
  ASSERT_TRUE(session_->pictures().SetChoiceOfDataRow(rows[0], 1).ok());
  struct Case {
    const char* what;
    supplier::FaultCounts faults;
  };
  std::vector<Case> cases(3);
  cases[0].what = "short body";
  cases[0].faults.short_body = -1;
  cases[1].what = "dropped";
  cases[1].faults.drop = -1;
  cases[2].what = "HTTP 500";
  cases[2].faults.http500 = -1;
  for (Case& c : cases) {
    c.faults.command = "download";
    server_->SetFaults(c.faults);
    (void)session_->pictures().Download({.selected = true});
    EXPECT_EQ(ReadFile(Local(name)), "old picture \x01\x02\xFF") << c.what;
    EXPECT_EQ(session_->pictures().ChoiceOfDataRow(rows[0]), 1) << c.what;
    for (const auto& e : fs::directory_iterator(Local(name).parent_path()))
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << c.what;
  }
  server_->ClearFaults();
  (void)session_->pictures().Download({.selected = true});
  EXPECT_EQ(ReadFile(Local(name)), "a newer picture that never arrives whole");
}

TEST_F(PictureDownloadingTest, AllNewPicturesHeadlessReportTheirCountsAndTheFailure) {
  Open();
  const std::vector<uint32_t> rows = MissingPictureRows(2);
  ASSERT_EQ(rows.size(), 2u);
  Publish("obrazky", Name(rows[0]), "new 0");
  Publish("obrazkyhq", Name(rows[1]), "new 1 high");
  ASSERT_TRUE(session_->pictures().SetChoiceOfDataRow(rows[1], 2).ok());

  // The server cannot be reached: nothing is lost and the user is told why in Czech.
  server_->SetFaults({.http500 = -1, .command = "download"});
  PictureDownloadResult failed = session_->pictures().DownloadAllNew(true);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.failure,
            "Chyba při připojení k serveru.\rZkontrolujte prosím, zda jste připojeni k Internetu.");
  EXPECT_TRUE(fs::exists(ChoiceFile()));
  server_->ClearFaults();

  std::vector<std::string> progress;
  size_t unnamed = 0;  // every candidate is an item of the price list: its name is shown
  const PictureDownloadResult done = session_->pictures().DownloadAllNew(
      true, [&](int, int, std::string_view caption, std::string_view name) {
        progress.emplace_back(caption);
        if (name.empty()) ++unnamed;
      });
  EXPECT_EQ(unnamed, 0u);
  EXPECT_TRUE(done.ok) << done.failure;
  EXPECT_GE(done.candidates, 2);
  EXPECT_EQ(done.downloaded, 1);
  EXPECT_EQ(done.not_delivered, done.candidates - 1);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), "Stahuji obrázek 1/" + std::to_string(done.candidates));
  EXPECT_EQ(ReadFile(Local(Name(rows[0]))), "new 0");
  // The low-quality folder was used; downloading all new pictures empties the selection.
  EXPECT_FALSE(fs::exists(Local(Name(rows[1]))));
  EXPECT_FALSE(fs::exists(ChoiceFile()));
}

TEST_F(PictureDownloadingTest, DiagnosticListsAndTheUsageLogFollowTheirSwitches) {
  fs::create_directories(server_->area() / "pozadavky");
  Open({"Prilohy=0", "Vyvoj=1", "LogObrazku=1"});
  ASSERT_TRUE(session_->modes().diagnostic);
  const std::vector<uint32_t> rows = MissingPictureRows(1);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(session_->pictures().SetChoiceOfDataRow(rows[0], 1).ok());
  const std::string line = ReadFile(ChoiceFile());
  prompts_.clear();
  (void)session_->pictures().Prepare();
  // The candidates are shown to the developer, one per line.
  ASSERT_FALSE(prompts_.Messages().empty());
  EXPECT_NE(
      prompts_.Messages().front().find(session_->pictures().candidates().entries[0].name + "\r\n"),
      std::string::npos);
  (void)session_->pictures().Download({.selected = true});
  // The selection as it was before the download, Windows-1250 with CR LF.
  EXPECT_EQ(ReadFile(folder_ / "ImgDown.log"), line);
  // One usage-log request went to the supplier's request folder (its server takes it at once).
  const std::string log = server_->Log();
  size_t requests = 0;
  for (size_t at = log.find("command=upload"); at != std::string::npos;
       at = log.find("command=upload", at + 1))
    if (log.compare(log.find("par1=", at) + 5, 11, "/pozadavky/") == 0) ++requests;
  EXPECT_EQ(requests, 1u);
}

TEST_F(PictureDownloadingTest, AttachmentPicturesAreChosenInTheirOwnList) {
  Open({"Prilohy=1"});
  ASSERT_TRUE(session_->pictures().AttachmentMode())
      << session_->catalog().tables().prilohy_data.TotalRowCount();
  PictureDownloading& pictures = session_->pictures();
  const tables::MemTable& prilohy = session_->catalog().tables().prilohy_data;
  const int obr = prilohy.FieldIndex("ObrName");
  ASSERT_GE(obr, 0);
  const std::string name = prilohy.TextAt(0, obr);
  ASSERT_TRUE(pictures.SetChoiceOfAttachment(name, 2).ok());
  EXPECT_EQ(pictures.ChoiceOfAttachment(name), 2);
  EXPECT_EQ(ReadFile(folder_ / "mirvo.dld"), text::AsciiLower(name) + "=2\r\n");
  Publish("obrazkyhq", text::AsciiLower(name), "attachment picture");
  const pictures::DownloadOutcome outcome = pictures.Download({.selected = true});
  EXPECT_GE(outcome.downloaded, 1);
  EXPECT_EQ(ReadFile(Local(text::AsciiLower(name))), "attachment picture");
  EXPECT_EQ(pictures.ChoiceOfAttachment(name), 0);
}

}  // namespace
}  // namespace mirvo::app
