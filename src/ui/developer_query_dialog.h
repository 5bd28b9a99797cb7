// `TDotazF`: the developer's query window (diagnostic mode only). A statement typed into `DotazE`
// goes to the supplier's database as a SQL request file; a select's table is shown in
// `DataGrid` (from "Data/temp.tmp"), any other statement's messages in `AnswerM`.
#pragma once

#include <QDialog>

#include "requests/sql_request_run.h"
#include "tables/memtable.h"
#include "text/user_prompts.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace mirvo::ui {

class MemTableModel;

// Ctrl+Q's statement.
inline constexpr char kTotalsQuery[] = "select count(*), sum(celkem) from objednavka";

class DeveloperQueryDialog : public QDialog {
  Q_OBJECT
 public:
  DeveloperQueryDialog(requests::RequestParts parts, text::UserPrompts& prompts, QWidget* parent);
  ~DeveloperQueryDialog() override;

  QLineEdit* queryEdit() const { return query_; }
  QTableView* grid() const { return grid_; }
  QPlainTextEdit* answerMemo() const { return answer_; }
  QPushButton* okButton() const { return ok_; }
  // `Data`: the table of the last select.
  const tables::MemTable& table() const { return table_; }

 private:
  void ButOKClick();
  // Loads "Data/temp.tmp" into the grid when it exists.
  void LoadAnswerTable();
  // A click on a column title sorts by it; a second click reverses the order.
  void SortByColumn(int column);

  requests::RequestParts parts_;
  text::UserPrompts& prompts_;
  tables::MemTable table_;
  MemTableModel* model_;
  QLineEdit* query_;
  QTableView* grid_;
  QPlainTextEdit* answer_;
  QPushButton* ok_;
  int sorted_column_ = -1;
  bool descending_ = false;
};

}  // namespace mirvo::ui
