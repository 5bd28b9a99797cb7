// The catalogue as the window drives it, on a small program folder: load, group tree, selection,
// typing with the delay, the radio buttons, the legend, the stock check box and the lists, the
// group and goods searches with the history, the customer's own side-table rows, and price
// lists, trees and configurations that are damaged or odd.
#include "catalog/catalog_session.h"

#include <array>
#include <filesystem>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "support/fake_prompts.h"
#include "support/temp_files.h"
#include "tables/ini_string_list.h"
#include "tables/table_file.h"
#include "text/fields.h"
#include "text/files.h"

namespace mirvo::catalog {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakePrompts;
using Clock = std::chrono::steady_clock;

const securefile::SecureFiles& Cipher() {
  static const securefile::SecureFiles files("test passphrase of the catalogue session");
  return files;
}

std::string Line(const std::map<int, std::string>& columns) {
  const int last = columns.rbegin()->first;
  std::string out;
  for (int n = 1; n <= last; ++n) {
    if (n > 1) out += text::kPilcrow;
    if (auto it = columns.find(n); it != columns.end()) out += it->second;
  }
  return out;
}

// Columns: 1 code, 2 name, 3 group, 4 package, 5 VAT, 6 price, 7 stock, 13/14 colours,
// 23/24 filter codes, 25 second listing.
std::vector<std::string> PriceLines() {
  const std::string akce_text = "clMaroon", akce_back = "$00C8E6FF";
  const std::string nov_text = "clNavy", nov_back = "$00FFE8C8";
  return {
      Line({{1, "1001"},
            {2, "Kladivo zámečnické"},
            {3, "11"},
            {4, "1"},
            {5, "21"},
            {6, "250"},
            {7, "5"},
            {13, akce_text},
            {14, akce_back},
            {23, "EKO"},
            {24, "S"},
            {25, "0"}}),
      Line({{1, "1002"},
            {2, "Kladivo tesařské"},
            {3, "11"},
            {4, "1"},
            {5, "21"},
            {6, "300"},
            {7, "0"},
            {23, "CZ"},
            {24, "O"}}),
      Line({{1, "1003"},
            {2, "Pila ocaska"},
            {3, "12"},
            {4, "1"},
            {5, "21"},
            {6, "199,5"},
            {7, "3"},
            {13, nov_text},
            {14, nov_back},
            {24, "S"}}),
      Line({{1, "1004"}, {2, "Barva bílá"}, {3, "20"}, {4, "1"}, {5, "21"}, {6, "120"}, {7, "10"}}),
      Line({{1, "1005"},
            {2, "Barva modrá"},
            {3, "20"},
            {4, "1"},
            {5, "21"},
            {6, "130"},
            {7, "0"},
            {13, akce_text},
            {14, akce_back}}),
      // The promotion lists the first hammer a second time.
      Line({{1, "1001"},
            {2, "Kladivo zámečnické"},
            {3, "-2"},
            {4, "1"},
            {5, "21"},
            {6, "250"},
            {7, "5"},
            {13, akce_text},
            {14, akce_back},
            {25, "1"}}),
  };
}

// Nodes in pre-order: 0 Akce, 1 Novinky, 2 Nářadí (no own items, children 3 and 4), 5 Barvy.
constexpr int kAkce = 0, kNovinky = 1, kNaradi = 2, kPily = 4, kBarvy = 5;

class CatalogSessionTest : public ::testing::Test {
 protected:
  CatalogSessionTest() {
    fs::create_directories(root_ / "Data");
    supplier_.LoadFromList(tables::TINIStringList({
        "[Klient]",
        "FiltrPocet=3",
        "Filtr1=Název¶Nazev¶1",
        "Filtr2=Kód¶EAN¶2",
        "Filtr3=Cena¶CenaE¶3",
        "JenSklademCB=1",
        "FiltrovatFiltr=1",
        "[Legenda]",
        "Akce=clMaroon¶$00C8E6FF",
        "Novinka=clNavy¶$00FFE8C8",
        "[Filtr]",
        "EKO=Ekologické",
        "CZ=Česká výroba",
        "[Filtr2]",
        "S=Skladem",
        "O=Na objednávku",
    }));
    WriteList("z.dez", PriceLines());
    WriteList("g.dez", {"Akce", "Novinky", "Nářadí", " Kladiva", " Pily", "Barvy"});
    WriteList("gi.dez", {"-2¶0¶5", "-1¶0¶5", "10¶0¶0", "11¶0¶5", "12¶0¶5", "20¶0¶5"});
  }

