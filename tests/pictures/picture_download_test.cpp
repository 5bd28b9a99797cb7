// The candidates of a download of all new pictures, and the download itself through the request
// channel over the in-process fake server: the two passes of the selected pictures, what stays in
// the selection, a failed refresh that keeps the old picture, names that never touch the disk,
// the cancel question, and the progress texts.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/price_tables.h"
#include "channel/https_channel.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "pictures/candidates.h"
#include "pictures/picture_download.h"
#include "securefile/securefile.h"
#include "support/fake_prompts.h"
#include "support/fake_transport.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "text/files.h"

namespace mirvo::pictures {
namespace {

using mirvo::testing::FakePrompts;
using mirvo::testing::FakeReply;
using mirvo::testing::FakeTransport;
using mirvo::testing::ReadFile;
using mirvo::testing::TempDir;
using mirvo::testing::WriteFile;

// --- Candidates --------------------------------------------------------------------------------

struct Item {
  std::string ean, obr_name;
  int state;
  bool reward = false;
};

// Appends one data row per item and, in the same order, a state string: the number followed by the
// UTF-8 pilcrow. This way states[n] belongs to row n. Odmena is 1 only for reward items.
void FillData(tables::MemTable& data, std::vector<std::string>& states,
              const std::vector<Item>& items) {
  for (const Item& item : items) {
    ASSERT_TRUE(data.Append().ok());
    ASSERT_TRUE(data.SetString("EAN", item.ean).ok());
    ASSERT_TRUE(data.SetString("ObrName", item.obr_name).ok());
    ASSERT_TRUE(data.SetInteger("Odmena", item.reward ? 1 : 0).ok());
    ASSERT_TRUE(data.Post().ok());
    states.push_back(std::to_string(item.state) + "\xC2\xB6");
  }
}

// Adds each field as a 40-character string field, then appends one row per vector, assigning its
// values to the fields by position.
void AddRows(tables::MemTable& t, const std::vector<std::string>& fields,
             const std::vector<std::vector<std::string>>& rows) {
  for (const std::string& f : fields) {
    tables::FieldDef d;
    d.name = f;
    d.size = 40;
    ASSERT_TRUE(t.AddField(d).ok());
  }
  for (const auto& row : rows) {
    ASSERT_TRUE(t.Append().ok());
    for (size_t i = 0; i < row.size(); ++i) ASSERT_TRUE(t.SetString(fields[i], row[i]).ok());
    ASSERT_TRUE(t.Post().ok());
  }
}

// Flattens the candidates to "name|file" so a whole list can be compared in one expectation.
std::vector<std::string> Names(const CandidateList& list) {
  std::vector<std::string> out;
  for (const Candidate& c : list.entries) out.push_back(c.name + "|" + c.file);
  return out;
}

TEST(CandidatesTest, EachModeTakesItsMissingAndOlderPicturesSortedOnce) {
  TempDir dir("mirvo-candidates");
  const fs::path pic = dir / "Pic";
  fs::create_directories(pic);
  // Local pictures: one current attachment, one older than the server's, one variant picture.
  WriteFile(pic / "cur.jpg", "c");
  WriteFile(pic / "old.jpg", "o");
  WriteFile(pic / "v-here.jpg", "v");
  // cur.jpg and old.jpg must share one DOS time. A FILEAGE equal to that time marks cur.jpg as
  // current, while local + 2 makes the server's old.jpg newer.
  const uint32_t local = *LocalDosTime(pic / "cur.jpg");
  ASSERT_EQ(text::ToDosDateTime(fs::last_write_time(pic / "old.jpg")), local);

  catalog::PriceTables tables;
  catalog::DefinePriceTableFields(tables);
  std::vector<std::string> states;
  // In every mode below, the items with state -3 or 0 (C3 and D4) yield no candidate, and the
  // repeated A1 row yields one.
  FillData(tables.data, states,
           {{"B2", "Foto-B.jpg", -1},
            {"A1", "foto-a.jpg", -2},
            {"C3", "c.jpg", -3},
            {"D4", "d.jpg", 0},
            {"[R5]", "r.jpg", -1, true},
            {"A1", "foto-a.jpg", -1},
            {"E/6", "e.jpg", -1}});
  tables::MemTable prilohy;
  // Only attachments of TYP 0 and 1 appear. The PDF of TYP 2 is left out, cur.jpg matches its
  // local time and is skipped, and "../up.jpg" is refused rather than listed.
  AddRows(prilohy, {"EAN", "TYP", "ObrName", "FILEAGE"},
          {{"A1", "0", "New.jpg", "100"},
           {"A1", "1", "cur.jpg", std::to_string(local)},
           {"A1", "1", "old.jpg", std::to_string(local + 2)},
           {"B2", "2", "file.pdf", "100"},
           {"B2", "0", "../up.jpg", "100"}});
  tables::MemTable var;
  AddRows(var, {"EAN", "Obrazek"},
          {{"A1", "v-z.jpg"}, {"A1", "v-here.jpg"}, {"A1", "V-a.jpg"}, {"A1", "v-z.jpg"}});

  struct Case {
    const char* what;
    int64_t parovani;
    bool attachments, variants;
    std::vector<std::string> expected;
    std::vector<std::string> refused;
  };
  // In code mode the name is the lower-case EAN with the brackets of "[R5]" dropped and ".jpg"
  // added, and "E/6" is refused as a file name. In ObrName mode (parovani 1) the lower-case
  // ObrName is used, so e.jpg is accepted. With attachments, only attachment candidates come back.
  // With variants, the code list gains the variant pictures not yet on disk, once each and in
  // lower case. Each list is sorted.
  const std::vector<Case> cases = {
      {"codes", 0, false, false, {"a1|a1.jpg", "b2|b2.jpg", "r5|r5.jpg"}, {"e/6.jpg"}},
      {"ObrName",
       1,
       false,
       false,
       {"e.jpg|e.jpg", "foto-a.jpg|foto-a.jpg", "foto-b.jpg|foto-b.jpg", "r.jpg|r.jpg"},
       {}},
      {"attachments", 0, true, false, {"new.jpg|new.jpg", "old.jpg|old.jpg"}, {"../up.jpg"}},
      {"variants",
       0,
       false,
       true,
       {"a1|a1.jpg", "b2|b2.jpg", "r5|r5.jpg", "v-a.jpg|v-a.jpg", "v-z.jpg|v-z.jpg"},
       {"e/6.jpg"}},
  };
  for (const Case& c : cases) {
    CandidateInputs in;
    in.data = &tables.data;
    in.picture_states = &states;
    in.parovani_obrazku = c.parovani;
    in.attachments = c.attachments ? &prilohy : nullptr;
    in.variants = c.variants ? &var : nullptr;
    in.picture_folder = pic;
    const CandidateList list = BuildCandidates(in);
    EXPECT_EQ(Names(list), c.expected) << c.what;
    EXPECT_EQ(list.refused, c.refused) << c.what;
  }
}

// --- The download --------------------------------------------------------------------------------

const std::string kServer = "https://server.test/mirvo";

// The fake server's picture folders: remote path → picture. Anything else is "not found".
class PictureServer {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;  // the remote paths in order
  // Remote paths that get no answer at all.
  std::vector<std::string> unreachable;

