// Firebird through its legacy C interface (ibase.h), which libfbclient offers for both the
// embedded engine and a database server.
#include "supplier/database.h"

#include <ibase.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "text/cp1250.h"
#include "text/files.h"

namespace mirvo::supplier {
namespace {

// An integer column's value: an integer, or for NUMERIC/DECIMAL (a negative scale) the number it
// stands for.
template <typename Int>
tables::StreamValue ScaledInteger(const char* data, short sqlscale, double scale) {
  Int x;
  std::memcpy(&x, data, sizeof x);
  if (sqlscale < 0) return static_cast<double>(x) / scale;
  return static_cast<int64_t>(x);
}

// Firebird counts dates from 17.11.1858; the stream's date-time counts days from 30.12.1899.
constexpr int kStreamEpochInFirebirdDays = 15018;
constexpr double kTimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;
// A blob larger than this is refused rather than loaded into one answer.
constexpr size_t kMaxBlobBytes = 64u << 20;

std::string ErrorText(const ISC_STATUS* status) {
  std::string out;
  const ISC_STATUS* p = status;
  char buffer[1024];
  while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
    if (!out.empty()) out += "; ";
    out += buffer;
  }
  return text::Cp1250ToUtf8(out.empty() ? std::string("neznámá chyba databáze") : out);
}

struct SqlDaDeleter {
  void operator()(XSQLDA* p) const { std::free(p); }
};
using SqlDa = std::unique_ptr<XSQLDA, SqlDaDeleter>;

SqlDa NewSqlDa(short count) {
  const short n = count < 1 ? short{1} : count;
  auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(static_cast<size_t>(n))));
  if (p == nullptr) return nullptr;
  p->version = SQLDA_VERSION1;
  p->sqln = n;
  return SqlDa(p);
}

void PutDpbString(std::string& dpb, char item, std::string_view value) {
  const size_t n = std::min<size_t>(value.size(), 255);
  dpb.push_back(item);
  dpb.push_back(static_cast<char>(n));
  dpb.append(value.substr(0, n));
}

std::string QuoteSqlString(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  out.push_back('\'');
  return out;
}

tables::StreamFieldDef FieldDef(std::string name, tables::FieldType type, int32_t size) {
  tables::StreamFieldDef def;
  def.name = std::move(name);
  def.type_name = std::string(tables::FieldTypeName(type));
  def.size = size;
  return def;
}

double Pow10(int n) {
  double r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

}  // namespace

struct Database::Handles {
  isc_db_handle db = 0;
};

bool IsRemoteDatabaseName(std::string_view name) {
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  // "host:path" or "host/port:path"; a path starting with '/' or '.' is a file on this machine,
  // whatever colons it holds.
  return name.front() != '/' && name.front() != '.';
}

std::vector<std::string> SplitSqlScript(std::string_view script) {
  std::vector<std::string> out;
  std::string terminator = ";";
  std::string current;
  auto finish = [&] {
    size_t a = 0, b = current.size();
    while (a < b && std::isspace(static_cast<unsigned char>(current[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(current[b - 1]))) --b;
    std::string statement = current.substr(a, b - a);
    current.clear();
    if (statement.empty()) return;
    // SET TERM x ; (or SET TERM ; x) changes the terminator and is no statement of its own.
    std::string upper;
    for (char c : statement)
      upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (upper.starts_with("SET TERM ")) {
      std::string rest = statement.substr(9);
      while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
        rest.erase(0, 1);
      while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back())))
        rest.pop_back();
      if (!rest.empty()) terminator = rest;
      return;
    }
    out.push_back(std::move(statement));
  };
  for (size_t i = 0; i < script.size();) {
    const char c = script[i];
    if (c == '\'' || c == '"') {
      const size_t end = script.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? script.size() : end + 1;
      current.append(script.substr(i, stop - i));
      i = stop;
    } else if (script.substr(i, 2) == "--") {
      const size_t end = script.find('\n', i);
      i = end == std::string_view::npos ? script.size() : end + 1;
      current.push_back('\n');
    } else if (script.substr(i, 2) == "/*") {
      const size_t end = script.find("*/", i + 2);
      i = end == std::string_view::npos ? script.size() : end + 2;
      current.push_back(' ');
    } else if (script.substr(i, terminator.size()) == terminator) {
      // "SET TERM ^ ;" ends with the old terminator; the new one applies from here on.
      i += terminator.size();
      finish();
    } else {
      current.push_back(c);
      ++i;
    }
  }
  finish();
  return out;
}

