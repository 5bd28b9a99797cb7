// Fuzz target for what the request channel reads from the server: the answer's header lines and
// a select answer's body. The bytes are a response head (lines up to the first empty line) and
// the body after it. Checks:
//   - answer values read back the same when written as header lines again;
//   - the announced size agrees with the value `size`;
//   - a body that decodes gives the same content once compressed again by the server's writer,
//     and its content goes on to the table stream reader as the program sends it there.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "channel/wire.h"
#include "fuzz_support.h"
#include "securefile/securefile.h"
#include "tables/memtable.h"
#include "tables/table_stream.h"
#include "text/cp1250.h"
#include "text/numbers.h"

namespace {

namespace channel = mirvo::channel;
using mirvo::fuzz::Require;

std::vector<std::string> HeadLines(std::string_view head) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < head.size()) {
    size_t end = head.find('\n', start);
    if (end == std::string_view::npos) end = head.size();
    lines.emplace_back(head.substr(start, end - start + (end < head.size() ? 1 : 0)));
    start = end + 1;
  }
  return lines;
}

void CheckAnswers(const channel::Lines& answers) {
  std::vector<std::string> rebuilt;
  for (const std::string& a : answers) {
    if (a.find_first_of("\r\n") != std::string::npos) return;  // not a value of one header line
    rebuilt.push_back("X-Mirvo: " + mirvo::text::Utf8ToCp1250(a) + "\r\n");
  }
  Require(channel::ParseAnswerLines(rebuilt) == answers);

  const auto size = mirvo::text::ParseInteger(channel::ValueOf(answers, "size"));
  Require(channel::AnswerSize(answers) == (size && *size > 0 ? static_cast<uint64_t>(*size) : 0));
  if (channel::StatusOk(answers)) Require(channel::ValueOf(answers, "status") == "0");
  for (const std::string& a : answers) (void)channel::MaskLine(a);
}

void CheckBody(std::string_view body) {
  auto content = channel::DecodeSelectBody(body);
  if (!content) return;
  auto again = channel::DecodeSelectBody(*mirvo::securefile::SecureFiles::Compress(*content));
  Require(again.ok() && *again == *content);
  mirvo::tables::MemTable table;
  (void)table.LoadFromStreamBytes(*content);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t split = bytes.find("\r\n\r\n");
  const std::string_view head = bytes.substr(0, split);
  const std::string_view body =
      split == std::string_view::npos ? std::string_view() : bytes.substr(split + 4);
  const channel::Lines answers = channel::ParseAnswerLines(HeadLines(head));
  CheckAnswers(answers);
  (void)channel::RequestAnswered(200, answers, true, true);
  CheckBody(body);
  CheckBody(bytes);  // also without a head, so that mutations reach the inflater at once
  return 0;
}

std::vector<std::string> MirvoFuzzSeeds() {
  using mirvo::tables::FieldDef;
  using mirvo::tables::FieldType;
  using mirvo::tables::MemTable;
  using mirvo::tables::Value;
  MemTable table;
  for (auto [name, type] :
       {std::pair{"ID_ZBOZI", FieldType::String}, std::pair{"CENA", FieldType::Float},
        std::pair{"MNOZSTVI", FieldType::Integer}}) {
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = type == FieldType::String ? 30 : 0;
    (void)table.AddField(def);
  }
  for (int i = 0; i < 3; ++i) {
    std::vector<Value> row = {std::string("859000000000") + std::to_string(i), 12.5 * i,
                              int64_t{i - 1}};
    (void)table.AppendRecord(row);
  }
  const std::string body =
      *mirvo::securefile::SecureFiles::Compress(mirvo::tables::WriteTableStream(table.ToStream()));
  const mirvo::securefile::SecureFiles files{"fuzz"};
  const auto values = channel::BuildHeaderValues({"status=0", "size=" + std::to_string(body.size()),
                                                  "date=1480531968", "msg=Hotovo, děkujeme"},
                                                 false, files);
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
  for (const std::string& v : *values) head += "x-mirvo: " + v + "\r\n";
  return {head + "\r\n" + body, body, head + "X-MIRVO :  status=1 \n\r\n",
          "x-mirvo: pwd=tajne\r\nx-mirvo: url=https://u:heslo@host/\r\n\r\n"};
}
