/*
 * Checks MemTable, an in-memory table with a cursor of its own to which further MemTableCursor
 * objects can be attached. Records are added or changed through Append, Insert or Edit, setters
 * and Post, with handlers that may refuse a post, and texts convert with decimal commas and
 * d.m.yyyy dates. The tests follow how sort order, index, filter and every cursor keep up with
 * each change, how BeginUpdate and EndUpdate hold notifications and reordering to the end of a
 * batch, that AppendRecord stores exactly what the cursor path stores, and the FindRow and
 * KeepRowsOfCustomer helpers.
 */
#include "tables/memtable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/collation.h"
#include "tables/shared_lookups.h"
#include "tables/table_stream.h"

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
  // Each item goes through Append, the setters and Post, so handlers, sort order and filters apply
  // as for any edit; an empty list gives only the fields.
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
  // Moves the cursor it is given; afterwards it is at the end, which leaves it on the last visible
  // record.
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
  // Names clash without regard to case, so Id_Adresy is refused whatever its type.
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
  // A float reads back with a decimal comma, and a text field holding a number converts to an
  // integer.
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
  // Last sets Eof just as First sets Bof, although the cursor is on a record.
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(Column(t, "Nazev"), (Strings{"a", "b", "c"}));
}

TEST(MemTableCursor, ValueConversionsAndNulls) {
  MemTable t;
  ASSERT_TRUE(t.AddFields({Def("I", FieldType::Integer), Def("F", FieldType::Float),
                           Def("B", FieldType::Boolean), Def("D", FieldType::Date),
                           Def("DT", FieldType::DateTime), Def("S", FieldType::String, 10)}));
  ASSERT_TRUE(t.Append());
  // Spaces around an integer are trimmed; text with other characters, and 5000000000, which
  // Integer cannot hold, are refused.
  EXPECT_TRUE(t.SetString("I", " 42 "));
  EXPECT_FALSE(t.SetString("I", "4x").ok());
  EXPECT_FALSE(t.SetValue("I", Value{int64_t{5000000000}}).ok());
  EXPECT_TRUE(t.SetString("F", "12,25"));
  EXPECT_TRUE(t.SetString("B", "True"));
  EXPECT_TRUE(t.SetString("D", "3.4.2026"));
  // A date-time text takes hours, minutes and seconds after the date and reads back in the same
  // form.
  EXPECT_TRUE(t.SetString("DT", "1.2.2026 7:05:09"));
  EXPECT_TRUE(t.SetString("S", ""));
  // A field name not in the table is refused.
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
  // After Post the cursor is back in browse state, where setters fail until Edit, Append or
  // Insert.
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
  // Cancel throws the edit buffer away, so the stored value shows again.
  EXPECT_EQ(t.AsString("Nazev"), "b");

  ASSERT_TRUE(t.Edit());
  ASSERT_TRUE(t.SetString("Nazev", "B"));
  t.Next();  // navigation posts a modified record
  EXPECT_EQ(t.State(), EditState::Browse);
  EXPECT_EQ(Column(t, "Nazev"), (Strings{"a", "B", "c"}));

  t.First();
  t.Next();
  // Deleting record 2 makes 3 current; deleting 3, the last, falls back to 1; the third delete
  // empties the table.
  ASSERT_TRUE(t.Delete());
  EXPECT_EQ(t.AsString("EAN"), "3");  // the next record becomes current
  ASSERT_TRUE(t.Delete());
  EXPECT_EQ(t.AsString("EAN"), "1");  // the last one gone: the new last record
  ASSERT_TRUE(t.Delete());
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(t.Eof() && t.Bof());
  // With nothing left, Delete fails.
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
  // Insert starts a record before the current one, 3 here; once posted it stays current at RecNo
  // 2.
  ASSERT_TRUE(t.Insert());
  ASSERT_TRUE(t.SetString("EAN", "2"));
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(t.AsString("EAN"), "2");
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_EQ(Column(t, "EAN"), (Strings{"1", "2", "3"}));
  // ToStream keeps the stored order, so the inserted record is saved second, its EAN as the first
  // value.
  EXPECT_EQ(t.ToStream().records.size(), 3u);
  EXPECT_EQ(std::get<std::string>(t.ToStream().records[1].values[0]), "2");
}