  void WriteList(const std::string& name, const std::vector<std::string>& lines) {
    ASSERT_TRUE(Cipher().SaveListToZipSecureFile(lines, root_ / "Data" / name).ok());
  }

  CatalogSession& Session() {
    if (!session_) {
      CatalogEnvironment environment{Cipher(),  folder_,   messages_,
                                     prompts_,  supplier_, profile_,
                                     settings_, role_,     [] { return 2026y / 6 / 15; },
                                     {},        {},
                                     {}};
      session_ = std::make_unique<CatalogSession>(std::move(environment));
    }
    return *session_;
  }
  // The start-up order: price list, group tree, filter and legend.
  void Start() {
    Session().CreateTables();
    Session().LoadPriceList(
        [this](std::string_view status, int64_t, int64_t) { statuses_.emplace_back(status); });
    ASSERT_TRUE(Session().BuildGroupTree().ok());
    Session().SetUpFilterAndLegend();
  }
  void Type(const std::string& text) {
    Session().SearchTextChanged(text, now_);
    EXPECT_FALSE(Session().SearchTick(now_)) << "the filter ran before the delay";
    now_ += 1s;
    EXPECT_TRUE(Session().SearchTick(now_));
  }
  int64_t Count() const { return session_->view().outcome.visible_count; }
  std::vector<std::string> VisibleCodes() {
    std::vector<std::string> out;
    auto& data = Session().data();
    for (uint32_t row : data.VisibleRows()) out.push_back(data.TextAt(row, kEAN));
    std::sort(out.begin(), out.end());
    return out;
  }

