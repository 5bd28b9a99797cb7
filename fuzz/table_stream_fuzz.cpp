// Fuzz target for the table stream reader: any bytes must give a stream or a clean error. A
// stream that parses is written again, and what is written must parse too and write the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tables/table_stream.h"

namespace {

using mirvo::tables::FieldType;
using mirvo::tables::FieldTypeName;
using mirvo::tables::kFieldTypeCount;
using mirvo::tables::StreamValue;
using mirvo::tables::TableStream;
using mirvo::tables::ValueKind;
using mirvo::tables::ValueKindOf;

StreamValue SampleValue(FieldType type, int row) {
  switch (ValueKindOf(type)) {
    case ValueKind::Integer:
      return int64_t{row == 0 ? 7 : -40000};
    case ValueKind::Boolean:
      return row == 0;
    case ValueKind::Float:
      return row == 0 ? 12.3456 : 45000.5;
    case ValueKind::String:
      return row == 0 ? std::string("\xE8\x9A\x9E text") : std::string(300, 'x');
  }
  return {};
}

// A stream with one field of every type, two records and an index, in the layout of `version`.
TableStream SampleStream(int32_t version) {
  TableStream s;
  s.version = version;
  s.version_written = version != 100;
  for (int32_t n = 0; n < kFieldTypeCount; ++n) {
    mirvo::tables::StreamFieldDef def;
    def.name = "F" + std::to_string(n);
    def.type_name = std::string(FieldTypeName(static_cast<FieldType>(n)));
    def.size = n == 1 ? 40 : 0;
    if (version >= 251) def.default_expression = n == 3 ? "0" : "";
    s.fields.push_back(def);
    s.type_numbers.push_back(n);
  }
  if (version >= 200) s.indexes.push_back({"IX", "F1;F3", "", true, false, false, true});
  for (int row = 0; row < 2; ++row) {
    mirvo::tables::StreamRecord record;
    record.status = version >= 230 ? row : 0;
    for (int32_t n = 0; n < kFieldTypeCount; ++n) {
      const bool null = version >= 249 && row == 1 && n % 3 == 0;
      record.values.push_back(null ? StreamValue{} : SampleValue(static_cast<FieldType>(n), row));
    }
    s.records.push_back(record);
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto first = mirvo::tables::ReadTableStream(bytes);
  if (!first) return 0;
  const std::string written = mirvo::tables::WriteTableStream(*first);
  auto second = mirvo::tables::ReadTableStream(written);
  if (!second) std::abort();
  // Written form is canonical: writing it again changes nothing.
  if (mirvo::tables::WriteTableStream(*second) != written) std::abort();
  return 0;
}

std::vector<std::string> MirvoFuzzSeeds() {
  std::vector<std::string> seeds;
  for (int32_t version : {100, 200, 230, 249, 250, 251}) {
    const std::string full = mirvo::tables::WriteTableStream(SampleStream(version));
    seeds.push_back(full);
    seeds.push_back(full.substr(0, full.size() / 2));
    seeds.push_back(full.substr(0, full.size() - 1));
  }
  seeds.emplace_back("TPF0");
  seeds.emplace_back("TPF0\x01\x00\x01\x02\x00\x00\x01\x00", 12);
  return seeds;
}
