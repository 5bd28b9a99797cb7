// Loading the price list from sealed files in a throw-away program folder: line parsing, expiry
// with the band lines kept in step, the price choice, stock, pictures, configured columns,
// repricing and the customer price list.
#include "catalog/price_list_loader.h"

#include <cmath>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "config/program_folder.h"
#include "support/fake_prompts.h"
#include "support/temp_files.h"
#include "tables/table_file.h"
#include "text/fields.h"
#include "text/files.h"

namespace mirvo::catalog {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakePrompts;

// A single function-local instance built from a fixed passphrase; every file the tests seal is
// read back by the loader with this same instance, so the sealing and the opening match.
const securefile::SecureFiles& Cipher() {
  static const securefile::SecureFiles files("test passphrase of the catalogue tests");
  return files;
}

// A price-list line from column number -> text; columns not given are empty, and the line ends
// after the highest column given.
std::string Line(const std::map<int, std::string>& columns) {
  // An empty map still counts as one empty column, so it gives an empty line rather than nothing.
  // Columns are numbered from 1, and {1:"A1", 2:"x"} gives "A1¶x".
  const int last = columns.empty() ? 1 : columns.rbegin()->first;
  std::string out;
  for (int n = 1; n <= last; ++n) {
    // The pilcrow goes before every column except the first, so a line with N columns has N-1
    // separators, and any gap column stays as an empty field.
    if (n > 1) out += text::kPilcrow;
    if (auto it = columns.find(n); it != columns.end()) out += it->second;
  }
  return out;
}

class PriceListTest : public ::testing::Test {
 protected:
  // Sealed lists and tables go into Data and pictures into Pic. Today is fixed so that the expiry
  // and date cases give the same result on every run.
  PriceListTest() {
    fs::create_directories(root_ / "Data");
    fs::create_directories(root_ / "Pic");
    context_.settings.today = 2026y / 6 / 15;
    context_.settings.picture_folder = root_ / "Pic";
  }

  // An ASSERT that fails inside a void helper only leaves the helper; the test goes on and then
  // fails on whatever it loads.
  void WriteList(const std::string& name, const std::vector<std::string>& lines) {
    ASSERT_TRUE(Cipher().SaveListToZipSecureFile(lines, root_ / "Data" / name).ok());
  }
  // Each row's values are set by position, so they must follow the order of fields; every row goes
  // through Append, then the values, then Post before the table is sealed.
  void WriteTable(const fs::path& file, std::vector<tables::FieldDef> fields,
                  const std::vector<std::vector<tables::Value>>& rows) {
    tables::MemTable t;
    ASSERT_TRUE(t.AddFields(std::move(fields)).ok());
    for (const auto& row : rows) {
      ASSERT_TRUE(t.Append().ok());
      for (size_t f = 0; f < row.size(); ++f)
        ASSERT_TRUE(t.SetValue(static_cast<int>(f), row[f]).ok());
      ASSERT_TRUE(t.Post().ok());
    }
    ASSERT_TRUE(tables::SaveTableToZipSecureFile(Cipher(), t, file).ok());
  }
  static tables::FieldDef TextField(const char* name) {
    tables::FieldDef d;
    d.name = name;
    d.size = 30;
    return d;
  }
  static tables::FieldDef FloatField(const char* name) {
    tables::FieldDef d;
    d.name = name;
    d.type = tables::FieldType::Float;
    return d;
  }

  // The three steps run in this order every time: tables, then side tables such as stock and
  // customer prices, then the price list. Tests call Load again after changing settings or files
  // and expect a fresh result.
  LoadResult Load() {
    CreatePriceTables(context_, tables_);
    LoadSideTables(context_, tables_, state_);
    return LoadPriceList(context_, tables_, state_);
  }

