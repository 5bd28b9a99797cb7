/*
 * Tests reading and writing table streams at byte level. Byte inputs are built by the Bytes
 * helper, which follows the layout independently of the writer: a "TPF0" signature, a tagged
 * version number, lists of field definitions and indexes, a list of type numbers, then a list of
 * records. The tests cover each version's layout, integer and string forms, visitors that get
 * values as they are parsed, damaged streams, and the 80-bit extended float conversion. Many tests
 * check that writing a stream that was read gives back the same bytes.
 */
#include "tables/table_stream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace mirvo::tables {
namespace {

// Builds stream bytes value by value, as the layout describes them, independent of the writer.
class Bytes {
 public:
  // Every stream starts with the four signature bytes, so every Bytes value does too; tests that
  // append a fragment strip them with substr(4).
  Bytes() : b_("TPF0") {}
  Bytes& Tag(int tag) {
    b_.push_back(static_cast<char>(tag));
    return *this;
  }
  Bytes& Raw(uint64_t v, int width) {
    // Values are stored little-endian, lowest byte first.
    for (int i = 0; i < width; ++i) b_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  // Tag 0x02 takes one byte, 0x03 two and 0x04 four; each is cast to unsigned first so negatives
  // keep their two's-complement bytes.
  Bytes& I8(int v) { return Tag(0x02).Raw(static_cast<uint8_t>(v), 1); }
  Bytes& I16(int v) { return Tag(0x03).Raw(static_cast<uint16_t>(v), 2); }
  Bytes& I32(int64_t v) { return Tag(0x04).Raw(static_cast<uint32_t>(v), 4); }
  // The short string form has a one-byte length; callers must keep it to 255 bytes or the length
  // wraps.
  Bytes& Str(std::string_view s) {
    Tag(0x06).Raw(s.size(), 1);
    b_.append(s);
    return *this;
  }
  Bytes& LongStr(std::string_view s) {
    Tag(0x0C).Raw(s.size(), 4);
    b_.append(s);
    return *this;
  }
  Bytes& Bool(bool v) { return Tag(v ? 0x09 : 0x08); }
  // An extended value is the 64-bit mantissa followed by a 16-bit word holding sign and exponent.
  Bytes& Ext(uint64_t mantissa, uint16_t top) { return Tag(0x05).Raw(mantissa, 8).Raw(top, 2); }
  Bytes& Begin() { return Tag(0x01); }
  Bytes& End() { return Tag(0x00); }
  // A field definition in the layout of `version`.
  Bytes& Field(int version, std::string_view name, std::string_view type, int size) {
    // Name, type name, size, two empty strings, a number, and two flags are in every version.
    // Version 250 adds the kind and 251 the default expression.
    Str(name).Str(type).I8(size).Str("").Str("").I8(0).Bool(false).Bool(false);
    if (version >= 250) Str("Data");
    if (version >= 251) Str("");
    return *this;
  }
  const std::string& str() const { return b_; }

 private:
  std::string b_;
};

// Version 251: fields ID (Integer) and Cena (Currency), one index, two records.
std::string Sample251() {
  Bytes b;
  b.I16(251).Begin().Field(251, "ID", "Integer", 0).Field(251, "Cena", "Currency", 0).End();
  // Index: name, fields, an empty string, then four flags. ReadsEveryPart maps the second to
  // case_insensitive and the fourth to unique.
  b.Begin().Str("IX").Str("ID").Str("").Bool(false).Bool(true).Bool(false).Bool(true).End();
  // Type-number list: a count of 2, then one number per field.
  b.Begin().I8(2).I8(3).I8(7).End();
  b.Begin();
  // Each value is preceded by a null flag. The status comes first, then an integer 5 and then 1.5
  // as an extended: the mantissa has its top two bits set and the exponent is the bias 0x3FFF.
  b.Begin().I8(0).Bool(false).I8(5).Bool(false).Ext(0xC000000000000000, 0x3FFF).End();  // 1.5
  // Status 2, then two true null flags with no value behind them.
  b.Begin().I8(2).Bool(true).Bool(true).End();  // both null: no value follows a true flag
  b.End();
  return b.str();
}

TEST(TableStreamTest, ReadsEveryPartOfAVersion251Stream) {
  const auto s = ReadTableStream(Sample251());
  ASSERT_TRUE(s) << s.message();
  EXPECT_EQ(s->version, 251);
  EXPECT_TRUE(s->version_written);
  ASSERT_EQ(s->fields.size(), 2u);
  EXPECT_EQ(s->fields[1].name, "Cena");
  EXPECT_EQ(s->fields[1].type_name, "Currency");
  EXPECT_EQ(s->fields[1].kind, "Data");
  ASSERT_EQ(s->indexes.size(), 1u);
  EXPECT_EQ(s->indexes[0].fields, "ID");
  EXPECT_FALSE(s->indexes[0].descending);
  EXPECT_TRUE(s->indexes[0].case_insensitive);
  EXPECT_TRUE(s->indexes[0].unique);
  EXPECT_EQ(s->type_numbers, (std::vector<int32_t>{3, 7}));
  ASSERT_EQ(s->records.size(), 2u);
  EXPECT_EQ(s->records[0].values[0], StreamValue(int64_t{5}));
  EXPECT_EQ(s->records[0].values[1], StreamValue(1.5));
  EXPECT_EQ(s->records[1].status, 2);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(s->records[1].values[0]));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(s->records[1].values[1]));
  // The writer must pick the same integer widths and forms as the hand-built input.
  EXPECT_EQ(WriteTableStream(*s), Sample251());
}

