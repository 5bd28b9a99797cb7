// Fuzz target for the server's reading of a request's parameters: the sealed parameter line of a
// plain http request and the statement matcher that stands between a client's SQL text and the
// database. The bytes are both a header value and a statement (as the header carries it, in
// Windows-1250 with its line breaks flattened). Checks:
//   - lines that unseal are sealed again by the client's writer and unseal to the same lines;
//   - a statement that matches a shape is written again from the shape and its bound values
//     (quotes doubled, integers as digits, null as the word) and matches with the same values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "channel/wire.h"
#include "fuzz_support.h"
#include "securefile/securefile.h"
#include "supplier/sealed_lines.h"
#include "supplier/statements.h"
#include "text/cp1250.h"

namespace {

namespace supplier = mirvo::supplier;
using mirvo::fuzz::Require;

const mirvo::securefile::SecureFiles& Files() {
  static const mirvo::securefile::SecureFiles files{"fuzz"};
  return files;
}

const supplier::StatementList& Statements() {
  static const supplier::StatementList list = [] {
    auto loaded = supplier::StatementList::FromFile(MIRVO_STATEMENTS_FILE);
    Require(loaded.ok() && loaded->size() > 0);
    return std::move(*loaded);
  }();
  return list;
}

// The statement a client would send for the matched shape and values.
std::optional<std::string> Render(const supplier::MatchedStatement& m) {
  std::string out;
  size_t next = 0;
  for (char c : m.sql) {
    if (c != '?') {
      out.push_back(c);
      continue;
    }
    if (next == m.values.size()) return std::nullopt;  // a '?' of the shape's own text
    const supplier::BoundValue& v = m.values[next++];
    switch (v.kind) {
      case supplier::BoundValue::Kind::Null:
        out += "null";
        break;
      case supplier::BoundValue::Kind::Integer:
        out += std::to_string(v.integer);
        break;
      case supplier::BoundValue::Kind::Text:
        out.push_back('\'');
        for (char t : v.text) {
          out.push_back(t);
          if (t == '\'') out.push_back('\'');
        }
        out.push_back('\'');
        break;
    }
  }
  if (next != m.values.size()) return std::nullopt;
  return out;
}

void CheckSealedLine(std::string_view value) {
  const auto lines = supplier::UnsealParameterLines(Files(), {std::string(value)});
  if (lines.empty() || !mirvo::channel::CheckParameterLines(lines).ok()) return;
  auto sealed = mirvo::channel::BuildHeaderValues(lines, true, Files());
  Require(sealed.ok() && sealed->size() == 1);
  Require(supplier::UnsealParameterLines(Files(), *sealed) == lines);
}

void CheckStatement(std::string_view header_value) {
  const std::string sql = supplier::RestoreLineBreaks(mirvo::text::Cp1250ToUtf8(header_value));
  const auto matched = Statements().Match(sql);
  if (!matched) return;
  for (size_t index : matched->customer_values) Require(index < matched->values.size());
  const auto again_text = Render(*matched);
  if (!again_text) return;
  const auto again = Statements().Match(*again_text);
  Require(again.has_value());
  Require(again->values == matched->values && again->sql == matched->sql &&
          again->kind == matched->kind && again->customer_values == matched->customer_values);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckSealedLine(bytes);
  CheckStatement(bytes);
  return 0;
}

std::vector<std::string> MirvoFuzzSeeds() {
  std::vector<std::string> seeds;
  const std::vector<std::string> params = {
      "command=dbselect", "user=K0042",      "pwd=tajne heslo",
      "FBUser=sysdba",    "par1=Data/c.dez", "sql=select * from SP_GET_MIRVO_CENY('K''0042')"};
  seeds.push_back(mirvo::channel::BuildHeaderValues(params, true, Files())->front());
  seeds.push_back(Files().SealText(""));
  // Statements as the client writes them, each in its header form.
  for (const char* sql : {
           "select * from SP_GET_MIRVO_CENY('K0042') order by id_zbozi asc",
           "select * from SP_MIRVO_POLOZKA('K0042', '859', null, 'x''y', -12, '', 'a', 'b')",
           "insert into log (ID_Zakaznika, Akce, Verze) values ('K0042', 7, '3.12')",
           "select ID_Objednavky, ID_Odberatele, Datum, Cas, Celkem, Jmeno, Nazev, Mesto, "
           "Poznamka from Objednavka where Dealer='K0042' order by datum",
           "execute procedure SP_MIRVO_NOVA_OBJ('1', '2', '3', '4', '5', '6', '7', '8', '9',\r\n"
           "'Poznámka\r\nna dva řádky')",
       }) {
    seeds.push_back(mirvo::text::Utf8ToCp1250(mirvo::channel::FlattenUpdateSql(sql)));
  }
  return seeds;
}
