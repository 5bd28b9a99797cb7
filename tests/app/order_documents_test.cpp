// The order's documents without a window: saving, opening, new and copied orders, the export,
// the reload of a `mirvo.ord` changed on disk and the service decoders, on a demo folder with a
// scripted file chooser and scripted prompts.
#include "app/order_documents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "catalog/price_tables.h"
#include "mirvoctl/demo.h"
#include "order/item_entry.h"
#include "support/fake_prompts.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "tables/table_file.h"
#include "text/cp1250.h"
#include "text/files.h"

namespace mirvo::app {
namespace {

// Seals the demo folder's files in SetUp. Open and AddKlientKeys must use the same value to read
// and rewrite them.
constexpr char kPassphrase[] = "heslo kontejneru dokladu";

// Records every request and answers from the queue in order; an empty queue or a `nullopt` entry
// acts as a cancelled dialog. Tests read `choices` to see which dialogs were opened, and the
// unused `answers` to prove that none was.
class ScriptedChooser : public FileChooser {
 public:
  std::optional<fs::path> Choose(const FileChoice& choice) override {
    choices.push_back(choice);
    if (answers.empty()) return std::nullopt;
    std::optional<fs::path> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::optional<fs::path>> answers;
  std::vector<FileChoice> choices;
};

class RecordingView : public TextView {
 public:
  void ShowLines(const std::string& caption, const std::string& label,
                 const std::vector<std::string>& lines) override {
    shown.push_back({caption, label, lines});
  }
  struct Shown {
    std::string caption, label;
    std::vector<std::string> lines;
  };
  std::vector<Shown> shown;
};

// Every item dialog confirms with a unit price of 40 and `no_discount` "0". The quantity starts at
// 2 and rises by one per call, so the lines of one order differ in `ks`.
class FixedEntry : public order::ItemEntryDialog {
 public:
  std::optional<order::ItemEntry> Show(const order::ItemDialogRequest&) override {
    order::ItemEntry entry;
    entry.result = 1;
    entry.quantity = quantity++;
    entry.unit_price = 40;
    entry.no_discount = "0";
    return entry;
  }
  double quantity = 2;
};

// The facts compared between an order before and after a save, open or copy. The defaulted
// equality compares all four fields, including the two doubles exactly.
struct LineFacts {
  std::string ean;
  double ks;
  double cena;
  std::string uuid;
  bool operator==(const LineFacts&) const = default;
};

class OrderDocumentsTest : public ::testing::Test {
 protected:
  // Builds a demo program folder with 300 items and a fixed seed, so every test starts from the
  // same price list, sealed with kPassphrase.
  void SetUp() override {
    mirvoctl::DemoOptions demo;
    demo.sources = mirvoctl::DefaultDemoSources();
    demo.target = folder_;
    demo.items = 300;
    demo.seed = 5;
    ASSERT_TRUE(mirvoctl::WriteDemoFolder(demo, securefile::SecureFiles(kPassphrase)).ok());
  }
  // Rewrites the sealed supplier configuration `c.dez` with extra `[Klient]` lines. The tests call
  // it before Open, so the session starts with these keys.
  void AddKlientKeys(const std::vector<std::string>& lines) {
    const securefile::SecureFiles files(kPassphrase);
    tables::TINIStringList config;
    ASSERT_TRUE(config.LoadFromZIPDes(files, folder_ / "Data" / "c.dez").ok());
    for (const std::string& line : lines) config.WriteStringAt("Klient", 0, line);
    ASSERT_TRUE(config.SaveToZIPDes(files, folder_ / "Data" / "c.dez").ok());
  }
  // The user settings file lies outside the program folder, and the connection probe always
  // answers false, so the session runs offline. The fakes are attached only after Start has
  // returned Running. Open is called again after `session_.reset()` to simulate a restart on the
  // same folder.
  void Open() {
    SessionOptions options;
    options.folder = folder_;
    options.executable = folder_ / "mirvo";
    options.user_settings_file = dir_ / "user.ini";
    options.passphrase = kPassphrase;
    options.connection_probe = [] { return false; };
    session_ = std::make_unique<Session>(std::move(options));
    ASSERT_EQ(session_->Start(), StartupResult::Running);
    session_->AttachPrompts(&prompts_);
    session_->AttachItemDialog(&entry_);
    docs().AttachChooser(&chooser_);
    docs().AttachTextView(&view_);
  }
  void TearDown() override {
    if (session_) {
      session_->AttachItemDialog(nullptr);
      session_->AttachPrompts(nullptr);
    }
  }
  // Both accessors need Open to have run first; before that `session_` is null.
  OrderDocuments& docs() { return session_->documents(); }
  tables::MemTable& obj() { return session_->order().obj(); }