  mirvo::testing::TempDir temp_{"mirvo-session"};
  const fs::path& root_ = temp_.path();
  config::ProgramFolder folder_{root_};
  text::MessageCatalogue messages_;
  FakePrompts prompts_;
  config::SupplierConfig supplier_;
  config::CustomerProfile profile_;
  config::SettingsFile settings_{root_ / "mirvo.ini"};
  config::Role role_ = config::Role::Klient;
  std::unique_ptr<CatalogSession> session_;
  std::vector<std::string> statuses_;
  Clock::time_point now_ = Clock::time_point{} + 1h;
};

TEST_F(CatalogSessionTest, LoadSelectGroupAndTypeNarrowTheCount) {
  Start();
  EXPECT_EQ(statuses_.back(), "Data načtena.");
  EXPECT_TRUE(prompts_.Messages().empty());
  // All items: the second listing is not counted.
  EXPECT_EQ(Count(), 5);
  EXPECT_EQ(Session().view().outcome.count_caption, "Položky ceníku (5), Obrázky (0)");

  // A group without items of its own takes in its subgroups.
  Session().SelectGroup(kNaradi);
  EXPECT_EQ(Session().view().radio, GroupRadio::Groups);
  EXPECT_EQ(VisibleCodes(), (std::vector<std::string>{"1001", "1002", "1003"}));
  EXPECT_EQ(Session().view().outcome.count_caption,
            "Nářadí (3).  Zobrazeno zboží z podskupin (2).");

  // Typing waits for the delay, asks once whether to search everything (no: the group stays),
  // and folds diacritics.
  Type("zámeč");
  EXPECT_EQ(VisibleCodes(), std::vector<std::string>{"1001"});
  EXPECT_EQ(prompts_.CallsOf(FakePrompts::Kind::Question).size(), 1u);
  EXPECT_EQ(Session().view().outcome.count_caption,
            "Nářadí (Výběr 1/3).  Zobrazeno zboží z podskupin (2).");
  Type("kladivo");
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(prompts_.CallsOf(FakePrompts::Kind::Question).size(), 1u) << "asked only once";

  // Digits switch to the code button; Esc empties the box and shows the whole group again.
  Type("1003");
  EXPECT_EQ(Session().view().selected_button, 1);
  EXPECT_EQ(VisibleCodes(), std::vector<std::string>{"1003"});
  Session().ClearSearch();
  EXPECT_EQ(Session().view().search_text, "");
  EXPECT_EQ(Count(), 3);
}

TEST_F(CatalogSessionTest, AnsweringYesSearchesAllGoods) {
  prompts_.QueueAnswer(true);
  Start();
  Session().SelectGroup(kBarvy);
  Type("kladivo");
  EXPECT_EQ(Session().view().radio, GroupRadio::All);
  EXPECT_FALSE(Session().view().selected_node);
  EXPECT_EQ(VisibleCodes(), (std::vector<std::string>{"1001", "1002"}));
  // Out of the five items "Položky ceníku" counts, not the six records with the second listing.
  EXPECT_EQ(Session().view().outcome.count_caption, "Výběr z ceníku (2/5)");
}

// The window asks on the first key, before the text is taken: "Ano" shows all goods at once,
// and the search that follows asks nothing.
TEST_F(CatalogSessionTest, TheQuestionAskedBeforeTypingChecksAllItems) {
  Start();
  Session().SelectGroup(kBarvy);
  ASSERT_TRUE(Session().AllGoodsQuestionDue());
  prompts_.QueueAnswer(true);
  Session().AskAllGoodsBeforeTyping();
  EXPECT_FALSE(Session().AllGoodsQuestionDue());
  EXPECT_EQ(Session().view().radio, GroupRadio::All);
  EXPECT_EQ(Count(), 5);
  Type("kladivo");
  EXPECT_EQ(VisibleCodes(), (std::vector<std::string>{"1001", "1002"}));
  EXPECT_EQ(prompts_.CallsOf(FakePrompts::Kind::Question).size(), 1u);
}

TEST_F(CatalogSessionTest, RadioButtonsSelectTheirNodes) {
  Start();
  struct Case {
    GroupRadio radio;
    std::optional<int> node;
    std::vector<std::string> codes;
  };
  const std::vector<Case> cases = {
      {GroupRadio::Promotions, kAkce, {"1001"}},  // the second listing, shown in its group
      {GroupRadio::News, kNovinky, {}},
      {GroupRadio::Groups, kNaradi, {"1001", "1002", "1003"}},
      {GroupRadio::All, std::nullopt, {"1001", "1002", "1003", "1004", "1005"}},
  };
  for (const Case& c : cases) {
    Session().SelectRadio(c.radio);
    EXPECT_EQ(Session().view().radio, c.radio);
    EXPECT_EQ(Session().view().selected_node, c.node);
    EXPECT_EQ(VisibleCodes(), c.codes) << static_cast<int>(c.radio);
  }
  // An empty group shows the "not found" panel with the group texts.
  Session().SelectRadio(GroupRadio::News);
  EXPECT_FALSE(Session().view().outcome.show_grid);
  EXPECT_EQ(Session().view().outcome.not_found_caption,
            "Vybraná skupina neobsahuje žádné položky.");
  // Selecting the promotions node in the tree checks its radio button.
  Session().SelectGroup(kAkce);
  EXPECT_EQ(Session().view().radio, GroupRadio::Promotions);
  Session().SelectGroup(kPily);
  EXPECT_EQ(Session().view().radio, GroupRadio::Groups);
}

TEST_F(CatalogSessionTest, LegendStockAndListsCombine) {
  Start();
  Session().LegendClicked(0);  // Akce
  EXPECT_EQ(VisibleCodes(), (std::vector<std::string>{"1001", "1005"}));
  EXPECT_EQ(Session().legend()->Look(0).caption, ">> Akce <<");
  Session().LegendClicked(0);  // the active button again: no colour filter
  EXPECT_EQ(Count(), 5);
  // "Všechny legendy" marks every button; a second click takes them all back.
  Session().LegendToggleAll();
  EXPECT_EQ(Session().legend()->Look(1).caption, ">> Novinka <<");
  EXPECT_TRUE(Session().legend()->Look(0).active);
  Session().LegendToggleAll();
  EXPECT_FALSE(Session().legend()->Look(0).active);
  EXPECT_EQ(Count(), 5);

  Session().StockOnlyChanged(true);
  EXPECT_EQ(VisibleCodes(), (std::vector<std::string>{"1001", "1003", "1004"}));
  ASSERT_NE(Session().list_b(), nullptr);
  Session().ListBPicked(2);  // "Na objednávku": nothing of it is in stock
  EXPECT_EQ(Count(), 0);
  Session().StockOnlyChanged(false);
  EXPECT_EQ(VisibleCodes(), std::vector<std::string>{"1002"});

  // List A follows the codes the tree selection shows; Ctrl+A resets everything.
  Session().ListBPicked(0);
  Session().SelectGroup(kNaradi);
  EXPECT_EQ(Session().list_a()->Lines(),
            (std::vector<std::string>{"Vše", "Ekologické", "Česká výroba"}));
  Session().ListAPicked(1);
  EXPECT_EQ(VisibleCodes(), std::vector<std::string>{"1001"});
  EXPECT_EQ(Session().view().outcome.count_caption,
            "Nářadí, Ekologické (1).  "
            "Zobrazeno zboží z podskupin (2).");
  Session().ListBPicked(2);  // EKO is in stock, not on order
  EXPECT_EQ(VisibleCodes(), std::vector<std::string>{});
  Session().ResetLists();
  EXPECT_EQ(Session().view().radio, GroupRadio::All);
  EXPECT_EQ(Count(), 5);
}

TEST_F(CatalogSessionTest, GroupSearchSelectsAndKeepsItsHistory) {
  Start();
  EXPECT_EQ(Session().SearchGroups({.text = "pily"}, false), kPily);
  EXPECT_EQ(Session().view().selected_node, kPily);
  EXPECT_EQ(VisibleCodes(), std::vector<std::string>{"1003"});
  EXPECT_FALSE(Session().SearchGroups({.text = "pily"}, true));
  EXPECT_EQ(prompts_.Messages().back(), "Hledaná skupina nebyla nalezena.");

  SearchHistory written;
  written.Load(Cipher(), folder_);
  EXPECT_EQ(written.Texts(kGroupSection), std::vector<std::string>{"pily"});

  EXPECT_EQ(Session().SearchGoods({.text = "modr"}, false), std::optional<size_t>());
  Session().SelectRadio(GroupRadio::All);
  const auto found = Session().SearchGoods({.text = "modr"}, false);
  ASSERT_TRUE(found);
  EXPECT_EQ(Session().data().AsString("EAN"), "1005");
}

TEST_F(CatalogSessionTest, UnreadablePriceListIsAnErrorNotLoadedData) {
  struct Case {
    const char* name;
    bool container;  // false: a line with a bad number; true: no container at all
    std::string message;
    std::string language;  // the language whose own price list is damaged (a good z.dez beside)
  };
  const std::vector<Case> cases = {
      {"bad number", false, "", ""},
      {"not a container", true, "Chyba při otevírání dat.", ""},
      {"language file not a container", true, "Chyba při otevírání dat.", "EN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.SetLanguageCode(c.language);
    if (!c.language.empty()) {
      WriteList("z.dez", PriceLines());
      ASSERT_TRUE(
          text::WriteFileAtomic(root_ / "Data" / ("z_" + c.language + ".dez"), "neplatný").ok());
    } else if (c.container) {
      ASSERT_TRUE(text::WriteFileAtomic(root_ / "Data" / "z.dez", "neplatný obsah").ok());
    } else {
      auto lines = PriceLines();
      lines.insert(lines.begin() + 2, Line({{1, "2001"}, {2, "Vadný"}, {3, "11"}, {4, "x1"}}));
      WriteList("z.dez", lines);
    }
    session_.reset();
    prompts_.clear();
    statuses_.clear();
    Start();
    const auto errors = prompts_.CallsOf(FakePrompts::Kind::Typed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].type, text::MessageType::Error);
    if (!c.message.empty()) {
      EXPECT_EQ(errors[0].text, c.message);
    }
    EXPECT_EQ(std::count(statuses_.begin(), statuses_.end(), "Data načtena."), 0);
    // What was read before the fault is shown through the filter.
    EXPECT_EQ(Count(), static_cast<int64_t>(Session().data().VisibleRows().size()));
  }
}

// Damaged, empty and odd files: the catalogue shows what it can and every operation of the
// window still works on it.
TEST_F(CatalogSessionTest, DamagedOrEmptyFilesLeaveEveryOperationUsable) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    uint32_t rows;          // the price list's rows after loading
    int nodes;              // the group tree's nodes (0: none could be built)
    const char* message;    // the file named in the one message shown; null: nothing shown
  };
  auto damaged = [this](const char* file) {
    return [this, file] {
      ASSERT_TRUE(text::WriteFileAtomic(root_ / "Data" / file, "poškozeno").ok());
    };
  };
  const std::vector<Case> cases = {
      {"no price list", [this] { fs::remove(root_ / "Data" / "z.dez"); }, 0, 6, nullptr},
      {"empty price list", [this] { WriteList("z.dez", {}); }, 0, 6, nullptr},
      {"blank lines",
       [this] {
         WriteList("z.dez", {"", "¶¶¶", "¶"});
       },
       3, 6, nullptr},
      {"damaged tree", damaged("g.dez"), 6, 0, "g.dez"},
      {"damaged node data", damaged("gi.dez"), 6, 0, "gi.dez"},
      {"no node data", [this] { fs::remove(root_ / "Data" / "gi.dez"); }, 6, 0, "gi.dez"},
      {"tree deeper than its data",
       [this] {
         WriteList("g.dez", {"A", " B", "  C", "   D", "E"});
       },
       6, 5, nullptr},
      {"depth jump",
       [this] {
         WriteList("g.dez", {"A", "   B", "C"});
       },
       6, 1, nullptr},
      {"empty tree", [this] { WriteList("g.dez", {}); }, 6, 0, "g.dez"},
      {"odd configuration",
       [this] {
         supplier_.LoadFromList(tables::TINIStringList(
             {"[Klient]", "FiltrPocet=6", "Filtr1=¶NeniTakovePole¶3", "Filtr4=x", "JenSklademCB=1",
              "FiltrovatFiltr=1", "LegendaMaxRadek=0", "[Legenda]", "=", "bez barvy", "[Filtr]",
              "bez rovnítka", "=", "[Filtr2]"}));
       },
       6, 6, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session_.reset();
    prompts_.clear();
    WriteList("z.dez", PriceLines());
    WriteList("g.dez", {"Akce", "Novinky", "Nářadí", " Kladiva", " Pily", "Barvy"});
    WriteList("gi.dez", {"-2¶0¶5", "-1¶0¶5", "10¶0¶0", "11¶0¶5", "12¶0¶5", "20¶0¶5"});
    c.spoil();
    Session().CreateTables();
    Session().LoadPriceList();
    (void)Session().BuildGroupTree();
    Session().SetUpFilterAndLegend();
    EXPECT_EQ(Session().data().TotalRowCount(), c.rows);
    EXPECT_EQ(Session().groups().tree.Count(), c.nodes);
    if (c.message == nullptr) {
      EXPECT_TRUE(prompts_.calls().empty()) << prompts_.calls().front().text;
    } else {
      ASSERT_EQ(prompts_.calls().size(), 1u);
      const std::string& shown = prompts_.calls().front().text;
      EXPECT_NE(shown.find(std::string("Data/") + c.message + " nebyl nalezen nebo je poškozen"),
                std::string::npos)
          << shown;
    }
    for (int node : {-1, 0, 1, 2, 5, 99}) Session().SelectGroup(node);
    for (GroupRadio r :
         {GroupRadio::Promotions, GroupRadio::News, GroupRadio::Groups, GroupRadio::All}) {
      Session().SelectRadio(r);
    }
    Type("<100");
    Type("kladivo");
    Session().SearchEnter();
    for (int b : {-1, 0, 5, 9}) Session().SearchButtonClicked(b);
    for (int l : {-1, 0, 1, 7}) Session().LegendClicked(l);
    Session().LegendToggleAll();
    Session().StockOnlyChanged(true);
    for (size_t l : {size_t{0}, size_t{1}, size_t{9}}) {
      Session().ListAPicked(l);
      Session().ListBPicked(l);
    }
    Session().ResetLists();
    (void)Session().SearchGroups({.text = "a"}, false);
    (void)Session().SearchGroups({.text = "a"}, true);
    (void)Session().SearchGoods({.text = "1", .start_point = 2}, false);
    (void)Session().SearchGoods({.text = "1"}, true);
    EXPECT_EQ(Count(), static_cast<int64_t>(Session().data().VisibleRows().size()));
  }
}

