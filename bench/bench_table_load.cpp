// Loading the price list: a 68-field table like `Data` saved as a table file (compressed
// container), timed from opening the file to a filled MemTable (digest, inflate, then the stream
// parsed straight into the columns) for 10,000, 30,000 and 100,000 rows. Prints the time per row
// and the ratio of the per-row times of 100,000 and 10,000 rows, which should stay near 1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "securefile/securefile.h"
#include "tables/memtable.h"
#include "tables/table_file.h"
#include "tables/table_stream.h"

namespace {

namespace fs = std::filesystem;
using mirvo::tables::FieldDef;
using mirvo::tables::FieldType;
using mirvo::tables::MemTable;
using mirvo::tables::Value;

enum class Kind { Text, Integer, Money, Quantity, Picture };

// size is the string width for Text columns and 0 for all the others.
struct Column {
  const char* name;
  Kind kind;
  int size;
};

// The price list's fields in their order.
const std::vector<Column>& PriceListColumns() {
  // Built once on first use. A column's position in this list is the field index that
  // BuildPriceList passes to SetValue.
  static const std::vector<Column> columns = {
      {"EAN", Kind::Text, 35},
      {"Nazev", Kind::Text, 100},
      {"Skupina", Kind::Text, 30},
      {"Baleni", Kind::Quantity, 0},
      {"DPH", Kind::Money, 0},
      {"Cena", Kind::Money, 0},
      {"ks", Kind::Quantity, 0},
      {"NAZEV_KW", Kind::Text, 301},
      {"SDPH", Kind::Money, 0},
      {"OBR", Kind::Integer, 0},
      {"Poznamka", Kind::Text, 4000},
      {"BarvaTextu", Kind::Text, 16},
      {"BarvaPozadi", Kind::Text, 16},
      {"Priorita", Kind::Integer, 0},
      {"MJ", Kind::Text, 6},
      {"ObrName", Kind::Text, 40},
      {"ID", Kind::Text, 20},
      {"Duplicita", Kind::Integer, 0},
      {"Index", Kind::Integer, 0},
      {"Body", Kind::Quantity, 0},
      {"CenaE", Kind::Money, 0},
      {"CenaS", Kind::Money, 0},
      {"NeSleva", Kind::Integer, 0},
      {"Obal", Kind::Text, 2000},
      {"Odmena", Kind::Integer, 0},
      {"PuvCena", Kind::Money, 0},
      {"NCena", Kind::Money, 0},
      {"KW", Kind::Text, 200},
      {"Filtr", Kind::Text, 20},
      {"Filtr2", Kind::Text, 20},
      {"JeObal", Kind::Integer, 0},
      {"NewID", Kind::Text, 30},
      {"PomCena", Kind::Money, 0},
      {"PocetVariant", Kind::Integer, 0},
      {"ZvlastniSoucet", Kind::Integer, 0},
      {"Neobjednat", Kind::Integer, 0},
      {"Rozbalit", Kind::Integer, 0},
      {"Neslevit", Kind::Integer, 0},
      {"Zisk", Kind::Money, 0},
      {"Text1", Kind::Text, 40},
      {"Text2", Kind::Text, 40},
      {"Text3", Kind::Text, 40},
      {"Text4", Kind::Text, 40},
      {"Text5", Kind::Text, 80},
      {"Text6", Kind::Text, 80},
      {"Text7", Kind::Text, 80},
      {"Text8", Kind::Text, 100},
      {"Text9", Kind::Text, 100},
      {"Text10", Kind::Text, 100},
      {"INT1", Kind::Integer, 0},
      {"INT2", Kind::Integer, 0},
      {"FLOAT1", Kind::Money, 0},
      {"FLOAT2", Kind::Money, 0},
      {"Prirazka", Kind::Money, 0},
      {"ID_Rozvozu", Kind::Text, 4},
      {"HMnozstvi", Kind::Quantity, 0},
      {"HCena", Kind::Quantity, 0},
      {"HPocet", Kind::Quantity, 0},
      {"HObjednat", Kind::Quantity, 0},
      {"PicData", Kind::Picture, 0},
      {"PicLoaded", Kind::Text, 1},
      {"MinObjMnozstvi", Kind::Quantity, 0},
      {"ProcSleva", Kind::Quantity, 0},
      {"CenaCenik", Kind::Quantity, 0},
      {"Paleta", Kind::Quantity, 0},
      {"MinimalniCena", Kind::Money, 0},
      {"MaximalniCena", Kind::Money, 0},
      {"VidetPolozkuOdb", Kind::Text, 40},
  };
  return columns;
}

// The 24 words and 5 units match pick(24) and pick(5). The words are UTF-8 with Czech letters,
// which Upper leaves untouched.
const char* const kWords[] = {"šroub",  "matice",  "podložka", "vrut",   "hmoždinka", "kotva",
                              "čep",    "žárovka", "kabel",    "spojka", "těsnění",   "ventil",
                              "kohout", "trubka",  "koleno",   "hadice", "řetěz",     "lano",
                              "páska",  "lepidlo", "barva",    "štětec", "váleček",   "fólie"};
const char* const kUnits[] = {"ks", "bal", "m", "kg", "l"};

// Folds ASCII letters only. The bytes of a multibyte UTF-8 letter are all 0x80 or above and stay
// as they are, so "šroub" becomes "šROUB".
std::string Upper(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Defines the fields from PriceListColumns, then appends rows between BeginUpdate and EndUpdate.
// Any failure aborts, because a benchmark on a half-built table would mean nothing.
void BuildPriceList(MemTable& table, int rows) {
  std::vector<FieldDef> defs;
  for (const Column& c : PriceListColumns()) {
    FieldDef def;
    def.name = c.name;
    def.size = c.size;
    switch (c.kind) {
      case Kind::Text:
        def.type = FieldType::String;
        break;
      case Kind::Integer:
        def.type = FieldType::Integer;
        break;
      case Kind::Money:
      case Kind::Quantity:
        def.type = FieldType::Float;
        break;
      case Kind::Picture:
        def.type = FieldType::Graphic;
        break;
    }
    defs.push_back(def);
  }
  if (!table.AddFields(defs)) std::abort();

  // The seed is fixed and row i depends only on the generator state left by the rows before it.
  // The first 10,000 rows are therefore the same in all three sizes and in every run.
  std::mt19937 rng(20260101);
  // pick(n) gives 0..n-1. money() draws whole cents, 0.00 to 9999.99.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto money = [&] { return static_cast<double>(pick(1000000)) / 100.0; };
  table.BeginUpdate();
  for (int i = 0; i < rows; ++i) {
    (void)table.Append();
    // A name looks like "kotva vrut 57 mm". NAZEV_KW is its upper-cased form followed by two
    // further upper-cased words.
    const std::string name = std::string(kWords[pick(24)]) + " " + kWords[pick(24)] + " " +
                             std::to_string(pick(200)) + " mm";
    const double cena = money();
    const std::string kw = Upper(std::string(kWords[pick(24)]) + " " + kWords[pick(24)]);
    for (size_t f = 0; f < PriceListColumns().size(); ++f) {
      const Column& c = PriceListColumns()[f];
      const std::string n = c.name;
      Value v;
      if (n == "EAN") {
        // A 13-digit code that is unique per row. ObrName reuses the same number with ".jpg".
        v = std::to_string(8590000000000LL + i);
      } else if (n == "Nazev") {
        v = name;
      } else if (n == "NAZEV_KW") {
        v = Upper(name) + " " + kw;
      } else if (n == "KW") {
        v = kw;
      } else if (n == "Skupina") {
        v = "G" + std::to_string(pick(400));
      } else if (n == "MJ") {
        v = std::string(kUnits[pick(5)]);
      } else if (n == "ID") {
        v = std::to_string(100000 + i);
      } else if (n == "ObrName") {
        v = std::to_string(8590000000000LL + i) + ".jpg";
      } else if (n == "Poznamka") {
        if (pick(5) == 0)
          v = "Poznámka k položce: " + name + ". Balení po " + std::to_string(pick(50)) +
              " ks, skladem v centrálním skladu.";
      } else if (n == "BarvaPozadi" || n == "BarvaTextu") {
        if (pick(10) == 0) v = std::string("clYellow");
      } else if (n == "Filtr" || n == "Filtr2") {
        if (pick(4) == 0) v = "F" + std::to_string(pick(20));
      } else if (n == "PicLoaded") {
        v = std::string("0");
      } else if (n == "Cena" || n == "CenaE" || n == "CenaS") {
        v = cena;
      } else if (n == "SDPH") {
        // The price with 21 % added, matching the DPH value of 21 set below.
        v = cena * 1.21;
      } else if (n == "NCena") {
        v = cena * 0.8;
      } else if (n == "PuvCena") {
        if (pick(10) == 0)
          v = cena * 1.2;
        else
          v = 0.0;
      } else if (n == "DPH") {
        v = 21.0;
      } else if (n == "ks") {
        v = static_cast<double>(pick(500));
      } else if (n == "Baleni" || n == "MinObjMnozstvi") {
        // About one row in four gets a value of 1 to 50. The rest get 1.
        v = pick(4) == 0 ? static_cast<double>(pick(50) + 1) : 1.0;
      } else if (n == "Index") {
        v = static_cast<int64_t>(i);
      } else if (n == "OBR") {
        v = static_cast<int64_t>(pick(3));
      } else if (c.kind == Kind::Money || c.kind == Kind::Quantity) {
        v = pick(20) == 0 ? money() : 0.0;  // mostly zero, as the lists carry them
      } else if (c.kind == Kind::Integer) {
        v = static_cast<int64_t>(pick(10) == 0 ? 1 : 0);
      }
      if (!mirvo::tables::IsNullValue(v)) (void)table.SetValue(static_cast<int>(f), v);
    }
    if (!table.Post()) std::abort();
  }
  table.EndUpdate();
}

// The temporary folder is named by process id, so runs at the same time use separate folders.
// tables caches one saved file per row count, so each size is built and saved only once per
// process.
struct Fixture {
  fs::path folder;
  mirvo::securefile::SecureFiles files{mirvo::securefile::PassphraseFromEnvironment()};
  std::map<int, fs::path> tables;
  std::map<int, size_t> memory;

  Fixture() {
    folder = fs::temp_directory_path() /
             ("mirvo_bench_table_load_" + std::to_string(static_cast<long>(::getpid())));
    fs::create_directories(folder);
  }
  // The error_code form keeps a failed removal from throwing out of the destructor.
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // Called before the timed loop, so building and saving never count in the load time. The
  // reference returned points into a std::map, and later inserts leave it valid.
  const fs::path& TableFile(int rows) {
    auto it = tables.find(rows);
    if (it != tables.end()) return it->second;
    MemTable table;
    BuildPriceList(table, rows);
    // For example, "z10000.dez" for 10,000 rows.
    const fs::path file = folder / ("z" + std::to_string(rows) + ".dez");
    if (auto s = SaveTableToZipSecureFile(files, table, file); !s) {
      std::fprintf(stderr, "save failed: %s\n", s.message().c_str());
      std::abort();
    }
    return tables.emplace(rows, file).first->second;
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// Each iteration fills a fresh MemTable. Its destruction at the end of the iteration is also
// inside the timed loop.
void BM_LoadPriceListTableFile(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Fixture& fixture = TheFixture();
  const fs::path& file = fixture.TableFile(rows);
  size_t memory = 0;
  for (auto _ : state) {
    MemTable table;
    if (auto s = mirvo::tables::LoadTableFromZipSecureFile(fixture.files, file, table); !s) {
      state.SkipWithError(s.message().c_str());
      return;
    }
    if (table.RecordCount() != rows) {
      state.SkipWithError("wrong record count");
      return;
    }
    // The memory use of the last loaded table, reported in decimal MB like file_MB.
    memory = table.MemoryUsage();
    benchmark::DoNotOptimize(table);
  }
  state.counters["rows"] = rows;
  state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
  state.counters["table_MB"] = static_cast<double>(memory) / 1e6;
  // kIsIterationInvariantRate gives rows × iterations per second, and kInvert turns that into
  // seconds per row. 100,000 rows in 0.5 s give 5 µs per row.
  state.counters["per_row"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadPriceListTableFile)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The phases of one load of 100,000 rows, to see where the time goes.
void BM_Phase_OpenContainer(benchmark::State& state) {
  // Times only reading the file and producing the inflated stream bytes.
  Fixture& fixture = TheFixture();
  const fs::path& file = fixture.TableFile(100000);
  for (auto _ : state) {
    auto bytes = fixture.files.LoadStreamFromZipSecureFile(file);
    if (!bytes) state.SkipWithError(bytes.message().c_str());
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_Phase_OpenContainer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Phase_ParseStream(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  // The bytes are produced once, outside the loop, so only the parse into a TableStream is timed.
  auto bytes = fixture.files.LoadStreamFromZipSecureFile(fixture.TableFile(100000));
  for (auto _ : state) {
    auto stream = mirvo::tables::ReadTableStream(*bytes);
    if (!stream) state.SkipWithError(stream.message().c_str());
    benchmark::DoNotOptimize(stream);
  }
}
BENCHMARK(BM_Phase_ParseStream)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a table-file load does after opening the container: one pass from the bytes into the
// columns.
void BM_Phase_StreamIntoMemTable(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  // Same bytes as the parse phase; this measures the direct path into the columns, set beside
  // ReadTableStream followed by LoadFromStream.
  auto bytes = fixture.files.LoadStreamFromZipSecureFile(fixture.TableFile(100000));
  for (auto _ : state) {
    MemTable table;
    if (auto s = table.LoadFromStreamBytes(*bytes); !s) state.SkipWithError(s.message().c_str());
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_Phase_StreamIntoMemTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parsed stream of the tools (mirvoctl, JSON) and of LoadFromStream(TableStream).
void BM_Phase_FillMemTable(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  auto bytes = fixture.files.LoadStreamFromZipSecureFile(fixture.TableFile(100000));
  // The stream is parsed once, so only filling the table from it is timed.
  auto stream = mirvo::tables::ReadTableStream(*bytes);
  for (auto _ : state) {
    MemTable table;
    if (auto s = table.LoadFromStream(*stream); !s) state.SkipWithError(s.message().c_str());
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_Phase_FillMemTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a keystroke in the search box costs on 100,000 rows: a predicate over the folded search
// text, a filter text, and sorting by name with the Czech collator.
MemTable& LoadedPriceList() {
  static MemTable table;
  static bool loaded = false;
  if (!loaded) {
    Fixture& fixture = TheFixture();
    if (!mirvo::tables::LoadTableFromZipSecureFile(fixture.files, fixture.TableFile(100000),
                                                   table)) {
      std::abort();
    }
    loaded = true;
  }
  return table;
}

void BM_Filter_SearchTextPredicate(benchmark::State& state) {
  MemTable& table = LoadedPriceList();
  const int field = table.FieldIndex("NAZEV_KW");
  // Each iteration installs the predicate again, and RecordCount then gives the rows that pass it.
  table.SetFiltered(true);
  for (auto _ : state) {
    table.SetFilterPredicate([field](const mirvo::tables::RowView& row) {
      return row.table().RawTextAt(row.row(), field).find("KOTVA") != std::string_view::npos;
    });
    benchmark::DoNotOptimize(table.RecordCount());
  }
  state.counters["visible"] = static_cast<double>(table.RecordCount());
  // Clearing the predicate and the filtered flag returns the shared table to all 100,000 rows.
  table.SetFilterPredicate(nullptr);
  table.SetFiltered(false);
}
BENCHMARK(BM_Filter_SearchTextPredicate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Filter_Text(benchmark::State& state) {
  MemTable& table = LoadedPriceList();
  table.SetFiltered(true);
  for (auto _ : state) {
    // Skupina runs from G0 to G399, so the two groups hold about 2/400 of the rows. Cena above 100
    // keeps about 99 % of them, which leaves roughly 495 of 100,000 visible.
    if (!table.SetFilterText("(Skupina = 'G17' or Skupina = 'G18') and Cena > 100")) std::abort();
    benchmark::DoNotOptimize(table.RecordCount());
  }
  state.counters["visible"] = static_cast<double>(table.RecordCount());
  (void)table.SetFilterText("");
  table.SetFiltered(false);
}
BENCHMARK(BM_Filter_Text)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sort_NazevCzech(benchmark::State& state) {
  MemTable& table = LoadedPriceList();
  for (auto _ : state) {
    if (!table.SortOn("Nazev", false, true)) std::abort();
    // Clearing the sort makes every iteration start from the same unsorted order.
    table.ClearSort();
  }
}
BENCHMARK(BM_Sort_NazevCzech)->Unit(benchmark::kMillisecond)->UseRealTime();

// Remembers the time per row of each size to print the ratio at the end of the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // The default console output is printed first. Then only plain iterations with a "rows" counter
  // are recorded, which is only the table-file load. The time per iteration in the run's unit is
  // divided by that unit's multiplier: 50 ms becomes 0.05 s, or 0.5 µs per row at 100,000 rows.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const auto rows = run.counters.find("rows");
      if (rows == run.counters.end()) continue;
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      per_row_[static_cast<int>(rows->second.value)] = seconds / rows->second.value;
    }
  }
  // Runs after the console table is finished. The ratio is printed only when both 10,000 and
  // 100,000 rows were run, which a benchmark filter on the command line can prevent.
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [rows, per_row] : per_row_) {
      std::printf("%7d rows: %8.1f ms, %6.2f us per row\n", rows, per_row * rows * 1e3,
                  per_row * 1e6);
    }
    if (per_row_.count(10000) != 0 && per_row_.count(100000) != 0) {
      std::printf("per-row ratio 100k/10k: %.2f\n", per_row_[100000] / per_row_[10000]);
    }
  }

 private:
  std::map<int, double> per_row_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The reporter replaces the default console output, so it sees every run and can print the ratio
  // at the end.
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
