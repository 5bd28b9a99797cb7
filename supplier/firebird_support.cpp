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

bool IsOpenFailure(const ISC_STATUS* status) {
  // The vector is a run of (kind, value) pairs, (kind, length, text) for a counted string; error
  // codes come as isc_arg_gds. The open error follows the I/O error that names the file.
  bool io_error = false;
  for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
    const ISC_STATUS kind = *p;
    const ISC_STATUS value = p[1];
    p += kind == isc_arg_cstring ? 3 : 2;
    if (kind != isc_arg_gds) continue;
    if (value == isc_io_error) io_error = true;
    if (io_error && value == isc_io_open_err) return true;
  }
  return false;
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