// List A offers the codes of the selected group; picking one of them, typing or a legend button
// narrows the grid but not the list, so that another code can be picked directly. `VseR` offers
// every code again.
TEST_F(CatalogSessionTest, ListAFollowsTheTreeNotItsOwnPick) {
  Start();
  const std::vector<std::string> naradi = {"Vše", "Ekologické", "Česká výroba"};
  Session().SelectGroup(kNaradi);
  EXPECT_EQ(Session().list_a()->Lines(), naradi);
  Session().ListAPicked(1);
  EXPECT_EQ(VisibleCodes(), std::vector<std::string>{"1001"});
  EXPECT_EQ(Session().list_a()->Lines(), naradi);
  Session().ListAPicked(2);
  EXPECT_EQ(VisibleCodes(), std::vector<std::string>{"1002"});
  EXPECT_EQ(Session().view().list_a_line, 2u);
  Session().ListAPicked(0);
  Type("pila");
  EXPECT_EQ(VisibleCodes(), std::vector<std::string>{"1003"});
  EXPECT_EQ(Session().list_a()->Lines(), naradi);

  Session().SelectGroup(kBarvy);  // no item of it has a code
  EXPECT_EQ(Session().list_a()->Lines(), std::vector<std::string>{"Vše"});
  Session().SelectRadio(GroupRadio::All);
  EXPECT_EQ(Session().list_a()->Lines(), naradi);
}