  // Adds `count` orderable items of the price list.
  void AddItems(int count) {
    tables::MemTable& data = session_->catalog().data();
    int added = 0;
    // Iterates over a copy of the visible row list, so adding items cannot change the sequence
    // being walked. Rows marked `kOdmena` or `kNeobjednat` with 1 are skipped as not orderable.
    for (uint32_t row : std::vector<uint32_t>(data.VisibleRows())) {
      if (added == count) break;
      if (data.NumberAt(row, catalog::kOdmena) == 1 ||
          data.NumberAt(row, catalog::kNeobjednat) == 1)
        continue;
      ASSERT_TRUE(data.GotoRow(row));
      added += static_cast<int>(session_->order().PridatAExecute().added);
    }
    // The exact count is asserted, so a price list with too few orderable rows fails here rather
    // than in the test that called it.
    ASSERT_EQ(added, count);
  }
  std::vector<LineFacts> Lines() {
    std::vector<LineFacts> out;
    // The UUID column exists only in some order tables; when FieldIndex gives a negative index,
    // the line gets an empty UUID.
    const int uuid = obj().FieldIndex("UUID_DOKLAD_X_ZBOZI");
    for (uint32_t r = 0; r < obj().TotalRowCount(); ++r) {
      const tables::RowView row(obj(), r);
      out.push_back({row.AsString("EAN"), row.AsFloat("ks"), row.AsFloat("Cena"),
                     uuid >= 0 ? row.AsString(uuid) : std::string()});
    }
    return out;
  }
  // Keeps only typed prompts of the Error type, in call order. Tests clear `prompts_` first when
  // they need to count the errors of a single attempt.
  std::vector<std::string> ErrorMessages() const {
    std::vector<std::string> out;
    for (const auto& call : prompts_.CallsOf(testing::FakePrompts::Kind::Typed))
      if (call.type == text::MessageType::Error) out.push_back(call.text);
    return out;
  }

