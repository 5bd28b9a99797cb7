/*
 * Converts a table stream to a JSON text and back. TableStreamToJson writes the version and the
 * field and index definitions. It writes the type numbers only when they differ from those the
 * field types give, then the records as arrays, and the record statuses only when one is non-zero.
 * TableStreamFromJson parses with the JSON library, then StreamReader reads the parts in stream
 * order, checking each against the version read first. Parser keeps only the first error, with a
 * path such as records[2][0]. Texts are UTF-8 in JSON and Windows-1250 in the stream, binary
 * values Base64, and non-finite floats strings that read back bit for bit.
 */
#include "mirvoctl/table_json.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <variant>

#include "securefile/cipher.h"
#include "text/cp1250.h"

namespace mirvo::mirvoctl {

namespace {

using nlohmann::ordered_json;
using tables::FieldType;
using tables::StreamValue;
using tables::TableStream;
using tables::ValueKind;

// Values --------------------------------------------------------------------------------------

constexpr uint64_t kQuietNaNBits = 0x7FF8000000000000;

// JSON has no infinities or NaN, so they become strings. The quiet NaN pattern is written as
// "NaN", and any other NaN keeps its exact bits as "NaN:0x" plus 16 hex digits, which
// FloatFromJson reads back.
ordered_json FloatToJson(double value) {
  if (std::isfinite(value)) return value;
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  const auto bits = std::bit_cast<uint64_t>(value);
  if (bits == kQuietNaNBits) return "NaN";
  char text[32];
  std::snprintf(text, sizeof text, "NaN:0x%016llx", static_cast<unsigned long long>(bits));
  return text;
}

// Accepts plain JSON numbers, integers included, and the strings FloatToJson writes. A "NaN:0x"
// string whose bits form an ordinary number is refused, so a finite value has only its plain
// number spelling.
std::optional<double> FloatFromJson(const ordered_json& j) {
  if (j.is_number_float()) return j.get<double>();
  if (j.is_number_integer()) {
    if (j.is_number_unsigned()) return static_cast<double>(j.get<uint64_t>());
    return static_cast<double>(j.get<int64_t>());
  }
  if (!j.is_string()) return std::nullopt;
  const auto& s = j.get_ref<const std::string&>();
  if (s == "Infinity") return std::numeric_limits<double>::infinity();
  if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
  if (s == "NaN") return std::bit_cast<double>(kQuietNaNBits);
  constexpr std::string_view kPrefix = "NaN:0x";
  if (s.size() != kPrefix.size() + 16 || s.compare(0, kPrefix.size(), kPrefix) != 0)
    return std::nullopt;
  // Exactly 16 hex digits of either case: from_chars takes no sign, prefix or blank here.
  uint64_t bits = 0;
  const char* digits = s.data() + kPrefix.size();
  const char* end = s.data() + s.size();
  if (const auto [stop, ec] = std::from_chars(digits, end, bits, 16);
      ec != std::errc() || stop != end)
    return std::nullopt;
  const double value = std::bit_cast<double>(bits);
  if (!std::isnan(value)) return std::nullopt;
  return value;
}

// An empty value becomes null, and a value's own alternative decides the rest. For strings, the
// field's type number chooses between Base64 for binary types and Windows-1250 to UTF-8 for text.
ordered_json ValueToJson(int32_t type_number, const StreamValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return nullptr;
  if (const auto* i = std::get_if<int64_t>(&value)) return *i;
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  if (const auto* d = std::get_if<double>(&value)) return FloatToJson(*d);
  const auto& bytes = std::get<std::string>(value);
  if (IsBinaryType(static_cast<FieldType>(type_number))) return securefile::detail::Base64Encode(bytes);
  return text::Cp1250ToUtf8(bytes);
}

// Definitions ---------------------------------------------------------------------------------

// One key of a field or index definition and the member it stands for.
template <typename Def>
struct Key {
  const char* name;
  // The variant's alternative decides how a key is written and read, so a member of another type
  // needs a new alternative here and a branch in both visitors.
  std::variant<std::string Def::*, int32_t Def::*, bool Def::*> member;
};

using FieldDef = tables::StreamFieldDef;
using IndexDef = tables::StreamIndexDef;

// The keys of the definitions in the order they are written.
const Key<FieldDef> kFieldKeys[] = {
    {"name", &FieldDef::name},           {"type", &FieldDef::type_name},
    {"size", &FieldDef::size},           {"label", &FieldDef::label},
    {"edit_mask", &FieldDef::edit_mask}, {"display_width", &FieldDef::display_width},
    {"required", &FieldDef::required},   {"read_only", &FieldDef::read_only},
    {"kind", &FieldDef::kind},           {"default_expression", &FieldDef::default_expression}};
// The array order is the key order in each written object because ordered_json keeps insertion
// order; reading looks keys up by name, so order does not matter there.
const Key<IndexDef> kIndexKeys[] = {{"name", &IndexDef::name},
                                    {"fields", &IndexDef::fields},
                                    {"display_name", &IndexDef::display_name},
                                    {"descending", &IndexDef::descending},
                                    {"case_insensitive", &IndexDef::case_insensitive},
                                    {"not_maintained", &IndexDef::not_maintained},
                                    {"unique", &IndexDef::unique}};

// A definition as one JSON object: texts as UTF-8, numbers and flags as they are.
template <typename Def, size_t N>
ordered_json DefinitionToJson(const Def& def, const Key<Def> (&keys)[N]) {
  // Every key is written, default values included, so a dump shows each member of the definition.
  ordered_json j;
  for (const auto& key : keys) {
    std::visit(
        [&](auto member) {
          if constexpr (std::is_same_v<decltype(member), std::string Def::*>)
            j[key.name] = text::Cp1250ToUtf8(def.*member);
          else
            j[key.name] = def.*member;
        },
        key.member);
  }
  return j;
}

// Parsing -------------------------------------------------------------------------------------

// Collects the first error with the place where it happened.
struct Parser {
  std::string error;