Result<std::unique_ptr<Database>> Database::Open(const DatabaseSettings& settings) {
  using R = Result<std::unique_ptr<Database>>;
  std::unique_ptr<Database> db(new Database());
  db->settings_ = settings;
  db->handles_ = std::make_unique<Handles>();
  const bool remote = IsRemoteDatabaseName(settings.database);
  if (!remote) {
    // The embedded engine keeps its lock files in a folder of its own; the system default may
    // belong to another user or to a running service, so give it one under the server's state.
    if (std::getenv("FIREBIRD_LOCK") == nullptr && !settings.lock_folder.empty()) {
      std::error_code ec;
      fs::create_directories(settings.lock_folder, ec);
      fs::permissions(settings.lock_folder, fs::perms::owner_all, ec);
      ::setenv("FIREBIRD_LOCK", settings.lock_folder.c_str(), 0);
    }
    std::error_code ec;
    if (!fs::exists(settings.database, ec)) {
      fs::path file(settings.database);
      if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
      ISC_STATUS_ARRAY status;
      isc_db_handle handle = 0;
      isc_tr_handle tr = 0;
      std::string create = "CREATE DATABASE " + QuoteSqlString(settings.database) + " USER " +
                           QuoteSqlString(settings.user);
      if (!settings.password.empty()) create += " PASSWORD " + QuoteSqlString(settings.password);
      create += " PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250";
      if (isc_dsql_execute_immediate(status, &handle, &tr, 0, create.c_str(), 3, nullptr))
        return R::Error("Databázi nelze vytvořit: " + ErrorText(status));
      isc_detach_database(status, &handle);
      if (auto s = db->Attach(); !s) return R(s);
      if (!settings.schema.empty()) {
        auto script = text::ReadWholeFile(settings.schema);
        if (!script) return R::Error("Schéma databáze nelze načíst: " + settings.schema.string());
        if (auto s = db->RunScript(*script); !s) {
          db.reset();
          fs::remove(file, ec);  // a half-made database would be taken as ready next time
          return R(s);
        }
      }
      return db;
    }
  }
  if (auto s = db->Attach(); !s) return R(s);
  return db;
}

Database::~Database() {
  if (handles_ && handles_->db != 0) {
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &handles_->db);
  }
}

Status Database::Attach() {
  std::string dpb;
  dpb.push_back(static_cast<char>(isc_dpb_version1));
  PutDpbString(dpb, static_cast<char>(isc_dpb_user_name), settings_.user);
  if (!settings_.password.empty())
    PutDpbString(dpb, static_cast<char>(isc_dpb_password), settings_.password);
  PutDpbString(dpb, static_cast<char>(isc_dpb_lc_ctype), "WIN1250");
  ISC_STATUS_ARRAY status;
  handles_->db = 0;
  if (isc_attach_database(status, 0, settings_.database.c_str(), &handles_->db,
                          static_cast<short>(dpb.size()), dpb.data()))
    return Status::Error("Nelze se připojit k databázi: " + ErrorText(status));
  return Status::Ok();
}

Status Database::RunScript(const std::string& script) {
  for (const std::string& statement : SplitSqlScript(text::Utf8ToCp1250(script))) {
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, &handles_->db, 0, nullptr))
      return Status::Error(ErrorText(status));
    if (isc_dsql_execute_immediate(status, &handles_->db, &tr, 0, statement.c_str(), 3, nullptr)) {
      const std::string message = ErrorText(status);
      isc_rollback_transaction(status, &tr);
      return Status::Error("Chyba ve schématu databáze: " + message + " (" +
                           text::Cp1250ToUtf8(statement.substr(0, 80)) + ")");
    }
    if (isc_commit_transaction(status, &tr)) return Status::Error(ErrorText(status));
  }
  return Status::Ok();
}