  testing::TempDir dir_{"mirvo-documents"};
  // `dir_` is declared first, so it exists before `folder_` is built from it.
  fs::path folder_ = dir_ / "program";
  testing::FakePrompts prompts_;
  ScriptedChooser chooser_;
  RecordingView view_;
  FixedEntry entry_;
  // Declared last, so it is destroyed before the fakes whose addresses it holds.
  std::unique_ptr<Session> session_;
};

TEST_F(OrderDocumentsTest, SaveNewAndOpenGiveBackTheSameLinesAndTotals) {
  // The lines keep the prices they were entered with also at the restart below (repricing a
  // restored order at start is tested with the revalidation).
  AddKlientKeys({"NeprepocistObjPriStartu=1"});
  Open();
  AddItems(3);
  const std::vector<LineFacts> lines = Lines();
  const double to_pay = session_->order().totals().to_pay;
  ASSERT_GT(to_pay, 0);

  const fs::path saved = dir_ / "zakaznik.obj";
  // Each chooser answer is used by one dialog; this one is the Save dialog of UlozitAExecute.
  chooser_.answers = {saved};
  ASSERT_TRUE(docs().UlozitAExecute());
  ASSERT_EQ(chooser_.choices.size(), 1u);
  EXPECT_EQ(chooser_.choices[0].kind, FileChoice::Kind::Save);
  EXPECT_EQ(chooser_.choices[0].filter, kOrdersFilter);
  EXPECT_EQ(chooser_.choices[0].default_extension, "obj");
  EXPECT_TRUE(fs::exists(saved));
  // No unsealed copy beside it outside the diagnostic mode.
  EXPECT_FALSE(fs::exists(dir_ / "zakaznik.obj1"));

  // New first asks a three-way question, and only Yes empties the lines and the totals.
  prompts_.QueueThreeWayAnswer(text::Answer::Yes);
  ASSERT_TRUE(docs().NovaAExecute());
  EXPECT_EQ(obj().TotalRowCount(), 0u);
  EXPECT_EQ(session_->order().totals().to_pay, 0);

  chooser_.answers = {saved};
  ASSERT_TRUE(docs().NacistAExecute());
  EXPECT_EQ(chooser_.choices.back().filter, kOpenFilter);
  // Compares every line exactly, so the save and open must keep quantities, prices and UUIDs
  // unchanged, and the total must match too.
  EXPECT_EQ(Lines(), lines);
  EXPECT_DOUBLE_EQ(session_->order().totals().to_pay, to_pay);
  EXPECT_TRUE(ErrorMessages().empty());

  // The working copy holds the opened order: a restart shows it again.
  session_->AttachItemDialog(nullptr);
  session_->AttachPrompts(nullptr);
  session_.reset();
  Open();
  EXPECT_EQ(Lines(), lines);
}

// An opened order is checked against the price list as the supplier's keys ask
// (`PrepocistObjPoZmenePasma`: the lines take the price list's prices), and it brings back the
// transport method its header names.
TEST_F(OrderDocumentsTest, AnOpenedOrderIsRepricedAndKeepsItsTransportMethod) {
  AddKlientKeys({"NeprepocistObjPriStartu=1", "PrepocistObjPoZmenePasma=1"});
  Open();
  AddItems(2);
  // Before the open, each line still has the price of 40 typed into FixedEntry.
  for (const LineFacts& line : Lines()) ASSERT_EQ(line.cena, 40);  // the dialog's hand price
  session_->open_order().ChooseTransportMethod(2);
  const fs::path saved = dir_ / "osobne.obj";
  chooser_.answers = {saved};
  ASSERT_TRUE(docs().UlozitAExecute());
  prompts_.QueueThreeWayAnswer(text::Answer::Yes);
  ASSERT_TRUE(docs().NovaAExecute());
  // A new order falls back to transport method 1, so finding 2 after the open shows that it came
  // from the file.
  EXPECT_EQ(session_->open_order().transport().current(), 1);  // the demo customer's default

  chooser_.answers = {saved};
  ASSERT_TRUE(docs().NacistAExecute());
  EXPECT_EQ(session_->open_order().transport().current(), 2);
  EXPECT_EQ(session_->order().totals().transport_price, 0);  // collected in person
  const tables::MemTable& data = session_->catalog().data();
  // Each line is matched to its price list row by EAN, and its price must now equal that row's
  // `kCena`, not the 40 it was entered with.
  for (const LineFacts& line : Lines()) {
    SCOPED_TRACE(line.ean);
    const std::optional<uint32_t> row = session_->order().FindDataRow(line.ean);
    ASSERT_TRUE(row);
    EXPECT_NE(line.cena, 40);
    EXPECT_EQ(line.cena, data.NumberAt(*row, catalog::kCena));
  }
  // A restart finds the method in `mirvo.ord` as well.
  session_->AttachItemDialog(nullptr);
  session_->AttachPrompts(nullptr);
  session_.reset();
  Open();
  EXPECT_EQ(session_->open_order().transport().current(), 2);
}

// A question answered other than "Ano" stops before any file is chosen; the order stays.
TEST_F(OrderDocumentsTest, NewAndOpenAskBeforeTheyDropTheLines) {
  Open();
  AddItems(2);
  const std::vector<LineFacts> lines = Lines();
  // No and Cancel are each tried on New and on Open, which gives four questions and no file
  // dialog.
  for (text::Answer answer : {text::Answer::No, text::Answer::Cancel}) {
    prompts_.QueueThreeWayAnswer(answer);
    EXPECT_FALSE(docs().NovaAExecute());
    prompts_.QueueThreeWayAnswer(answer);
    EXPECT_FALSE(docs().NacistAExecute());
  }
  EXPECT_TRUE(chooser_.choices.empty());
  EXPECT_EQ(Lines(), lines);
  const auto questions = prompts_.CallsOf(testing::FakePrompts::Kind::ThreeWayQuestion);
  ASSERT_EQ(questions.size(), 4u);
  EXPECT_EQ(questions[0].text,
            "Opravdu si přejete vymazat všechny položky této objednávky a založit novou "
            "objednávku?");
}

// A file that does not read leaves the open order as it was and says which file it was.
TEST_F(OrderDocumentsTest, AFileThatDoesNotReadChangesNothing) {
  Open();
  AddItems(2);
  const std::vector<LineFacts> lines = Lines();
  const fs::path good = dir_ / "dobra.obj";
  chooser_.answers = {good};
  ASSERT_TRUE(docs().UlozitAExecute());
  auto bytes = text::ReadWholeFile(good);
  ASSERT_TRUE(bytes.ok());

  struct Case {
    const char* name;
    std::string content;
  };
  // The damaged copies are the valid file cut to half its length and the valid file with one byte
  // changed in the middle. The plain-text case is a readable INI that is not sealed.
  std::string cut = *bytes;
  cut.resize(cut.size() / 2);
  std::string flipped = *bytes;
  flipped[flipped.size() / 2] ^= 0x20;
  const Case cases[] = {{"prazdna.obj", ""},
                        {"kratka.obj", cut},
                        {"zmenena.obj", flipped},
                        {"text.obj", "[Objednavka]\r\nPocet=1\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(text::WriteFileAtomic(dir_ / c.name, c.content).ok());
    // Clearing the prompts makes ErrorMessages hold only this attempt's error.
    prompts_.clear();
    prompts_.QueueThreeWayAnswer(text::Answer::Yes);
    chooser_.answers = {dir_ / c.name};
    EXPECT_FALSE(docs().NacistAExecute());
    EXPECT_EQ(Lines(), lines);
    ASSERT_EQ(ErrorMessages().size(), 1u);
    // The message names the chosen file by its name alone, without its folder.
    EXPECT_EQ(ErrorMessages()[0], std::string("Chyba při načítání souboru \"") + c.name + "\".");
  }
  // A missing file is no different.
  prompts_.clear();
  prompts_.QueueThreeWayAnswer(text::Answer::Yes);
  chooser_.answers = {dir_ / "neni.obj"};
  EXPECT_FALSE(docs().NacistAExecute());
  EXPECT_EQ(Lines(), lines);
  EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Chyba při načítání souboru \"neni.obj\"."});
}

// A copy is a new order: its own order identifier and a new identifier on every line.
TEST_F(OrderDocumentsTest, ACopyHasNewIdentifiersForTheOrderAndEveryLine) {
  Open();
  AddItems(3);
  // The lines of an online order carry their identifiers; give this one some to copy.
  ASSERT_GE(obj().FieldIndex("UUID_DOKLAD_X_ZBOZI"), 0);
  // Every line gets a distinct `puvodni<RecNo>` identifier, so a copy that kept the old values
  // would fail the checks below.
  for (obj().First(); !obj().Eof(); obj().Next()) {
    ASSERT_TRUE(obj().Edit().ok());
    ASSERT_TRUE(
        obj().SetString("UUID_DOKLAD_X_ZBOZI", "puvodni" + std::to_string(obj().RecNo())).ok());
    ASSERT_TRUE(obj().Post().ok());
  }
  const fs::path saved = dir_ / "vzor.obj";
  chooser_.answers = {saved};
  ASSERT_TRUE(docs().UlozitAExecute());
  const std::vector<LineFacts> original = Lines();

  prompts_.QueueThreeWayAnswer(text::Answer::Yes);
  chooser_.answers = {saved};
  ASSERT_TRUE(docs().DupliAExecute());
  EXPECT_EQ(chooser_.choices.back().title, "Vyhledejte objednávku pro vytvoření kopie");
  const std::vector<LineFacts> copy = Lines();
  ASSERT_EQ(copy.size(), original.size());
  std::vector<std::string> seen;
  // Each copied line keeps its EAN and quantity but gets a fresh 22-character identifier that is
  // unlike the original and unlike every other line of the copy.
  for (size_t i = 0; i < copy.size(); ++i) {
    EXPECT_EQ(copy[i].ean, original[i].ean);
    EXPECT_EQ(copy[i].ks, original[i].ks);
    EXPECT_EQ(copy[i].uuid.size(), 22u);
    EXPECT_NE(copy[i].uuid, original[i].uuid);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), copy[i].uuid), 0);
    seen.push_back(copy[i].uuid);
  }
  const std::string first_copy = docs().order_id();
  EXPECT_EQ(first_copy.size(), 22u);

  // A second copy of the same file is again an order of its own.
  prompts_.QueueThreeWayAnswer(text::Answer::Yes);
  chooser_.answers = {saved};
  ASSERT_TRUE(docs().DupliAExecute());
  EXPECT_NE(docs().order_id(), first_copy);
  EXPECT_NE(Lines()[0].uuid, copy[0].uuid);
  // The next open dialog has the standard filter and no title again.
  prompts_.QueueThreeWayAnswer(text::Answer::No);
  docs().NacistAExecute();
  prompts_.QueueThreeWayAnswer(text::Answer::Yes);
  chooser_.answers = {std::nullopt};
  docs().NacistAExecute();
  EXPECT_EQ(chooser_.choices.back().filter, kOpenFilter);
  EXPECT_EQ(chooser_.choices.back().title, "");
}

