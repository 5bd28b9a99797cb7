#include "mirvoctl/table_json.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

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

ordered_json FloatToJson(double value) {
  if (std::isfinite(value)) return value;
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  const auto bits = std::bit_cast<uint64_t>(value);
  if (bits == kQuietNaNBits) return "NaN";
  char text[32];
  std::snprintf(text, sizeof text, "NaN:0x%016llx", static_cast<unsigned long long>(bits));
  return text;
}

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
  uint64_t bits = 0;
  for (size_t i = kPrefix.size(); i < s.size(); ++i) {
    const char c = s[i];
    int d = -1;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    bits = (bits << 4) | static_cast<uint64_t>(d);
  }
  const double value = std::bit_cast<double>(bits);
  if (!std::isnan(value)) return std::nullopt;
  return value;
}

ordered_json ValueToJson(int32_t type_number, const StreamValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return nullptr;
  if (const auto* i = std::get_if<int64_t>(&value)) return *i;
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  if (const auto* d = std::get_if<double>(&value)) return FloatToJson(*d);
  const auto& bytes = std::get<std::string>(value);
  if (IsBinaryType(static_cast<FieldType>(type_number))) return securefile::detail::Base64Encode(bytes);
  return text::Cp1250ToUtf8(bytes);
}

// Parsing -------------------------------------------------------------------------------------

// Collects the first error with the place where it happened.
struct Parser {
  std::string error;

  bool Fail(const std::string& where, std::string_view what) {
    if (error.empty()) error = "Chybný popis tabulky v JSON (" + where + "): " + std::string(what);
    return false;
  }

  bool Text(const ordered_json& obj, const char* key, const std::string& where, std::string& out) {
    out.clear();
    const auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_string()) return Fail(where + "." + key, "očekáván text.");
    const auto& utf8 = it->get_ref<const std::string&>();
    if (!text::IsCp1250Encodable(utf8))
      return Fail(where + "." + key, "text obsahuje znaky mimo kódování Windows-1250.");
    out = text::Utf8ToCp1250(utf8);
    return true;
  }

  bool Int32(const ordered_json& j, const std::string& where, int32_t& out) {
    if (!j.is_number_integer()) return Fail(where, "očekáváno celé číslo.");
    if (j.is_number_unsigned()) {
      const auto v = j.get<uint64_t>();
      if (v > uint64_t{std::numeric_limits<int32_t>::max()})
        return Fail(where, "číslo je mimo rozsah.");
      out = static_cast<int32_t>(v);
      return true;
    }
    const auto v = j.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      return Fail(where, "číslo je mimo rozsah.");
    out = static_cast<int32_t>(v);
    return true;
  }

  bool Int32Key(const ordered_json& obj, const char* key, const std::string& where, int32_t& out) {
    out = 0;
    const auto it = obj.find(key);
    return it == obj.end() || Int32(*it, where + "." + key, out);
  }

  bool Bool(const ordered_json& obj, const char* key, const std::string& where, bool& out) {
    out = false;
    const auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_boolean()) return Fail(where + "." + key, "očekáváno true nebo false.");
    out = it->get<bool>();
    return true;
  }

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
        if (!j.is_boolean()) return Fail(where, "očekáváno true nebo false.");
        out = j.get<bool>();
        return true;
      case ValueKind::Float: {
        const auto v = FloatFromJson(j);
        if (!v) return Fail(where, "očekáváno číslo.");
        out = *v;
        return true;
      }
      case ValueKind::String: {
        if (!j.is_string()) return Fail(where, "očekáván text.");
        const auto& s = j.get_ref<const std::string&>();
        if (IsBinaryType(type)) {
          std::string bytes;
          if (!securefile::detail::Base64DecodeStrict(s, bytes)) return Fail(where, "neplatný zápis Base64.");
          out = std::move(bytes);
          return true;
        }
        if (!text::IsCp1250Encodable(s))
          return Fail(where, "text obsahuje znaky mimo kódování Windows-1250.");
        out = text::Utf8ToCp1250(s);
        return true;
      }
    }
    return Fail(where, "neznámý druh hodnoty.");
  }
};

std::string Place(const char* list, size_t index) {
  return std::string(list) + "[" + std::to_string(index) + "]";
}

// The stream's data-type header as the field definitions would give it; nullopt when a field
// names a type without a number.
std::optional<std::vector<int32_t>> TypeNumbersOfFields(const TableStream& stream) {
  std::vector<int32_t> numbers;
  numbers.reserve(stream.fields.size());
  for (const auto& f : stream.fields) {
    const auto type = tables::FieldTypeFromName(f.type_name);
    if (!type) return std::nullopt;
    numbers.push_back(static_cast<int32_t>(*type));
  }
  return numbers;
}