  // The loaded records in file order (the grid sorts by name).
  std::vector<uint32_t> RowsInIndexOrder() const {
    // Index numbers the lines that survive expiry with no gaps from 0, so sorting row numbers by
    // it gives the file order of the kept lines.
    std::vector<uint32_t> rows(tables_.data.TotalRowCount());
    for (uint32_t r = 0; r < rows.size(); ++r) rows[r] = r;
    std::sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
      return tables_.data.NumberAt(a, kIndex) < tables_.data.NumberAt(b, kIndex);
    });
    return rows;
  }
  double Num(uint32_t row, int field) const { return tables_.data.NumberAt(row, field); }
  std::string Text(uint32_t row, int field) const { return tables_.data.TextAt(row, field); }

  // Members are built in the order they are declared: temp_ must come before root_, which refers
  // to its path, and before folder_ and context_, which use root_.
  mirvo::testing::TempDir temp_{"mirvo-catalog"};
  const fs::path& root_ = temp_.path();
  config::ProgramFolder folder_{root_};
  text::MessageCatalogue messages_;
  FakePrompts prompts_;
  // Tests change context_.settings directly before calling Load or RepriceFromBands.
  PriceListContext context_{Cipher(), folder_, messages_, prompts_};
  PriceTables tables_;
  PriceListState state_;
};

using LoaderTest = PriceListTest;

// Strict columns such as 4 and 7 read decimal commas ("1,5" gives 1.5). Tolerant columns such as
// 5, 21, 45 and 46 also read a point, and turn anything unreadable into 0.
TEST_F(LoaderTest, ShortLinesStrictAndTolerantColumns) {
  WriteList("z.dez", {
                         Line({{1, "A1"}, {2, "Krátký"}}),
                         Line({{1, "A2"},
                               {2, "Čárka"},
                               {4, "1,5"},
                               {5, "21.5"},
                               {7, "3,25"},
                               {21, "99.5"},
                               {45, "1.25"},
                               {46, "x"}}),
                         Line({{1, "A3"},
                               {2, "Celé"},
                               {4, "12"},
                               {5, "nic"},
                               {15, "7"},
                               {17, "a~b"},
                               {22, "klíčová slova"},
                               {37, "5"},
                               {47, "V1"}}),
                     });
  const LoadResult r = Load();
  ASSERT_EQ(r.outcome, LoadOutcome::Loaded);
  ASSERT_EQ(r.records, 3);
  const auto rows = RowsInIndexOrder();
  EXPECT_EQ(Text(rows[0], kNazev), "Krátký");
  // Columns missing from a short line count as empty: the package size is 0 and no picture is
  // marked as loaded.
  EXPECT_EQ(Num(rows[0], kBaleni), 0);
  EXPECT_EQ(Text(rows[0], kPicLoaded), "0");
  EXPECT_EQ(Num(rows[1], kBaleni), 1.5);
  EXPECT_EQ(Num(rows[1], kDPH), 21.5);  // tolerant: a point is read
  EXPECT_EQ(Num(rows[1], kKs), 3.25);
  EXPECT_EQ(Num(rows[1], kPuvCena), 99.5);
  EXPECT_EQ(Num(rows[1], kMinimalniCena), 1.25);
  EXPECT_EQ(Num(rows[1], kMaximalniCena), 0);  // tolerant: unreadable is 0
  EXPECT_EQ(Num(rows[2], kDPH), 0);
  // Column 15 is stored negated: 7 becomes -7.
  EXPECT_EQ(Num(rows[2], kPriorita), -7);
  // A tilde in the note becomes a CRLF line break.
  EXPECT_EQ(Text(rows[2], kPoznamka), "a\r\nb");
  // Keywords are stored in upper case without accents, and the name-plus-keywords field joins the
  // name and keywords in the same form with a space.
  EXPECT_EQ(Text(rows[2], kKW), "KLICOVA SLOVA");
  EXPECT_EQ(Text(rows[2], kNAZEV_KW), "CELE KLICOVA SLOVA");
  EXPECT_EQ(Num(rows[2], kINT1), 5);
  EXPECT_EQ(Text(rows[2], kVidetPolozkuOdb), "V1");
  EXPECT_TRUE(state_.data_loaded);
  EXPECT_TRUE(prompts_.Messages().empty());
}

struct BadValueCase {
  int column;
  const char* value;
};
// Adds a column and a bad value to the fixture; each case sets one column that its conversion
// refuses.
class BadValueTest : public LoaderTest, public ::testing::WithParamInterface<BadValueCase> {};