// Each version carries only the values of its layout; reading and writing keeps the bytes.
TEST(TableStreamTest, OlderLayoutsCarryFewerValues) {
  struct Case {
    int version;
    std::string bytes;
  };
  std::vector<Case> cases;
  {  // 100 without a version number: list-begin follows the signature.
    Bytes b;
    // Version 100 has no index list at all: the type-number list follows the fields directly.
    b.Begin().Field(100, "N", "String", 10).End();
    b.Begin().I8(1).I8(1).End();
    b.Begin().Begin().Str("abc").End().End();
    cases.push_back({100, b.str()});
  }
  {  // 200: indexes, no status, no null flags.
    Bytes b;
    b.I16(200).Begin().Field(200, "N", "SmallInt", 0).End();
    b.Begin().End();
    b.Begin().I8(1).I8(2).End();
    // Version 200 records have no status; the value follows list-begin directly.
    b.Begin().Begin().I8(-3).End().End();
    cases.push_back({200, b.str()});
  }
  {  // 230: status, no null flags.
    Bytes b;
    b.I16(230).Begin().Field(230, "B", "Boolean", 0).End();
    b.Begin().End();
    b.Begin().I8(1).I8(5).End();
    // Version 230 has a status but no null flag: 0 is the status and true is the Boolean value.
    b.Begin().Begin().I8(0).Bool(true).End().End();
    cases.push_back({230, b.str()});
  }
  {  // 249: null flags, no kind.
    Bytes b;
    b.I16(249).Begin().Field(249, "D", "DateTime", 0).End();
    b.Begin().End();
    b.Begin().I8(1).I8(11).End();
    // A DateTime of zero is stored as an extended with all bits clear.
    b.Begin().Begin().I8(0).Bool(false).Ext(0, 0).End().End();
    cases.push_back({249, b.str()});
  }
  {  // 250: kind, no default expression.
    Bytes b;
    b.I16(250).Begin().Field(250, "W", "WideString", 0).End();
    b.Begin().End();
    b.Begin().I8(1).I8(24).End();
    // The records list is empty here; only the header layout is tested.
    b.Begin().End();
    cases.push_back({250, b.str()});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const auto s = ReadTableStream(c.bytes);
    ASSERT_TRUE(s) << s.message();
    EXPECT_EQ(s->version, c.version);
    // Only version 100 is written without a number.
    EXPECT_EQ(s->version_written, c.version != 100);
    ASSERT_EQ(s->fields.size(), 1u);
    EXPECT_EQ(WriteTableStream(*s), c.bytes);
  }
  // The DateTime of 0 stays the day count 0 here; the table turns it into null.
  const auto s249 = ReadTableStream(cases[3].bytes);
  EXPECT_EQ(s249->records[0].values[0], StreamValue(0.0));
}

