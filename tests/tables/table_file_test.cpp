#include "tables/table_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_files.h"
#include "tables/memtable.h"
#include "tables/table_stream.h"
#include "text/files.h"

namespace mirvo::tables {
namespace {

namespace fs = std::filesystem;

FieldDef Def(std::string name, FieldType type, int32_t size = 0) {
  FieldDef def;
  def.name = std::move(name);
  def.type = type;
  def.size = size;
  return def;
}

StreamFieldDef StreamDef(std::string name, std::string type, int32_t size = 0) {
  StreamFieldDef def;
  def.name = std::move(name);
  def.type_name = std::move(type);
  def.size = size;
  return def;
}

// A table with one field of each kind the program's files carry.
void MakeMixed(MemTable& t) {
  FieldDef nazev = Def("Nazev", FieldType::String, 100);
  nazev.label = "Název";
  nazev.required = true;
  ASSERT_TRUE(t.AddFields({Def("ID", FieldType::AutoInc), nazev, Def("Pocet", FieldType::Integer),
                           Def("Cena", FieldType::Currency), Def("Mnozstvi", FieldType::Float),
                           Def("Platny", FieldType::Boolean), Def("Datum", FieldType::DateTime),
                           Def("Obrazek", FieldType::Graphic), Def("Poznamka", FieldType::Memo),
                           Def("Velke", FieldType::LargeInt)}));
  t.SetIndexDefs({IndexDef{"podle_nazvu", "Nazev", "Název", false, true, false, false}});
  struct R {
    const char* nazev;
    int pocet;
    double cena;
    double mnozstvi;
    bool platny;
    double datum;
    std::string obrazek;
    const char* poznamka;
  };
  const R rows[] = {
      {"Šroub M6 – žárově zinkovaný", 5, 12.3456, 0.125, true, 46115.5,
       std::string("\x89PNG\0\xff\xe8", 7), "řádek 1\r\nřádek 2"},
      {"čep", -3, 0.1, 1e-3, false, 0, "", nullptr},
      {"Matice", 0, 99999.9999, 2.5, true, 36526, "x", ""},
  };
  for (const R& r : rows) {
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.SetString("Nazev", r.nazev));
    ASSERT_TRUE(t.SetInteger("Pocet", r.pocet));
    ASSERT_TRUE(t.SetFloat("Cena", r.cena));
    ASSERT_TRUE(t.SetFloat("Mnozstvi", r.mnozstvi));
    ASSERT_TRUE(t.SetBoolean("Platny", r.platny));
    if (r.datum != 0) {
      ASSERT_TRUE(t.SetDateTime("Datum", r.datum));
    }
    ASSERT_TRUE(t.SetString("Obrazek", r.obrazek));
    if (r.poznamka != nullptr) {
      ASSERT_TRUE(t.SetString("Poznamka", r.poznamka));
    }
    ASSERT_TRUE(t.SetInteger("Velke", 1234567890123LL));
    ASSERT_TRUE(t.Post());
  }
}

// Every field's value of every record, in record order, with nulls marked.
std::vector<std::string> Dump(MemTable& t) {
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next()) {
    std::string line;
    for (int f = 0; f < t.FieldCount(); ++f) {
      line += t.IsNull(f) ? "<null>" : t.AsString(f);
      line += '|';
    }
    out.push_back(line);
  }
  return out;
}