// With delivery runs, a copy needs the run chosen for the new order.
TEST_F(OrderDocumentsTest, WithDeliveryRunsACopyNeedsTheNewOrdersRun) {
  AddKlientKeys({"OnLineZavozoveLinky=1"});
  Open();
  chooser_.answers = {dir_ / "vzor.obj"};
  // With delivery runs and no customer and run chosen, the copy stops with an error. The one
  // queued answer is still unused, which shows that no file was asked for.
  EXPECT_FALSE(docs().DupliAExecute());
  EXPECT_EQ(ErrorMessages(),
            std::vector<std::string>{"Bez vybrání odběratele a závozové linky nelze pokračovat !"});
  EXPECT_EQ(chooser_.answers.size(), 1u);  // no file was asked for
}

TEST_F(OrderDocumentsTest, ADealersSaveLandsInTodaysSubfolder) {
  AddKlientKeys({"Dealer=1"});
  Open();
  ASSERT_TRUE(session_->modes().IsDealer());
  AddItems(1);
  const LocalDateTime now = session_->run().Now();
  // The subfolder is named by the `yymmdd` date, six digits. It is created before the Save dialog
  // opens, even when that dialog is then cancelled.
  const std::string today = FormatDateTime("yymmdd", now);
  ASSERT_EQ(today.size(), 6u);
  chooser_.answers = {std::nullopt};
  EXPECT_FALSE(docs().UlozitAExecute());
  ASSERT_EQ(chooser_.choices.size(), 1u);
  EXPECT_EQ(chooser_.choices[0].folder, docs().OrdersFolder() / today);
  EXPECT_TRUE(fs::is_directory(folder_ / "Obj" / today));
  EXPECT_EQ(docs().OrdersFolder(), folder_ / "Obj");

  // An orders folder that cannot be made: the program folder, and the user is told.
  ASSERT_TRUE(
      session_->settings().WriteString("Odberatel", "ObjDir", (dir_ / "soubor").string()).ok());
  ASSERT_TRUE(text::WriteFileAtomic(dir_ / "soubor", "x").ok());
  chooser_.answers = {std::nullopt};
  docs().UlozitAExecute();
  EXPECT_EQ(chooser_.choices.back().folder, folder_);
  ASSERT_EQ(ErrorMessages().size(), 1u);
  EXPECT_EQ(ErrorMessages()[0],
            "Nepodařilo se vytvořit adresář pro objednávky.\n\n" + (dir_ / "soubor").string());
}

