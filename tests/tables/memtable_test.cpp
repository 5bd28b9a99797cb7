#include "tables/memtable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/shared_lookups.h"

namespace mirvo::tables {
namespace {

FieldDef Def(std::string name, FieldType type, int32_t size = 0) {
  FieldDef def;
  def.name = std::move(name);
  def.type = type;
  def.size = size;
  return def;
}

// Items with a code, a name, a group and a price; rows appended in the given order.
struct Item {
  std::string ean;
  std::string nazev;
  std::string skupina;
  double cena;
};

void MakeItems(MemTable& t, const std::vector<Item>& items) {
  ASSERT_TRUE(t.AddFields({Def("EAN", FieldType::String, 35), Def("Nazev", FieldType::String, 100),
                           Def("Skupina", FieldType::String, 30), Def("Cena", FieldType::Float)}));
  for (const Item& item : items) {
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.SetString("EAN", item.ean));
    ASSERT_TRUE(t.SetString("Nazev", item.nazev));
    ASSERT_TRUE(t.SetString("Skupina", item.skupina));
    ASSERT_TRUE(t.SetFloat("Cena", item.cena));
    ASSERT_TRUE(t.Post());
  }
}

// The values of one field over the visible records, in cursor order.
std::vector<std::string> Column(MemTableCursor& c, std::string_view field) {
  std::vector<std::string> out;
  for (c.First(); !c.Eof(); c.Next()) out.push_back(c.AsString(field));
  return out;
}

using Strings = std::vector<std::string>;

TEST(MemTableFields, LookupIgnoresCaseAndRejectsDuplicatesAndForeignTypes) {
  MemTable t;
  ASSERT_TRUE(t.AddField(Def("ID_adresy", FieldType::String, 20)));
  EXPECT_EQ(t.FieldIndex("id_adresy"), 0);
  EXPECT_EQ(t.FieldIndex("ID_ADRESY"), 0);
  EXPECT_EQ(t.FieldIndex("adresy"), -1);
  EXPECT_FALSE(t.AddField(Def("Id_Adresy", FieldType::Integer)).ok());
  const Status s = t.AddField(Def("X", FieldType::Variant));
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "Unknown field type (Variant)");
  EXPECT_EQ(t.FieldCount(), 1);
}

TEST(MemTableCursor, AppendPostNavigateAndRead) {
  MemTable t;
  MakeItems(t, {{"1", "a", "G", 1.5}, {"2", "b", "G", 2}, {"3", "c", "G", 3.25}});
  EXPECT_EQ(t.RecordCount(), 3);
  t.First();
  EXPECT_TRUE(t.Bof());
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(t.RecNo(), 1);
  EXPECT_EQ(t.AsString("cena"), "1,5");
  EXPECT_EQ(t.AsInteger("EAN"), 1);
  t.Next();
  t.Next();
  EXPECT_EQ(t.RecNo(), 3);
  EXPECT_FALSE(t.Eof());
  t.Next();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.AsString("EAN"), "3");  // stays on the last record
  t.Prior();
  EXPECT_EQ(t.AsString("EAN"), "2");
  EXPECT_FALSE(t.Eof());
  t.Last();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(Column(t, "Nazev"), (Strings{"a", "b", "c"}));
}