  FakeReply Answer(const mirvo::testing::RecordedExchange& x) {
    std::string path;
    // A later par1 value overwrites an earlier one, so the last one wins.
    for (const std::string& v : x.MirvoValues())
      if (v.rfind("par1=", 0) == 0) path = v.substr(5);
    asked.push_back(path);
    if (std::find(unreachable.begin(), unreachable.end(), path) != unreachable.end())
      return FakeReply::Failure(7, "Failed to connect");
    const auto found = files.find(path);
    if (found == files.end()) return FakeReply::Answer({"status=1", "size=0"});
    return FakeReply::Answer({"status=0", "size=" + std::to_string(found->second.size())},
                             found->second);
  }
};

// The constructor puts an HTTPS server with credentials into the supplier config, routes every
// request of the fake transport to server_, and picks the active server before any download.
// server_ is declared before channel_, so it outlives the channel whose transport calls it.
class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest() : files_(securefile::PassphraseFromEnvironment()), settings_(dir_ / "mirvo.ini") {
    supplier_.LoadFromList(tables::TINIStringList(
        {"[FTP]", "HTTPSServer=" + kServer, "Jmeno=odberatel", "Heslo=heslo"}));
    auto transport = std::make_unique<FakeTransport>();
    transport->AnswerWith([this](const auto& x) { return server_.Answer(x); });
    channel_ = std::make_unique<channel::HttpsChannel>(
        supplier_, settings_, files_, channel::ChannelOptions{}, std::move(transport));
    channel_->RefreshActiveServer();
  }