// The folder of today that cannot be made: the orders folder itself, and the user is told.
TEST_F(OrderDocumentsTest, WithoutTodaysSubfolderADealerSavesIntoTheOrdersFolder) {
  AddKlientKeys({"Dealer=1"});
  Open();
  AddItems(1);
  const std::string today = FormatDateTime("yymmdd", session_->run().Now());
  fs::create_directories(folder_ / "Obj");
  // A plain file takes the name of today's subfolder, so only that subfolder fails and the orders
  // folder itself is offered.
  ASSERT_TRUE(text::WriteFileAtomic(folder_ / "Obj" / today, "x").ok());
  chooser_.answers = {std::nullopt};
  docs().UlozitAExecute();
  ASSERT_EQ(chooser_.choices.size(), 1u);
  EXPECT_EQ(chooser_.choices[0].folder, folder_ / "Obj");
  EXPECT_EQ(ErrorMessages(),
            std::vector<std::string>{
                "Nepodařilo se vytvořit adresář pro objednávky s dnešním datem:\n\n" +
                (folder_ / "Obj" / today).string()});
}

// An offer is saved as `.nab`; a locked order and a dealer's keyed sum below its minimum are
// not saved at all.
TEST_F(OrderDocumentsTest, OffersLockedOrdersAndKeyedSumsAtTheSave) {
  // With the keyed sum checked against a minimum, the save stops before any dialog and shows the
  // supplier's own message as a plain message, not as an error.
  AddKlientKeys({"Dealer=1", "SpecialniSoucet=1", "SpecialniSoucetStopKontrolovat=1",
                 "SpecialniSoucetMin=SKLAD1;5", "SpecialniSoucetErrMess=Málo podlah."});
  Open();
  AddItems(1);
  chooser_.answers = {dir_ / "nic.obj"};
  EXPECT_FALSE(docs().UlozitAExecute());
  EXPECT_EQ(prompts_.Messages(), std::vector<std::string>{"Málo podlah."});
  EXPECT_TRUE(chooser_.choices.empty());

  // A locked order is refused with an error before any dialog. The answer for `nic.obj` is still
  // queued and is replaced below, so exactly one dialog is ever opened in this test.
  session_->order().SetLocked(true);
  prompts_.clear();
  EXPECT_FALSE(docs().UlozitAExecute());
  EXPECT_EQ(ErrorMessages(),
            std::vector<std::string>{
                "Objednávku již není možné upravit, byla na serveru uzamčena pro změny."});
  session_->order().SetLocked(false);

  // An offer skips the order's checks and goes to a `.nab` file.
  session_->order().SetOfferMode(true);
  chooser_.answers = {dir_ / "nabidka.nab"};
  EXPECT_TRUE(docs().UlozitAExecute());
  ASSERT_EQ(chooser_.choices.size(), 1u);
  EXPECT_EQ(chooser_.choices[0].filter, kOffersFilter);
  EXPECT_EQ(chooser_.choices[0].default_extension, "nab");
  EXPECT_FALSE(fs::exists(dir_ / "nic.obj"));
  EXPECT_TRUE(fs::exists(dir_ / "nabidka.nab"));
}