// The side tables keep a Klient's own rows: the customer id comes from the settings.
TEST_F(CatalogSessionTest, KlientPaymentMethodsAreTheCustomersOwn) {
  supplier_.LoadFromList(tables::TINIStringList({"[Klient]", "ExtraZUKlient=1"}));
  ASSERT_TRUE(settings_.WriteString("Odberatel", "ID", "C1").ok());
  tables::MemTable zu;
  std::vector<tables::FieldDef> fields(3);
  const char* names[] = {"id_odberatele", "id_zu", "nazev_zu"};
  for (size_t f = 0; f < fields.size(); ++f) {
    fields[f].name = names[f];
    fields[f].size = 30;
  }
  ASSERT_TRUE(zu.AddFields(std::move(fields)).ok());
  for (const auto& [customer, code] : std::vector<std::pair<std::string, std::string>>{
           {"C1", "HOT"}, {"C2", "KAR"}, {"", "DOB"}, {"C1", "PRE"}}) {
    ASSERT_TRUE(zu.Append().ok());
    ASSERT_TRUE(zu.SetValue(0, tables::Value{customer}).ok());
    ASSERT_TRUE(zu.SetValue(1, tables::Value{code}).ok());
    ASSERT_TRUE(zu.SetValue(2, tables::Value{"Způsob " + code}).ok());
    ASSERT_TRUE(zu.Post().ok());
  }
  ASSERT_TRUE(tables::SaveTableToZipSecureFile(Cipher(), zu, root_ / "Data" / "ZpUhrady.dez").ok());
  Start();
  EXPECT_TRUE(prompts_.Messages().empty());
  const tables::MemTable& loaded = Session().tables().zu_data;
  std::vector<std::string> codes;
  for (uint32_t row : loaded.VisibleRows()) codes.push_back(loaded.TextAt(row, 1));
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<std::string>{"HOT", "PRE"}));
}