  // Low-quality pictures come from /PicI and high-quality ones from /PicCD, and both are stored in
  // dir_/Pic. The callbacks record progress as "count/total caption name" and record the
  // downloaded file names in order.
  DownloadEnvironment Environment() {
    DownloadEnvironment env{*channel_, prompts_, messages_};
    env.picture_folder = dir_ / "Pic";
    env.low_folder = "PicI";
    env.high_folder = "PicCD";
    env.error_log = [this](std::string_view line) { log_.emplace_back(line); };
    env.item_name = [](std::string_view file) { return "Zboží " + std::string(file); };
    env.picture_started = [this](int count, int total, std::string_view caption,
                                 std::string_view name) {
      started_.push_back(std::to_string(count) + "/" + std::to_string(total) + " " +
                         std::string(caption) + " " + std::string(name));
    };
    env.picture_downloaded = [this](const fs::path& p) { arrived_.push_back(p.filename()); };
    return env;
  }
  // Writes the given bytes as mirvo.dlp and loads them, like a list left by an earlier run.
  DownloadChoices Selection(const std::string& bytes) {
    WriteFile(dir_ / "mirvo.dlp", bytes);
    DownloadChoices list(dir_ / "mirvo.dlp", ListMode::Items);
    EXPECT_TRUE(list.Load().ok());
    return list;
  }
  fs::path Pic(const std::string& name) const { return dir_ / "Pic" / name; }