// `MazatObjPoUlozeni` empties a dealer's order once it is saved.
TEST_F(OrderDocumentsTest, ADealersOrderIsEmptiedAfterTheSaveWhenTheSupplierAsks) {
  // With `MazatObjPoUlozeni`, the lines are gone once the file exists.
  AddKlientKeys({"Dealer=1", "MazatObjPoUlozeni=1"});
  Open();
  AddItems(2);
  chooser_.answers = {dir_ / "dealer.obj"};
  ASSERT_TRUE(docs().UlozitAExecute());
  EXPECT_EQ(obj().TotalRowCount(), 0u);
  EXPECT_TRUE(fs::exists(dir_ / "dealer.obj"));
}

TEST_F(OrderDocumentsTest, ADealerBelowTheMinimumValueIsAskedFirst) {
  // The minimum is set far above the value of one demo item, so the question is sure to be asked.
  AddKlientKeys({"Dealer=1", "MinCastkaDealer=100000"});
  Open();
  AddItems(1);
  chooser_.answers = {dir_ / "maly.obj"};
  // No stops the save before the dialog; the queued `maly.obj` answer stays for the second
  // attempt, which is answered Yes.
  prompts_.QueueThreeWayAnswer(text::Answer::No);
  EXPECT_FALSE(docs().UlozitAExecute());
  EXPECT_TRUE(chooser_.choices.empty());
  const auto asked = prompts_.CallsOf(testing::FakePrompts::Kind::ThreeWayQuestion);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text.rfind("Minimální hodnota objednávky by měla být alespoň ", 0), 0u);
  // The placeholder in the question must already be filled with the amount.
  EXPECT_EQ(asked[0].text.find("%s"), std::string::npos);
  prompts_.QueueThreeWayAnswer(text::Answer::Yes);
  EXPECT_TRUE(docs().UlozitAExecute());
  EXPECT_TRUE(fs::exists(dir_ / "maly.obj"));
}

TEST_F(OrderDocumentsTest, TheSaveKeepsTheCustomersPasswordAndSentMarkOut) {
  Open();
  // Both keys are written to the session's settings before the save.
  ASSERT_TRUE(session_->settings().WriteString("Odberatel", "Heslo", "tajne-heslo").ok());
  ASSERT_TRUE(session_->settings().WriteString("Odberatel", "Sent", "1").ok());
  AddItems(1);
  chooser_.answers = {dir_ / "heslo.obj"};
  ASSERT_TRUE(docs().UlozitAExecute());
  // The saved file is unsealed and searched line by line: it holds neither the password nor
  // `Sent=1`. After the save, the `Sent` key is also gone from the settings.
  auto lines = session_->files().LoadListFromSecureFile(dir_ / "heslo.obj");
  ASSERT_TRUE(lines.ok());
  for (const std::string& line : *lines) {
    EXPECT_EQ(line.find("tajne-heslo"), std::string::npos);
    EXPECT_NE(line, "Sent=1");
  }
  EXPECT_FALSE(session_->settings().KeyExists("Odberatel", "Sent"));
}