TEST(MemTableCursor, ValueConversionsAndNulls) {
  MemTable t;
  ASSERT_TRUE(t.AddFields({Def("I", FieldType::Integer), Def("F", FieldType::Float),
                           Def("B", FieldType::Boolean), Def("D", FieldType::Date),
                           Def("DT", FieldType::DateTime), Def("S", FieldType::String, 10)}));
  ASSERT_TRUE(t.Append());
  EXPECT_TRUE(t.SetString("I", " 42 "));
  EXPECT_FALSE(t.SetString("I", "4x").ok());
  EXPECT_FALSE(t.SetValue("I", Value{int64_t{5000000000}}).ok());
  EXPECT_TRUE(t.SetString("F", "12,25"));
  EXPECT_TRUE(t.SetString("B", "True"));
  EXPECT_TRUE(t.SetString("D", "3.4.2026"));
  EXPECT_TRUE(t.SetString("DT", "1.2.2026 7:05:09"));
  EXPECT_TRUE(t.SetString("S", ""));
  EXPECT_FALSE(t.SetString("Nope", "1").ok());
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(t.AsInteger("I"), 42);
  EXPECT_EQ(t.AsString("F"), "12,25");
  EXPECT_TRUE(t.AsBoolean("B"));
  EXPECT_EQ(t.AsString("B"), "True");
  EXPECT_EQ(t.AsString("D"), "3.4.2026");
  EXPECT_EQ(t.AsDateTime("D"), 46115);  // days since 30.12.1899
  EXPECT_EQ(t.AsString("DT"), "1.2.2026 7:05:09");
  EXPECT_TRUE(t.IsNull("S"));  // empty text is stored as null
  EXPECT_EQ(t.AsString("S"), "");
  EXPECT_FALSE(t.SetString("I", "1").ok());  // not in edit state
}

TEST(MemTableCursor, EditCancelDeleteAndStates) {
  MemTable t;
  MakeItems(t, {{"1", "a", "G", 1}, {"2", "b", "G", 2}, {"3", "c", "G", 3}});
  t.First();
  t.Next();
  ASSERT_TRUE(t.Edit());
  EXPECT_EQ(t.State(), EditState::Edit);
  ASSERT_TRUE(t.SetString("Nazev", "changed"));
  EXPECT_EQ(t.AsString("Nazev"), "changed");  // the edit buffer is read back
  t.Cancel();
  EXPECT_EQ(t.State(), EditState::Browse);
  EXPECT_EQ(t.AsString("Nazev"), "b");

  ASSERT_TRUE(t.Edit());
  ASSERT_TRUE(t.SetString("Nazev", "B"));
  t.Next();  // navigation posts a modified record
  EXPECT_EQ(t.State(), EditState::Browse);
  EXPECT_EQ(Column(t, "Nazev"), (Strings{"a", "B", "c"}));

  t.First();
  t.Next();
  ASSERT_TRUE(t.Delete());
  EXPECT_EQ(t.AsString("EAN"), "3");  // the next record becomes current
  ASSERT_TRUE(t.Delete());
  EXPECT_EQ(t.AsString("EAN"), "1");  // the last one gone: the new last record
  ASSERT_TRUE(t.Delete());
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(t.Eof() && t.Bof());
  EXPECT_FALSE(t.Delete().ok());
  ASSERT_TRUE(t.Edit());  // Edit on an empty table inserts
  EXPECT_EQ(t.State(), EditState::Insert);
  ASSERT_TRUE(t.SetString("EAN", "9"));
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(t.RecordCount(), 1);
}

TEST(MemTableCursor, InsertGoesBeforeTheCurrentRecord) {
  MemTable t;
  MakeItems(t, {{"1", "a", "G", 1}, {"3", "c", "G", 3}});
  t.Last();
  ASSERT_TRUE(t.Insert());
  ASSERT_TRUE(t.SetString("EAN", "2"));
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(t.AsString("EAN"), "2");
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_EQ(Column(t, "EAN"), (Strings{"1", "2", "3"}));
  EXPECT_EQ(t.ToStream().records.size(), 3u);
  EXPECT_EQ(std::get<std::string>(t.ToStream().records[1].values[0]), "2");
}