TEST(MemTableStream, RoundTripKeepsFieldsIndexesAndValues) {
  MemTable original;
  MakeMixed(original);
  const TableStream stream = original.ToStream();
  EXPECT_EQ(stream.version, 251);
  ASSERT_EQ(stream.fields.size(), 10u);
  EXPECT_EQ(stream.fields[1].label, "N\xe1zev");  // Windows-1250 in the stream
  EXPECT_EQ(stream.type_numbers[3], static_cast<int32_t>(FieldType::Currency));
  EXPECT_EQ(std::get<std::string>(stream.records[1].values[1]),
            "\xe8"
            "ep");
  EXPECT_EQ(std::get<std::string>(stream.records[0].values[7]),
            std::string("\x89PNG\0\xff\xe8", 7));

  MemTable loaded;
  int resets = 0;
  loaded.AddChangeListener([&](const ChangeEvent& e) { resets += e.kind == ChangeKind::Reset; });
  loaded.BeginUpdate();  // loading inside a batch: usable at once, one Reset at the end
  ASSERT_TRUE(loaded.LoadFromStream(stream));
  EXPECT_EQ(loaded.RecordCount(), 3);
  EXPECT_EQ(resets, 0);
  loaded.EndUpdate();
  EXPECT_EQ(resets, 1);
  ASSERT_EQ(loaded.FieldCount(), 10);
  EXPECT_EQ(loaded.Field(1).label, "Název");
  EXPECT_TRUE(loaded.Field(1).required);
  EXPECT_EQ(loaded.Field(3).type, FieldType::Currency);
  ASSERT_EQ(loaded.IndexDefs().size(), 1u);
  EXPECT_TRUE(loaded.IndexDefs()[0].case_insensitive);
  EXPECT_EQ(loaded.RecNo(), 1);  // on the first record
  EXPECT_EQ(Dump(loaded), Dump(original));
  loaded.First();
  EXPECT_EQ(loaded.AsString("Nazev"), "Šroub M6 – žárově zinkovaný");
  EXPECT_EQ(loaded.AsFloat("Cena"), 12.3456);
  EXPECT_EQ(loaded.GetValue("Obrazek"), Value{std::string("\x89PNG\0\xff\xe8", 7)});
  EXPECT_EQ(loaded.NextAutoIncValue(), 4);  // raised above the loaded numbers
  // And the bytes: written, read and written again, the same.
  EXPECT_EQ(WriteTableStream(loaded.ToStream()), WriteTableStream(stream));
}

TEST(MemTableStream, CurrencyRoundsToTenThousandthsAndZeroDateIsNull) {
  TableStream s;
  s.fields = {StreamDef("Cena", "Currency"), StreamDef("Datum", "DateTime"),
              StreamDef("Den", "Date")};
  s.type_numbers = {7, 11, 9};
  s.records.push_back(StreamRecord{0, {12.3456, 0.0, 46115.0}});
  s.records.push_back(StreamRecord{0, {1.23456789, 46115.25, 0.0}});
  MemTable t;
  ASSERT_TRUE(t.LoadFromStream(s));
  t.First();
  EXPECT_EQ(t.AsFloat("Cena"), 12.3456);
  EXPECT_TRUE(t.IsNull("Datum"));
  EXPECT_EQ(t.AsString("Den"), "3.4.2026");
  t.Next();
  EXPECT_EQ(t.AsFloat("Cena"), 1.2346);
  EXPECT_EQ(t.AsString("Datum"), "3.4.2026 6:00:00");
  EXPECT_TRUE(t.IsNull("Den"));
}

TEST(MemTableStream, FailuresLeaveTheTableEmpty) {
  MemTable t;
  MakeMixed(t);
  TableStream unknown;
  unknown.fields = {StreamDef("A", "String", 10), StreamDef("B", "Cursor")};
  unknown.type_numbers = {1, 22};
  unknown.records.push_back(StreamRecord{0, {std::string("x"), std::monostate{}}});
  Status s = t.LoadFromStream(unknown);
  EXPECT_EQ(s.message(), "Unknown field type (Cursor)");
  EXPECT_EQ(t.TotalRowCount(), 0u);
  EXPECT_TRUE(t.IsEmpty());

  TableStream foreign = unknown;
  foreign.fields[1].type_name = "Bogus";
  EXPECT_EQ(t.LoadFromStream(foreign).message(), "Unknown field type (Bogus)");

  TableStream no_fields;
  no_fields.records.push_back(StreamRecord{});
  MemTable bare;
  EXPECT_EQ(bare.LoadFromStream(no_fields).message(), "Couldnt determine field count for load.");
  MemTable with_fields;
  MakeMixed(with_fields);
  EXPECT_EQ(with_fields.LoadFromStream(no_fields).message(),
            "Couldnt determine field count for load.");
  EXPECT_EQ(with_fields.TotalRowCount(), 0u);
  EXPECT_EQ(with_fields.FieldCount(), 10);  // the program's own fields stay
}