// "Prohledat pole: Dlouhý popis" finds an item by its description in the current language.
TEST_F(CatalogSessionTest, GoodsSearchInLongDescriptionsUsesTheLanguage) {
  supplier_.LoadFromList(tables::TINIStringList({"[Klient]", "DlouhePopisky=1"}));
  tables::MemTable dp;
  std::vector<tables::FieldDef> fields(3);
  const char* names[] = {"ean", "jazyk", "TEXT"};
  for (size_t f = 0; f < fields.size(); ++f) {
    fields[f].name = names[f];
    fields[f].size = 200;
  }
  ASSERT_TRUE(dp.AddFields(std::move(fields)).ok());
  for (const auto& [ean, language, text] :
       std::vector<std::array<std::string, 3>>{{"1004", "en", "white paint"},
                                               {"1005", "cz", "Odstín nebeská modř"},
                                               {"1003", "cz", "Pilka na dřevo, nebeská rukojeť"},
                                               {"1005", "cz", "druhý popis se nepočítá"}}) {
    ASSERT_TRUE(dp.Append().ok());
    ASSERT_TRUE(dp.SetValue(0, tables::Value{ean}).ok());
    ASSERT_TRUE(dp.SetValue(1, tables::Value{language}).ok());
    ASSERT_TRUE(dp.SetValue(2, tables::Value{text}).ok());
    ASSERT_TRUE(dp.Post().ok());
  }
  ASSERT_TRUE(tables::SaveTableToZipSecureFile(Cipher(), dp, root_ / "Data" / "dp.dez").ok());
  Start();
  const SearchRequest request{.text = "nebeska", .field = GoodsField::LongDescription};
  std::vector<std::string> found;
  for (bool next : {false, true, true}) {
    if (Session().SearchGoods(request, next)) found.push_back(Session().data().AsString("EAN"));
  }
  // In name order: Barva modrá before Pila ocaska; then nothing more.
  EXPECT_EQ(found, (std::vector<std::string>{"1005", "1003"}));
  EXPECT_FALSE(
      Session().SearchGoods({.text = "white", .field = GoodsField::LongDescription}, false));
  EXPECT_FALSE(
      Session().SearchGoods({.text = "druhy", .field = GoodsField::LongDescription}, false));
}

}  // namespace
}  // namespace mirvo::catalog