TEST(MemTableHandlers, BeforePostCanRefuseAfterPostAndAfterInsertRun) {
  MemTable t;
  MakeItems(t, {});
  int after_post = 0;
  t.SetAfterInsert([](MemTableCursor& c) { (void)c.SetString("Skupina", "NEW"); });
  t.SetBeforePost([](MemTableCursor& c) {
    if (c.AsFloat("Cena") < 0) return Status::Error("Cena nesmí být záporná.");
    return c.SetString("Nazev", c.AsString("Nazev") + "!");
  });
  t.SetAfterPost([&](MemTableCursor&) { ++after_post; });
  ASSERT_TRUE(t.Append());
  ASSERT_TRUE(t.SetFloat("Cena", -1));
  const Status refused = t.Post();
  EXPECT_EQ(refused.message(), "Cena nesmí být záporná.");
  EXPECT_EQ(t.State(), EditState::Insert);
  EXPECT_EQ(t.TotalRowCount(), 0u);
  t.First();  // a refused post keeps the cursor in insert state
  EXPECT_EQ(t.State(), EditState::Insert);
  ASSERT_TRUE(t.SetFloat("Cena", 5));
  ASSERT_TRUE(t.SetString("Nazev", "x"));
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(after_post, 1);
  EXPECT_EQ(t.AsString("Nazev"), "x!");
  EXPECT_EQ(t.AsString("Skupina"), "NEW");

  t.SetFieldRequired(t.FieldIndex("EAN"), true);
  ASSERT_TRUE(t.Edit());
  EXPECT_EQ(t.Post().message(), "Pole EAN musí mít hodnotu.");
}

TEST(MemTableLocate, FieldsCaseAndPartialKeys) {
  MemTable t;
  MakeItems(t, {{"10", "Šroub M6", "A", 1}, {"11", "šroub M8", "B", 2}, {"12", "Matice", "B", 3}});
  t.Last();
  EXPECT_TRUE(t.Locate("Nazev", Value{std::string("šroub M8")}));
  EXPECT_EQ(t.AsString("EAN"), "11");
  EXPECT_FALSE(t.Locate("Nazev", Value{std::string("ŠROUB M6")}));
  EXPECT_EQ(t.AsString("EAN"), "11");  // not found: the cursor stays
  LocateOptions ci;
  ci.case_insensitive = true;
  EXPECT_TRUE(t.Locate("Nazev", Value{std::string("ŠROUB M6")}, ci));
  EXPECT_EQ(t.AsString("EAN"), "10");
  LocateOptions partial;
  partial.partial_key = true;
  partial.case_insensitive = true;
  EXPECT_TRUE(
      t.Locate("Skupina;Nazev", {Value{std::string("b")}, Value{std::string("ŠR")}}, partial));
  EXPECT_EQ(t.AsString("EAN"), "11");
  EXPECT_TRUE(t.Locate("Cena", Value{std::string("3")}));
  EXPECT_EQ(t.AsString("EAN"), "12");
  EXPECT_FALSE(t.Locate("Missing", Value{std::string("3")}));
}

