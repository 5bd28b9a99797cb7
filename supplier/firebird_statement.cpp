// The steps of one statement run through Firebird's dynamic SQL calls.
#include "supplier/firebird_statement.h"

#include <algorithm>
#include <set>

#include "supplier/firebird_columns.h"
#include "text/cp1250.h"

namespace mirvo::supplier::firebird {
namespace {

// Where a null or empty text parameter points: Firebird wants a buffer even for no bytes.
char g_empty_text = 0;
// Firebird's limit for one text parameter.
constexpr size_t kMaxTextParameter = 32767;
// isc_dsql_fetch's "no more rows".
constexpr ISC_STATUS kNoMoreRows = 100;

using DescribeCall = ISC_STATUS (*)(ISC_STATUS*, isc_stmt_handle*, unsigned short, XSQLDA*);

// A descriptor area of one entry is described first; a statement with more entries gets an area
// of the size it asks for, described again.
bool GrowAndDescribe(SqlDa& da, DescribeCall describe, ISC_STATUS* status, isc_stmt_handle* stmt) {
  // The first describe filled an area with one entry; sqld is how many entries the statement needs
  // and sqln how many the area holds. For example, a select of 5 columns gives sqld 5 and sqln 1,
  // so a 5-entry area is made and described again.
  if (da->sqld <= da->sqln) return true;
  da = NewSqlDa(da->sqld);
  return describe(status, stmt, 1, da.get()) == 0;
}

// The alias is read with its counted length, and a negative length counts as none. An unnamed
// third column becomes F_3. A repeated name gets a suffix on its original spelling: NAME, NAME_1,
// NAME_2.
std::string UniqueName(const XSQLVAR& v, size_t i, std::set<std::string>& used) {
  std::string name(v.aliasname, static_cast<size_t>(std::max<short>(v.aliasname_length, 0)));
  if (name.empty()) name = "F_" + std::to_string(i + 1);
  const std::string base = name;
  for (int n = 1; used.count(name) != 0; ++n) name = base + "_" + std::to_string(n);
  used.insert(name);
  return name;
}

}  // namespace

// Only handles that are still open are touched. tr_ stays 0 while the run uses its caller's
// transaction, so the caller's transaction is never rolled back here.
StatementRun::~StatementRun() {
  ISC_STATUS_ARRAY status;
  if (stmt_ != 0) isc_dsql_free_statement(status, &stmt_, DSQL_drop);
  if (tr_ != 0) isc_rollback_transaction(status, &tr_);
}

// The prefix and ErrorText's UTF-8 text make the message a client is answered with.
Status StatementRun::Fail(const ISC_STATUS* status) const {
  return Status::Error("Chyba databáze: " + ErrorText(status));
}

namespace {

// Read committed, not waiting for another's locks: a conflict fails at once.
Status StartTransaction(isc_db_handle* db, isc_tr_handle* tr) {
  // A writing, read-committed transaction that sees the latest committed record versions. Because
  // of nowait, a lock held by another transaction fails the statement at once instead of waiting.
  static const char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                              isc_tpb_rec_version, isc_tpb_nowait};
  ISC_STATUS_ARRAY status;
  if (isc_start_transaction(status, tr, 1, db, static_cast<unsigned short>(sizeof kTpb), kTpb))
    return Status::Error("Chyba databáze: " + ErrorText(status));
  return Status::Ok();
}

}  // namespace

Status StatementRun::Begin() {
  // In a caller's transaction there is nothing to start.
  if (tr_ptr_ != &tr_) return Status::Ok();
  return StartTransaction(db_, &tr_);
}

// tr_ptr_ must already hold a started transaction. The output columns are described with dialect
// 3, then the input parameters; each area is regrown when one entry is too few.
Status StatementRun::Prepare(const std::string& sql) {
  ISC_STATUS_ARRAY status;
  if (isc_dsql_allocate_statement(status, db_, &stmt_)) return Fail(status);
  out_ = NewSqlDa(1);
  if (isc_dsql_prepare(status, tr_ptr_, &stmt_, 0, sql.c_str(), 3, out_.get()) ||
      !GrowAndDescribe(out_, isc_dsql_describe, status, &stmt_))
    return Fail(status);
  in_ = NewSqlDa(1);
  if (isc_dsql_describe_bind(status, &stmt_, 1, in_.get()) ||
      !GrowAndDescribe(in_, isc_dsql_describe_bind, status, &stmt_))
    return Fail(status);
  PrepareColumnBuffers();
  return Status::Ok();
}