  TempDir dir_{"mirvo-pictures"};
  securefile::SecureFiles files_;
  config::SettingsFile settings_;
  config::SupplierConfig supplier_;
  text::MessageCatalogue messages_;
  FakePrompts prompts_;
  PictureServer server_;
  std::unique_ptr<channel::HttpsChannel> channel_;
  std::vector<std::string> log_;
  std::vector<std::string> started_;
  std::vector<fs::path> arrived_;
};

// Pass one takes the quality-1 entries from the last to the first (c, then a); pass two takes the
// quality-2 ones (d, then b). The missing d.jpg is asked for five times in all before it counts as
// not delivered. The three delivered entries leave the list and d stays, and the first progress
// line counts c as picture 1 of 4.
TEST_F(DownloadTest, SelectedPicturesComeInTwoPassesFromTheLastEntryAndLeaveTheList) {
  server_.files = {{"/PicI/a.jpg", "low a"}, {"/PicI/c.jpg", "low c"}, {"/PicCD/b.jpg", "high b"}};
  DownloadChoices list = Selection(
      "A=1\xB6"
      "a.jpg\r\nB=2\xB6"
      "b.jpg\r\nC=1\xB6"
      "c.jpg\r\nD=2\xB6"
      "d.jpg\r\n");
  PictureDownloader downloader(Environment());
  const DownloadOutcome outcome = downloader.DownloadSelected(list);

  EXPECT_EQ(server_.asked, (std::vector<std::string>{"/PicI/c.jpg", "/PicI/a.jpg", "/PicCD/d.jpg",
                                                     "/PicCD/d.jpg", "/PicCD/d.jpg", "/PicCD/d.jpg",
                                                     "/PicCD/d.jpg", "/PicCD/b.jpg"}));
  EXPECT_EQ(outcome.downloaded, 3);
  EXPECT_EQ(outcome.not_delivered, 1);
  EXPECT_FALSE(outcome.connection_failed);
  EXPECT_EQ(ReadFile(Pic("b.jpg")), "high b");
  EXPECT_EQ(ReadFile(Pic("c.jpg")), "low c");
  EXPECT_EQ(started_.front(), "1/4 Stahuji obrázek 1/4 Zboží c.jpg");
  EXPECT_EQ(arrived_, (std::vector<fs::path>{"c.jpg", "a.jpg", "b.jpg"}));
  // The picture the server lacks stays selected for next time.
  EXPECT_EQ(ReadFile(dir_ / "mirvo.dlp"),
            "D=2\xB6"
            "d.jpg\r\n");
  EXPECT_TRUE(prompts_.Messages().empty());

  // Once the server has d, a second run delivers it and, with the list now empty, deletes
  // mirvo.dlp.
  server_.files["/PicCD/d.jpg"] = "high d";
  (void)downloader.DownloadSelected(list);
  EXPECT_EQ(ReadFile(Pic("d.jpg")), "high d");
  EXPECT_FALSE(fs::exists(dir_ / "mirvo.dlp"));
}

// c is replaced, b's connection fails, and a fails again in the second pass. Both failed entries
// keep their old files and stay selected, while c leaves the list. The outcome's failure text is
// the first message shown.
TEST_F(DownloadTest, AFailedRefreshKeepsTheOldPicture) {
  fs::create_directories(dir_ / "Pic");
  WriteFile(Pic("a.jpg"), "old a");
  WriteFile(Pic("b.jpg"), "old b");
  WriteFile(Pic("c.jpg"), "old c");
  server_.files = {{"/PicI/c.jpg", "new c"}};
  server_.unreachable = {"/PicI/b.jpg", "/PicCD/a.jpg"};
  DownloadChoices list = Selection(
      "A=2\xB6"
      "a.jpg\r\nB=1\xB6"
      "b.jpg\r\nC=1\xB6"
      "c.jpg\r\n");
  PictureDownloader downloader(Environment());
  const DownloadOutcome outcome = downloader.DownloadSelected(list);

  // The lost connection ends the first pass after b (a low-quality entry before it would have
  // been skipped anyway); the second pass is still tried. One message per pass.
  EXPECT_EQ(server_.asked,
            (std::vector<std::string>{"/PicI/c.jpg", "/PicI/b.jpg", "/PicCD/a.jpg"}));
  EXPECT_TRUE(outcome.connection_failed);
  EXPECT_EQ(prompts_.Messages().size(), 2u);
  EXPECT_EQ(prompts_.Messages()[0],
            "Chyba při připojení k serveru.\rZkontrolujte prosím, zda jste připojeni k Internetu.");
  EXPECT_EQ(outcome.failure, prompts_.Messages()[0]);
  EXPECT_EQ(ReadFile(Pic("a.jpg")), "old a");
  EXPECT_EQ(ReadFile(Pic("b.jpg")), "old b");
  EXPECT_EQ(ReadFile(Pic("c.jpg")), "new c");
  EXPECT_EQ(ReadFile(dir_ / "mirvo.dlp"),
            "A=2\xB6"
            "a.jpg\r\nB=1\xB6"
            "b.jpg\r\n");
  // Nothing but the pictures is left in the folder.
  size_t count = 0;
  // Only a.jpg, b.jpg and c.jpg remain, so the failed downloads leave no partial file.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_ / "Pic")) ++count;
  EXPECT_EQ(count, 3u);
}

// A parent path, a subfolder path and an empty name are refused, each with one log line, and all
// three stay in the list. Only D.JPG is requested, in lower case, and nothing is written outside
// the Pic folder.
TEST_F(DownloadTest, NamesThatAreNotPlainNeverReachTheServerOrTheDisk) {
  DownloadChoices list = Selection(
      "A=1\xB6../a.jpg\r\nB=1\xB6sub/b.jpg\r\nC=1\xB6\r\nD=1\xB6"
      "D.JPG\r\n");
  server_.files = {{"/PicI/d.jpg", "d"}};
  PictureDownloader downloader(Environment());
  const DownloadOutcome outcome = downloader.DownloadSelected(list);
  EXPECT_EQ(server_.asked, (std::vector<std::string>{"/PicI/d.jpg"}));
  EXPECT_EQ(outcome.refused, 3);
  EXPECT_EQ(ReadFile(Pic("d.jpg")), "d");
  EXPECT_EQ(log_.size(), 3u);
  EXPECT_FALSE(fs::exists(dir_ / "a.jpg"));
  EXPECT_EQ(list.size(), 3u);
}

// DownloadAllNew asks for each candidate's file in lower case ("Y.PNG" becomes y.png) from the
// folder chosen by low. A run that completes deletes the selection file, while a lost connection
// stops after x and keeps it.
TEST_F(DownloadTest, AllNewPicturesUseTheChosenFolderAndEmptyTheSelection) {
  struct Case {
    const char* what;
    bool low;
    std::vector<std::string> unreachable;
    std::vector<std::string> asked;
    bool selection_kept;
  };
  const std::vector<Case> cases = {
      {"low", true, {}, {"/PicI/x.jpg", "/PicI/y.png"}, false},
      {"high", false, {}, {"/PicCD/x.jpg", "/PicCD/y.png"}, false},
      {"connection lost", true, {"/PicI/x.jpg"}, {"/PicI/x.jpg"}, true},
  };
  for (const Case& c : cases) {
    server_.asked.clear();
    server_.unreachable = c.unreachable;
    server_.files = {
        {"/PicI/x.jpg", "x"}, {"/PicI/y.png", "y"}, {"/PicCD/x.jpg", "X"}, {"/PicCD/y.png", "Y"}};
    DownloadChoices list = Selection("Q=2\xB6q.jpg\r\n");
    CandidateList candidates;
    candidates.entries = {{"x", "x.jpg"}, {"y.png", "Y.PNG"}};
    PictureDownloader downloader(Environment());
    const DownloadOutcome outcome = downloader.DownloadAllNew(candidates, c.low, list);
    EXPECT_EQ(server_.asked, c.asked) << c.what;
    EXPECT_EQ(fs::exists(dir_ / "mirvo.dlp"), c.selection_kept) << c.what;
    EXPECT_EQ(outcome.connection_failed, !c.unreachable.empty()) << c.what;
  }
}

// The callback requests a cancel after the first picture arrives, and the downloader then asks the
// question. "Yes" ends everything after that one request and leaves the other two entries
// selected. "No" goes on through all three and empties the list.
TEST_F(DownloadTest, CancelAsksAndYesEndsTheWholeDownload) {
  server_.files = {{"/PicI/a.jpg", "a"}, {"/PicI/b.jpg", "b"}, {"/PicCD/c.jpg", "c"}};
  for (bool yes : {true, false}) {
    server_.asked.clear();
    prompts_.clear();
    DownloadChoices list = Selection(
        "A=1\xB6"
        "a.jpg\r\nC=2\xB6"
        "c.jpg\r\nB=1\xB6"
        "b.jpg\r\n");
    DownloadEnvironment env = Environment();
    // The callback needs the downloader's address, which exists only after construction, so it
    // reads self, which is set before the download starts.
    PictureDownloader* self = nullptr;
    env.picture_downloaded = [&self](const fs::path&) { self->RequestCancel(); };
    PictureDownloader downloader(std::move(env));
    self = &downloader;
    prompts_.QueueAnswer(yes);
    // "Ne" clears the flag and the download goes on.
    const DownloadOutcome outcome = downloader.DownloadSelected(list);
    const auto questions = prompts_.CallsOf(FakePrompts::Kind::Question);
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions[0].text, "Opravdu chcete zrušit tuto operaci ?");
    EXPECT_EQ(outcome.cancelled, yes);
    EXPECT_EQ(server_.asked.size(), yes ? 1u : 3u) << yes;
    EXPECT_EQ(list.size(), yes ? 2u : 0u);
  }
}