  // Later failures leave the first message as it is; returning false lets callers write return
  // Fail(...).
  bool Fail(const std::string& where, std::string_view what) {
    if (error.empty()) error = "Bad table in JSON (" + where + "): " + std::string(what);
    return false;
  }

  // Text, Int32Key and Bool leave `out` as it is when the key is absent.
  bool Text(const ordered_json& obj, const char* key, const std::string& where, std::string& out) {
    const auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_string()) return Fail(where + "." + key, "text expected.");
    const auto& utf8 = it->get_ref<const std::string&>();
    // A UTF-8 text that cannot be written in Windows-1250 is refused rather than converted, so
    // reading never drops characters.
    if (!text::IsCp1250Encodable(utf8))
      return Fail(where + "." + key, "the text has characters outside Windows-1250.");
    out = text::Utf8ToCp1250(utf8);
    return true;
  }

  // The library keeps unsigned and signed integers apart, so each is range-checked in its own
  // type: 2147483648 and -2147483649 both fail as out of range. A float such as 1.0 is not a whole
  // number here.
  bool Int32(const ordered_json& j, const std::string& where, int32_t& out) {
    if (!j.is_number_integer()) return Fail(where, "whole number expected.");
    if (j.is_number_unsigned()) {
      const auto v = j.get<uint64_t>();
      if (v > uint64_t{std::numeric_limits<int32_t>::max()})
        return Fail(where, "number out of range.");
      out = static_cast<int32_t>(v);
      return true;
    }
    const auto v = j.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      return Fail(where, "number out of range.");
    out = static_cast<int32_t>(v);
    return true;
  }

  // A present key must pass Int32, with the place extended by the key, e.g. "fields[0].size".
  bool Int32Key(const ordered_json& obj, const char* key, const std::string& where, int32_t& out) {
    const auto it = obj.find(key);
    return it == obj.end() || Int32(*it, where + "." + key, out);
  }

  bool Bool(const ordered_json& obj, const char* key, const std::string& where, bool& out) {
    const auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_boolean()) return Fail(where + "." + key, "true or false expected.");
    out = it->get<bool>();
    return true;
  }