void StatementRun::PrepareColumnBuffers() {
  columns_ = static_cast<size_t>(out_->sqld);
  out_buffers_.assign(columns_, {});
  out_null_.assign(columns_, 0);
  for (size_t i = 0; i < columns_; ++i) {
    XSQLVAR& v = out_->sqlvar[i];
    size_t len = static_cast<size_t>(v.sqllen);
    if ((v.sqltype & ~1) == SQL_VARYING) len += 2;  // the length comes first
    // Each column gets at least 8 bytes plus 8 spare; a VARCHAR(10) gets 12 + 8 = 20. sqldata and
    // sqlind point into these vectors, so they must not be resized while the statement is fetched.
    out_buffers_[i].assign(std::max<size_t>(len, 8) + 8, 0);
    v.sqldata = out_buffers_[i].data();
    v.sqlind = &out_null_[i];
  }
}

// The vectors are reassigned before any pointer into them is taken; each sqlvar then points into
// them until the next Bind. A null goes as nullable text with indicator -1, and an integer as a
// nullable INT64 with scale 0, leaving the conversion to the described type to the database.
Status StatementRun::Bind(const std::vector<BoundValue>& values) {
  if (static_cast<size_t>(in_->sqld) != values.size())
    return Status::Error("Počet hodnot příkazu nesouhlasí s počtem parametrů.");
  in_texts_.assign(values.size(), {});
  in_integers_.assign(values.size(), 0);
  in_null_.assign(values.size(), 0);
  for (size_t i = 0; i < values.size(); ++i) {
    XSQLVAR& v = in_->sqlvar[i];
    v.sqlind = &in_null_[i];
    v.sqlscale = 0;
    switch (values[i].kind) {
      case BoundValue::Kind::Null:
        in_null_[i] = -1;
        v.sqltype = SQL_TEXT | 1;
        v.sqllen = 0;
        v.sqldata = &g_empty_text;
        break;
      case BoundValue::Kind::Integer:
        in_integers_[i] = values[i].integer;
        v.sqltype = SQL_INT64 | 1;
        v.sqllen = sizeof(int64_t);
        v.sqlsubtype = 0;
        v.sqldata = reinterpret_cast<char*>(&in_integers_[i]);
        break;
      case BoundValue::Kind::Text:
        if (auto s = BindText(i, values[i].text); !s) return s;
        break;
    }
  }
  return Status::Ok();
}

// The length must fit sqllen, a short, so text longer than 32767 bytes after conversion to
// Windows-1250 is refused. Empty text still points at a real byte.
Status StatementRun::BindText(size_t i, const std::string& utf8) {
  XSQLVAR& v = in_->sqlvar[i];
  std::string& text = in_texts_[i];
  text = text::Utf8ToCp1250(utf8);
  if (text.size() > kMaxTextParameter) return Status::Error("Hodnota příkazu je příliš dlouhá.");
  const int described = v.sqltype & ~1;
  // Text may be given for a parameter of another type (the database converts it). For text the
  // subtype names a character set, so the other type's subtype must not be taken for one.
  if (described != SQL_TEXT && described != SQL_VARYING) v.sqlsubtype = 0;
  v.sqltype = SQL_TEXT | 1;
  v.sqllen = static_cast<short>(text.size());
  v.sqldata = text.empty() ? &g_empty_text : text.data();
  return Status::Ok();
}

// Needs Prepare first; the fields are appended to what the header already holds, in column order.
void StatementRun::DescribeColumns(tables::TableStreamHeader& header) const {
  std::set<std::string> used;
  for (size_t i = 0; i < columns_; ++i) {
    const XSQLVAR& v = out_->sqlvar[i];
    const ColumnField field = FieldOf(v);
    tables::StreamFieldDef def;
    def.name = UniqueName(v, i, used);
    def.type_name = std::string(tables::FieldTypeName(field.type));
    def.size = field.size;
    header.fields.push_back(std::move(def));
    header.type_numbers.push_back(static_cast<int32_t>(field.type));
  }
}