TEST_F(OrderDocumentsTest, TheExportIsPlainTextWithSemicolons) {
  Open();
  AddItems(2);
  const fs::path target = dir_ / "export.txt";
  chooser_.answers = {target};
  ASSERT_TRUE(docs().ExportAExecute());
  EXPECT_EQ(chooser_.choices[0].filter, kTextFilter);
  auto bytes = text::ReadWholeFile(target);
  ASSERT_TRUE(bytes.ok());
  // The export is written in the CP1250 encoding, so it is converted before the text checks. It
  // has no customer section and lists the items under `[Polozky]` with a count, then `1=<EAN>;`.
  const std::string content = text::Cp1250ToUtf8(*bytes);
  EXPECT_EQ(content.find("[Odberatel]"), std::string::npos);
  EXPECT_NE(content.find("[Polozky]\r\nPocet=2\r\n1=" + Lines()[0].ean + ";"), std::string::npos);
  EXPECT_EQ(content.find("\xC2\xB6"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "export.txt1"));
}

// Another part rewrote `mirvo.ord`: the next activation shows what is on disk now.
TEST_F(OrderDocumentsTest, AnActivationAfterAChangeOnDiskReloadsTheWorkingOrder) {
  Open();
  AddItems(3);
  const std::vector<LineFacts> three = Lines();
  const fs::path working = folder_ / "mirvo.ord";
  const fs::path kept = dir_ / "tri.ord";
  // Keeps the three-line working file aside, then starts a new one-line order, so a reload can be
  // told from the current state.
  fs::copy_file(working, kept);
  prompts_.QueueThreeWayAnswer(text::Answer::Yes);
  ASSERT_TRUE(docs().NovaAExecute());
  AddItems(1);
  ASSERT_EQ(obj().TotalRowCount(), 1u);

  // ApplicationActivated reads the working file again only after MarkChangedOnDisk, and a
  // successful reload clears the mark.
  docs().ApplicationActivated();  // nothing marked: nothing read
  EXPECT_EQ(obj().TotalRowCount(), 1u);
  fs::copy_file(kept, working, fs::copy_options::overwrite_existing);
  docs().MarkChangedOnDisk();
  docs().ApplicationActivated();
  EXPECT_FALSE(docs().changed_on_disk());
  EXPECT_EQ(Lines(), three);

  // A working file that does not read: the order stays, the path is named.
  ASSERT_TRUE(text::WriteFileAtomic(working, "poskozeno").ok());
  docs().MarkChangedOnDisk();
  docs().ApplicationActivated();
  EXPECT_EQ(Lines(), three);
  EXPECT_EQ(ErrorMessages(),
            std::vector<std::string>{"Chyba při načítání souboru \"" + working.string() + "\"."});
}

TEST_F(OrderDocumentsTest, OtevriObjShowsASealedFileAsTextOrSaysItDoesNotOpen) {
  Open();
  AddItems(1);
  chooser_.answers = {dir_ / "nahled.obj"};
  ASSERT_TRUE(docs().UlozitAExecute());
  ASSERT_TRUE(text::WriteFileAtomic(dir_ / "spatny.obj", "nic").ok());
  // The first answer is a valid sealed order, which is shown as text and gives true. The second is
  // not sealed; it still shows a view, with one line saying the file did not open, and gives
  // false.
  chooser_.answers = {dir_ / "nahled.obj", dir_ / "spatny.obj"};
  EXPECT_TRUE(docs().OtevriObjExecute());
  EXPECT_FALSE(docs().OtevriObjExecute());
  ASSERT_EQ(view_.shown.size(), 2u);
  EXPECT_EQ(view_.shown[0].caption, "Otevřená objendávka - nahled.obj");
  EXPECT_EQ(view_.shown[0].label, "Náhled zdrojového souboru objenávky");
  EXPECT_NE(std::find(view_.shown[0].lines.begin(), view_.shown[0].lines.end(), "[Polozky]"),
            view_.shown[0].lines.end());
  EXPECT_EQ(view_.shown[1].lines, std::vector<std::string>{"Soubor se nepodařilo otevřít."});
  // The preview dialog also accepts `.ord` working files, unlike the open filter.
  EXPECT_EQ(chooser_.choices[1].filter, "Soubory OBJ|*.obj;*.ord");
}