  // Reads a definition object key by key (the first error is the one reported); an absent key
  // leaves the member's default.
  template <typename Def, size_t N>
  bool Definition(const ordered_json& obj, const std::string& where, const Key<Def> (&keys)[N],
                  Def& def) {
    // Keys of `obj` that are not in `keys` are ignored.
    if (!obj.is_object()) return Fail(where, "object expected.");
    for (const auto& key : keys) {
      const bool ok = std::visit(
          [&](auto member) {
            if constexpr (std::is_same_v<decltype(member), std::string Def::*>)
              return Text(obj, key.name, where, def.*member);
            else if constexpr (std::is_same_v<decltype(member), int32_t Def::*>)
              return Int32Key(obj, key.name, where, def.*member);
            else
              return Bool(obj, key.name, where, def.*member);
          },
          key.member);
      if (!ok) return false;
    }
    return true;
  }

  // A null is accepted for any type here, and the caller checks whether the version allows it.
  // Integer fields take only 32-bit values, although the stream holds them as int64_t.
  bool Value(const ordered_json& j, int32_t type_number, const std::string& where,
             StreamValue& out) {
    if (j.is_null()) {
      out = std::monostate{};
      return true;
    }
    const auto type = static_cast<FieldType>(type_number);
    switch (tables::ValueKindOf(type)) {
      case ValueKind::Integer: {
        int32_t v = 0;
        if (!Int32(j, where, v)) return false;
        out = int64_t{v};
        return true;
      }
      case ValueKind::Boolean:
        if (!j.is_boolean()) return Fail(where, "true or false expected.");
        out = j.get<bool>();
        return true;
      case ValueKind::Float: {
        const auto v = FloatFromJson(j);
        if (!v) return Fail(where, "number expected.");
        out = *v;
        return true;
      }
      case ValueKind::String: {
        if (!j.is_string()) return Fail(where, "text expected.");
        const auto& s = j.get_ref<const std::string&>();
        if (IsBinaryType(type)) {
          std::string bytes;
          if (!securefile::detail::Base64DecodeStrict(s, bytes))
            return Fail(where, "invalid Base64.");
          out = std::move(bytes);
          return true;
        }
        if (!text::IsCp1250Encodable(s))
          return Fail(where, "the text has characters outside Windows-1250.");
        out = text::Utf8ToCp1250(s);
        return true;
      }
    }
    // Reached only when ValueKindOf gives a kind that the switch does not list.
    return Fail(where, "unknown kind of value.");
  }
};

std::string Place(const char* list, size_t index) {
  return std::string(list) + "[" + std::to_string(index) + "]";
}

// The stream's data-type header as the field definitions would give it; nullopt when a field
// names a type without a number.
std::optional<std::vector<int32_t>> TypeNumbersOfFields(const TableStream& stream) {
  // One field whose type name FieldTypeFromName does not know makes the whole header underivable.
  std::vector<int32_t> numbers;
  numbers.reserve(stream.fields.size());
  for (const auto& f : stream.fields) {
    const auto type = tables::FieldTypeFromName(f.type_name);
    if (!type) return std::nullopt;
    numbers.push_back(static_cast<int32_t>(*type));
  }
  return numbers;
}

// The parts of the JSON form, each read into `stream` in the order the stream holds them: a part
// may depend on the version and on the parts before it.
class StreamReader {
 public:
  explicit StreamReader(const ordered_json& root) : root_(root) {}

  // The && chain stops at the first part that fails. The order matters: records need type_numbers,
  // type_numbers may come from the fields, and every part after Version checks the version.
  bool Read() {
    if (!root_.is_object()) return p_.Fail("root", "object expected.");
    return Version() && Fields() && Indexes() && TypeNumbers() && Records() && RecordStatus();
  }
  TableStream& stream() { return stream_; }
  const std::string& error() const { return p_.error; }

 private:
  // Calls `each` with every element of the array under `key` and its place; an absent key is an
  // empty array.
  template <typename Each>
  bool ForEachElement(const char* key, Each each) {
    // Each element comes with its place, e.g. "fields[3]", which the callbacks extend for nested
    // errors.
    const auto it = root_.find(key);
    if (it == root_.end()) return true;
    if (!it->is_array()) return p_.Fail(key, "array expected.");
    for (size_t i = 0; i < it->size(); ++i)
      if (!each((*it)[i], Place(key, i))) return false;
    return true;
  }