namespace mirvo::catalog {
namespace {

// Letters outside the Czech folding list: the keyword columns hold their upper case, and typing
// them in any case finds the item, from the loaded files through the filter.
TEST_F(CatalogSessionTest, LettersOutsideTheCzechFoldingAreFoundInAnyCase) {
  WriteList("z.dez",
            {Line({{1, "2001"}, {2, "Würth šroub"}, {3, "11"}, {5, "21"}, {6, "10"}, {22, "vrut"}}),
             Line({{1, "2002"}, {2, "Mapa"}, {3, "11"}, {5, "21"}, {6, "20"}, {22, "Łódź plán"}}),
             Line({{1, "2003"}, {2, "Kľúč ĺ"}, {3, "11"}, {5, "21"}, {6, "30"}, {22, "kľúč"}}),
             Line({{1, "2004"}, {2, "óda"}, {3, "11"}, {5, "21"}, {6, "40"}, {22, "ąęść"}})});
  Start();
  ASSERT_EQ(Count(), 4);
  std::map<std::string, std::string> keywords;
  auto& data = Session().data();
  for (uint32_t row : data.VisibleRows())
    keywords[data.TextAt(row, kEAN)] = data.TextAt(row, kNAZEV_KW);
  EXPECT_EQ(keywords["2001"], "WÜRTH SROUB VRUT");
  EXPECT_EQ(keywords["2002"], "MAPA ŁODŹ PLAN");
  // "ľ", "ú" and "č" are on the Czech folding list, "ĺ" is not.
  EXPECT_EQ(keywords["2003"], "KLUC Ĺ KLUC");
  EXPECT_EQ(keywords["2004"], "ODA ĄĘŚĆ");

  const struct {
    const char* typed;
    std::vector<std::string> found;
  } cases[] = {
      {"würth", {"2001"}}, {"WÜRTH", {"2001"}}, {"Würth šroub", {"2001"}},
      {"łódź", {"2002"}},  {"ŁÓDŹ", {"2002"}},  {"ĺ", {"2003"}},
      {"ľúč", {"2003"}},   {"Ąęść", {"2004"}},  {"wurth", {}},
  };
  for (const auto& c : cases) {
    Type(c.typed);
    EXPECT_EQ(VisibleCodes(), c.found) << c.typed;
  }
}

// "SelectFirst" moves to the first found item after every search event: typing, a search button
// and the stock check box alike; without it the current item stays.
TEST_F(CatalogSessionTest, SelectFirstAfterEverySearchEvent) {
  const std::vector<std::pair<const char*, std::function<void(CatalogSession&)>>> events = {
      {"stock box", [](CatalogSession& s) { s.StockOnlyChanged(true); }},
      {"search button", [](CatalogSession& s) { s.SearchButtonClicked(0); }},
  };
  for (const bool select_first : {true, false}) {
    for (const auto& [what, event] : events) {
      SCOPED_TRACE(std::string(what) + (select_first ? " with SelectFirst" : " without"));
      ASSERT_TRUE(settings_.WriteString("Setup", "SelectFirst", select_first ? "1" : "0").ok());
      session_.reset();
      Start();
      Type("a");
      auto& data = Session().data();
      ASSERT_GE(data.VisibleRows().size(), 2u);
      data.Last();
      const auto last = data.CurrentRow();
      event(Session());
      ASSERT_TRUE(data.CurrentRow());
      if (select_first) {
        EXPECT_EQ(*data.CurrentRow(), data.VisibleRows().front());
      } else {
        EXPECT_EQ(data.CurrentRow(), last);
      }
    }
  }
}

// A dealer's price list follows the dealer's rules from the first load: the profile's own
// discount is a customer's and does not apply before a customer is chosen.
TEST_F(CatalogSessionTest, DealerPricesFollowTheDealersRulesFromTheStart) {
  profile_.LoadFromList(tables::TINIStringList({"Sleva=10"}));
  // A dealer's prices come from the band list, one line per price-list line.
  WriteList("p.dez", {"250", "300", "199,5", "120", "130", "250"});
  const struct {
    config::Role role;
    double cena_s;
  } cases[] = {{config::Role::Klient, 225}, {config::Role::Dealer, 250}};
  for (const auto& c : cases) {
    role_ = c.role;
    session_.reset();
    Start();
    auto& data = Session().data();
    bool seen = false;
    for (uint32_t row : data.VisibleRows()) {
      if (data.TextAt(row, kEAN) != "1001") continue;
      EXPECT_DOUBLE_EQ(data.NumberAt(row, kCenaS), c.cena_s) << static_cast<int>(c.role);
      seen = true;
    }
    EXPECT_TRUE(seen);
  }
}

// The catalogue decides the grid's columns: without VAT the price list holds net prices in
// `SDPH` and 0 in `DPH`, so those columns are left out rather than shown as prices with VAT;
// the price column reads `CenaE` and keeps its stored width under "Cena".
TEST_F(CatalogSessionTest, GridColumnsLeaveOutVatColumnsWithoutVat) {
  const struct {
    const char* mena_dph;
    config::Role role;
    const char* vat_column;  // the description of column 4
    std::vector<std::string> fields;
  } cases[] = {
      {"1", config::Role::Klient, "SDPH¶S DPH¶60¶1¶0", {"EAN", "Nazev", "CenaE", "SDPH", "DPH"}},
      {"0", config::Role::Klient, "SDPH¶S DPH¶60¶1¶0", {"EAN", "Nazev", "CenaE"}},
      {"1",
       config::Role::Dealer,
       "sdph¶S DPH¶60¶0¶1",
       {"Nazev", "CenaE", "sdph", "Text4=%CenaE%*2"}},
      {"0", config::Role::Dealer, "sdph¶S DPH¶60¶0¶1", {"Nazev", "CenaE", "Text4=%CenaE%*2"}},
  };
  const std::vector<std::string> fixture = supplier_.All().Lines();
  for (const auto& c : cases) {
    std::vector<std::string> lines = fixture;
    // The Klient section comes first in the fixture: the switch goes right after its header.
    lines.insert(lines.begin() + 1, std::string("MenaDPH=") + c.mena_dph);
    lines.insert(lines.end(),
                 {"[Fields]", "FieldCount=6", "Field1=EAN¶Kód¶80¶1¶0", "Field2=Nazev¶Název¶200¶1¶1",
                  "Field3=Cena¶Cena¶60¶1¶1", std::string("Field4=") + c.vat_column,
                  "Field5=DPH¶DPH¶30¶1¶0", "Field6=Text4=%CenaE%*2¶Dvojnásobek¶60¶0¶1"});
    supplier_.LoadFromList(tables::TINIStringList(std::move(lines)));
    role_ = c.role;
    session_.reset();
    Start();
    std::vector<std::string> fields;
    for (const auto& column : Session().PriceGridColumns()) fields.push_back(column.field);
    EXPECT_EQ(fields, c.fields) << c.mena_dph << " " << static_cast<int>(c.role);
    const auto columns = Session().PriceGridColumns();
    const auto price = std::find_if(columns.begin(), columns.end(),
                                    [](const auto& column) { return column.field == "CenaE"; });
    ASSERT_NE(price, columns.end());
    EXPECT_EQ(price->width_key, "Cena");
  }
}

// `LegendaHideA`: the profile's `SkrytLegendu` is where the bar starts; the customer's choice
// is written to mirvo.ini and wins at the next start.
TEST_F(CatalogSessionTest, TheCustomerHidesAndShowsTheLegend) {
  for (const bool hidden_by_profile : {false, true}) {
    ASSERT_TRUE(settings_.DeleteKey("Setup", "SkrytLegendu").ok());
    profile_.LoadFromList(tables::TINIStringList({hidden_by_profile ? "SkrytLegendu=1" : ""}));
    session_.reset();
    Start();
    EXPECT_EQ(Session().legend_visible(), !hidden_by_profile);
    EXPECT_EQ(Session().LegendToggleCaption(),
              hidden_by_profile ? "Zobrazit panel s legendou" : "Skrýt panel s legendou");

    Session().ToggleLegend();
    EXPECT_EQ(Session().legend_visible(), hidden_by_profile);
    EXPECT_EQ(Session().LegendToggleCaption(),
              hidden_by_profile ? "Skrýt panel s legendou" : "Zobrazit panel s legendou");
    EXPECT_EQ(settings_.ReadString("Setup", "SkrytLegendu"), hidden_by_profile ? "0" : "1");

    // The next start keeps the customer's choice over the profile's.
    session_.reset();
    Start();
    EXPECT_EQ(Session().legend_visible(), hidden_by_profile);
  }
  // Hiding the bar ends its colour filter.
  ASSERT_TRUE(Session().legend_visible());
  Session().LegendClicked(0);
  ASSERT_EQ(Count(), 2);
  Session().ToggleLegend();
  EXPECT_FALSE(Session().legend()->active());
  EXPECT_EQ(Count(), 5);
}

}  // namespace
}  // namespace mirvo::catalog
