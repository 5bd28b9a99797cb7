// One statement in a transaction of its own, run in the steps the database takes for every
// command: Begin, Prepare, Bind, (DescribeColumns), Execute, Commit. A step that fails says why in
// the words a client is answered with (dbupdate sends them back as `result`); whatever is still
// open when the object goes is freed and rolled back. A statement may also run inside a transaction
// that its caller holds (Transaction below): Begin and Commit then leave that transaction alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "supplier/firebird_support.h"
#include "supplier/statements.h"
#include "tables/table_stream.h"
#include "text/result.h"

namespace mirvo::supplier::firebird {

class StatementRun {
 public:
  explicit StatementRun(isc_db_handle* db) : db_(db) {}
  // Runs inside `shared`, which the caller has started and ends itself.
  StatementRun(isc_db_handle* db, isc_tr_handle* shared) : db_(db), tr_ptr_(shared) {}
  ~StatementRun();
  StatementRun(const StatementRun&) = delete;
  StatementRun& operator=(const StatementRun&) = delete;

  Status Begin();
  // `sql` in Windows-1250, with ? markers.
  Status Prepare(const std::string& sql);
  Status Bind(const std::vector<BoundValue>& values);
  // The answer's fields, named after the columns (made unique; F_n for an unnamed one).
  void DescribeColumns(tables::TableStreamHeader& header) const;
  // Runs the statement; the rows it answers are appended to `rows`, or only fetched when null.
  Status Execute(std::vector<tables::StreamRecord>* rows);
  Status Commit();

 private:
  Status Fail(const ISC_STATUS* status) const;
  void PrepareColumnBuffers();
  Status BindText(size_t i, const std::string& utf8);
  Result<int> StatementType();
  Status ExecuteProcedure(std::vector<tables::StreamRecord>* rows);
  Status FetchRows(std::vector<tables::StreamRecord>* rows);
  Status AppendRow(std::vector<tables::StreamRecord>& rows);

  isc_db_handle* db_;
  isc_tr_handle tr_ = 0;
  isc_tr_handle* tr_ptr_ = &tr_;  // the transaction the steps use: its own or the caller's
  isc_stmt_handle stmt_ = 0;
  SqlDa in_;
  SqlDa out_;
  size_t columns_ = 0;
  // The buffers the descriptor areas point into; they live as long as the statement.
  std::vector<std::string> in_texts_;
  std::vector<int64_t> in_integers_;
  std::vector<short> in_null_;
  std::vector<std::vector<char>> out_buffers_;
  std::vector<short> out_null_;
};

// A transaction for several statements: Begin, the statements (StatementRun with `handle()`),
// Commit; rolled back when the object goes without a commit.
class Transaction {
 public:
  explicit Transaction(isc_db_handle* db) : db_(db) {}
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  Status Begin();
  Status Commit();
  isc_tr_handle* handle() { return &tr_; }

 private:
  isc_db_handle* db_;
  isc_tr_handle tr_ = 0;
};

}  // namespace mirvo::supplier::firebird