  // An absent "version" keeps TableStream's default value, which must still pass the range check
  // below.
  bool Version() {
    if (const auto it = root_.find("version"); it != root_.end()) {
      if (!p_.Int32(*it, "version", stream_.version)) return false;
    }
    if (stream_.version < 100 || stream_.version > 251)
      return p_.Fail("version", "the version must be 100 to 251.");
    if (!p_.Bool(root_, "version_written", "root", stream_.version_written)) return false;
    if (!stream_.version_written && stream_.version != 100)
      return p_.Fail("version_written", "only version 100 may go without a version number.");
    return true;
  }

  bool Fields() {
    return ForEachElement("fields", [this](const ordered_json& f, const std::string& where) {
      FieldDef def;
      if (!p_.Definition(f, where, kFieldKeys, def)) return false;
      // A JSON field written below version 250 may omit kind and default_expression, but may state
      // them only as "Data" and as empty.
      if (stream_.version < 250 && def.kind != "Data")
        return p_.Fail(where + ".kind", "a field kind is written from version 250 on.");
      if (stream_.version < 251 && !def.default_expression.empty())
        return p_.Fail(where + ".default_expression",
                       "a default expression is written from version 251 on.");
      stream_.fields.push_back(std::move(def));
      return true;
    });
  }

  bool Indexes() {
    // Checked before reading, so a non-empty index array below version 200 fails as a whole. An
    // empty array passes, and a non-array falls through to fail in ForEachElement.
    if (const auto it = root_.find("indexes");
        it != root_.end() && it->is_array() && !it->empty() && stream_.version < 200)
      return p_.Fail("indexes", "indexes are written from version 200 on.");
    return ForEachElement("indexes", [this](const ordered_json& x, const std::string& where) {
      IndexDef def;
      if (!p_.Definition(x, where, kIndexKeys, def)) return false;
      stream_.indexes.push_back(std::move(def));
      return true;
    });
  }

  // Without a "type_numbers" key the header is derived from the fields, the same derivation
  // TableStreamToJson uses to decide whether to omit it. Given explicitly, each number must be
  // below kFieldTypeCount, and the count is not compared with the fields.
  bool TypeNumbers() {
    if (root_.find("type_numbers") == root_.end()) {
      auto numbers = TypeNumbersOfFields(stream_);
      if (!numbers) return p_.Fail("fields", "a field of an unknown type needs type_numbers.");
      stream_.type_numbers = std::move(*numbers);
      return true;
    }
    return ForEachElement("type_numbers", [this](const ordered_json& j, const std::string& where) {
      int32_t n = 0;
      if (!p_.Int32(j, where, n)) return false;
      if (n < 0 || n >= tables::kFieldTypeCount) return p_.Fail(where, "unknown data type number.");
      stream_.type_numbers.push_back(n);
      return true;
    });
  }

  // A record needs exactly one value per type number, not per field: with three type numbers,
  // [1,null] fails at records[0]. A null passes Value and is then rejected below version 249.
  bool Records() {
    if (const auto it = root_.find("records"); it != root_.end() && it->is_array())
      stream_.records.reserve(it->size());
    return ForEachElement("records", [this](const ordered_json& rec, const std::string& where) {
      const size_t width = stream_.type_numbers.size();
      if (!rec.is_array() || rec.size() != width)
        return p_.Fail(where, "a record must have " + std::to_string(width) + " values.");
      tables::StreamRecord record;
      record.values.resize(width);
      for (size_t i = 0; i < width; ++i) {
        const std::string place = where + "[" + std::to_string(i) + "]";
        if (!p_.Value(rec[i], stream_.type_numbers[i], place, record.values[i])) return false;
        if (rec[i].is_null() && stream_.version < 249)
          return p_.Fail(place, "null values are written from version 249 on.");
      }
      stream_.records.push_back(std::move(record));
      return true;
    });
  }

  // Statuses are written into the records already read, so the array length must equal the record
  // count. A non-zero status needs version 230 or later, while zeros are allowed at any version.
  bool RecordStatus() {
    const auto it = root_.find("record_status");
    if (it == root_.end()) return true;
    if (!it->is_array() || it->size() != stream_.records.size())
      return p_.Fail("record_status", "an array with the status of every record expected.");
    for (size_t r = 0; r < it->size(); ++r) {
      if (!p_.Int32((*it)[r], Place("record_status", r), stream_.records[r].status)) return false;
      if (stream_.records[r].status != 0 && stream_.version < 230)
        return p_.Fail(Place("record_status", r),
                       "a record status is written from version 230 on.");
    }
    return true;
  }