Result<TableStream> Parse(std::string_view json) {
  const auto root = ordered_json::parse(json.begin(), json.end(), nullptr, false);
  if (root.is_discarded()) return Result<TableStream>::Error("Soubor JSON nelze přečíst.");
  Parser p;
  auto failure = [&p]() { return Result<TableStream>::Error(p.error); };
  if (!root.is_object()) {
    p.Fail("kořen", "očekáván objekt.");
    return failure();
  }

  TableStream stream;
  if (const auto it = root.find("version"); it != root.end()) {
    if (!p.Int32(*it, "version", stream.version)) return failure();
  }
  if (stream.version < 100 || stream.version > 251) {
    p.Fail("version", "verze musí být 100 až 251.");
    return failure();
  }
  if (!p.Bool(root, "version_written", "kořen", stream.version_written)) return failure();
  if (root.find("version_written") == root.end()) stream.version_written = true;
  if (!stream.version_written && stream.version != 100) {
    p.Fail("version_written", "bez čísla verze smí být jen verze 100.");
    return failure();
  }

  if (const auto it = root.find("fields"); it != root.end()) {
    if (!it->is_array()) {
      p.Fail("fields", "očekáváno pole.");
      return failure();
    }
    for (size_t i = 0; i < it->size(); ++i) {
      const auto& f = (*it)[i];
      const std::string where = Place("fields", i);
      if (!f.is_object()) {
        p.Fail(where, "očekáván objekt.");
        return failure();
      }
      tables::StreamFieldDef def;
      if (!p.Text(f, "name", where, def.name) || !p.Text(f, "type", where, def.type_name) ||
          !p.Int32Key(f, "size", where, def.size) || !p.Text(f, "label", where, def.label) ||
          !p.Text(f, "edit_mask", where, def.edit_mask) ||
          !p.Int32Key(f, "display_width", where, def.display_width) ||
          !p.Bool(f, "required", where, def.required) ||
          !p.Bool(f, "read_only", where, def.read_only) ||
          !p.Text(f, "default_expression", where, def.default_expression))
        return failure();
      if (f.find("kind") != f.end() && !p.Text(f, "kind", where, def.kind)) return failure();
      if (stream.version < 250 && def.kind != "Data") {
        p.Fail(where + ".kind", "druh pole se zapisuje až od verze 250.");
        return failure();
      }
      if (stream.version < 251 && !def.default_expression.empty()) {
        p.Fail(where + ".default_expression", "výchozí výraz se zapisuje až od verze 251.");
        return failure();
      }
      stream.fields.push_back(std::move(def));
    }
  }

  if (const auto it = root.find("indexes"); it != root.end()) {
    if (!it->is_array()) {
      p.Fail("indexes", "očekáváno pole.");
      return failure();
    }
    if (!it->empty() && stream.version < 200) {
      p.Fail("indexes", "indexy se zapisují až od verze 200.");
      return failure();
    }
    for (size_t i = 0; i < it->size(); ++i) {
      const auto& x = (*it)[i];
      const std::string where = Place("indexes", i);
      if (!x.is_object()) {
        p.Fail(where, "očekáván objekt.");
        return failure();
      }
      tables::StreamIndexDef def;
      if (!p.Text(x, "name", where, def.name) || !p.Text(x, "fields", where, def.fields) ||
          !p.Text(x, "display_name", where, def.display_name) ||
          !p.Bool(x, "descending", where, def.descending) ||
          !p.Bool(x, "case_insensitive", where, def.case_insensitive) ||
          !p.Bool(x, "not_maintained", where, def.not_maintained) ||
          !p.Bool(x, "unique", where, def.unique))
        return failure();
      stream.indexes.push_back(std::move(def));
    }
  }

  if (const auto it = root.find("type_numbers"); it != root.end()) {
    if (!it->is_array()) {
      p.Fail("type_numbers", "očekáváno pole.");
      return failure();
    }
    for (size_t i = 0; i < it->size(); ++i) {
      int32_t n = 0;
      if (!p.Int32((*it)[i], Place("type_numbers", i), n)) return failure();
      if (n < 0 || n >= tables::kFieldTypeCount) {
        p.Fail(Place("type_numbers", i), "neznámé číslo datového typu.");
        return failure();
      }
      stream.type_numbers.push_back(n);
    }
  } else {
    auto numbers = TypeNumbersOfFields(stream);
    if (!numbers) {
      p.Fail("fields", "pole neznámého typu potřebuje type_numbers.");
      return failure();
    }
    stream.type_numbers = std::move(*numbers);
  }

  if (const auto it = root.find("records"); it != root.end()) {
    if (!it->is_array()) {
      p.Fail("records", "očekáváno pole.");
      return failure();
    }
    stream.records.reserve(it->size());
    for (size_t r = 0; r < it->size(); ++r) {
      const auto& rec = (*it)[r];
      const std::string where = Place("records", r);
      if (!rec.is_array() || rec.size() != stream.type_numbers.size()) {
        p.Fail(where, "záznam musí mít " + std::to_string(stream.type_numbers.size()) + " hodnot.");
        return failure();
      }
      tables::StreamRecord record;
      record.values.resize(rec.size());
      for (size_t i = 0; i < rec.size(); ++i) {
        const std::string place = where + "[" + std::to_string(i) + "]";
        if (!p.Value(rec[i], stream.type_numbers[i], place, record.values[i])) return failure();
        if (rec[i].is_null() && stream.version < 249) {
          p.Fail(place, "prázdné hodnoty se zapisují až od verze 249.");
          return failure();
        }
      }
      stream.records.push_back(std::move(record));
    }
  }

  if (const auto it = root.find("record_status"); it != root.end()) {
    if (!it->is_array() || it->size() != stream.records.size()) {
      p.Fail("record_status", "očekáváno pole se stavem každého záznamu.");
      return failure();
    }
    for (size_t r = 0; r < it->size(); ++r) {
      if (!p.Int32((*it)[r], Place("record_status", r), stream.records[r].status)) return failure();
      if (stream.records[r].status != 0 && stream.version < 230) {
        p.Fail(Place("record_status", r), "stav záznamu se zapisuje až od verze 230.");
        return failure();
      }
    }
  }
  return stream;
}

}  // namespace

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
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::strict);
  };
  std::string out = "{\n  \"version\": " + std::to_string(stream.version);
  if (!stream.version_written) out += ",\n  \"version_written\": false";

  out += ",\n  \"fields\": [";
  for (size_t i = 0; i < stream.fields.size(); ++i) {
    const auto& f = stream.fields[i];
    ordered_json j;
    j["name"] = text::Cp1250ToUtf8(f.name);
    j["type"] = text::Cp1250ToUtf8(f.type_name);
    j["size"] = f.size;
    j["label"] = text::Cp1250ToUtf8(f.label);
    j["edit_mask"] = text::Cp1250ToUtf8(f.edit_mask);
    j["display_width"] = f.display_width;
    j["required"] = f.required;
    j["read_only"] = f.read_only;
    j["kind"] = text::Cp1250ToUtf8(f.kind);
    j["default_expression"] = text::Cp1250ToUtf8(f.default_expression);
    out += (i == 0 ? "\n    " : ",\n    ") + dump(j);
  }
  out += stream.fields.empty() ? "]" : "\n  ]";

  out += ",\n  \"indexes\": [";
  for (size_t i = 0; i < stream.indexes.size(); ++i) {
    const auto& x = stream.indexes[i];
    ordered_json j;
    j["name"] = text::Cp1250ToUtf8(x.name);
    j["fields"] = text::Cp1250ToUtf8(x.fields);
    j["display_name"] = text::Cp1250ToUtf8(x.display_name);
    j["descending"] = x.descending;
    j["case_insensitive"] = x.case_insensitive;
    j["not_maintained"] = x.not_maintained;
    j["unique"] = x.unique;
    out += (i == 0 ? "\n    " : ",\n    ") + dump(j);
  }
  out += stream.indexes.empty() ? "]" : "\n  ]";

  const auto derived = TypeNumbersOfFields(stream);
  if (!derived || *derived != stream.type_numbers)
    out += ",\n  \"type_numbers\": " + dump(ordered_json(stream.type_numbers));

  out += ",\n  \"records\": [";
  bool any_status = false;
  for (size_t r = 0; r < stream.records.size(); ++r) {
    const auto& record = stream.records[r];
    any_status = any_status || record.status != 0;
    ordered_json values = ordered_json::array();
    for (size_t i = 0; i < stream.type_numbers.size(); ++i) {
      values.push_back(i < record.values.size()
                           ? ValueToJson(stream.type_numbers[i], record.values[i])
                           : ordered_json(nullptr));
    }
    out += (r == 0 ? "\n    " : ",\n    ") + dump(values);
  }
  out += stream.records.empty() ? "]" : "\n  ]";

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
    return Result<TableStream>::Error(std::string("Soubor JSON nelze přečíst: ") + e.what());
  }
}

}  // namespace mirvo::mirvoctl