// --- Progress ------------------------------------------------------------------------------------

TEST(ProgressTest, TextsOfTheProgressTimerNeverDivideByZero) {
  text::MessageCatalogue messages;
  struct Case {
    ProgressInputs in;
    ProgressTexts out;
  };
  using std::chrono::milliseconds;
  const std::vector<Case> cases = {
      // No byte yet: only the estimate is cleared.
      {{0, 500, 1, 4, milliseconds(3000), "00:01", "00:02"}, {false, "", 0, "", "", ""}},
      // The first picture half done: done = 0.5 of 4, 10 s so far → 70 s left.
      {{50, 100, 1, 4, milliseconds(10000), "00:10", "00:10"},
       {true, "Čas stahování 00:10, zbývá 00:10", 50, "Staženo 50 %  (50 bytů z 100)",
        "Celkem 00:10, zbývá 01:10", "12,50 % Stažení obrázků"}},
      // The size not known yet (BytesTotal 0) on the first picture: done = 0.
      {{700, 0, 1, 3, milliseconds(2000), "", ""},
       {true, "", 0, "Staženo 0 %  (700 bytů z 0)", "Celkem 00:02, zbývá ",
        "0,00 % Stažení obrázků"}},
      // The last picture: the current picture's remaining time.
      {{30, 60, 2, 2, milliseconds(65000), "00:05", "00:05"},
       {true, "Čas stahování 00:05, zbývá 00:05", 50, "Staženo 50 %  (30 bytů z 60)",
        "Celkem 01:05, zbývá 00:05", "75,00 % Stažení obrázků"}},
      // No total at all.
      {{10, 10, 0, 0, milliseconds(0), "00:00", "00:00"},
       {true, "Čas stahování 00:00, zbývá 00:00", 100, "Staženo 100 %  (10 bytů z 10)",
        "Celkem 00:00, zbývá 00:00", "0,00 % Stažení obrázků"}},
  };
  for (const Case& c : cases) {
    const ProgressTexts t = ComputeProgress(c.in, messages);
    EXPECT_EQ(t.bytes_moving, c.out.bytes_moving) << c.out.info;
    EXPECT_EQ(t.estimate, c.out.estimate);
    EXPECT_EQ(t.bar, c.out.bar);
    EXPECT_EQ(t.info, c.out.info);
    EXPECT_EQ(t.total, c.out.total);
    EXPECT_EQ(t.caption, c.out.caption);
  }
}

}  // namespace
}  // namespace mirvo::pictures