  // A reference, so the reader must not outlive the ordered_json it was built from, as Parse
  // ensures.
  const ordered_json& root_;
  Parser p_;
  TableStream stream_;
};

Result<TableStream> Parse(std::string_view json) {
  // With exceptions off, bad syntax gives a discarded value instead of a throw.
  const auto root = ordered_json::parse(json.begin(), json.end(), nullptr, false);
  if (root.is_discarded()) return Result<TableStream>::Error("The JSON file cannot be read.");
  StreamReader reader(root);
  if (!reader.Read()) return Result<TableStream>::Error(reader.error());
  return std::move(reader.stream());
}

}  // namespace

// Values of these types are raw bytes, written as Base64; any other string value is Windows-1250
// text.
bool IsBinaryType(FieldType type) {
  switch (type) {
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::ParadoxOle:
    case FieldType::dBaseOle:
    case FieldType::TypedBinary:
    case FieldType::OraBlob:
      return true;
    default:
      return false;
  }
}

std::string TableStreamToJson(const TableStream& stream) {
  // One field, index or record per line: readable, and diffs of two dumps stay small.
  auto dump = [](const ordered_json& j) {
    // The strict handler makes dump throw on invalid UTF-8 instead of altering it.
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::strict);
  };
  // The outer object is assembled by hand so each element sits on its own line, while dump writes
  // each inner object or array on a single line.
  std::string out = "{\n  \"version\": " + std::to_string(stream.version);
  if (!stream.version_written) out += ",\n  \"version_written\": false";

  out += ",\n  \"fields\": [";
  for (size_t i = 0; i < stream.fields.size(); ++i) {
    const ordered_json j = DefinitionToJson(stream.fields[i], kFieldKeys);
    out += (i == 0 ? "\n    " : ",\n    ") + dump(j);
  }
  out += stream.fields.empty() ? "]" : "\n  ]";

  out += ",\n  \"indexes\": [";
  for (size_t i = 0; i < stream.indexes.size(); ++i) {
    const ordered_json j = DefinitionToJson(stream.indexes[i], kIndexKeys);
    out += (i == 0 ? "\n    " : ",\n    ") + dump(j);
  }
  out += stream.indexes.empty() ? "]" : "\n  ]";

  // type_numbers is written only when the fields cannot give it or give a different list, matching
  // what TypeNumbers derives when the key is absent.
  const auto derived = TypeNumbersOfFields(stream);
  if (!derived || *derived != stream.type_numbers)
    out += ",\n  \"type_numbers\": " + dump(ordered_json(stream.type_numbers));

  out += ",\n  \"records\": [";
  bool any_status = false;
  for (size_t r = 0; r < stream.records.size(); ++r) {
    const auto& record = stream.records[r];
    any_status = any_status || record.status != 0;
    ordered_json values = ordered_json::array();
    // The row width follows type_numbers: a record shorter than it is padded with null, and values
    // beyond it are not written.
    for (size_t i = 0; i < stream.type_numbers.size(); ++i) {
      values.push_back(i < record.values.size()
                           ? ValueToJson(stream.type_numbers[i], record.values[i])
                           : ordered_json(nullptr));
    }
    out += (r == 0 ? "\n    " : ",\n    ") + dump(values);
  }
  out += stream.records.empty() ? "]" : "\n  ]";

  // record_status appears only when some record has a non-zero status, and then lists every
  // record's status, as RecordStatus requires.
  if (any_status) {
    ordered_json statuses = ordered_json::array();
    for (const auto& record : stream.records) statuses.push_back(record.status);
    out += ",\n  \"record_status\": " + dump(statuses);
  }
  out += "\n}\n";
  return out;
}

Result<TableStream> TableStreamFromJson(std::string_view json) {
  // The JSON library reports misuse by exceptions; none may leave this function.
  try {
    return Parse(json);
  } catch (const std::exception& e) {
    return Result<TableStream>::Error(std::string("The JSON file cannot be read: ") + e.what());
  }
}

}  // namespace mirvo::mirvoctl