TEST(MemTableHandlers, BeforePostCanRefuseAfterPostAndAfterInsertRun) {
  MemTable t;
  MakeItems(t, {});
  int after_post = 0;
  // The after-insert handler fills Skupina as soon as the record starts, before the test sets any
  // value.
  t.SetAfterInsert([](MemTableCursor& c) { (void)c.SetString("Skupina", "NEW"); });
  t.SetBeforePost([](MemTableCursor& c) {
    if (c.AsFloat("Cena") < 0) return Status::Error("Cena nesmí být záporná.");
    return c.SetString("Nazev", c.AsString("Nazev") + "!");
  });
  t.SetAfterPost([&](MemTableCursor&) { ++after_post; });
  ASSERT_TRUE(t.Append());
  ASSERT_TRUE(t.SetFloat("Cena", -1));
  // The refused post stores nothing and keeps the buffer, so the same record can be corrected and
  // posted again.
  const Status refused = t.Post();
  EXPECT_EQ(refused.message(), "Cena nesmí být záporná.");
  EXPECT_EQ(t.State(), EditState::Insert);
  EXPECT_EQ(t.TotalRowCount(), 0u);
  t.First();  // a refused post keeps the cursor in insert state
  EXPECT_EQ(t.State(), EditState::Insert);
  ASSERT_TRUE(t.SetFloat("Cena", 5));
  ASSERT_TRUE(t.SetString("Nazev", "x"));
  // The before-post handler runs again on this post and appends "!" to the name; the after-post
  // handler counts only this successful post.
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(after_post, 1);
  EXPECT_EQ(t.AsString("Nazev"), "x!");
  EXPECT_EQ(t.AsString("Skupina"), "NEW");

  // EAN was never set, so with the field now required an Edit and Post of the same record is
  // refused with its message.
  t.SetFieldRequired(t.FieldIndex("EAN"), true);
  ASSERT_TRUE(t.Edit());
  EXPECT_EQ(t.Post().message(), "Pole EAN musí mít hodnotu.");
}