TEST_F(OrderDocumentsTest, RozbalDesFilesUnpacksAPackIntoTheChosenFolder) {
  Open();
  const securefile::SecureFiles& files = session_->files();
  ASSERT_TRUE(text::WriteFileAtomic(dir_ / "a.txt", "prvni").ok());
  ASSERT_TRUE(text::WriteFileAtomic(dir_ / "b.txt", "druhy").ok());
  // Packs two files from the temporary folder into one sealed pack. The first dialog picks the
  // pack and the second picks a Folder to unpack into.
  ASSERT_TRUE(
      files.PackFilesToSecureFile(dir_.path(), {"a.txt", "b.txt"}, dir_ / "balik.des").ok());
  const fs::path out = dir_ / "rozbaleno";
  fs::create_directory(out);
  chooser_.answers = {dir_ / "balik.des", out};
  ASSERT_TRUE(docs().RozbalDesFilesExecute());
  EXPECT_EQ(*text::ReadWholeFile(out / "a.txt"), "prvni");
  EXPECT_EQ(*text::ReadWholeFile(out / "b.txt"), "druhy");
  EXPECT_EQ(chooser_.choices[0].default_extension, "des");
  EXPECT_EQ(chooser_.choices[1].kind, FileChoice::Kind::Folder);
  EXPECT_EQ(prompts_.Messages().back(), "Rozbaleno do " + out.string());

  // Not a pack: "Chyba", and nothing is written.
  chooser_.answers = {dir_ / "a.txt", out};
  EXPECT_FALSE(docs().RozbalDesFilesExecute());
  EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Chyba"});
}

TEST_F(OrderDocumentsTest, TheDezExportsWriteTablesTextsAndPacksOrSayTheFormatIsWrong) {
  Open();
  const securefile::SecureFiles& files = session_->files();
  ASSERT_TRUE(
      files.SaveListToZipSecureFile({"[Klient]", "Nazev=Žluťoučký kůň"}, dir_ / "t.dez").ok());
  ASSERT_TRUE(text::WriteFileAtomic(dir_ / "a.txt", "prvni").ok());
  ASSERT_TRUE(files.PackFilesToSecureFile(dir_.path(), {"a.txt"}, dir_ / "p.dez").ok());
  ASSERT_TRUE(text::WriteFileAtomic(dir_ / "spatny.dez", "nic").ok());
  // A name with "%" goes into the message as it is.
  const fs::path text_target = dir_ / "text 100%s.txt";
  chooser_.answers = {dir_ / "t.dez", text_target};
  ASSERT_TRUE(docs().ExportDezToTextAExecute());
  // The text export writes the list's lines in CP1250 with `\r\n` endings.
  EXPECT_EQ(*text::ReadWholeFile(text_target),
            text::Utf8ToCp1250("[Klient]\r\nNazev=Žluťoučký kůň\r\n"));
  EXPECT_EQ(prompts_.Messages().back(),
            "Export byl proveden a uložen do souboru \"" + text_target.string() + "\"");

  const fs::path out = dir_ / "clenove";
  fs::create_directory(out);
  chooser_.answers = {dir_ / "p.dez", out};
  ASSERT_TRUE(docs().ExportDezToFilesAExecute());
  EXPECT_EQ(*text::ReadWholeFile(out / "a.txt"), "prvni");

  // The price list's table file: a header of display names, then a line per record.
  const fs::path table_target = dir_ / "tabulka.txt";
  const fs::path table = dir_ / "cenik.dez";
  ASSERT_TRUE(tables::SaveTableToZipSecureFile(files, session_->catalog().data(), table).ok());
  chooser_.answers = {table, table_target};
  ASSERT_TRUE(docs().ExportDezToFileAExecute());
  auto exported = text::ReadWholeFile(table_target);
  ASSERT_TRUE(exported.ok());
  EXPECT_NE(exported->find('\t'), std::string::npos);
  // One header line plus one line per record of the price list, so the count of `\n` is the row
  // count plus 1; the fields are separated by tabs.
  EXPECT_EQ(std::count(exported->begin(), exported->end(), '\n'),
            1 + static_cast<long>(session_->catalog().data().TotalRowCount()));

  // Each of the three exports is run through a pointer to its member function with the same
  // unsealed file. Each must show the format message and create nothing at the second answer's
  // path.
  for (auto run :
       {&OrderDocuments::ExportDezToFileAExecute, &OrderDocuments::ExportDezToTextAExecute,
        &OrderDocuments::ExportDezToFilesAExecute}) {
    prompts_.clear();
    chooser_.answers = {dir_ / "spatny.dez", dir_ / "nikam"};
    EXPECT_FALSE((docs().*run)());
    EXPECT_EQ(prompts_.Messages(), std::vector<std::string>{"Chybný formát souboru !"});
    EXPECT_FALSE(fs::exists(dir_ / "nikam"));
  }
}

}  // namespace
}  // namespace mirvo::app
