/*
 * Runs a developer's SQL statement through SqlRequestDialog and shows the answer. The model views
 * table_ directly, so each reload detaches the model, fills the table and then reattaches it. A
 * select's answer is reread from the data folder's file, and other statements' messages go to the
 * memo.
 */
#include "ui/developer_query_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>
#include <vector>

#include "requests/sql_request.h"
#include "tables/table_file.h"
#include "ui/memtable_model.h"
#include "ui/qt_text.h"
#include "ui/sql_request_dialog.h"

namespace mirvo::ui {

DeveloperQueryDialog::DeveloperQueryDialog(requests::RequestParts parts, text::UserPrompts& prompts,
                                           QWidget* parent)
    : QDialog(parent), parts_(parts), prompts_(prompts), model_(new MemTableModel(this)) {
  setObjectName(QStringLiteral("DotazF"));
  setWindowTitle(QStringLiteral("Dotaz"));

  auto* label = new QLabel(QStringLiteral("&Dotaz:"), this);
  query_ = new QLineEdit(QStringLiteral("select * from "), this);
  query_->setObjectName(QStringLiteral("DotazE"));
  label->setBuddy(query_);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("ButOK"));
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &DeveloperQueryDialog::ButOKClick);
  auto* close = new QPushButton(QStringLiteral("Zavřít"), this);
  close->setObjectName(QStringLiteral("ZavritB"));
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // Ctrl+Q: the order totals, the query developers ask most.
  auto* totals = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
  connect(totals, &QShortcut::activated, this,
          [this] { query_->setText(QString::fromUtf8(kTotalsQuery)); });

  // The model points at table_ from the start; each load detaches and reattaches it.
  model_->setTable(&table_);
  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("DataGrid"));
  grid_->setModel(model_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->horizontalHeader()->setSectionsClickable(true);
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &DeveloperQueryDialog::SortByColumn);

  answer_ = new QPlainTextEdit(this);
  answer_->setObjectName(QStringLiteral("AnswerM"));
  answer_->setReadOnly(true);

  auto* top = new QHBoxLayout;
  top->addWidget(label);
  top->addWidget(query_, 1);
  top->addWidget(ok_);
  top->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid_, 3);
  layout->addWidget(answer_, 1);
  resize(720, 480);

  LoadAnswerTable();
}

// table_ is destroyed before the QDialog base deletes the child model, so the model must stop
// pointing at it here.
DeveloperQueryDialog::~DeveloperQueryDialog() {
  model_->setTable(nullptr);
}

void DeveloperQueryDialog::LoadAnswerTable() {
  // Detached during the load so the view never reads a half-filled table. The sort state resets
  // because a new table comes with its own order.
  model_->setTable(nullptr);
  sorted_column_ = -1;
  descending_ = false;
  const std::filesystem::path file =
      parts_.folder.ResolveOrEmpty("Data/" + std::string(requests::kDeveloperQueryFile));
  std::error_code ec;
  // A missing file or an unresolved path keeps whatever table_ held. A failed load is shown as an
  // error. The columns are rebuilt from table_'s fields in every case.
  if (!file.empty() && std::filesystem::exists(file, ec)) {
    if (Status loaded = tables::LoadTableFromZipSecureFile(parts_.files, file, table_); !loaded)
      prompts_.ShowTyped(loaded.message(), text::MessageType::Error);
  }
  std::vector<ColumnSpec> columns;
  // One column per field, titled with the field's own name.
  for (const tables::FieldDef& field : table_.Fields()) {
    ColumnSpec column;
    column.field = field.name;
    column.caption = ToQ(field.name);
    columns.push_back(std::move(column));
  }
  model_->setColumns(std::move(columns));
  model_->setTable(&table_);
}

void DeveloperQueryDialog::SortByColumn(int column) {
  const int field = model_->fieldOf(column);
  if (field < 0) return;
  // Pictures and other binary columns have no order.
  if (tables::StorageOf(table_.Field(field).type) == tables::Storage::Bytes) return;
  // Clicking the same column again flips the direction, and a new column starts ascending. For
  // example, clicks on 2, 2 and then 3 give ascending, descending, ascending.
  descending_ = column == sorted_column_ ? !descending_ : false;
  sorted_column_ = column;
  // The header's indicator changes only when SortOn succeeds.
  if (!table_.SortOn(table_.Field(field).name, descending_)) return;
  grid_->horizontalHeader()->setSortIndicatorShown(true);
  grid_->horizontalHeader()->setSortIndicator(
      column, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void DeveloperQueryDialog::ButOKClick() {
  auto request = requests::NewSqlRequest();
  if (!request) {
    prompts_.ShowTyped(request.message(), text::MessageType::Error);
    return;
  }
  if (Status added = requests::AddDeveloperQuery(*request, FromQ(query_->text())); !added) {
    prompts_.ShowTyped(added.message(), text::MessageType::Warning);
    return;
  }
  // Read before the request is moved into the dialog.
  const bool table_answer = request->table_answer;
  SqlRequestDialog dialog(parts_, std::move(*request), prompts_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // Only an accepted run changes the display. A select reloads the grid; any other statement
  // replaces the memo with the run's messages, one per line.
  if (table_answer) {
    LoadAnswerTable();
    return;
  }
  QStringList lines;
  for (const std::string& line : dialog.run().Messages()) lines << ToQ(line);
  answer_->setPlainText(lines.join(QLatin1Char('\n')));
}

}  // namespace mirvo::ui