TEST(MemTableLocate, FieldsCaseAndPartialKeys) {
  MemTable t;
  MakeItems(t, {{"10", "Šroub M6", "A", 1}, {"11", "šroub M8", "B", 2}, {"12", "Matice", "B", 3}});
  t.Last();
  // Without options Locate compares exactly and also finds records before the cursor; the
  // upper-case Š does not match šroub.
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
  // Several fields are named with ";" and matched against values in the same order; partial_key
  // lets "ŠR" match the start of "šroub M8", and case_insensitive lets "b" match group B.
  EXPECT_TRUE(
      t.Locate("Skupina;Nazev", {Value{std::string("b")}, Value{std::string("ŠR")}}, partial));
  EXPECT_EQ(t.AsString("EAN"), "11");
  // A float field is found by its text.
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
  // The null name (from "") comes first; with case counting, "ahoj" goes before "Ahoj" and equal
  // names keep the order they were added, 7 before 9; Czech order puts č after c and ch after h.
  EXPECT_EQ(Column(t, "EAN"), (Strings{"6", "7", "9", "8", "5", "4", "3", "1", "2"}));
  ASSERT_TRUE(t.SortOn("nazev", /*descending=*/true));
  // Descending reverses the keys but not the ties: 7 still precedes 9, and the null goes last.
  EXPECT_EQ(Column(t, "EAN"), (Strings{"2", "1", "3", "4", "5", "8", "7", "9", "6"}));
  // Ignoring case, "ahoj" and "Ahoj" are equal and keep their natural order.
  ASSERT_TRUE(t.SortOn("Nazev", false, /*case_insensitive=*/true));
  EXPECT_EQ(Column(t, "EAN"), (Strings{"6", "7", "8", "9", "5", "4", "3", "1", "2"}));
  EXPECT_FALSE(t.SortOn("Nope").ok());
  t.ClearSort();
  // ClearSort returns to the order the records were added in.
  EXPECT_EQ(Column(t, "EAN"), (Strings{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

TEST(MemTableSort, IndexDefinitionsMultipleFieldsAndMaintainedOrder) {
  MemTable t;
  MakeItems(t, {{"1", "a", "B", 2}, {"2", "b", "A", 10}, {"3", "c", "B", 1}, {"4", "d", "A", 9}});
  // The index orders by Skupina, then by Cena: A 9, A 10, B 1, B 2 give 4, 2, 3, 1; its name is
  // found without regard to case.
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
  // A 9.5 sorts between 4 (A 9) and 2 (A 10), so the new record is second.
  EXPECT_EQ(t.RecNo(), 2);
  // Editing a key field moves the record and the cursor with it.
  t.First();
  ASSERT_TRUE(t.Edit());
  ASSERT_TRUE(t.SetString("Skupina", "C"));
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(t.AsString("EAN"), "4");
  // Group C sorts after every B, so record 4 moves to the end with the cursor on it.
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
  // A second cursor on the same table, moving independently of the table's own.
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
  // It stays on EAN 3, whose position drops from 3 to 2 as record 1 goes.
  EXPECT_EQ(lookup.RecNo(), 2);

  ASSERT_TRUE(t.Locate("EAN", Value{std::string("3")}));
  ASSERT_TRUE(t.Edit());
  ASSERT_TRUE(t.SetString("Nazev", "edited"));
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(lookup.AsString("Nazev"), "edited");

  ASSERT_TRUE(t.Delete());  // its own record: it moves to the next one
  // The next record, 4, takes the deleted one's place under this cursor.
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
  // Records 2, 4 and 5 remain; with 4 filtered out the view is 2, 5, so the cursor at position 2
  // lands on 5.
  EXPECT_EQ(lookup.AsString("EAN"), "5");
  EXPECT_EQ(lookup.RecordCount(), 2);

  // Another cursor's edit of the deleted record is cancelled.
  t.SetFiltered(false);
  ASSERT_TRUE(lookup.Locate("EAN", Value{std::string("2")}));
  ASSERT_TRUE(lookup.Edit());
  ASSERT_TRUE(t.Locate("EAN", Value{std::string("2")}));
  ASSERT_TRUE(t.Delete());
  // Deleting the record another cursor is editing drops that edit and moves that cursor on as for
  // any delete, from 2 to 4.
  EXPECT_EQ(lookup.State(), EditState::Browse);
  EXPECT_EQ(lookup.AsString("EAN"), "4");
}

TEST(MemTableCalculated, ComputedWhenReadAndNeverSaved) {
  MemTable t;
  FieldDef sdph = Def("SDPH", FieldType::Float);
  // A calculated field is stored nowhere; its value comes from the handler each time it is read.
  sdph.kind = FieldKind::Calculated;
  ASSERT_TRUE(t.AddFields({Def("Cena", FieldType::Float), Def("DPH", FieldType::Float), sdph}));
  int calls = 0;
  t.SetCalcHandler([&](const RowView& row, int field) -> Value {
    ++calls;
    EXPECT_EQ(row.table().Field(field).name, "SDPH");
    // 100 · (1 + 21/100) = 121 for the first record, 60.5 for the second.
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
  // A calculated field cannot be set.
  EXPECT_FALSE(t.SetFloat("SDPH", 1).ok());
  ASSERT_TRUE(t.Edit());
  ASSERT_TRUE(t.SetFloat("Cena", 200));
  // The handler reads the edit buffer: 200 · 1.21 = 242; Cancel then restores 100.
  EXPECT_DOUBLE_EQ(t.AsFloat("SDPH"), 242);  // sees the record being edited
  t.Cancel();
  EXPECT_GT(calls, 0);

  ASSERT_TRUE(t.SortOn("SDPH"));
  // Sorting and filter texts read the calculated value too: 60.5 before 121, and only 121 passes
  // SDPH > 100.
  EXPECT_EQ(Column(t, "Cena"), (Strings{"50", "100"}));
  ASSERT_TRUE(t.SetFilterText("SDPH > 100"));
  t.SetFiltered(true);
  EXPECT_EQ(Column(t, "Cena"), (Strings{"100"}));

  const TableStream s = t.ToStream();
  // Only the two stored fields are saved, and each record holds two values.
  ASSERT_EQ(s.fields.size(), 2u);
  EXPECT_EQ(s.records[0].values.size(), 2u);
}

TEST(MemTableNotifications, OneResetPerBatch) {
  MemTable t;
  MakeItems(t, {});
  std::vector<ChangeKind> events;
  const int id = t.AddChangeListener([&](const ChangeEvent& e) { events.push_back(e.kind); });
  // Batches nest: nothing is sent for the 1000 appends or the filter change until the outermost
  // EndUpdate, which sends one Reset instead.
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
  // Outside a batch one posted edit sends one RecordChanged.
  EXPECT_EQ(events, std::vector<ChangeKind>{ChangeKind::RecordChanged});

  t.RemoveChangeListener(id);
  ASSERT_TRUE(t.Delete());
  // A removed listener hears nothing of the delete, so the list keeps its one event.
  EXPECT_EQ(events.size(), 1u);
}

TEST(MemTableNotifications, EditingTheSortKeyInsideABatchVisitsEveryRecordOnce) {
  MemTable t;
  MakeItems(t, {{"1", "a", "G", 1}, {"2", "b", "G", 2}, {"3", "c", "G", 3}});
  // The Cena values 1, 2, 3 become 9, 8, 7 in the loop.
  ASSERT_TRUE(t.SortOn("Cena"));
  // Inside the batch edited records keep their places, so the loop sees each once; as the index
  // test shows, a posted key otherwise moves the record with the cursor on it, and the first
  // record would jump to the end and end the loop.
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
  // At EndUpdate the sort applies: 7, 8, 9 give 3, 2, 1.
  EXPECT_EQ(Column(t, "EAN"), (Strings{"3", "2", "1"}));
}

TEST(MemTableFilter, PredicateAndTextTogetherAndSwitchedOff) {
  MemTable t;
  MakeItems(t, {{"1", "a", "A", 1}, {"2", "b", "A", 20}, {"3", "c", "B", 30}, {"4", "d", "A", 40}});
  ASSERT_TRUE(t.SetFilterText("Skupina = 'A'"));
  // Text and predicate must both hold: group A and Cena > 10 keep 2 and 4.
  t.SetFilterPredicate([](const RowView& r) { return r.AsFloat("Cena") > 10; });
  // Setting either does not filter until SetFiltered(true).
  EXPECT_EQ(t.RecordCount(), 4);  // not filtered yet
  t.SetFiltered(true);
  EXPECT_EQ(Column(t, "EAN"), (Strings{"2", "4"}));
  // A refused text leaves the old one and its view.
  EXPECT_FALSE(t.SetFilterText("Skupina = ").ok());
  EXPECT_EQ(t.FilterText(), "Skupina = 'A'");
  EXPECT_EQ(Column(t, "EAN"), (Strings{"2", "4"}));
  // Switching filtering off keeps the text for when it comes back on.
  t.SetFiltered(false);
  EXPECT_EQ(t.RecordCount(), 4);
  EXPECT_EQ(t.FilterText(), "Skupina = 'A'");
  t.SetFiltered(true);
  EXPECT_EQ(t.RecordCount(), 2);

  // A posted record that no longer passes leaves the view; a new one that passes joins it.
  t.First();
  ASSERT_TRUE(t.Edit());
  ASSERT_TRUE(t.SetString("Skupina", "B"));
  // Record 2, now group B, leaves the view at once.
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(Column(t, "EAN"), (Strings{"4"}));
  ASSERT_TRUE(t.Append());
  ASSERT_TRUE(t.SetString("EAN", "5"));
  ASSERT_TRUE(t.SetString("Skupina", "A"));
  ASSERT_TRUE(t.SetFloat("Cena", 50));
  ASSERT_TRUE(t.Post());
  EXPECT_EQ(Column(t, "EAN"), (Strings{"4", "5"}));
  // Filtering is still on, but with no text and no predicate every record passes.
  ASSERT_TRUE(t.SetFilterText(""));
  t.SetFilterPredicate(nullptr);
  EXPECT_EQ(t.RecordCount(), 5);
}

TEST(MemTableBookmarks, SurviveDeletesBeforeTheRecord) {
  MemTable t;
  MakeItems(t, {{"1", "a", "G", 1}, {"2", "b", "G", 2}, {"3", "c", "G", 3}});
  t.Last();
  // The bookmark follows the record, not its position: deleting record 1 moves 3 to position 2,
  // and the mark still finds it.
  const uint32_t mark = t.Bookmark();
  t.First();
  ASSERT_TRUE(t.Delete());
  t.First();
  ASSERT_TRUE(t.GotoBookmark(mark));
  EXPECT_EQ(t.AsString("EAN"), "3");
  ASSERT_TRUE(t.Delete());
  // Once its record is gone the mark fails.
  EXPECT_FALSE(t.GotoBookmark(mark));
}

TEST(SharedLookups, FindRow) {
  MemTable t;
  MakeItems(t, {{"1", "a", "G", 1}, {"2", "b", "H", 2}, {"3", "c", "H", 3}});
  t.Last();
  // The field name is found without regard to case, and the search starts from the top: from the
  // last record it finds 2, the first H.
  EXPECT_TRUE(FindRow(t, "skupina", "H"));
  EXPECT_EQ(t.AsString("EAN"), "2");
  EXPECT_FALSE(FindRow(t, "Skupina", "Z"));
  // A value not found leaves the cursor on the first record.
  EXPECT_EQ(t.AsString("EAN"), "1");  // not found: the first record
  t.Last();
  // An empty value or an unknown field returns false without moving.
  EXPECT_FALSE(FindRow(t, "Skupina", ""));
  EXPECT_FALSE(FindRow(t, "Missing", "H"));
  EXPECT_EQ(t.AsString("EAN"), "3");  // these two do not move
  // A float field matches by its text.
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
  // Only rows with exactly "C1" stay, in their order; "c1" and the null (from "") go.
  ASSERT_TRUE(KeepRowsOfCustomer(t, "C1"));
  EXPECT_EQ(Column(t, "N"), (Strings{"0", "2", "6"}));
  MemTable other;
  ASSERT_TRUE(other.AddField(Def("X", FieldType::String, 1)));
  // A table without ID_Odberatele is refused.
  EXPECT_FALSE(KeepRowsOfCustomer(other, "C1").ok());
}

}  // namespace
}  // namespace mirvo::tables

namespace mirvo::tables {
namespace {

// Loading through AppendRecord gives the table, the cursor and the errors that Append, SetValue
// and Post give, value by value: conversions, empty texts, refused values, required fields,
// automatic numbers and the place in a sorted table once the batch ends.
TEST(MemTableAppendRecord, StoresWhatTheCursorPathStores) {
  // Both tables get an automatic ID, a required Kod and a sort on Nazev from the start.
  auto make = [](MemTable& t) {
    ASSERT_TRUE(t.AddFields({Def("ID", FieldType::AutoInc), Def("Nazev", FieldType::String, 20),
                             Def("Pocet", FieldType::Integer), Def("Cena", FieldType::Float),
                             Def("Akce", FieldType::Boolean), Def("Kod", FieldType::String, 10)}));
    t.SetFieldRequired(t.FieldIndex("Kod"), true);
    ASSERT_TRUE(t.SortOn("NAZEV"));
  };
  using V = std::vector<Value>;
  // Texts, integers, floats and booleans go into fields of other types, so both paths must convert
  // alike.
  const std::vector<V> records = {
      {Value{}, Value{std::string("Šroub")}, Value{std::string("12")}, Value{2.5}, Value{true},
       Value{std::string("A")}},
      {Value{}, Value{std::string("Matice")}, Value{int64_t{7}}, Value{int64_t{3}},
       Value{std::string("ano")}, Value{std::string("B")}},
      {Value{int64_t{40}}, Value{std::string("")}, Value{2.6}, Value{std::string("1,5")}, Value{},
       Value{std::string("C")}},
      {Value{}, Value{std::string("Bez kódu")}, Value{}, Value{}, Value{}, Value{}},
      {Value{}, Value{std::string("Vrut")}, Value{std::string("x")}, Value{}, Value{},
       Value{std::string("D")}},
      {Value{}, Value{std::string("Hřebík")}, Value{int64_t{5000000000}}, Value{}, Value{},
       Value{std::string("E")}},
      {Value{}, Value{std::string("Kolík")}, Value{}, Value{}, Value{}, Value{std::string("F")}},
  };
  MemTable by_cursor, by_record;
  make(by_cursor);
  make(by_record);
  // Both load in a batch, so places in the sort are compared only after EndUpdate.
  by_cursor.BeginUpdate();
  by_record.BeginUpdate();
  for (const V& record : records) {
    SCOPED_TRACE(ValueToText(record[1], FieldType::String));
    Status through_cursor = by_cursor.Append();
    for (size_t f = 0; f < record.size() && through_cursor; ++f) {
      // Null values are not set, so those fields keep what Append gave them, the automatic ID
      // among them; AppendRecord must treat a null alike.
      if (!IsNullValue(record[f]))
        through_cursor = by_cursor.SetValue(static_cast<int>(f), record[f]);
    }
    if (through_cursor) through_cursor = by_cursor.Post();
    // A refused post keeps the cursor inserting, so the failed record is cancelled before the next
    // Append.
    if (!through_cursor) by_cursor.Cancel();
    V copy = record;
    const Status appended = by_record.AppendRecord(copy);
    EXPECT_EQ(appended.ok(), through_cursor.ok());
    // Status and message, not just success, must match.
    EXPECT_EQ(appended.message(), through_cursor.message());
    EXPECT_EQ(by_record.TotalRowCount(), by_cursor.TotalRowCount());
    if (appended) {
      EXPECT_EQ(by_record.AsString("Nazev"), by_cursor.AsString("Nazev"));
    }
  }
  by_cursor.EndUpdate();
  by_record.EndUpdate();
  EXPECT_EQ(by_record.TotalRowCount(), 4u);  // no code, "x" and 5e9 are refused
  EXPECT_EQ(WriteTableStream(by_record.ToStream()), WriteTableStream(by_cursor.ToStream()));
  EXPECT_EQ(Column(by_record, "Nazev"), Column(by_cursor, "Nazev"));
  // The null name comes first, then Kolík, Matice, Šroub. The explicit 40 is kept, the next
  // automatic number is 41, and the three refused records in between take no number.
  EXPECT_EQ(Column(by_record, "ID"), (Strings{"40", "41", "2", "1"}));
}

TEST(MemTableAppendRecord, HandlersSeeTheRecordAsThroughTheCursor) {
  MemTable t;
  ASSERT_TRUE(t.AddFields({Def("EAN", FieldType::String, 20), Def("Cena", FieldType::Float)}));
  Strings posted;
  // The after-post handler runs for AppendRecord as for a post through the cursor.
  t.SetAfterPost([&posted](MemTableCursor& c) { posted.push_back(c.AsString("EAN")); });
  std::vector<Value> record = {Value{std::string("859")}, Value{1.0}};
  ASSERT_TRUE(t.AppendRecord(record));
  EXPECT_EQ(posted, Strings{"859"});
  EXPECT_EQ(t.AsString("EAN"), "859");  // the table's own cursor is on the new record

  // A before-post handler sees the cursor's buffer, so the record goes through the cursor.
  t.SetBeforePost([](MemTableCursor& c) -> Status {
    if (c.AsFloat("Cena") < 0) return Status::Error("Záporná cena");
    return Status::Ok();
  });
  record = {Value{std::string("860")}, Value{-1.0}};
  // The handler's message comes back from AppendRecord, and neither the row nor an after-post call
  // follows.
  EXPECT_EQ(t.AppendRecord(record).message(), "Záporná cena");
  record = {Value{std::string("861")}, Value{2.0}};
  ASSERT_TRUE(t.AppendRecord(record));
  EXPECT_EQ(posted, (Strings{"859", "861"}));
  EXPECT_EQ(t.TotalRowCount(), 2u);
}

}  // namespace
}  // namespace mirvo::tables

namespace mirvo::tables {
namespace {

// A table large enough to be sorted in two halves at once comes out in the Czech order, equal
// names (and empty ones) in the order they were added, both ways round.
TEST(MemTableSort, ALargeTableSortsAsTheCzechCollationSays) {
  const Strings stems = {"Chléb", "cihla", "Čep",    "Hák",   "šroub", "Šroub",
                         "řetěz", "Ráčna", "hřebík", "Ž",     "",      "ch",
                         "CH",    "zámek", "Zámek",  "ďábel", "Dub"};
  MemTable t;
  ASSERT_TRUE(
      t.AddFields({Def("Nazev", FieldType::String, 40), Def("Poradi", FieldType::Integer)}));
  // All 40000 rows go in through AppendRecord within one batch.
  t.BeginUpdate();
  constexpr int kRows = 40000;
  std::vector<std::pair<std::string, int>> rows;
  for (int i = 0; i < kRows; ++i) {
    // Names repeat often and some are missing, so that ties and nulls cross the two halves.
    const std::string name = i % 97 == 0 ? std::string()
                                         : stems[static_cast<size_t>(i) * 7919 % stems.size()] +
                                               " " + std::to_string(i % 13);
    std::vector<Value> record = {name.empty() ? Value{} : Value{name}, Value{int64_t{i}}};
    ASSERT_TRUE(t.AppendRecord(record));
    rows.emplace_back(name, i);
  }
  t.EndUpdate();
  for (const bool descending : {false, true}) {
    SCOPED_TRACE(descending);
    ASSERT_TRUE(t.SortOn("Nazev", descending));
    // The expectation is a stable sort by the same rules: null before any name, CompareCzech
    // between names, the sign turned for descending (which puts nulls last), equal names kept in
    // their order of addition.
    auto expected = rows;
    std::stable_sort(expected.begin(), expected.end(), [descending](const auto& a, const auto& b) {
      const bool na = a.first.empty(), nb = b.first.empty();
      int c = na || nb ? (na == nb ? 0 : (na ? -1 : 1)) : CompareCzech(a.first, b.first, false);
      if (descending) c = -c;
      return c < 0;
    });
    size_t at = 0;
    bool same = true;
    // The walk stops at the first mismatch, giving one failure rather than thousands; at counts
    // the rows checked.
    for (t.First(); !t.Eof() && same; t.Next(), ++at) {
      same = t.AsInteger("Poradi") == expected[at].second;
      EXPECT_TRUE(same) << "row " << at << ": " << t.AsString("Nazev") << " where "
                        << expected[at].first << " belongs";
    }
    // All 40000 rows must have been visited.
    EXPECT_EQ(at, expected.size());
  }
}

}  // namespace
}  // namespace mirvo::tables