// The good first line is loaded, the bad second one stops the walk, so the third is never read.
// The error goes through the typed prompt as an Error, and the line number in it is 1 for the
// second line, so lines are counted from 0.
TEST_P(BadValueTest, StrictColumnStopsTheWalkAndIsReportedAsAnError) {
  WriteList("z.dez", {Line({{1, "A1"}, {2, "Dobrý"}}),
                      Line({{1, "A2"}, {2, "Špatný"}, {GetParam().column, GetParam().value}}),
                      Line({{1, "A3"}, {2, "Nenačtený"}})});
  const LoadResult r = Load();
  EXPECT_EQ(r.outcome, LoadOutcome::BadNumber);
  EXPECT_EQ(r.records, 1);
  const auto typed = prompts_.CallsOf(FakePrompts::Kind::Typed);
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_EQ(typed[0].type, text::MessageType::Error);
  EXPECT_NE(typed[0].text.find("Chyba ceníku na řádku:1"), std::string::npos);
}

// A point in a comma column (4, 7, 27), a fraction in column 37, and words or signs in 4, 18, 26
// and 42 are all refused.
INSTANTIATE_TEST_SUITE_P(Cases, BadValueTest,
                         ::testing::Values(BadValueCase{4, "1.5"}, BadValueCase{4, "abc"},
                                           BadValueCase{7, "2.0"}, BadValueCase{18, "x"},
                                           BadValueCase{26, "ano"}, BadValueCase{27, "1.1"},
                                           BadValueCase{37, "1,5"}, BadValueCase{42, "?"}));

// Of two columns that do not convert, the one converted first is reported: the price block
// (the base price 6, then NeSleva 26 and the stock 7) before the other columns.
struct TwoBadColumnsCase {
  std::map<int, std::string> columns;
  int reported;
};
class TwoBadColumnsTest : public LoaderTest,
                          public ::testing::WithParamInterface<TwoBadColumnsCase> {};

// emplace does not overwrite, and no case gives column 1, so the item code is always "A1". The
// message names the column by its 1-based number, as in Line.
TEST_P(TwoBadColumnsTest, ReportsTheColumnConvertedFirst) {
  std::map<int, std::string> columns = GetParam().columns;
  columns.emplace(1, "A1");
  WriteList("z.dez", {Line(columns)});  // no band lines: a Klient's price is column 6
  const LoadResult r = Load();
  ASSERT_EQ(r.outcome, LoadOutcome::BadNumber);
  EXPECT_NE(r.message.find("(sloupec " + std::to_string(GetParam().reported) + ")."),
            std::string::npos)
      << r.message;
}

// The cases fix this order: 4 before 6, 6 before 18, 26 before 7, 7 before 18 and 42 before 44.
INSTANTIATE_TEST_SUITE_P(Cases, TwoBadColumnsTest,
                         ::testing::Values(TwoBadColumnsCase{{{4, "x"}, {6, "1.5"}}, 4},
                                           TwoBadColumnsCase{{{6, "1.5"}, {18, "x"}}, 6},
                                           TwoBadColumnsCase{{{7, "x"}, {26, "x"}}, 26},
                                           TwoBadColumnsCase{{{7, "x"}, {18, "x"}}, 7},
                                           TwoBadColumnsCase{{{44, "x"}, {42, "x"}}, 42}));

// Column 10 is the first day and column 11 the last day, both inclusive: a line that starts and
// ends today stays. p.dez has one band line for each price-list line, so dropping A and C also
// drops "10" and "30", and B and D keep their own bands, 20 and 40.
TEST_F(LoaderTest, ExpiredLinesAreRemovedWithTheirBandLines) {
  WriteList("z.dez", {
                         Line({{1, "A"}, {2, "a"}, {11, "14.6.2026"}}),  // ended yesterday
                         Line({{1, "B"}, {2, "b"}, {10, "15.6.2026"}, {11, "15.6.2026"}}),
                         Line({{1, "C"}, {2, "c"}, {10, "16.6.2026"}}),  // starts tomorrow
                         Line({{1, "D"}, {2, "d"}}),
                     });
  WriteList("p.dez", {"10", "20", "30", "40"});
  const LoadResult r = Load();
  ASSERT_EQ(r.outcome, LoadOutcome::Loaded);
  const auto rows = RowsInIndexOrder();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Text(rows[0], kEAN), "B");
  // Index is renumbered after the removal, so it gives 0 and 1 and not the original positions 1
  // and 3.
  EXPECT_EQ(Num(rows[0], kIndex), 0);
  EXPECT_EQ(Num(rows[0], kCena), 20);
  EXPECT_EQ(Text(rows[1], kEAN), "D");
  EXPECT_EQ(Num(rows[1], kIndex), 1);
  EXPECT_EQ(Num(rows[1], kCena), 40);
  EXPECT_EQ(state_.price_lines.size(), 2u);
  EXPECT_EQ(state_.band_lines, (std::vector<std::string>{"20", "40"}));
  EXPECT_EQ(state_.picture_states.size(), 2u);
}