TEST(MemTableSort, CzechCollationNullsFirstDescendingAndStable) {
  MemTable t;
  MakeItems(t, {{"1", "hrnek", "X", 1},
                {"2", "chleba", "X", 1},
                {"3", "čaj", "X", 1},
                {"4", "cukr", "X", 1},
                {"5", "Cihla", "X", 1},
                {"6", "", "X", 1},
                {"7", "ahoj", "X", 1},
                {"8", "Ahoj", "X", 1},
                {"9", "ahoj", "X", 1}});
  ASSERT_TRUE(t.SortOn("Nazev"));
  EXPECT_EQ(Column(t, "EAN"), (Strings{"6", "7", "9", "8", "5", "4", "3", "1", "2"}));
  ASSERT_TRUE(t.SortOn("nazev", /*descending=*/true));
  EXPECT_EQ(Column(t, "EAN"), (Strings{"2", "1", "3", "4", "5", "8", "7", "9", "6"}));
  // Ignoring case, "ahoj" and "Ahoj" are equal and keep their natural order.
  ASSERT_TRUE(t.SortOn("Nazev", false, /*case_insensitive=*/true));
  EXPECT_EQ(Column(t, "EAN"), (Strings{"6", "7", "8", "9", "5", "4", "3", "1", "2"}));
  EXPECT_FALSE(t.SortOn("Nope").ok());
  t.ClearSort();
  EXPECT_EQ(Column(t, "EAN"), (Strings{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

TEST(MemTableSort, IndexDefinitionsMultipleFieldsAndMaintainedOrder) {
  MemTable t;
  MakeItems(t, {{"1", "a", "B", 2}, {"2", "b", "A", 10}, {"3", "c", "B", 1}, {"4", "d", "A", 9}});
  t.SetIndexDefs({IndexDef{"ix", "Skupina;Cena", "", false, false, false, false}});
  EXPECT_FALSE(t.SetIndexName("nope").ok());
  ASSERT_TRUE(t.SetIndexName("IX"));
  EXPECT_EQ(Column(t, "EAN"), (Strings{"4", "2", "3", "1"}));

  // A new record takes its place in the index; the cursor is on it.
  ASSERT_TRUE(t.Append());
  ASSERT_TRUE(t.SetString("EAN", "5"));
  ASSERT_TRUE(t.SetString("Skupina", "A"));
  ASSERT_TRUE(t.SetFloat("Cena", 9.5));
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(t.RecNo(), 2);
  // Editing a key field moves the record and the cursor with it.
  t.First();
  ASSERT_TRUE(t.Edit());
  ASSERT_TRUE(t.SetString("Skupina", "C"));
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(t.AsString("EAN"), "4");
  EXPECT_EQ(t.RecNo(), 5);
  EXPECT_EQ(Column(t, "EAN"), (Strings{"5", "2", "3", "1", "4"}));
  // Saved records follow the index.
  const TableStream s = t.ToStream();
  ASSERT_EQ(s.records.size(), 5u);
  EXPECT_EQ(std::get<std::string>(s.records[0].values[0]), "5");
  EXPECT_EQ(std::get<std::string>(s.records[4].values[0]), "4");
}

TEST(MemTableSecondCursor, KeepsItsRecordWhileTheOtherCursorChangesTheTable) {
  MemTable t;
  MakeItems(t, {{"1", "a", "G", 1}, {"2", "b", "G", 2}, {"3", "c", "G", 3}, {"4", "d", "G", 4}});
  MemTableCursor lookup(t);
  t.First();
  ASSERT_TRUE(lookup.Locate("EAN", Value{std::string("3")}));
  EXPECT_EQ(t.AsString("EAN"), "1");  // the grid's cursor did not move

  ASSERT_TRUE(t.Append());
  ASSERT_TRUE(t.SetString("EAN", "5"));
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(lookup.AsString("EAN"), "3");

  t.First();
  ASSERT_TRUE(t.Delete());  // a record before it
  EXPECT_EQ(lookup.AsString("EAN"), "3");
  EXPECT_EQ(lookup.RecNo(), 2);

  ASSERT_TRUE(t.Locate("EAN", Value{std::string("3")}));
  ASSERT_TRUE(t.Edit());
  ASSERT_TRUE(t.SetString("Nazev", "edited"));
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(lookup.AsString("Nazev"), "edited");

  ASSERT_TRUE(t.Delete());  // its own record: it moves to the next one
  EXPECT_EQ(lookup.AsString("EAN"), "4");

  // Edits through the second cursor reach the table.
  ASSERT_TRUE(lookup.Edit());
  ASSERT_TRUE(lookup.SetFloat("Cena", 40));
  ASSERT_TRUE(lookup.Post());
  ASSERT_TRUE(t.Locate("EAN", Value{std::string("4")}));
  EXPECT_EQ(t.AsFloat("Cena"), 40);

  // Filtered out: it moves to the record now at its position.
  t.SetFilterPredicate([](const RowView& r) { return r.AsString("EAN") != "4"; });
  t.SetFiltered(true);
  EXPECT_EQ(lookup.AsString("EAN"), "5");
  EXPECT_EQ(lookup.RecordCount(), 2);

  // Another cursor's edit of the deleted record is cancelled.
  t.SetFiltered(false);
  ASSERT_TRUE(lookup.Locate("EAN", Value{std::string("2")}));
  ASSERT_TRUE(lookup.Edit());
  ASSERT_TRUE(t.Locate("EAN", Value{std::string("2")}));
  ASSERT_TRUE(t.Delete());
  EXPECT_EQ(lookup.State(), EditState::Browse);
  EXPECT_EQ(lookup.AsString("EAN"), "4");
}

TEST(MemTableCalculated, ComputedWhenReadAndNeverSaved) {
  MemTable t;
  FieldDef sdph = Def("SDPH", FieldType::Float);
  sdph.kind = FieldKind::Calculated;
  ASSERT_TRUE(t.AddFields({Def("Cena", FieldType::Float), Def("DPH", FieldType::Float), sdph}));
  int calls = 0;
  t.SetCalcHandler([&](const RowView& row, int field) -> Value {
    ++calls;
    EXPECT_EQ(row.table().Field(field).name, "SDPH");
    return row.AsFloat("Cena") * (1 + row.AsFloat("DPH") / 100);
  });
  for (double cena : {100.0, 50.0}) {
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.SetFloat("Cena", cena));
    ASSERT_TRUE(t.SetFloat("DPH", 21));
    ASSERT_TRUE(t.Post());
  }
  t.First();
  EXPECT_DOUBLE_EQ(t.AsFloat("SDPH"), 121);
  EXPECT_FALSE(t.SetFloat("SDPH", 1).ok());
  ASSERT_TRUE(t.Edit());
  ASSERT_TRUE(t.SetFloat("Cena", 200));
  EXPECT_DOUBLE_EQ(t.AsFloat("SDPH"), 242);  // sees the record being edited
  t.Cancel();
  EXPECT_GT(calls, 0);

  ASSERT_TRUE(t.SortOn("SDPH"));
  EXPECT_EQ(Column(t, "Cena"), (Strings{"50", "100"}));
  ASSERT_TRUE(t.SetFilterText("SDPH > 100"));
  t.SetFiltered(true);
  EXPECT_EQ(Column(t, "Cena"), (Strings{"100"}));

  const TableStream s = t.ToStream();
  ASSERT_EQ(s.fields.size(), 2u);
  EXPECT_EQ(s.records[0].values.size(), 2u);
}

TEST(MemTableNotifications, OneResetPerBatch) {
  MemTable t;
  MakeItems(t, {});
  std::vector<ChangeKind> events;
  const int id = t.AddChangeListener([&](const ChangeEvent& e) { events.push_back(e.kind); });
  t.BeginUpdate();
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.SetString("EAN", std::to_string(i)));
    ASSERT_TRUE(t.Post());
  }
  t.BeginUpdate();  // nested
  t.SetFiltered(true);
  t.EndUpdate();
  EXPECT_TRUE(events.empty());
  t.EndUpdate();
  EXPECT_EQ(events, std::vector<ChangeKind>{ChangeKind::Reset});

  events.clear();
  t.First();
  ASSERT_TRUE(t.Edit());
  ASSERT_TRUE(t.SetString("Nazev", "x"));
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(events, std::vector<ChangeKind>{ChangeKind::RecordChanged});

  t.RemoveChangeListener(id);
  ASSERT_TRUE(t.Delete());
  EXPECT_EQ(events.size(), 1u);
}

TEST(MemTableNotifications, EditingTheSortKeyInsideABatchVisitsEveryRecordOnce) {
  MemTable t;
  MakeItems(t, {{"1", "a", "G", 1}, {"2", "b", "G", 2}, {"3", "c", "G", 3}});
  ASSERT_TRUE(t.SortOn("Cena"));
  t.BeginUpdate();
  int visited = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    ++visited;
    ASSERT_TRUE(t.Edit());
    ASSERT_TRUE(t.SetFloat("Cena", 10 - t.AsFloat("Cena")));
    ASSERT_TRUE(t.Post());
  }
  t.EndUpdate();
  EXPECT_EQ(visited, 3);
  EXPECT_EQ(Column(t, "EAN"), (Strings{"3", "2", "1"}));
}