// The answer is laid out as the item byte, a two-byte length, then the value in that many bytes.
// An answer without the item yields 0, which runs the statement without fetching.
Result<int> StatementRun::StatementType() {
  static const char kInfo[] = {isc_info_sql_stmt_type};
  char info[32] = {};
  ISC_STATUS_ARRAY status;
  if (isc_dsql_sql_info(status, &stmt_, sizeof kInfo, kInfo, sizeof info, info))
    return Fail(status);
  if (info[0] != isc_info_sql_stmt_type) return 0;
  const short len = static_cast<short>(isc_vax_integer(info + 1, 2));
  return static_cast<int>(isc_vax_integer(info + 3, len));
}

Status StatementRun::Execute(std::vector<tables::StreamRecord>* rows) {
  // The kind of statement decides how it runs: a procedure call answers one row at once.
  const auto type = StatementType();
  if (!type) return type.status();
  if (*type == isc_info_sql_stmt_exec_procedure) return ExecuteProcedure(rows);
  ISC_STATUS_ARRAY status;
  if (isc_dsql_execute(status, tr_ptr_, &stmt_, 1, in_.get())) return Fail(status);
  if (*type == isc_info_sql_stmt_select || *type == isc_info_sql_stmt_select_for_upd)
    return FetchRows(rows);
  return Status::Ok();
}

Status StatementRun::ExecuteProcedure(std::vector<tables::StreamRecord>* rows) {
  ISC_STATUS_ARRAY status;
  // execute2 fills the output area in the same call, so the one row is read without a fetch.
  if (isc_dsql_execute2(status, tr_ptr_, &stmt_, 1, in_.get(), columns_ > 0 ? out_.get() : nullptr))
    return Fail(status);
  if (rows != nullptr && columns_ > 0) return AppendRow(*rows);
  return Status::Ok();
}

Status StatementRun::FetchRows(std::vector<tables::StreamRecord>* rows) {
  ISC_STATUS_ARRAY status;
  while (true) {
    // With a null `rows`, every row is still fetched and dropped.
    const ISC_STATUS rc = isc_dsql_fetch(status, &stmt_, 1, out_.get());
    if (rc == kNoMoreRows) return Status::Ok();
    if (rc != 0) return Fail(status);
    if (rows == nullptr) continue;
    if (auto s = AppendRow(*rows); !s) return s;
  }
}

// A column that cannot be read, such as a failing or too large blob, drops the whole row and stops
// the fetch.
Status StatementRun::AppendRow(std::vector<tables::StreamRecord>& rows) {
  tables::StreamRecord rec;
  rec.values.reserve(columns_);
  const BlobSource blobs{db_, tr_ptr_};
  for (size_t i = 0; i < columns_; ++i) {
    auto value = ReadColumn(out_->sqlvar[i], blobs);
    if (!value) return value.status();
    rec.values.push_back(std::move(*value));
  }
  rows.push_back(std::move(rec));
  return Status::Ok();
}

Status StatementRun::Commit() {
  ISC_STATUS_ARRAY status;
  // The statement is freed before the commit; stmt_ is zeroed so the destructor does not free it
  // twice.
  if (isc_dsql_free_statement(status, &stmt_, DSQL_drop)) return Fail(status);
  stmt_ = 0;
  // A caller's transaction is committed by its Transaction, not here.
  if (tr_ptr_ != &tr_) return Status::Ok();
  if (isc_commit_transaction(status, &tr_)) return Fail(status);
  return Status::Ok();
}

// Rolls back only a transaction still open, one that was begun but not committed.
Transaction::~Transaction() {
  ISC_STATUS_ARRAY status;
  if (tr_ != 0) isc_rollback_transaction(status, &tr_);
}

Status Transaction::Begin() {
  return StartTransaction(db_, &tr_);
}

Status Transaction::Commit() {
  ISC_STATUS_ARRAY status;
  if (isc_commit_transaction(status, &tr_))
    return Status::Error("Chyba databáze: " + ErrorText(status));
  return Status::Ok();
}

}  // namespace mirvo::supplier::firebird