// A date that does not read stops the walk just as a bad number does. It is reported as a plain
// message that starts with the 0-based line number, a CRLF and the line's text.
TEST_F(LoaderTest, ABadDateStopsTheWalkWithTheLineShown) {
  WriteList("z.dez", {Line({{1, "A"}, {2, "a"}}), Line({{1, "B"}, {2, "b"}, {11, "31.2.2026x"}}),
                      Line({{1, "C"}, {2, "c"}})});
  const LoadResult r = Load();
  EXPECT_EQ(r.outcome, LoadOutcome::BadDate);
  EXPECT_EQ(r.records, 1);
  const auto messages = prompts_.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Chyba ceníku na řádku:1\r\nB", 0), 0u);
}

// One row of the price matrix: the role, whether customer prices in cenyL.dez apply, whether a
// missing customer price falls back to the band, the p.dez line, extra columns, discount in
// percent and exchange rate, then the expected Cena, CenaS, CenaE, SDPH and background colour.
struct PriceCase {
  const char* name;
  config::Role role;
  bool customer_prices;
  bool offline_fallback;
  std::vector<std::string> ceny;  // cenyL.dez
  std::string band;               // p.dez line
  std::map<int, std::string> columns;
  double discount;
  double kurz;
  double cena, cena_s, cena_e, sdph;
  const char* colour;
};

class PriceChoiceTest : public LoaderTest, public ::testing::WithParamInterface<PriceCase> {};

// Every case uses item X1, background column 14 "clLime" as the default colour and price band 2,
// so only a customer price with a colour changes the colour.
TEST_P(PriceChoiceTest, ChoosesPriceAndColour) {
  const PriceCase& c = GetParam();
  auto columns = c.columns;
  columns[1] = "X1";
  columns[2] = "Zboží";
  columns[14] = "clLime";
  WriteList("z.dez", {Line(columns)});
  if (!c.band.empty()) WriteList("p.dez", {c.band});
  WriteList("cenyL.dez", c.ceny);
  context_.settings.role = c.role;
  context_.settings.price_band = 2;
  context_.settings.customer_prices = c.customer_prices;
  context_.settings.offline_fallback = c.offline_fallback;
  context_.settings.customer_discount = c.discount;
  context_.settings.mena_kurz = c.kurz;
  ASSERT_EQ(Load().outcome, LoadOutcome::Loaded);
  ASSERT_EQ(tables_.data.TotalRowCount(), 1u);
  EXPECT_DOUBLE_EQ(Num(0, kCena), c.cena);
  EXPECT_DOUBLE_EQ(Num(0, kCenaS), c.cena_s);
  EXPECT_DOUBLE_EQ(Num(0, kCenaE), c.cena_e);
  EXPECT_DOUBLE_EQ(Num(0, kSDPH), c.sdph);
  EXPECT_EQ(Text(0, kBarvaPozadi), c.colour);
}

const config::Role K = config::Role::Klient;
const config::Role D = config::Role::Dealer;