TEST(TableStreamTest, WriterUsesSmallestIntegerForm) {
  struct Case {
    int32_t value;
    std::string bytes;
  };
  const Case cases[] = {
      {0, std::string("\x02\x00", 2)},
      {127, "\x02\x7F"},
      {-128, "\x02\x80"},
      {128, std::string("\x03\x80\x00", 3)},
      {-129, "\x03\x7F\xFF"},
      {32767, "\x03\xFF\x7F"},
      {-32768, std::string("\x03\x00\x80", 3)},
      {32768, std::string("\x04\x00\x80\x00\x00", 5)},
      {-32769, "\x04\xFF\x7F\xFF\xFF"},
      {INT32_MIN, std::string("\x04\x00\x00\x00\x80", 5)},
      {INT32_MAX, "\x04\xFF\xFF\xFF\x7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // An empty field list is enough: records are read by the type-number list alone.
    TableStream s;
    s.type_numbers = {static_cast<int32_t>(FieldType::Integer)};
    s.records.push_back({0, {int64_t{c.value}}});
    const std::string bytes = WriteTableStream(s);
    // ... status 0, null flag false, then the value, list-end, list-end.
    const std::string tail = bytes.substr(bytes.size() - 2 - c.bytes.size());
    EXPECT_EQ(tail, c.bytes + std::string(2, '\0'));
    const auto back = ReadTableStream(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->records[0].values[0], StreamValue(int64_t{c.value}));
  }
}

TEST(TableStreamTest, ReaderAcceptsAnyIntegerFormAndIntegersForFloats) {
  Bytes b;
  // The version uses the four-byte form, which the writer would not choose for 251.
  b.I32(251).Begin().End().Begin().End();
  // The type count and numbers each use a different integer form, the last assembled from a raw
  // tag; the types are 3 and 7, as in Sample251.
  b.Begin().I32(2).I16(3).Tag(0x04).Raw(7, 4).End();
  // The Currency value is given as the integer -2; the reader must store it as a double.
  b.Begin().Begin().I32(1).Bool(false).I16(9).Bool(false).I32(-2).End().End();
  const auto s = ReadTableStream(b.str());
  ASSERT_TRUE(s) << s.message();
  EXPECT_EQ(s->version, 251);
  EXPECT_EQ(s->records[0].status, 1);
  EXPECT_EQ(s->records[0].values[0], StreamValue(int64_t{9}));
  EXPECT_EQ(s->records[0].values[1], StreamValue(-2.0));  // a float field holds a double
}

TEST(TableStreamTest, StringsUpTo255BytesUseTheShortForm) {
  for (size_t length : {0u, 255u, 256u, 300u}) {
    SCOPED_TRACE(length);
    TableStream s;
    s.type_numbers = {static_cast<int32_t>(FieldType::Memo)};
    const std::string text(length, 'm');
    s.records.push_back({0, {text}});
    const std::string bytes = WriteTableStream(s);
    // Step back from the end past the two list-end bytes, the text, and the header: tag plus a
    // one-byte length, or tag plus a four-byte length.
    const size_t head = bytes.size() - 2 - length - (length <= 255 ? 2 : 5);
    if (length <= 255) {
      EXPECT_EQ(static_cast<uint8_t>(bytes[head]), 0x06);
      EXPECT_EQ(static_cast<uint8_t>(bytes[head + 1]), length);
    } else {
      EXPECT_EQ(static_cast<uint8_t>(bytes[head]), 0x0C);
      uint32_t stored = 0;
      std::memcpy(&stored, bytes.data() + head + 1, 4);
      EXPECT_EQ(stored, length);
    }
    const auto back = ReadTableStream(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->records[0].values[0], StreamValue(text));
  }
}

TEST(TableStreamTest, CurrencyAndDayCountsRoundTripExactly) {
  TableStream s;
  s.type_numbers = {static_cast<int32_t>(FieldType::Currency),
                    static_cast<int32_t>(FieldType::DateTime)};
  s.records.push_back({0, {12.3456, 45291.75}});
  const auto back = ReadTableStream(WriteTableStream(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(std::get<double>(back->records[0].values[0]), 12.3456);
  EXPECT_EQ(std::get<double>(back->records[0].values[1]), 45291.75);
}

TEST(TableStreamTest, NullsBeforeVersion249BecomeEmptyValues) {
  TableStream s;
  s.version = 230;
  s.type_numbers = {3, 5, 6, 1};
  // Version 230 has no null flag, so the writer has to write something for each null value.
  s.records.push_back({0, {StreamValue{}, StreamValue{}, StreamValue{}, StreamValue{}}});
  const auto back = ReadTableStream(WriteTableStream(s));
  ASSERT_TRUE(back) << back.message();
  // Each null comes back as the empty value of its kind: 0, false, 0.0 or an empty string.
  EXPECT_EQ(back->records[0].values,
            (std::vector<StreamValue>{int64_t{0}, false, 0.0, std::string()}));
}

// Writes down what a visitor is told, and can stop at a given call with its own reason.
class RecordingVisitor : public TableStreamVisitor {
 public:
  // An empty input view turns off the in-place check. stop_at_call counts calls from 0; the
  // default -1 never stops.
  explicit RecordingVisitor(std::string_view input = {}, int stop_at_call = -1)
      : input_(input), stop_at_(stop_at_call) {}

  bool OnHeader(const TableStreamHeader& h) override {
    std::string line = "header " + std::to_string(h.version) + " fields";
    for (const auto& f : h.fields) line += " " + f.name + ":" + f.type_name;
    line += " indexes " + std::to_string(h.indexes.size()) + " types";
    for (int32_t t : h.type_numbers) line += " " + std::to_string(t);
    // Returning false from any callback asks the reader to stop; Log gives that answer on the
    // chosen call.
    return Log(line);
  }
  bool OnRecordBegin(int32_t status, size_t /*bytes_left*/) override {
    return Log("record " + std::to_string(status));
  }
  bool OnValue(size_t field, const StreamValueView& v) override {
    std::string line = std::to_string(field) + "=";
    switch (v.kind) {
      case StreamValueView::Kind::Null:
        line += "null";
        break;
      case StreamValueView::Kind::Integer:
        line += "int " + std::to_string(v.integer);
        break;
      case StreamValueView::Kind::Boolean:
        line += v.boolean ? "true" : "false";
        break;
      case StreamValueView::Kind::Float:
        line += "float " + std::to_string(v.number);
        break;
      case StreamValueView::Kind::String:
        line += "text " + std::string(v.text);
        // Read in place: the view points into the input, nothing was copied.
        if (!input_.empty()) {
          // A string view whose bytes lie inside the input buffer was not copied; one outside is
          // marked so the expected log no longer matches.
          const bool inside = v.text.data() >= input_.data() &&
                              v.text.data() + v.text.size() <= input_.data() + input_.size();
          if (!inside) line += " (copied)";
        }
        break;
    }
    return Log(line);
  }
  bool OnRecordEnd() override { return Log("end"); }
  // The reader reports this Status when a callback returns false, which lets tests tell a stop
  // from a parse error.
  Status StopReason() const override { return Status::Error("stopped by the visitor"); }

  std::vector<std::string> log;

 private:
  bool Log(std::string line) {
    log.push_back(std::move(line));
    // Each call appends its line first, so the stopping call is still logged. With stop_at_ = -1
    // the size can never be 0 after a push, so it never stops.
    return static_cast<int>(log.size()) != stop_at_ + 1;
  }
  std::string_view input_;
  int stop_at_;
};

TEST(TableStreamTest, VisitorGetsTheHeaderOnceThenEveryValueInPlace) {
  Bytes b;
  b.I16(251).Begin().Field(251, "ID", "Integer", 0).Field(251, "Nazev", "Memo", 0).End();
  b.Begin().Str("IX").Str("ID").Str("").Bool(false).Bool(false).Bool(false).Bool(false).End();
  b.Begin().I8(2).I8(3).I8(16).End();
  b.Begin();
  // A two-byte negative integer, then a short string with a byte above 0x7F to show text is passed
  // as raw bytes.
  b.Begin().I8(0).Bool(false).I16(-300).Bool(false).Str("\x9Aroub").End();
  // Status 4; a null ID, then a 300-byte Memo in the long string form, which must also be reported
  // in place.
  b.Begin().I8(4).Bool(true).Bool(false).LongStr(std::string(300, 'x')).End();
  b.End();
  const std::string bytes = b.str();

  RecordingVisitor visitor(bytes);
  ASSERT_TRUE(ReadTableStream(bytes, visitor));
  const std::vector<std::string> expected = {
      "header 251 fields ID:Integer Nazev:Memo indexes 1 types 3 16",
      "record 0",
      "0=int -300",
      "1=text \x9Aroub",
      "end",
      "record 4",
      "0=null",
      "1=text " + std::string(300, 'x'),
      "end"};
  EXPECT_EQ(visitor.log, expected);

  // A parsed stream replayed to a visitor tells it the same.
  const auto parsed = ReadTableStream(bytes);
  ASSERT_TRUE(parsed);
  RecordingVisitor replayed;
  // VisitTableStream replays a parsed stream. The replay has no input view, so the copy check is
  // skipped, but the lines must be the same.
  ASSERT_TRUE(VisitTableStream(*parsed, replayed));
  EXPECT_EQ(replayed.log, expected);
}

TEST(TableStreamTest, VisitorThatStopsEndsTheReadingWithItsReason) {
  const std::string bytes = Sample251();
  // For Sample251 the calls are: header 0, record 1, first value 2, second value 3, record end 4.
  for (int stop_at : {0, 1, 3, 4}) {  // the header, a record's start, its last value, its end
    SCOPED_TRACE(stop_at);
    RecordingVisitor visitor({}, stop_at);
    const Status s = ReadTableStream(bytes, visitor);
    EXPECT_EQ(s.message(), "stopped by the visitor");
    EXPECT_EQ(visitor.log.size(), static_cast<size_t>(stop_at) + 1);  // nothing after the stop

    RecordingVisitor replayed({}, stop_at);
    // Stopping a replay must give the same reason and the same partial log as stopping the reader.
    EXPECT_EQ(VisitTableStream(*ReadTableStream(bytes), replayed).message(),
              "stopped by the visitor");
    EXPECT_EQ(replayed.log, visitor.log);
  }
}

// A fault is found when the reader gets to it: the records before it have been handed over, the
// reading fails with the same error as the whole-stream reader gives.
TEST(TableStreamTest, DamageAfterSomeRecordsIsStillAnError) {
  const std::string full = Sample251();
  // Dropping the last three bytes removes the second null flag and both list-ends.
  const std::string cut = full.substr(0, full.size() - 3);  // into the second record
  RecordingVisitor visitor;
  const Status s = ReadTableStream(cut, visitor);
  EXPECT_FALSE(s);
  EXPECT_EQ(s.message(), ReadTableStream(cut).message());
  ASSERT_GE(visitor.log.size(), 5u);
  // Entries 0 to 4 are the header and the whole first record; the reader has handed them over
  // before it finds the damage.
  EXPECT_EQ(visitor.log[4], "end");  // the first record came through whole
}

TEST(TableStreamTest, HostileStreamsGiveErrors) {
  // A valid stream with no fields and no indexes, for appending bad type-number or record lists
  // to.
  const std::string head = Bytes().I16(251).Begin().End().Begin().End().str();
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"bad signature", "TPF1" + head.substr(4)},
      {"version too old", Bytes().I8(99).Begin().End().str()},
      {"version too new", Bytes().I16(252).Begin().End().str()},
      {"huge long string",
       Bytes().I16(251).Begin().Tag(0x0C).Raw(0x7FFFFFF0, 4).str() + std::string(16, 'a')},
      {"negative long string", Bytes().I16(251).Begin().Tag(0x0C).Raw(0xFFFFFFFF, 4).str()},
      {"short string past the end", Bytes().I16(251).Begin().Tag(0x06).Raw(200, 1).str() + "abc"},
      {"huge field count", head + Bytes().Begin().I32(0x7FFFFFFF).str().substr(4)},
      {"negative field count", head + Bytes().Begin().I32(-1).End().str().substr(4)},
      {"type number 36", head + Bytes().Begin().I8(1).I8(36).End().str().substr(4)},
      {"type number -1", head + Bytes().Begin().I8(1).I8(-1).End().str().substr(4)},
      {"float tag for an integer", Bytes().Ext(0, 0).str()},
      {"unknown tag in records",
       head + Bytes().Begin().I8(0).End().Begin().Tag(0x07).str().substr(4)},
      {"string where a boolean belongs", head + Bytes()
                                                    .Begin()
                                                    .I8(1)
                                                    .I8(5)
                                                    .End()
                                                    .Begin()
                                                    .Begin()
                                                    .I8(0)
                                                    .Bool(false)
                                                    .Str("x")
                                                    .str()
                                                    .substr(4)},
      {"record without list-end",
       head + Bytes().Begin().I8(0).End().Begin().Begin().I8(0).I8(0).str().substr(4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto s = ReadTableStream(c.bytes);
    EXPECT_FALSE(s);
    EXPECT_FALSE(s.message().empty());
  }
}

TEST(TableStreamTest, EveryTruncationIsAnError) {
  TableStream s;
  for (int32_t n = 0; n < kFieldTypeCount; ++n) {
    // One field of each type with non-empty strings and alternating flags, so every header part is
    // present.
    s.fields.push_back({"F" + std::to_string(n),
                        std::string(FieldTypeName(static_cast<FieldType>(n))), 0, "popis", "", 10,
                        n % 2 == 0, false, "Data", ""});
    s.type_numbers.push_back(n);
  }
  s.indexes.push_back({"IX", "F1", "", false, false, false, false});
  StreamRecord record;
  // A status of 300 needs the two-byte integer form.
  record.status = 300;
  for (int32_t n = 0; n < kFieldTypeCount; ++n) {
    switch (ValueKindOf(static_cast<FieldType>(n))) {
      case ValueKind::Integer:
        record.values.push_back(int64_t{-70000});
        break;
      case ValueKind::Boolean:
        record.values.push_back(true);
        break;
      case ValueKind::Float:
        record.values.push_back(0.1);
        break;
      case ValueKind::String:
        // Type 16 is Memo; its 400-byte text takes the long string form, and the others take the
        // short form.
        record.values.emplace_back(std::in_place_type<std::string>, n == 16 ? 400u : 3u, 'z');
        break;
    }
  }
  s.records.push_back(record);
  s.records.emplace_back();
  s.records.back().values.resize(kFieldTypeCount);  // all null
  const std::string full = WriteTableStream(s);
  ASSERT_TRUE(ReadTableStream(full));
  // Every proper prefix must be rejected. A cut inside a length, inside a value, or right before
  // any list-end must not be mistaken for a complete stream.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    const auto r = ReadTableStream(std::string_view(full).substr(0, cut));
    EXPECT_FALSE(r) << "cut at " << cut;
  }
}

TEST(TableStreamTest, TrailingBytesAfterTheRecordsAreIgnored) {
  const auto s = ReadTableStream(Sample251() + "junk");
  ASSERT_TRUE(s) << s.message();
  // Bytes after the records list are not kept, so writing gives the stream without them.
  EXPECT_EQ(WriteTableStream(*s), Sample251());
}

TEST(TableStreamTest, TypeNamesAndValueKinds) {
  EXPECT_EQ(FieldTypeName(FieldType::Unknown), "Unknown");
  EXPECT_EQ(FieldTypeName(FieldType::dBaseOle), "dBaseOle");
  EXPECT_EQ(FieldTypeName(FieldType::Guid), "Guid");
  // A number with no type gives an empty name rather than failing.
  EXPECT_EQ(FieldTypeName(static_cast<FieldType>(36)), "");
  for (int32_t n = 0; n < kFieldTypeCount; ++n)
    EXPECT_EQ(FieldTypeFromName(FieldTypeName(static_cast<FieldType>(n))),
              static_cast<FieldType>(n));
  // Name lookup is case-sensitive, and names outside the type list give no type.
  EXPECT_FALSE(FieldTypeFromName("string"));
  EXPECT_FALSE(FieldTypeFromName("Extended"));
  EXPECT_EQ(ValueKindOf(FieldType::LargeInt), ValueKind::Float);
  EXPECT_EQ(ValueKindOf(FieldType::BCD), ValueKind::Float);
  EXPECT_EQ(ValueKindOf(FieldType::Time), ValueKind::Float);
  EXPECT_EQ(ValueKindOf(FieldType::AutoInc), ValueKind::Integer);
  EXPECT_EQ(ValueKindOf(FieldType::Word), ValueKind::Integer);
  EXPECT_EQ(ValueKindOf(FieldType::Boolean), ValueKind::Boolean);
  EXPECT_EQ(ValueKindOf(FieldType::WideString), ValueKind::String);
  EXPECT_EQ(ValueKindOf(FieldType::Blob), ValueKind::String);
}

// --- 80-bit extended ---------------------------------------------------------------------------

struct Extended {
  uint64_t mantissa;
  // In the x87 80-bit format the top bit is the sign and the low 15 bits are the exponent, with
  // bias 16383. The mantissa has an explicit integer bit at bit 63.
  uint16_t top;  // sign and exponent
};

// Reassembles the little-endian ten bytes the converter works with.
Extended Split(const std::array<uint8_t, 10>& b) {
  Extended e{0, 0};
  for (int i = 0; i < 8; ++i) e.mantissa |= uint64_t{b[static_cast<size_t>(i)]} << (8 * i);
  e.top = static_cast<uint16_t>(b[8] | (b[9] << 8));
  return e;
}

double FromParts(uint64_t mantissa, uint16_t top) {
  uint8_t b[10];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(mantissa >> (8 * i));
  b[8] = static_cast<uint8_t>(top & 0xFF);
  b[9] = static_cast<uint8_t>(top >> 8);
  return ExtendedToDouble(b);
}

uint64_t Bits(double d) {
  return std::bit_cast<uint64_t>(d);
}

TEST(ExtendedTest, EncodesDoublesExactly) {
  struct Case {
    double value;
    uint64_t mantissa;
    uint16_t top;
  };
  const Case cases[] = {
      {0.0, 0, 0},
      {-0.0, 0, 0x8000},
      {1.0, 0x8000000000000000, 0x3FFF},
      {-1.5, 0xC000000000000000, 0xBFFF},
      {12.3456, 0xC58793DD97F62800, 0x4002},
      {1e308, 0x8E679C2F5E450000, 0x43FE},
      {5e-324, 0x8000000000000000, 0x3BCD},
      {DBL_MIN, 0x8000000000000000, 0x3C01},
      {DBL_MAX, 0xFFFFFFFFFFFFF800, 0x43FE},
      {std::numeric_limits<double>::infinity(), 0x8000000000000000, 0x7FFF},
      {-std::numeric_limits<double>::infinity(), 0x8000000000000000, 0xFFFF},
      {std::numeric_limits<double>::quiet_NaN(), 0xC000000000000000, 0x7FFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto e = Split(DoubleToExtended(c.value));
    EXPECT_EQ(e.mantissa, c.mantissa);
    EXPECT_EQ(e.top, c.top);
    const double back = FromParts(e.mantissa, e.top);
    // Every double fits an extended exactly, so decoding must give back the very same bits.
    EXPECT_EQ(Bits(back), Bits(c.value));
  }
}

TEST(ExtendedTest, SubnormalDoublesRoundTrip) {
  for (uint64_t bits : {uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{0x000FFFFFFFFFFFFF},
                        uint64_t{0x0008000000000001}, uint64_t{0x800000000000ABCD}}) {
    const double d = std::bit_cast<double>(bits);
    const auto e = Split(DoubleToExtended(d));
    // The extended exponent reaches far lower, so the converter must normalize and set the integer
    // bit.
    EXPECT_NE(e.mantissa >> 63, 0u) << "a subnormal double is a normal extended";
    EXPECT_EQ(Bits(FromParts(e.mantissa, e.top)), bits);
  }
}

TEST(ExtendedTest, DecodesWithRoundingHalfToEven) {
  struct Case {
    const char* what;
    uint64_t mantissa;
    uint16_t top;
    uint64_t expected_bits;
  };
  const Case cases[] = {
      // Around 1.0: the 11 dropped bits decide.
      {"tie, even stays", 0x8000000000000400, 0x3FFF, 0x3FF0000000000000},
      {"tie, odd goes up", 0x8000000000000C00, 0x3FFF, 0x3FF0000000000002},
      {"above half", 0x8000000000000401, 0x3FFF, 0x3FF0000000000001},
      {"below half", 0x80000000000003FF, 0x3FFF, 0x3FF0000000000000},
      {"carry into the exponent", 0xFFFFFFFFFFFFFC00, 0x3FFF, 0x4000000000000000},
      {"negative tie", 0x8000000000000C00, 0xBFFF, 0xBFF0000000000002},
      // Too large for a double.
      {"overflow", 0x8000000000000000, 0x43FF, 0x7FF0000000000000},
      {"rounds up to infinity", 0xFFFFFFFFFFFFFC00, 0x43FE, 0x7FF0000000000000},
      {"negative overflow", 0x8000000000000000, 0xFFFE, 0xFFF0000000000000},
      // Too small for a normal double.
      {"half the smallest subnormal ties to 0", 0x8000000000000000, 0x3BCC, 0},
      {"just above half the smallest subnormal", 0x8000000000000001, 0x3BCC, 1},
      {"a quarter of the smallest subnormal", 0xFFFFFFFFFFFFFFFF, 0x3BCB, 0},
      {"1.5 smallest subnormals tie to 2", 0xC000000000000000, 0x3BCD, 2},
      {"subnormal rounding up into the normal range", 0xFFFFFFFFFFFFFFFF, 0x3C00,
       0x0010000000000000},
      {"extended denormal", 0x4000000000000000, 0x0000, 0},
      {"negative underflow keeps the sign", 0x8000000000000000, 0x8001, 0x8000000000000000},
      // Encodings a careful writer never makes.
      {"pseudo-denormal is taken by value", 0x8000000000000000, 0x0000, 0},
      {"unnormal is taken by value", 0x4000000000000000, 0x4000, 0x3FF0000000000000},
      {"unnormal with zero mantissa", 0, 0x4000, 0},
      {"pseudo-infinity", 0, 0x7FFF, 0x7FF0000000000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Bits(FromParts(c.mantissa, c.top)), c.expected_bits);
  }
}

TEST(ExtendedTest, NaNsStayNaN) {
  // Payload bits that do not fit a double must not turn the NaN into infinity.
  EXPECT_TRUE(std::isnan(FromParts(0x8000000000000001, 0x7FFF)));
  // The integer bit is clear here, and the result must still be a NaN.
  EXPECT_TRUE(std::isnan(FromParts(0x0000000000000400, 0xFFFF)));
  EXPECT_TRUE(std::signbit(FromParts(0xC000000000000000, 0xFFFF)));
  const uint64_t payload = 0x7FF4000000000123;  // signalling NaN with a payload
  // Payload bits that a double can hold survive a trip through extended and back.
  EXPECT_EQ(
      Bits(FromParts(Split(DoubleToExtended(std::bit_cast<double>(payload))).mantissa, 0x7FFF)),
      payload);
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
// The processor's own conversions are the reference: long double is the 80-bit format here.
TEST(ExtendedTest, AgreesWithTheProcessor) {
  // Fixed seed, so failures repeat.
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t bits = random();
    const double d = std::bit_cast<double>(bits);
    // NaNs are skipped in this loop; other tests check NaN handling against exact values.
    if (std::isnan(d)) continue;
    const long double wide = d;
    uint8_t expected[10];
    std::memcpy(expected, &wide, 10);
    const auto ours = DoubleToExtended(d);
    ASSERT_EQ(0, std::memcmp(expected, ours.data(), 10)) << std::hex << bits;
  }
  for (int i = 0; i < 200000; ++i) {
    // Normal extended values around the double range, and extended denormals.
    uint64_t mantissa = random() | (uint64_t{1} << 63);
    // Exponents within about 1150 of the bias cover the whole double range, with overflow and
    // underflow on both sides.
    auto top = static_cast<uint16_t>((random() % 2300) + 16383 - 1150);
    // Every 50th value is an extended denormal: exponent 0 and integer bit clear.
    if (i % 50 == 0) {
      mantissa &= ~(uint64_t{1} << 63);
      top = 0;
    }
    if (i % 2 == 1) top |= 0x8000;
    uint8_t raw[10];
    for (int k = 0; k < 8; ++k) raw[k] = static_cast<uint8_t>(mantissa >> (8 * k));
    raw[8] = static_cast<uint8_t>(top & 0xFF);
    raw[9] = static_cast<uint8_t>(top >> 8);
    long double wide = 0;
    std::memcpy(&wide, raw, 10);
    // The processor's own long double to double conversion is the expected result, rounding
    // included.
    const auto expected = static_cast<double>(wide);
    ASSERT_EQ(Bits(ExtendedToDouble(raw)), Bits(expected)) << std::hex << mantissa << " " << top;
  }
}
#endif

}  // namespace
}  // namespace mirvo::tables
