// Fuzz target for the table stream reader: any bytes must give a stream or a clean error. A
// stream that parses is written again, and what is written must parse too and write the same.
// Loading the bytes straight into a MemTable must end as parsing them and loading the parsed
// stream does: the same verdict and message, and the same table.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "tables/memtable.h"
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
  mirvo::tables::MemTable direct;
  const mirvo::Status loaded = direct.LoadFromStreamBytes(bytes);
  if (!first) {
    if (loaded.ok() || loaded.message() != first.message() || direct.TotalRowCount() != 0) {
      std::abort();
    }
    return 0;
  }
  mirvo::tables::MemTable via_stream;
  const mirvo::Status expected = via_stream.LoadFromStream(*first);
  if (loaded.ok() != expected.ok() || loaded.message() != expected.message()) std::abort();
  if (loaded.ok() && mirvo::tables::WriteTableStream(direct.ToStream()) !=
                         mirvo::tables::WriteTableStream(via_stream.ToStream())) {
    std::abort();
  }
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
  // The same without the types a table cannot hold, so that the loads get to the records.
  for (int32_t version : {100, 249, 251}) {
    TableStream s = SampleStream(version);
    TableStream loadable = s;
    loadable.fields.clear();
    loadable.type_numbers.clear();
    for (auto& record : loadable.records) record.values.clear();
    for (size_t n = 0; n < s.fields.size(); ++n) {
      if (mirvo::tables::StorageOf(static_cast<FieldType>(n)) == mirvo::tables::Storage::None) {
        continue;
      }
      loadable.fields.push_back(s.fields[n]);
      loadable.type_numbers.push_back(s.type_numbers[n]);
      for (size_t r = 0; r < s.records.size(); ++r) {
        loadable.records[r].values.push_back(s.records[r].values[n]);
      }
    }
    const std::string full = mirvo::tables::WriteTableStream(loadable);
    seeds.push_back(full);
    seeds.push_back(full.substr(0, full.size() - 3));
  }
  seeds.emplace_back("TPF0");
  seeds.emplace_back("TPF0\x01\x00\x01\x02\x00\x00\x01\x00", 12);
  return seeds;
}