// A stream without definitions fills the table's own fields by position; extra stream fields
// are skipped and values are converted to the table's types.
TEST(MemTableStream, StreamWithoutDefinitionsFillsTheTablesFields) {
  MemTable t;
  ASSERT_TRUE(t.AddFields({Def("ID_Zbozi", FieldType::String, 30),
                           Def("NewID", FieldType::String, 30), Def("Pocet", FieldType::Integer)}));
  ASSERT_TRUE(t.SortOn("ID_Zbozi"));
  TableStream s;
  s.type_numbers = {1, 1, 6, 1};  // String, String, Float, String (no table counterpart)
  s.records.push_back(StreamRecord{0,
                                   {std::string("\x8a"
                                                "2"),
                                    std::string("N2"), 7.0, std::string("skip")}});
  s.records.push_back(
      StreamRecord{0, {std::string("A1"), std::monostate{}, 2.0, std::string("skip")}});
  ASSERT_TRUE(t.LoadFromStream(s));
  ASSERT_EQ(t.FieldCount(), 3);
  EXPECT_EQ(t.RecordCount(), 2);
  t.First();  // still sorted by ID_Zbozi
  EXPECT_EQ(t.AsString("ID_Zbozi"), "A1");
  EXPECT_TRUE(t.IsNull("NewID"));
  EXPECT_EQ(t.AsInteger("Pocet"), 2);
  t.Next();
  EXPECT_EQ(t.AsString("ID_Zbozi"), "Š2");
  EXPECT_EQ(t.AsInteger("Pocet"), 7);
}

TEST(MemTableStream, LoadingReplacesIndexDefinitionsOnlyWhenTheStreamHasSome) {
  MemTable source;
  MakeMixed(source);
  TableStream without_indexes = source.ToStream();
  without_indexes.indexes.clear();
  MemTable t;
  t.SetIndexDefs({IndexDef{"mine", "ID", "", false, false, false, false}});
  ASSERT_TRUE(t.LoadFromStream(without_indexes));
  ASSERT_EQ(t.IndexDefs().size(), 1u);
  EXPECT_EQ(t.IndexDefs()[0].name, "mine");
  ASSERT_TRUE(t.LoadFromStream(source.ToStream()));
  ASSERT_EQ(t.IndexDefs().size(), 1u);
  EXPECT_EQ(t.IndexDefs()[0].name, "podle_nazvu");
}

// The current sort follows its fields by name when a load brings new field definitions, and
// gives way to the natural order when they are gone.
TEST(MemTableStream, SortSurvivesNewFieldDefinitionsByName) {
  TableStream s;
  s.fields = {StreamDef("Pocet", "Integer"), StreamDef("Nazev", "String", 10)};
  s.type_numbers = {3, 1};
  s.records.push_back(StreamRecord{0, {int64_t{1}, std::string("b")}});
  s.records.push_back(StreamRecord{0, {int64_t{2}, std::string("a")}});
  MemTable t;
  ASSERT_TRUE(t.AddFields({Def("Nazev", FieldType::String, 10), Def("X", FieldType::Integer)}));
  ASSERT_TRUE(t.SortOn("Nazev"));
  ASSERT_TRUE(t.LoadFromStream(s));
  t.First();
  EXPECT_EQ(t.AsString("Nazev"), "a");

  s.fields[1].name = "Jmeno";
  ASSERT_TRUE(t.LoadFromStream(s));
  EXPECT_FALSE(t.Sorted());
  t.First();
  EXPECT_EQ(t.AsString("Jmeno"), "b");
  ASSERT_TRUE(t.Append());  // no stale field numbers behind the order
  ASSERT_TRUE(t.SetInteger("Pocet", 3));
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(t.RecordCount(), 3);
}

// What a load leaves behind: its verdict, and on success the table's own stream form.
std::string LoadOutcome(MemTable& t, const Status& s) {
  if (!s) return "error: " + s.message() + " rows " + std::to_string(t.TotalRowCount());
  return "ok " + std::to_string(t.NextAutoIncValue()) + " " + WriteTableStream(t.ToStream());
}

