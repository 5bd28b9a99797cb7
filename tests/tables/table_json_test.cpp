/*
 * Tests the conversion between table streams and JSON text. Each test builds a TableStream in
 * memory, dumps it with TableStreamToJson, and checks the JSON shape, or builds a stream back with
 * TableStreamFromJson. ExpectRoundTrip puts a stream through the whole chain: write bytes, read,
 * dump, build, write again. It requires the final bytes to equal the first, so any header detail
 * or value bit lost in JSON makes the test fail.
 */
#include "mirvoctl/table_json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace mirvo::mirvoctl {
namespace {

using tables::FieldType;
using tables::FieldTypeName;
using tables::StreamValue;
using tables::TableStream;

// Makes a field definition whose type name comes from FieldTypeName, so it always names a known
// type; size 0 is for types without a length.
tables::StreamFieldDef Field(std::string name, FieldType type, int32_t size = 0) {
  tables::StreamFieldDef def;
  def.name = std::move(name);
  def.type_name = std::string(FieldTypeName(type));
  def.size = size;
  return def;
}

// Derives each header type number from the field's type name. The optional is dereferenced
// unchecked, so every field passed in must have a name FieldTypeFromName knows. Tests that need a
// foreign name change it afterwards.
TableStream WithFields(std::vector<tables::StreamFieldDef> fields) {
  TableStream s;
  for (const auto& f : fields)
    s.type_numbers.push_back(static_cast<int32_t>(*tables::FieldTypeFromName(f.type_name)));
  s.fields = std::move(fields);
  return s;
}

// Dumps, builds, and checks that the stream bytes come back unchanged.
void ExpectRoundTrip(const TableStream& stream) {
  // Going through bytes first means the dump sees exactly what a reader produces, not the
  // hand-built struct.
  const std::string bytes = tables::WriteTableStream(stream);
  const auto read = tables::ReadTableStream(bytes);
  ASSERT_TRUE(read) << read.message();
  const std::string json = TableStreamToJson(*read);
  const auto built = TableStreamFromJson(json);
  ASSERT_TRUE(built) << built.message() << "\n" << json;
  // Comparing written bytes rather than structs also catches differences in integer width or
  // string form.
  EXPECT_EQ(tables::WriteTableStream(*built), bytes) << json;
}

TEST(TableJsonTest, DumpShowsValuesAsTheyMean) {
  auto s = WithFields({Field("Nazev", FieldType::String, 40), Field("Pocet", FieldType::Integer),
                       Field("Cena", FieldType::Currency), Field("Datum", FieldType::DateTime),
                       Field("Ok", FieldType::Boolean), Field("Obr", FieldType::Graphic),
                       Field("Pozn", FieldType::Memo)});
  // The label is in Windows-1250; the dump must give it as UTF-8 text.
  s.fields[0].label = "N\xE1zev";
  // Index fields are a semicolon-joined list; the JSON keeps it as one string.
  s.indexes.push_back({"IX", "Nazev;Pocet", "", false, true, false, false});
  s.records.push_back({0,
                       {std::string("\x8A\xED\x9E\x81"), int64_t{-5}, 12.3456, 45291.75, true,
                        std::string("\x00\xFF\x10", 3), StreamValue{}}});
  const auto j = nlohmann::json::parse(TableStreamToJson(s));
  // With the default version and a written version number, the dump leaves out version_written. It
  // also leaves out type_numbers, since they match the fields, and record_status, since every
  // status is 0.
  EXPECT_EQ(j["version"], 251);
  EXPECT_FALSE(j.contains("version_written"));
  EXPECT_FALSE(j.contains("type_numbers"));
  EXPECT_FALSE(j.contains("record_status"));
  EXPECT_EQ(j["fields"][0]["label"], "Název");
  EXPECT_EQ(j["fields"][0]["size"], 40);
  EXPECT_EQ(j["fields"][0]["kind"], "Data");
  EXPECT_EQ(j["indexes"][0]["fields"], "Nazev;Pocet");
  EXPECT_EQ(j["indexes"][0]["case_insensitive"], true);
  const auto& r = j["records"][0];
  EXPECT_EQ(r[0], "Šíž\xC2\x81");  // 0x81 has no character and survives as U+0081
  EXPECT_EQ(r[1], -5);
  EXPECT_EQ(r[2].get<double>(), 12.3456);
  EXPECT_EQ(r[3].get<double>(), 45291.75);
  EXPECT_EQ(r[4], true);
  // The Graphic value is binary and comes out as Base64: three bytes give four characters without
  // padding.
  EXPECT_EQ(r[5], "AP8Q");
  // A std::monostate value is a null and dumps as JSON null.
  EXPECT_TRUE(r[6].is_null());
  ExpectRoundTrip(s);
}

TEST(TableJsonTest, EveryTypeRoundTripsByteForByte) {
  std::vector<tables::StreamFieldDef> fields;
  // One field of every type, named after its type number.
  for (int32_t n = 0; n < tables::kFieldTypeCount; ++n)
    fields.push_back(Field("F" + std::to_string(n), static_cast<FieldType>(n)));
  for (int32_t version : {251, 250, 249}) {
    SCOPED_TRACE(version);
    auto s = WithFields(fields);
    s.version = version;
    // Default expressions and kinds other than Data exist only in version 251; the builder rejects
    // them for older versions.
    if (version == 251) s.fields[3].default_expression = "0";
    if (version == 251) s.fields[4].kind = "InternalCalc";
    for (int row = 0; row < 3; ++row) {
      tables::StreamRecord record;
      // Distinct statuses make record_status appear in the dump.
      record.status = row;
      for (int32_t n = 0; n < tables::kFieldTypeCount; ++n) {
        const auto type = static_cast<FieldType>(n);
        // Row 2 is all nulls; versions 249 and up carry a null flag per value, so nulls survive.
        if (row == 2) {
          record.values.emplace_back();
          continue;
        }
        switch (tables::ValueKindOf(type)) {
          case tables::ValueKind::Integer:
            // Row 1 uses extremes: INT32_MIN, negative zero, and a 300-byte string that needs the
            // long string form.
            record.values.emplace_back(int64_t{row ? INT32_MIN : 70000});
            break;
          case tables::ValueKind::Boolean:
            record.values.emplace_back(row == 0);
            break;
          case tables::ValueKind::Float:
            record.values.emplace_back(row ? -0.0 : 0.1 + n);
            break;
          case tables::ValueKind::String: {
            std::string bytes;
            // Row 0 strings hold all 256 byte values, so text and binary conversion must keep
            // every byte.
            for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
            record.values.emplace_back(row ? std::string(300, 'x') : bytes);
            break;
          }
        }
      }
      s.records.push_back(record);
    }
    ExpectRoundTrip(s);
  }
}

TEST(TableJsonTest, OlderVersionsAndUnusualHeadersRoundTrip) {
  {  // Version 100 without its number, no indexes, no status, no nulls.
    auto s = WithFields({Field("A", FieldType::String, 10), Field("B", FieldType::Float)});
    s.version = 100;
    s.version_written = false;
    s.records.push_back({0, {std::string("x"), 2.5}});
    ExpectRoundTrip(s);
    // A version written without its number must be said explicitly in the JSON, since the default
    // is true.
    EXPECT_NE(TableStreamToJson(s).find("\"version_written\": false"), std::string::npos);
  }
  {  // Version 230 with statuses.
    auto s = WithFields({Field("A", FieldType::SmallInt)});
    s.version = 230;
    s.records.push_back({4, {int64_t{1}}});
    s.records.push_back({0, {int64_t{2}}});
    ExpectRoundTrip(s);
    const auto j = nlohmann::json::parse(TableStreamToJson(s));
    // Nonzero statuses turn record_status on, in record order.
    EXPECT_EQ(j["record_status"], nlohmann::json::array({4, 0}));
  }
  {  // A header that differs from the definitions, and a type name nobody knows.
    auto s = WithFields({Field("A", FieldType::Integer), Field("B", FieldType::String)});
    // Type numbers now disagree with the fields: three numbers for two definitions, and a name no
    // FieldType has. The dump must then carry the numbers itself.
    s.fields[1].type_name = "Extended";
    s.type_numbers = {3, 1, 5};
    s.records.push_back({0, {int64_t{1}, std::string("b"), true}});
    ExpectRoundTrip(s);
    const auto j = nlohmann::json::parse(TableStreamToJson(s));
    EXPECT_EQ(j["type_numbers"], nlohmann::json::array({3, 1, 5}));
  }
}

TEST(TableJsonTest, FloatsReadBackExactly) {
  // These include negative zero, the smallest subnormal, the largest double, both infinities, and
  // a NaN with its sign bit and a low payload bit set. Plain JSON numbers cannot express these
  // exactly.
  const double values[] = {0.1,
                           1.0 / 3.0,
                           -0.0,
                           5e-324,
                           1.7976931348623157e308,
                           12.3456,
                           45291.999988425926,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           std::bit_cast<double>(uint64_t{0xFFF0000000000001})};
  auto s = WithFields({Field("F", FieldType::Float)});
  for (double v : values) s.records.push_back({0, {v}});
  const auto built = TableStreamFromJson(TableStreamToJson(s));
  ASSERT_TRUE(built) << built.message();
  for (size_t i = 0; i < std::size(values); ++i) {
    // Bits are compared, so a NaN must keep its exact sign and payload, and -0.0 must not become
    // 0.0.
    EXPECT_EQ(std::bit_cast<uint64_t>(std::get<double>(built->records[i].values[0])),
              std::bit_cast<uint64_t>(values[i]))
        << i;
  }
  ExpectRoundTrip(s);
}

TEST(TableJsonTest, BuildRejectsWhatTheStreamCannotCarry) {
  struct Case {
    const char* what;
    const char* json;
  };
  const Case cases[] = {
      {"not JSON", "{"},
      {"not an object", "[]"},
      {"version out of range", R"({"version": 252})"},
      {"version_written false on 251", R"({"version": 251, "version_written": false})"},
      {"unknown type without numbers", R"({"fields": [{"name": "A", "type": "Extended"}]})"},
      {"type number 36", R"({"type_numbers": [36]})"},
      {"record too short", R"({"fields": [{"name": "A", "type": "Integer"}], "records": [[]]})"},
      {"integer out of range",
       R"({"fields": [{"name": "A", "type": "Integer"}], "records": [[2147483648]]})"},
      {"text for an integer",
       R"({"fields": [{"name": "A", "type": "Integer"}], "records": [["1"]]})"},
      {"number for a boolean",
       R"({"fields": [{"name": "A", "type": "Boolean"}], "records": [[1]]})"},
      {"bad Base64", R"({"fields": [{"name": "A", "type": "Blob"}], "records": [["AP8"]]})"},
      {"Base64 with stray bits",
       R"({"fields": [{"name": "A", "type": "Blob"}], "records": [["AP9="]]})"},
      {"text outside Windows-1250",
       R"({"fields": [{"name": "A", "type": "String"}], "records": [["日本"]]})"},
      {"null before 249",
       R"({"version": 230, "fields": [{"name": "A", "type": "String"}], "records": [[null]]})"},
      {"status before 230",
       R"({"version": 200, "fields": [{"name": "A", "type": "String"}], "records": [["a"]],
           "record_status": [1]})"},
      {"indexes before 200", R"({"version": 100, "indexes": [{"name": "I"}]})"},
      {"kind before 250", R"({"version": 249, "fields": [{"name": "A", "type": "String",
           "kind": "Calculated"}]})"},
      {"default expression before 251", R"({"version": 250, "fields": [{"name": "A",
           "type": "String", "default_expression": "x"}]})"},
      {"record_status of the wrong length",
       R"({"fields": [{"name": "A", "type": "String"}], "records": [["a"]],
           "record_status": [1, 2]})"},
      {"field name not text", R"({"fields": [{"name": 5, "type": "String"}]})"},
  };
  // Each case must fail and say why; an empty message counts as a failure of the test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = TableStreamFromJson(c.json);
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.message().empty());
  }
}

TEST(TableJsonTest, BuildFillsDefaults) {
  // A minimal document leaves out version, kind and type numbers. It gives an integer 3 for a
  // Float field and the string "Infinity" for an infinite value.
  const auto r = TableStreamFromJson(
      R"({"fields": [{"name": "Č", "type": "Float"}], "records": [[3], ["Infinity"]]})");
  ASSERT_TRUE(r) << r.message();
  EXPECT_EQ(r->version, 251);
  EXPECT_TRUE(r->version_written);
  // "Č" is converted to its single Windows-1250 byte.
  EXPECT_EQ(r->fields[0].name, "\xC8");
  EXPECT_EQ(r->fields[0].kind, "Data");
  // Type numbers are derived from the field types when absent; here Float gives 6.
  EXPECT_EQ(r->type_numbers, std::vector<int32_t>{6});
  EXPECT_EQ(r->records[0].values[0], StreamValue(3.0));
  EXPECT_TRUE(std::isinf(std::get<double>(r->records[1].values[0])));
}

}  // namespace
}  // namespace mirvo::mirvoctl
