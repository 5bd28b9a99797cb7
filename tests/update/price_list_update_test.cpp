// The download button's steps against a scripted server: what the user is told at each refusal,
// and that only a whole, sound pack changes `Data`.
#include <gtest/gtest.h>

#include "channel/progress.h"
#include "update_fixture.h"

namespace mirvo::update::testing {
namespace {

// Keeps every caption in the order the steps showed it and notes whether installing was announced,
// so a test can compare the whole sequence the user saw.
class RecordingView : public UpdateView {
 public:
  void ShowStatus(std::string_view text) override { statuses.emplace_back(text); }
  void Installing() override { installing = true; }
  std::vector<std::string> statuses;
  bool installing = false;
};

class PriceListUpdateTest : public UpdateFixture {
 protected:
  // Runs the download button's steps on the fixture's parts with the recording view; batch
  // defaults to false, the interactive run that may ask the user a question, while a batch run
  // never asks.
  DownloadResult Download(bool batch = false) { return DownloadPriceList(Parts(), view, batch); }
  RecordingView view;
};

// The profile announces version 18 of VO.cen, newer than the installed 17, so the steps go on to
// fetch the pack queued second; after installing, the downloaded d.rar is gone and no prompt
// appeared.
TEST_F(PriceListUpdateTest, InstallsANewerPriceList) {
  server->Queue(File(Profile("VO.cen", 18)));
  server->Queue(File(GoodPack()));
  const DownloadResult r = Download();
  EXPECT_EQ(r.outcome, DownloadOutcome::Installed) << r.error;
  EXPECT_TRUE(r.update_result);
  EXPECT_EQ(*files.Open(ReadFile(dir / "Data" / "z.dez")), "new price list");
  EXPECT_FALSE(fs::exists(dir / "d.rar"));
  // The pack request names the price list the profile announced, under /ceniky.
  EXPECT_EQ(server->Last().MirvoValues().back(), "par1=/ceniky/VO.cen");
  EXPECT_EQ(view.statuses,
            (std::vector<std::string>{"Zjišťuji informace o souboru...", "Stahuji ceník"}));
  EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(PriceListUpdateTest, RefusalsTellTheUserAndKeepData) {
  struct Case {
    const char* name;
    std::vector<FakeReply> replies;
    DownloadOutcome outcome;
    std::string message;
  };
  // Keeps the first 60 bytes of a good pack and pads it with 40 'x', so it arrives whole but
  // cannot pass the pack check.
  const std::string corrupted = GoodPack().substr(0, 60) + std::string(40, 'x');
  const Case cases[] = {
      {"no connection",
       {FakeReply::Failure(7, "Couldn't connect")},
       DownloadOutcome::ConnectionError,
       "Chyba při připojení k serveru.\rZkontrolujte prosím, zda jste připojeni k Internetu."},
      {"unknown customer",
       {FakeReply::Answer({"status=1"})},
       DownloadOutcome::CustomerNotFound,
       "Zákazník se zadaným identifikačním číslem nebyl nalezen nebo zaregistrován.\r"
       "Zkontrolujte prosím, jestli jste správně zadali identifikační číslo a jestli jste "
       "provedli registraci."},
      {"wrong password",
       {File(Profile("VO.cen", 18, "jine"))},
       DownloadOutcome::WrongPassword,
       "Heslo, které jste zadali v konfiguraci, nesouhlasí s heslem na serveru.\rOpravte prosím "
       "heslo a znovu se zaregistrujte. Pokud se tato zpráva zobrazí znovu,\rkontaktujte prosím "
       "dodavatele a domluvte si heslo."},
      {"pack not ready",
       {File(Profile("VO.cen", 18)), FakeReply::Answer({"status=1"})},
       DownloadOutcome::NotPrepared,
       "Váš ceník dosud nebyl vytvořen.\rPokuste se prosím o stažení znovu později."},
      {"pack cut short",
       {File(Profile("VO.cen", 18)),
        FakeReply::ShortBody({"status=0", "size=500"}, std::string(500, 'p'), 100)},
       DownloadOutcome::NotPrepared,
       "Váš ceník dosud nebyl vytvořen.\rPokuste se prosím o stažení znovu později."},
      {"pack corrupted",
       {File(Profile("VO.cen", 18)), File(corrupted)},
       DownloadOutcome::Corrupted,
       ""},
  };
  const auto before = Snapshot(dir / "Data");
  for (const Case& c : cases) {
    prompts.clear();
    // An empty responder comes before this case's queue, so each case starts from its own replies.
    server->AnswerWith({});
    for (const FakeReply& reply : c.replies) server->Queue(reply);
    // What the queue does not cover repeats its last reply (the channel's own retries).
    server->AnswerAlways(c.replies.back());
    const DownloadResult r = Download();
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_FALSE(r.update_result) << c.name;
    // Every refusal, whichever step it came from, leaves Data unchanged and no d.rar behind.
    EXPECT_EQ(Snapshot(dir / "Data"), before) << c.name;
    EXPECT_FALSE(fs::exists(dir / "d.rar")) << c.name;
    if (c.message.empty()) {
      EXPECT_TRUE(prompts.Messages().empty()) << c.name;
    } else {
      ASSERT_EQ(prompts.Messages().size(), 1u) << c.name;
      EXPECT_EQ(prompts.Messages()[0], c.message) << c.name;
    }
    // Only the corrupted case is checked for pending action 2; it is also the one refusal with no
    // message, while a pack cut short is reported like a pack not yet made.
    if (c.outcome == DownloadOutcome::Corrupted) {
      EXPECT_EQ(r.pending_action, 2);
    }
  }
}

// LogCeniku=1 adds an upload to /pozadavky/ between the profile and the pack downloads; the
// responder answers any upload with status=0, the pack for /ceniky/VO.cen and the profile
// otherwise.
TEST_F(PriceListUpdateTest, LogsTheDownloadWhenTheSupplierAsks) {
  fs::create_directories(dir / "Tmp");
  const std::string fresh = Profile("VO.cen", 18);
  const std::string pack = GoodPack();
  for (bool log : {false, true}) {
    Configure({log ? "LogCeniku=1" : "LogCeniku=0"});
    server->AnswerWith([&](const mirvo::testing::RecordedExchange& x) {
      const auto values = x.MirvoValues();
      if (values[0] == "command=upload") return FakeReply::Answer({"status=0"});
      return File(values.back() == "par1=/ceniky/VO.cen" ? pack : fresh);
    });
    // The server keeps exchanges across both runs, so only those after this count belong to the
    // current run.
    const size_t before = server->Exchanges().size();
    ASSERT_EQ(Download().outcome, DownloadOutcome::Installed);
    std::vector<std::string> commands;
    for (size_t i = before; i < server->Exchanges().size(); ++i) {
      const auto values = server->Exchanges()[i].MirvoValues();
      // Each entry is the command plus the first 16 characters of the fourth value, e.g.
      // "command=download" and "par1=/odberatele" give "command=download par1=/odberatele".
      commands.push_back(values[0] + " " + values[3].substr(0, 16));
    }
    const std::vector<std::string> expected =
        log ? std::vector<std::string>{"command=download par1=/odberatele",
                                       "command=upload par1=/pozadavky/",
                                       "command=download par1=/ceniky/VO."}
            : std::vector<std::string>{"command=download par1=/odberatele",
                                       "command=download par1=/ceniky/VO."};
    EXPECT_EQ(commands, expected) << log;
  }
}

// The view lets events run while it shows a caption: a Cancel pressed then stops the steps.
class CancellingView : public UpdateView {
 public:
  // Cancels the channel's transfer when the chosen caption is shown, as a Cancel pressed while the
  // view lets events run would.
  CancellingView(channel::HttpsChannel& channel, std::string at) : channel_(channel), at_(at) {}
  void ShowStatus(std::string_view text) override {
    if (text == at_) channel_.CancelTransfer();
  }

 private:
  channel::HttpsChannel& channel_;
  std::string at_;
};

TEST_F(PriceListUpdateTest, ACancelWhileTheCaptionChangesStops) {
  const auto before = Snapshot(dir / "Data");
  server->AnswerAlways(File(Profile("VO.cen", 18)));
  // "Stahuji ceník" is shown after the profile exchange and before the pack request, so cancelling
  // there leaves exactly one exchange, no prompt and Data untouched.
  CancellingView cancelling(*channel, "Stahuji ceník");
  const DownloadResult r = DownloadPriceList(Parts(), cancelling, false);
  EXPECT_EQ(r.outcome, DownloadOutcome::Cancelled);
  EXPECT_FALSE(r.update_result);
  EXPECT_EQ(server->Exchanges().size(), 1u);  // the profile only
  EXPECT_TRUE(prompts.Messages().empty());
  EXPECT_EQ(Snapshot(dir / "Data"), before);
  EXPECT_FALSE(fs::exists(dir / "d.rar"));
}

// A profile with version 17, the same as installed, makes the interactive run ask; answering no
// gives Declined without requesting the pack.
TEST_F(PriceListUpdateTest, AsksBeforeDownloadingTheSameVersion) {
  server->Queue(File(Profile("VO.cen", 17)));
  prompts.QueueAnswer(false);
  EXPECT_EQ(Download().outcome, DownloadOutcome::Declined);
  const auto questions = prompts.CallsOf(FakePrompts::Kind::Question);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text,
            "Na serveru není novější verze ceníku než na Vašem počítači. Přejete si přesto "
            "soubor aktualizovat?");
  EXPECT_EQ(server->Exchanges().size(), 1u);  // the profile only

  // Yes downloads anyway; the batch never asks.
  for (bool batch : {false, true}) {
    server->Queue(File(Profile("VO.cen", 17)));
    server->Queue(File(GoodPack()));
    if (!batch) prompts.QueueAnswer(true);
    EXPECT_EQ(Download(batch).outcome, DownloadOutcome::Installed) << batch;
  }
  // Two questions in all: the first declined one and the interactive run in the loop; the batch
  // run added none.
  EXPECT_EQ(prompts.CallsOf(FakePrompts::Kind::Question).size(), 2u);
}

// A pack with no price list is refused with one message and Data kept; a good file is installed,
// and unlike the downloaded d.rar the user's file is left in place.
TEST_F(PriceListUpdateTest, LoadingAFileRefusesABadOne) {
  WriteFile(dir / "bad.cen", RawPack(files, {{"c.dez", files.Seal("a")}}));
  const auto before = Snapshot(dir / "Data");
  EXPECT_FALSE(LoadPriceListFile(Parts(), dir / "bad.cen"));
  EXPECT_EQ(prompts.Messages(),
            (std::vector<std::string>{"Chyba při načítání souboru s ceníkem."}));
  EXPECT_EQ(Snapshot(dir / "Data"), before);

  WriteFile(dir / "good.cen", GoodPack());
  EXPECT_TRUE(LoadPriceListFile(Parts(), dir / "good.cen"));
  EXPECT_EQ(*files.Open(ReadFile(dir / "Data" / "z.dez")), "new price list");
  EXPECT_TRUE(fs::exists(dir / "good.cen"));  // the user's file stays
}

// A default progress is not shown at all; with 500 bytes done and no size the percent stays 0
// instead of dividing by zero, and 500 of 2000 gives 25.
TEST(ProgressTextsTest, NeverDividesByZero) {
  text::MessageCatalogue messages;
  channel::TransferProgress p;
  EXPECT_FALSE(DownloadProgressTexts(messages, p).shown);

  p.BytesDone = 500;  // no size announced
  ProgressTexts t = DownloadProgressTexts(messages, p);
  EXPECT_TRUE(t.shown);
  EXPECT_EQ(t.percent, 0);
  EXPECT_EQ(t.bytes_text, "Staženo 0 %  (500 bytů z 0)");

  p.BytesTotal = 2000;
  p.ElapsedText = "00:05";
  p.RemainingText = "00:15";
  t = DownloadProgressTexts(messages, p);
  EXPECT_EQ(t.percent, 25);
  EXPECT_EQ(t.time_text, "Čas stahování 00:05, zbývá 00:15");
  EXPECT_EQ(t.bytes_text, "Staženo 25 %  (500 bytů z 2000)");
}

// Each %d takes the next value in order and %% becomes %; a %d with no value left and any %s stay
// as written, so {7} fills only the first.
TEST(FillPercentDTest, FillsInOrder) {
  EXPECT_EQ(FillPercentD("%d %% (%d z %d)", {1, 2, 3}), "1 % (2 z 3)");
  EXPECT_EQ(FillPercentD("%d %d %s", {7}), "7 %d %s");
}

}  // namespace
}  // namespace mirvo::update::testing