std::string LoadedFromBytes(std::string_view bytes) {
  MemTable t;
  MakeMixed(t);  // a table with rows and fields of its own, as before a real load
  const Status s = t.LoadFromStreamBytes(bytes);
  return LoadOutcome(t, s);
}

// The old way: the whole stream parsed first, then loaded.
std::string LoadedFromParsedStream(std::string_view bytes) {
  MemTable t;
  MakeMixed(t);
  const auto parsed = ReadTableStream(bytes);
  if (!parsed) {
    t.EmptyTable();
    return LoadOutcome(t, parsed.status());
  }
  const Status s = t.LoadFromStream(*parsed);
  return LoadOutcome(t, s);
}

TEST(MemTableStream, LoadingFromBytesFillsTheTableAsTheParsedStreamDoes) {
  // Enough rows to size the columns more than once on the way: the names get longer and more
  // Czech halfway and the pictures stop, so that the first guesses of both the arena sizes and
  // the record count fall short.
  MemTable source;
  MakeMixed(source);
  for (int i = 0; i < 3000; ++i) {
    ASSERT_TRUE(source.Append());
    std::string nazev = "položka " + std::to_string(i);
    if (i > 1500) {
      nazev +=
          " – žluťoučký kůň úpěl ďábelské ódy " + std::string(static_cast<size_t>(i % 300), 'x');
    }
    ASSERT_TRUE(source.SetString("Nazev", nazev));
    if (i % 3 != 0) {
      ASSERT_TRUE(source.SetInteger("Pocet", i * 1000 - 70000));
    }
    ASSERT_TRUE(source.SetFloat("Cena", i / 4.0));
    ASSERT_TRUE(source.SetFloat("Mnozstvi", i / 7.0));
    if (i % 5 == 0) {
      ASSERT_TRUE(source.SetDateTime("Datum", 45000 + i / 24.0));
    }
    ASSERT_TRUE(source.SetBoolean("Platny", i % 2 == 0));
    if (i < 1000 && i % 2 == 0) {
      ASSERT_TRUE(
          source.SetString("Obrazek", std::string(static_cast<size_t>(300 + i % 400), '\xE8')));
    }
    ASSERT_TRUE(source.Post());
  }
  const std::string bytes = WriteTableStream(source.ToStream());
  MemTable loaded;
  ASSERT_TRUE(loaded.LoadFromStreamBytes(bytes));
  EXPECT_EQ(loaded.TotalRowCount(), 3003u);
  EXPECT_EQ(Dump(loaded), Dump(source));
  EXPECT_EQ(loaded.NextAutoIncValue(), 3004);
  EXPECT_EQ(LoadedFromBytes(bytes), LoadedFromParsedStream(bytes));
}

// Every cut and every damaged byte of a stream: loading from the bytes gives what parsing the
// whole stream and loading it gave, down to the error message, and an empty table on failure.
TEST(MemTableStream, LoadingFromBytesAgreesOnEveryCutAndDamage) {
  MemTable source;
  MakeMixed(source);
  const std::string full = WriteTableStream(source.ToStream());
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    const std::string_view bytes = std::string_view(full).substr(0, cut);
    ASSERT_EQ(LoadedFromBytes(bytes), LoadedFromParsedStream(bytes)) << "cut at " << cut;
  }
  for (size_t at = 0; at < full.size(); ++at) {
    for (const int flip : {0x01, 0x08, 0x80}) {
      std::string damaged = full;
      damaged[at] = static_cast<char>(damaged[at] ^ flip);
      ASSERT_EQ(LoadedFromBytes(damaged), LoadedFromParsedStream(damaged))
          << "byte " << at << " ^ " << flip;
    }
  }
}

