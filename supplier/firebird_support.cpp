// Error texts and descriptor areas of Firebird's C interface.
#include "supplier/firebird_support.h"

#include <cstdlib>

#include "text/cp1250.h"

namespace mirvo::supplier::firebird {

std::string ErrorText(const ISC_STATUS* status, std::string_view unknown) {
  std::string out;
  const ISC_STATUS* p = status;
  char buffer[1024];
  while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
    if (!out.empty()) out += "; ";
    out += buffer;
  }
  // Firebird's own texts are Windows-1250; the fallback is already ours, in UTF-8.
  return out.empty() ? std::string(unknown) : text::Cp1250ToUtf8(out);
}

void SqlDaDeleter::operator()(XSQLDA* p) const {
  std::free(p);
}

SqlDa NewSqlDa(short count) {
  const short n = count < 1 ? short{1} : count;
  auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(static_cast<size_t>(n))));
  if (p == nullptr) return nullptr;
  p->version = SQLDA_VERSION1;
  p->sqln = n;
  return SqlDa(p);
}

}  // namespace mirvo::supplier::firebird