TEST(MemTableFilter, PredicateAndTextTogetherAndSwitchedOff) {
  MemTable t;
  MakeItems(t, {{"1", "a", "A", 1}, {"2", "b", "A", 20}, {"3", "c", "B", 30}, {"4", "d", "A", 40}});
  ASSERT_TRUE(t.SetFilterText("Skupina = 'A'"));
  t.SetFilterPredicate([](const RowView& r) { return r.AsFloat("Cena") > 10; });
  EXPECT_EQ(t.RecordCount(), 4);  // not filtered yet
  t.SetFiltered(true);
  EXPECT_EQ(Column(t, "EAN"), (Strings{"2", "4"}));
  EXPECT_FALSE(t.SetFilterText("Skupina = ").ok());
  EXPECT_EQ(t.FilterText(), "Skupina = 'A'");
  EXPECT_EQ(Column(t, "EAN"), (Strings{"2", "4"}));
  t.SetFiltered(false);
  EXPECT_EQ(t.RecordCount(), 4);
  EXPECT_EQ(t.FilterText(), "Skupina = 'A'");
  t.SetFiltered(true);
  EXPECT_EQ(t.RecordCount(), 2);

  // A posted record that no longer passes leaves the view; a new one that passes joins it.
  t.First();
  ASSERT_TRUE(t.Edit());
  ASSERT_TRUE(t.SetString("Skupina", "B"));
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(Column(t, "EAN"), (Strings{"4"}));
  ASSERT_TRUE(t.Append());
  ASSERT_TRUE(t.SetString("EAN", "5"));
  ASSERT_TRUE(t.SetString("Skupina", "A"));
  ASSERT_TRUE(t.SetFloat("Cena", 50));
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(Column(t, "EAN"), (Strings{"4", "5"}));
  ASSERT_TRUE(t.SetFilterText(""));
  t.SetFilterPredicate(nullptr);
  EXPECT_EQ(t.RecordCount(), 5);
}