Result<tables::TableStream> Database::Select(const std::string& sql,
                                             const std::vector<BoundValue>& values) {
  std::lock_guard lock(mutex_);
  return Run(sql, values, true);
}

Status Database::Execute(const std::string& sql, const std::vector<BoundValue>& values) {
  std::lock_guard lock(mutex_);
  return Run(sql, values, false).status();
}

Result<tables::TableStream> Database::Run(const std::string& sql_utf8,
                                          const std::vector<BoundValue>& values, bool want_rows) {
  using R = Result<tables::TableStream>;
  if (handles_->db == 0) {
    if (auto s = Attach(); !s) return R(s);
  }
  ISC_STATUS_ARRAY status;
  const std::string sql = text::Utf8ToCp1250(sql_utf8);
  static const char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                              isc_tpb_rec_version, isc_tpb_nowait};
  isc_tr_handle tr = 0;
  if (isc_start_transaction(status, &tr, 1, &handles_->db, static_cast<unsigned short>(sizeof kTpb),
                            kTpb)) {
    // The attachment may be gone (a restarted database server): attach again next time.
    const std::string message = ErrorText(status);
    isc_detach_database(status, &handles_->db);
    handles_->db = 0;
    return R::Error("Chyba databáze: " + message);
  }
  isc_stmt_handle stmt = 0;
  auto fail = [&](const std::string& message) {
    ISC_STATUS_ARRAY s2;
    if (stmt != 0) isc_dsql_free_statement(s2, &stmt, DSQL_drop);
    isc_rollback_transaction(s2, &tr);
    return R::Error(message);
  };
  auto db_fail = [&] { return fail("Chyba databáze: " + ErrorText(status)); };

  if (isc_dsql_allocate_statement(status, &handles_->db, &stmt)) return db_fail();
  SqlDa out = NewSqlDa(1);
  if (isc_dsql_prepare(status, &tr, &stmt, 0, sql.c_str(), 3, out.get())) return db_fail();
  if (out->sqld > out->sqln) {
    out = NewSqlDa(out->sqld);
    if (isc_dsql_describe(status, &stmt, 1, out.get())) return db_fail();
  }
  SqlDa in = NewSqlDa(1);
  if (isc_dsql_describe_bind(status, &stmt, 1, in.get())) return db_fail();
  if (in->sqld > in->sqln) {
    in = NewSqlDa(in->sqld);
    if (isc_dsql_describe_bind(status, &stmt, 1, in.get())) return db_fail();
  }
  if (static_cast<size_t>(in->sqld) != values.size())
    return fail("Počet hodnot příkazu nesouhlasí s počtem parametrů.");

  // Input values: text as Windows-1250 in the attachment's character set, integers as 64-bit.
  std::vector<std::string> texts(values.size());
  std::vector<int64_t> integers(values.size());
  std::vector<short> in_null(values.size());
  static char empty_text = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    XSQLVAR& v = in->sqlvar[i];
    const int described = v.sqltype & ~1;
    const BoundValue& value = values[i];
    v.sqlind = &in_null[i];
    v.sqlscale = 0;
    if (value.kind == BoundValue::Kind::Null) {
      in_null[i] = -1;
      v.sqltype = SQL_TEXT | 1;
      v.sqllen = 0;
      v.sqldata = &empty_text;
    } else if (value.kind == BoundValue::Kind::Integer) {
      integers[i] = value.integer;
      v.sqltype = SQL_INT64 | 1;
      v.sqllen = sizeof(int64_t);
      v.sqlsubtype = 0;
      v.sqldata = reinterpret_cast<char*>(&integers[i]);
    } else {
      texts[i] = text::Utf8ToCp1250(value.text);
      if (texts[i].size() > 32767) return fail("Hodnota příkazu je příliš dlouhá.");
      if (described != SQL_TEXT && described != SQL_VARYING) v.sqlsubtype = 0;
      v.sqltype = SQL_TEXT | 1;
      v.sqllen = static_cast<short>(texts[i].size());
      v.sqldata = texts[i].empty() ? &empty_text : texts[i].data();
    }
  }

  // Output buffers.
  const size_t columns = static_cast<size_t>(out->sqld);
  std::vector<std::vector<char>> buffers(columns);
  std::vector<short> out_null(columns);
  for (size_t i = 0; i < columns; ++i) {
    XSQLVAR& v = out->sqlvar[i];
    const int type = v.sqltype & ~1;
    size_t len = static_cast<size_t>(v.sqllen);
    if (type == SQL_VARYING) len += 2;
    buffers[i].assign(std::max<size_t>(len, 8) + 8, 0);
    v.sqldata = buffers[i].data();
    v.sqlind = &out_null[i];
  }

  // The kind of statement decides how it runs: a procedure call answers one row at once.
  static const char kInfo[] = {isc_info_sql_stmt_type};
  char info[32] = {};
  if (isc_dsql_sql_info(status, &stmt, sizeof kInfo, kInfo, sizeof info, info)) return db_fail();
  int stmt_type = 0;
  if (info[0] == isc_info_sql_stmt_type) {
    const short len = static_cast<short>(isc_vax_integer(info + 1, 2));
    stmt_type = static_cast<int>(isc_vax_integer(info + 3, len));
  }
  const bool procedure = stmt_type == isc_info_sql_stmt_exec_procedure;
  const bool cursor =
      stmt_type == isc_info_sql_stmt_select || stmt_type == isc_info_sql_stmt_select_for_upd;

  tables::TableStream table;
  table.version = 251;
  if (want_rows) {
    std::set<std::string> used;
    for (size_t i = 0; i < columns; ++i) {
      const XSQLVAR& v = out->sqlvar[i];
      std::string name(v.aliasname, static_cast<size_t>(std::max<short>(v.aliasname_length, 0)));
      if (name.empty()) name = "F_" + std::to_string(i + 1);
      const std::string base = name;
      for (int n = 1; used.count(name) != 0; ++n) name = base + "_" + std::to_string(n);
      used.insert(name);
      tables::FieldType ft = tables::FieldType::String;
      int32_t size = 0;
      switch (v.sqltype & ~1) {
        case SQL_TEXT:
        case SQL_VARYING:
          size = std::max<int32_t>(v.sqllen, 1);
          break;
        case SQL_SHORT:
          ft = v.sqlscale < 0 ? tables::FieldType::Float : tables::FieldType::SmallInt;
          break;
        case SQL_LONG:
          ft = v.sqlscale < 0 ? tables::FieldType::Float : tables::FieldType::Integer;
          break;
        case SQL_INT64:
          ft = v.sqlscale < 0 ? tables::FieldType::Float : tables::FieldType::LargeInt;
          break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
          ft = tables::FieldType::Float;
          break;
        case SQL_TYPE_DATE:
          ft = tables::FieldType::Date;
          break;
        case SQL_TYPE_TIME:
          ft = tables::FieldType::Time;
          break;
        case SQL_TIMESTAMP:
          ft = tables::FieldType::DateTime;
          break;
        case SQL_BLOB:
          ft = v.sqlsubtype == 1 ? tables::FieldType::Memo : tables::FieldType::Blob;
          break;
        case SQL_BOOLEAN:
          ft = tables::FieldType::Boolean;
          break;
        default:
          size = 1;  // arrays and the like travel as null text
          break;
      }
      table.fields.push_back(FieldDef(name, ft, size));
      table.type_numbers.push_back(static_cast<int32_t>(ft));
    }
  }

  auto read_row = [&]() -> Result<tables::StreamRecord> {
    tables::StreamRecord rec;
    rec.values.reserve(columns);
    for (size_t i = 0; i < columns; ++i) {
      const XSQLVAR& v = out->sqlvar[i];
      if ((v.sqltype & 1) != 0 && out_null[i] < 0) {
        rec.values.emplace_back(std::monostate{});
        continue;
      }
      const char* data = v.sqldata;
      const double scale = v.sqlscale < 0 ? Pow10(-v.sqlscale) : 1.0;
      switch (v.sqltype & ~1) {
        case SQL_TEXT: {
          std::string s(data, static_cast<size_t>(v.sqllen));
          // CHAR values come padded with blanks; binary ones are kept as they are.
          if (v.sqlsubtype != 1)
            while (!s.empty() && s.back() == ' ') s.pop_back();
          rec.values.emplace_back(std::move(s));
          break;
        }
        case SQL_VARYING: {
          short len = 0;
          std::memcpy(&len, data, 2);
          if (len < 0 || len > v.sqllen) len = 0;
          rec.values.emplace_back(std::string(data + 2, static_cast<size_t>(len)));
          break;
        }
        case SQL_SHORT:
          rec.values.push_back(ScaledInteger<int16_t>(data, v.sqlscale, scale));
          break;
        case SQL_LONG:
          rec.values.push_back(ScaledInteger<int32_t>(data, v.sqlscale, scale));
          break;
        case SQL_INT64:
          rec.values.push_back(ScaledInteger<int64_t>(data, v.sqlscale, scale));
          break;
        case SQL_FLOAT: {
          float x;
          std::memcpy(&x, data, sizeof x);
          rec.values.emplace_back(static_cast<double>(x));
          break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
          double x;
          std::memcpy(&x, data, sizeof x);
          rec.values.emplace_back(x);
          break;
        }
        case SQL_TYPE_DATE: {
          ISC_DATE d;
          std::memcpy(&d, data, sizeof d);
          rec.values.emplace_back(static_cast<double>(d - kStreamEpochInFirebirdDays));
          break;
        }
        case SQL_TYPE_TIME: {
          ISC_TIME t;
          std::memcpy(&t, data, sizeof t);
          rec.values.emplace_back(static_cast<double>(t) / kTimeUnitsPerDay);
          break;
        }
        case SQL_TIMESTAMP: {
          ISC_TIMESTAMP ts;
          std::memcpy(&ts, data, sizeof ts);
          rec.values.emplace_back(
              static_cast<double>(ts.timestamp_date - kStreamEpochInFirebirdDays) +
              static_cast<double>(ts.timestamp_time) / kTimeUnitsPerDay);
          break;
        }
        case SQL_BOOLEAN: {
          rec.values.emplace_back(*reinterpret_cast<const unsigned char*>(data) != 0);
          break;
        }
        case SQL_BLOB: {
          ISC_QUAD id;
          std::memcpy(&id, data, sizeof id);
          isc_blob_handle blob = 0;
          if (isc_open_blob2(status, &handles_->db, &tr, &blob, &id, 0, nullptr))
            return Status::Error("Chyba databáze: " + ErrorText(status));
          std::string bytes;
          char segment[16384];
          while (true) {
            unsigned short got = 0;
            const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof segment, segment);
            if (rc != 0 && rc != isc_segment) break;
            bytes.append(segment, got);
            if (bytes.size() > kMaxBlobBytes) {
              isc_close_blob(status, &blob);
              return Status::Error("Hodnota v databázi je příliš velká.");
            }
          }
          const bool ended = status[1] == isc_segstr_eof;
          ISC_STATUS_ARRAY s2;
          isc_close_blob(s2, &blob);
          if (!ended) return Status::Error("Chyba databáze: " + ErrorText(status));
          rec.values.emplace_back(std::move(bytes));
          break;
        }
        default:
          rec.values.emplace_back(std::monostate{});
          break;
      }
    }
    return rec;
  };

  if (procedure) {
    if (isc_dsql_execute2(status, &tr, &stmt, 1, in.get(), columns > 0 ? out.get() : nullptr))
      return db_fail();
    if (want_rows && columns > 0) {
      auto rec = read_row();
      if (!rec) return fail(rec.message());
      table.records.push_back(std::move(*rec));
    }
  } else {
    if (isc_dsql_execute(status, &tr, &stmt, 1, in.get())) return db_fail();
    if (cursor) {
      while (true) {
        const ISC_STATUS rc = isc_dsql_fetch(status, &stmt, 1, out.get());
        if (rc == 100) break;
        if (rc != 0) return db_fail();
        if (!want_rows) continue;
        auto rec = read_row();
        if (!rec) return fail(rec.message());
        table.records.push_back(std::move(*rec));
      }
    }
  }
  if (isc_dsql_free_statement(status, &stmt, DSQL_drop)) return db_fail();
  stmt = 0;
  if (isc_commit_transaction(status, &tr)) return fail("Chyba databáze: " + ErrorText(status));
  return table;
}

}  // namespace mirvo::supplier