// A definition the table cannot hold fails the load whether records follow or not, on every
// path a stream is loaded by.
TEST(MemTableStream, UnusableTypeNameFailsWithAndWithoutRecords) {
  const struct {
    const char* type_name;
    int32_t number;
  } cases[] = {{"Bogus", 1}, {"string", 1}, {"Cursor", 22}, {"Unknown", 0}, {"", 1}};
  for (const auto& c : cases) {
    for (const bool with_records : {false, true}) {
      TableStream s;
      s.fields = {StreamDef("A", "String", 10), StreamDef("B", c.type_name, 10)};
      s.type_numbers = {1, c.number};
      if (with_records) s.records.push_back(StreamRecord{0, {std::string("x"), std::monostate{}}});
      const std::string expected =
          "error: Unknown field type (" + std::string(c.type_name) + ") rows 0";
      const std::string bytes = WriteTableStream(s);
      EXPECT_EQ(LoadedFromBytes(bytes), expected) << c.type_name << " " << with_records;
      EXPECT_EQ(LoadedFromParsedStream(bytes), expected) << c.type_name << " " << with_records;
    }
  }
}

// A stream can be wrong twice: then the damage is reported, as it was when the stream was parsed
// before the table saw its definitions.
TEST(MemTableStream, DamageIsReportedBeforeAnUnusableDefinition) {
  TableStream s;
  s.fields = {StreamDef("A", "String", 10), StreamDef("B", "Bogus")};
  s.type_numbers = {1, 1};
  s.records.push_back(StreamRecord{0, {std::string("x"), std::string("y")}});
  const std::string bytes = WriteTableStream(s);
  EXPECT_EQ(LoadedFromBytes(bytes), "error: Unknown field type (Bogus) rows 0");
  const std::string cut = bytes.substr(0, bytes.size() - 1);
  const std::string damaged = LoadedFromBytes(cut);
  EXPECT_EQ(damaged, LoadedFromParsedStream(cut));
  EXPECT_NE(damaged.find("Tabulka je poškozena"), std::string::npos) << damaged;
}

class TableFileTest : public ::testing::Test {
 protected:
  mirvo::testing::TempDir temp_{"mirvo-table-file"};
  const fs::path& dir_ = temp_.path();
  securefile::SecureFiles files_{"0123456789abcdefghijABCDEFGH"};
};

TEST_F(TableFileTest, SaveAndLoadThroughTheContainer) {
  MemTable original;
  MakeMixed(original);
  ASSERT_TRUE(original.SetIndexName("podle_nazvu"));
  const fs::path file = dir_ / "z.dez";
  ASSERT_TRUE(SaveTableToZipSecureFile(files_, original, file));

  MemTable loaded;
  ASSERT_TRUE(LoadTableFromZipSecureFile(files_, file, loaded));
  // Records were written in index order (case ignored: čep, Matice, Šroub).
  EXPECT_EQ(Dump(loaded), Dump(original));
  loaded.First();
  EXPECT_EQ(loaded.AsString("Nazev"), "čep");

  // The same bytes inside the container as the stream writer makes.
  auto inner = files_.LoadStreamFromZipSecureFile(file);
  ASSERT_TRUE(inner);
  EXPECT_EQ(*inner, WriteTableStream(original.ToStream()));
}

TEST_F(TableFileTest, DamagedOrMissingFileLeavesTheTableEmpty) {
  MemTable original;
  MakeMixed(original);
  const fs::path file = dir_ / "p.dez";
  ASSERT_TRUE(SaveTableToZipSecureFile(files_, original, file));
  auto bytes = text::ReadWholeFile(file);
  ASSERT_TRUE(bytes);
  std::string damaged = *bytes;
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x01);
  ASSERT_TRUE(text::WriteFileAtomic(file, damaged));

  MemTable t;
  MakeMixed(t);
  EXPECT_FALSE(LoadTableFromZipSecureFile(files_, file, t).ok());
  EXPECT_EQ(t.TotalRowCount(), 0u);

  ASSERT_EQ(original.TotalRowCount(), 3u);
  EXPECT_FALSE(LoadTableFromZipSecureFile(files_, dir_ / "missing.dez", original).ok());
  EXPECT_EQ(original.TotalRowCount(), 0u);

  // Sealed, but not a table stream.
  ASSERT_TRUE(files_.SaveStreamToZipSecureFile("TPF0 not a table", file));
  MemTable other;
  MakeMixed(other);
  EXPECT_FALSE(LoadTableFromZipSecureFile(files_, file, other).ok());
  EXPECT_EQ(other.TotalRowCount(), 0u);
}

}  // namespace
}  // namespace mirvo::tables