// From the cases: a Klient takes the first band field and a Dealer takes field 2 ("10¶20¶30" gives
// 20). A band of zero or below, or a missing field, gives 0. CenaS is Cena less the discount (200
// less 10% is 180) unless column 26 is set. CenaE is CenaS divided by the rate (250 / 25 is 10),
// and SDPH adds VAT (10 * 1.21 is 12.1). A reward item (column 20) ignores customer prices and
// gets no VAT: 40 / 2 gives both CenaE and SDPH 20.
INSTANTIATE_TEST_SUITE_P(
    Matrix, PriceChoiceTest,
    ::testing::Values(
        PriceCase{"klient band line",
                  K,
                  false,
                  false,
                  {},
                  "100",
                  {{5, "21"}},
                  0,
                  1,
                  100,
                  100,
                  100,
                  121,
                  "clLime"},
        PriceCase{"klient column 6",
                  K,
                  false,
                  false,
                  {},
                  "",
                  {{6, "80,5"}},
                  0,
                  1,
                  80.5,
                  80.5,
                  80.5,
                  80.5,
                  "clLime"},
        PriceCase{
            "dealer band 2", D, false, false, {}, "10¶20¶30", {}, 0, 1, 20, 20, 20, 20, "clLime"},
        PriceCase{"band zero", K, false, false, {}, "0", {}, 0, 1, 0, 0, 0, 0, "clLime"},
        PriceCase{"band negative", K, false, false, {}, "-5", {}, 0, 1, 0, 0, 0, 0, "clLime"},
        PriceCase{"dealer band empty", D, false, false, {}, "10", {}, 0, 1, 0, 0, 0, 0, "clLime"},
        PriceCase{"customer price hit",
                  K,
                  true,
                  false,
                  {"X1=55,5;clRed"},
                  "100",
                  {},
                  0,
                  1,
                  55.5,
                  55.5,
                  55.5,
                  55.5,
                  "clRed"},
        PriceCase{"customer price without colour",
                  K,
                  true,
                  false,
                  {"X1=55"},
                  "100",
                  {},
                  0,
                  1,
                  55,
                  55,
                  55,
                  55,
                  "clLime"},
        PriceCase{"customer price miss",
                  K,
                  true,
                  false,
                  {"X0=1;clRed"},
                  "100",
                  {},
                  0,
                  1,
                  0,
                  0,
                  0,
                  0,
                  "clLime"},
        PriceCase{"miss with offline fallback",
                  K,
                  true,
                  true,
                  {"X0=1"},
                  "100",
                  {},
                  0,
                  1,
                  100,
                  100,
                  100,
                  100,
                  "clLime"},
        PriceCase{"hit with fallback keeps colour",
                  K,
                  true,
                  true,
                  {"X1=7;clRed"},
                  "100",
                  {},
                  0,
                  1,
                  7,
                  7,
                  7,
                  7,
                  "clRed"},
        PriceCase{"reward ignores customer prices",
                  K,
                  true,
                  false,
                  {"X1=7"},
                  "40",
                  {{5, "21"}, {20, "1"}},
                  0,
                  2,
                  40,
                  40,
                  20,
                  20,
                  "clLime"},
        PriceCase{"discount", K, false, false, {}, "200", {}, 10, 1, 200, 180, 180, 180, "clLime"},
        PriceCase{"NeSleva",
                  K,
                  false,
                  false,
                  {},
                  "200",
                  {{26, "1"}},
                  10,
                  1,
                  200,
                  200,
                  200,
                  200,
                  "clLime"},
        PriceCase{"exchange rate",
                  K,
                  false,
                  false,
                  {},
                  "250",
                  {{5, "21"}},
                  0,
                  25,
                  250,
                  250,
                  10,
                  12.1,
                  "clLime"}),
    [](const ::testing::TestParamInfo<PriceCase>& param_info) {
      // gtest accepts only letters, digits and underscores in parameter names, so "klient band
      // line" becomes "klient_band_line".
      std::string name = param_info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// The stock table has a row only for A. Being newer than z.dez, it replaces column 7 for every
// item: A gets 12.5, and B, which it does not list, gets 0 rather than 6.
TEST_F(LoaderTest, StockComesFromANewerStockFile) {
  WriteList("z.dez", {Line({{1, "A"}, {2, "a"}, {7, "5"}}), Line({{1, "B"}, {2, "b"}, {7, "6"}})});
  const fs::path stavy = root_ / "Data" / "stavy.dez";
  WriteTable(stavy, {TextField("ID_ZBOZI"), FloatField("Mnozstvi")},
             {{tables::Value{std::string("A")}, tables::Value{12.5}}});
  // The newer and older cases differ only by the file times; they set them ten seconds either side
  // of z.dez.
  fs::last_write_time(stavy, fs::last_write_time(root_ / "Data" / "z.dez") + 10s);
  ASSERT_EQ(Load().outcome, LoadOutcome::Loaded);
  const auto rows = RowsInIndexOrder();
  EXPECT_EQ(Num(rows[0], kKs), 12.5);
  EXPECT_EQ(Num(rows[1], kKs), 0);  // unknown in the stock file
  // An older stock file is not used.
  fs::last_write_time(stavy, fs::last_write_time(root_ / "Data" / "z.dez") - 10s);
  ASSERT_EQ(Load().outcome, LoadOutcome::Loaded);
  EXPECT_EQ(Num(RowsInIndexOrder()[1], kKs), 6);
}

TEST_F(LoaderTest, PictureStates) {
  mirvo::testing::WriteFile(root_ / "Pic" / "p1.jpg", "x");
  mirvo::testing::WriteFile(root_ / "Pic" / "p2.jpg", "x");
  // Column 16 holds the server's picture time, compared with the DOS date-time of the picture file
  // in Pic named after the item code.
  const int64_t local = text::ToDosDateTime(fs::last_write_time(root_ / "Pic" / "p1.jpg"));
  const int64_t other = text::ToDosDateTime(fs::last_write_time(root_ / "Pic" / "p2.jpg"));
  // 6144 above the local time still gives -3 and 6145 gives -2. P3 has no file, so -1, and 0 means
  // no picture. The bracketed reward code uses p1.jpg.
  WriteList("z.dez", {
                         Line({{1, "P1"}, {2, "a"}, {16, std::to_string(local + 6144)}}),
                         Line({{1, "P2"}, {2, "b"}, {16, std::to_string(other + 6145)}}),
                         Line({{1, "P3"}, {2, "c"}, {16, "123"}}),
                         Line({{1, "P4"}, {2, "d"}, {16, "0"}}),
                         Line({{1, "[P1]"}, {2, "e"}, {16, "1"}, {20, "1"}, {25, "1"}}),
                     });
  ASSERT_EQ(Load().outcome, LoadOutcome::Loaded);
  const auto rows = RowsInIndexOrder();
  EXPECT_EQ(Num(rows[0], kOBR), -3);
  EXPECT_EQ(Num(rows[1], kOBR), -2);
  EXPECT_EQ(Num(rows[2], kOBR), -1);
  EXPECT_EQ(Num(rows[3], kOBR), 0);
  EXPECT_EQ(Num(rows[4], kOBR), -3);  // reward item: brackets removed from the name
  EXPECT_EQ(state_.picture_states, (std::vector<std::string>{"-3¶", "-2¶", "-1¶", "0¶", "-3¶"}));
  // p1.jpg is counted once even though P1 and [P1] both point at it.
  EXPECT_EQ(state_.local_picture_count, 2);  // the duplicate listing is not counted
  // With pictures off, every state is 0 whatever the files and times.
  context_.settings.pictures_off = true;
  ASSERT_EQ(Load().outcome, LoadOutcome::Loaded);
  EXPECT_EQ(Num(RowsInIndexOrder()[0], kOBR), 0);
}

// mirvo.rel is read from the program folder itself, not from Data. No customer id is set, so of
// the two surcharge rows only the one with an empty customer applies, giving 3 and not 9.
TEST_F(LoaderTest, ComputedColumnsReplacementCodesAndSurcharges) {
  WriteList("z.dez", {Line({{1, "A"}, {2, "a"}, {5, "21"}, {39, "2,5"}})});
  WriteList("p.dez", {"10"});
  WriteTable(root_ / "mirvo.rel", {TextField("ID_Zbozi"), TextField("NewID")},
             {{tables::Value{std::string("A")}, tables::Value{std::string("A-NEW")}}});
  WriteTable(
      root_ / "Data" / "priraz_cl.dez",
      {TextField("ID_Odberatele"), TextField("ID_Zbozi"), FloatField("Prirazka")},
      {{tables::Value{std::string("")}, tables::Value{std::string("A")}, tables::Value{3.0}},
       {tables::Value{std::string("Z")}, tables::Value{std::string("A")}, tables::Value{9.0}}});
  context_.settings.surcharges = true;
  // Each computed field pairs a field name with an expression that uses %field% references. With
  // Cena 10 from band "10" and FLOAT1 2.5 from column 39, Text4 is 25; with DPH 21 above 20, INT1
  // is 7.
  context_.settings.computed_fields = {{"Text4", "%Cena%*%FLOAT1%;ROUNDXDEC;0;0"},
                                       {"INT1", "IF(%DPH%>20;7;8)"},
                                       {"INT2", "abc"},
                                       {"Text5", "%Nazev%"}};
  ASSERT_EQ(Load().outcome, LoadOutcome::Loaded);
  EXPECT_EQ(Text(0, kText4), "25");
  EXPECT_EQ(Num(0, kINT1), 7);
  // A result that does not fit the field's type leaves the field null rather than 0.
  EXPECT_TRUE(tables_.data.IsNullAt(0, kINT2));  // a text an integer cannot hold stays empty
  EXPECT_EQ(Text(0, kText5), "a");
  EXPECT_EQ(Text(0, kNewID), "A-NEW");
  EXPECT_EQ(Num(0, kPrirazka), 3);
}

// With a language code, z_<code>.dez is loaded instead of z.dez. A code with folder parts makes
// the loader fall back to z.dez.
TEST_F(LoaderTest, LanguageFileIsAPlainNameInsideData) {
  WriteList("z.dez", {Line({{1, "A"}, {2, "česky"}})});
  WriteList("z_EN.dez", {Line({{1, "A"}, {2, "english"}})});
  context_.settings.language_code = "EN";
  ASSERT_EQ(Load().outcome, LoadOutcome::Loaded);
  EXPECT_EQ(Text(0, kNazev), "english");
  context_.settings.language_code = "../../x";
  ASSERT_EQ(Load().outcome, LoadOutcome::Loaded);
  EXPECT_EQ(Text(0, kNazev), "česky");
}

// minodb.dez has one row per price-list line, so the expired line A takes its row "5" out with it.
// B keeps "6", and C's empty value is shown as "1".
TEST_F(LoaderTest, PerCustomerColumnFollowsExpiredLines) {
  WriteList("z.dez", {Line({{1, "A"}, {2, "a"}, {11, "1.1.2020"}}), Line({{1, "B"}, {2, "b"}}),
                      Line({{1, "C"}, {2, "c"}})});
  WriteTable(root_ / "Data" / "minodb.dez", {TextField("C1")},
             {{tables::Value{std::string("5")}},
              {tables::Value{std::string("6")}},
              {tables::Value{std::string("")}}});
  context_.settings.min_column = true;
  context_.settings.min_column_file = "minodb.dez";
  context_.settings.min_column_customer = "C1";
  context_.settings.min_column_field = "Text6";
  ASSERT_EQ(Load().outcome, LoadOutcome::Loaded);
  const auto rows = RowsInIndexOrder();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Text(rows[0], kText6), "6");
  EXPECT_EQ(Text(rows[1], kText6), "1");
  // A name with a folder in it is not followed.
  context_.settings.min_column_file = "../minodb.dez";
  ASSERT_EQ(Load().outcome, LoadOutcome::Loaded);
  EXPECT_TRUE(Text(RowsInIndexOrder()[0], kText6).empty());
}

// After loading band 1, repricing reads field 2 of each kept band line and applies the new rate
// and the 50% discount: 20 less half is 10, divided by 2 is 5, and 5 * 1.21 gives SDPH 6.05. Names
// and row count stay as they are.
TEST_F(LoaderTest, RepriceFromBandsTakesTheNewBand) {
  WriteList("z.dez", {Line({{1, "A"}, {2, "a"}, {5, "21"}}), Line({{1, "B"}, {2, "b"}})});
  WriteList("p.dez", {"10¶20", "30¶40"});
  context_.settings.role = config::Role::Dealer;
  context_.settings.price_band = 1;
  context_.settings.customer_discount = 50;
  ASSERT_EQ(Load().outcome, LoadOutcome::Loaded);
  auto rows = RowsInIndexOrder();
  EXPECT_EQ(Num(rows[0], kCena), 10);
  context_.settings.price_band = 2;
  context_.settings.mena_kurz = 2;
  RepriceFromBands(context_, tables_, state_);
  rows = RowsInIndexOrder();
  EXPECT_EQ(Num(rows[0], kCena), 20);
  EXPECT_EQ(Num(rows[0], kCenaS), 10);
  EXPECT_EQ(Num(rows[0], kCenaE), 5);
  EXPECT_DOUBLE_EQ(Num(rows[0], kSDPH), 6.05);
  EXPECT_EQ(Num(rows[1], kCena), 40);
  EXPECT_EQ(Text(rows[1], kNazev), "b");
  EXPECT_EQ(tables_.data.TotalRowCount(), 2u);
}

// Repricing gives the prices with VAT that loading the same band gives, rounding included.
TEST_F(LoaderTest, RepriceRoundsThePriceWithVatAsLoadingDoes) {
  // Three lines with VAT 21, VAT 15 and a reward item. Each rounding is tried twice: once by
  // repricing from band 1 to band 2, and once by loading band 2 straight away; the two SDPH
  // columns must be equal.
  WriteList("z.dez", {Line({{1, "A"}, {2, "a"}, {5, "21"}}), Line({{1, "B"}, {2, "b"}, {5, "15"}}),
                      Line({{1, "C"}, {2, "c"}, {5, "21"}, {20, "1"}})});
  WriteList("p.dez", {"1¶10,01", "1¶3,333", "1¶7,77"});
  context_.settings.role = config::Role::Dealer;
  context_.settings.customer_discount = 3;
  context_.settings.mena_kurz = 1.5;
  const struct {
    int type;
    int places;
  } roundings[] = {{0, 2}, {0, 0}, {1, 1}};
  for (const auto& r : roundings) {
    context_.settings.sdph_round_type = r.type;
    context_.settings.sdph_round_places = r.places;
    context_.settings.price_band = 1;
    ASSERT_EQ(Load().outcome, LoadOutcome::Loaded);
    context_.settings.price_band = 2;
    RepriceFromBands(context_, tables_, state_);
    std::vector<double> repriced;
    for (uint32_t row : RowsInIndexOrder()) repriced.push_back(Num(row, kSDPH));
    ASSERT_EQ(Load().outcome, LoadOutcome::Loaded);
    std::vector<double> loaded;
    for (uint32_t row : RowsInIndexOrder()) loaded.push_back(Num(row, kSDPH));
    EXPECT_EQ(repriced, loaded) << r.type << "/" << r.places;
  }
}

// With customer C1 set and true, only C1's rows are taken. A existing in the list is replaced
// where it stands, Z stays, and C is added at the end. Prices use a decimal comma, and an empty
// colour still leaves the semicolon ("C=7;").
TEST_F(LoaderTest, BuildCustomerPricesMergesByItem) {
  const fs::path file = root_ / "Data" / "ceny.dez";
  tables::FieldDef cena = FloatField("Cena");
  WriteTable(file,
             {TextField("id_odberatele"), TextField("ID_Zbozi"), cena, TextField("Barva_pozadi")},
             {{tables::Value{std::string("C1")}, tables::Value{std::string("A")},
               tables::Value{5.5}, tables::Value{std::string("clRed")}},
              {tables::Value{std::string("C2")}, tables::Value{std::string("B")},
               tables::Value{6.0}, tables::Value{std::string("")}},
              {tables::Value{std::string("C1")}, tables::Value{std::string("C")},
               tables::Value{7.0}, tables::Value{std::string("")}}});
  context_.settings.customer_id = "C1";
  std::vector<std::string> list = {"A=1", "Z=2"};
  ASSERT_TRUE(BuildCustomerPrices(context_, tables_, file, true, list));
  EXPECT_EQ(list, (std::vector<std::string>{"A=5,5;clRed", "Z=2", "C=7;"}));
  list.clear();
  // With false and an empty list all three rows go in, C2's row included.
  ASSERT_TRUE(BuildCustomerPrices(context_, tables_, file, false, list));
  EXPECT_EQ(list.size(), 3u);

  // A file that does not exist returns false and gives one message naming the file in quotes.
  EXPECT_FALSE(BuildCustomerPrices(context_, tables_, root_ / "Data" / "chybi.dez", true, list));
  const auto messages = prompts_.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("\"chybi.dez\""), std::string::npos);
}

// Field positions are fixed by the k-constants: Data has 68 fields and Obj 66, where Obj's seventh
// field SDPH is calculated and the last is MaximalniCena.
TEST(PriceTablesTest, DataAndObjHaveTheirFieldsInOrder) {
  const auto& data = DataFieldDefs();
  ASSERT_EQ(data.size(), 68u);
  EXPECT_EQ(data[kEAN].name, "EAN");
  EXPECT_EQ(data[kIndex].name, "Index");
  EXPECT_EQ(data[kText10].name, "Text10");
  EXPECT_EQ(data[kText10].size, 100);
  EXPECT_EQ(data[kVidetPolozkuOdb].name, "VidetPolozkuOdb");
  EXPECT_EQ(data[kCenaE].display_format, kMoneyFormat);
  EXPECT_EQ(data[kBaleni].display_format, kQuantityFormat);
  const auto& obj = ObjFieldDefs();
  EXPECT_EQ(obj.size(), 66u);
  EXPECT_EQ(obj[6].name, "SDPH");
  EXPECT_EQ(obj[6].kind, tables::FieldKind::Calculated);
  EXPECT_EQ(obj.back().name, "MaximalniCena");
}

}  // namespace
}  // namespace mirvo::catalog