TEST(MemTableBookmarks, SurviveDeletesBeforeTheRecord) {
  MemTable t;
  MakeItems(t, {{"1", "a", "G", 1}, {"2", "b", "G", 2}, {"3", "c", "G", 3}});
  t.Last();
  const uint32_t mark = t.Bookmark();
  t.First();
  ASSERT_TRUE(t.Delete());
  t.First();
  ASSERT_TRUE(t.GotoBookmark(mark));
  EXPECT_EQ(t.AsString("EAN"), "3");
  ASSERT_TRUE(t.Delete());
  EXPECT_FALSE(t.GotoBookmark(mark));
}

TEST(SharedLookups, FindRow) {
  MemTable t;
  MakeItems(t, {{"1", "a", "G", 1}, {"2", "b", "H", 2}, {"3", "c", "H", 3}});
  t.Last();
  EXPECT_TRUE(FindRow(t, "skupina", "H"));
  EXPECT_EQ(t.AsString("EAN"), "2");
  EXPECT_FALSE(FindRow(t, "Skupina", "Z"));
  EXPECT_EQ(t.AsString("EAN"), "1");  // not found: the first record
  t.Last();
  EXPECT_FALSE(FindRow(t, "Skupina", ""));
  EXPECT_FALSE(FindRow(t, "Missing", "H"));
  EXPECT_EQ(t.AsString("EAN"), "3");  // these two do not move
  EXPECT_TRUE(FindRow(t, "Cena", "2"));
  EXPECT_EQ(t.AsString("EAN"), "2");
}

TEST(SharedLookups, KeepRowsOfCustomer) {
  MemTable t;
  ASSERT_TRUE(
      t.AddFields({Def("ID_Odberatele", FieldType::String, 30), Def("N", FieldType::Integer)}));
  const std::vector<std::string> ids = {"C1", "C2", "C1", "", "c1", "C3", "C1"};
  for (size_t i = 0; i < ids.size(); ++i) {
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.SetString("ID_Odberatele", ids[i]));
    ASSERT_TRUE(t.SetInteger("N", static_cast<int64_t>(i)));
    ASSERT_TRUE(t.Post());
  }
  ASSERT_TRUE(KeepRowsOfCustomer(t, "C1"));
  EXPECT_EQ(Column(t, "N"), (Strings{"0", "2", "6"}));
  MemTable other;
  ASSERT_TRUE(other.AddField(Def("X", FieldType::String, 1)));
  EXPECT_FALSE(KeepRowsOfCustomer(other, "C1").ok());
}

}  // namespace
}  // namespace mirvo::tables
