/*
 * Adapts the program's file choices and text display to Qt. The pipe-separated filter string is
 * turned into QFileDialog name filters. A modal QFileDialog is configured from a FileChoice and
 * returns at most one path. QtTextView keeps one non-modal window and rebuilds it only after the
 * user has closed it.
 */
#include "ui/file_dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/qt_text.h"

namespace mirvo::ui {

// Parts are read in pairs: "Texts|*.txt;*.log|All|*.*" becomes "Texts (*.txt *.log)" and "All
// (*.*)". A description that already ends in parentheses has them replaced, so "Images
// (*.png)|*.png;*.jpg" gives "Images (*.png *.jpg)". A trailing description without patterns is
// kept as it is.
QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = ToQ(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    const QString description = parts[i];
    QString patterns = i + 1 < parts.size() ? parts[i + 1] : QString();
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Qt reads the patterns, separated by blanks, from the last parentheses of a filter.
    const qsizetype open = description.lastIndexOf(QLatin1Char('('));
    if (patterns.isEmpty()) {
      out << description;
    } else if (description.endsWith(QLatin1Char(')')) && open >= 0) {
      out << description.left(open) + QLatin1Char('(') + patterns + QLatin1Char(')');
    } else {
      out << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
  }
  return out;
}

std::optional<std::filesystem::path> QtFileChooser::Choose(const app::FileChoice& choice) {
  QFileDialog dialog(owner_, ToQ(choice.title));
  dialog.setObjectName(QStringLiteral("FileChoiceD"));
  if (!choice.folder.empty()) dialog.setDirectory(QString::fromStdString(choice.folder.string()));
  switch (choice.kind) {
    case app::FileChoice::Kind::Open:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
      break;
    case app::FileChoice::Kind::Save:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      break;
    case app::FileChoice::Kind::Folder:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly, true);
      break;
  }
  // A folder choice ignores the filter, since it shows directories only.
  if (choice.kind != app::FileChoice::Kind::Folder && !choice.filter.empty())
    dialog.setNameFilters(QtNameFilters(choice.filter));
  if (!choice.default_extension.empty()) dialog.setDefaultSuffix(ToQ(choice.default_extension));
  if (!choice.name.empty()) dialog.selectFile(ToQ(choice.name));
  // Cancelling, and an accepted dialog with no selection, both give nullopt; otherwise the first
  // selected file is returned.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

void QtTextView::ShowLines(const std::string& caption, const std::string& label,
                           const std::vector<std::string>& lines) {
  // WA_DeleteOnClose destroys the window when the user closes it, and the QPointer then reads
  // null, so the next call builds a fresh one. While the window exists, its label and text view
  // are found again by object name and their contents replaced.
  if (window_ == nullptr) {
    window_ = new QDialog(owner_);
    window_->setObjectName(QStringLiteral("InfoF"));
    window_->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(window_);
    auto* title = new QLabel(window_);
    title->setObjectName(QStringLiteral("InfoL"));
    auto* text = new QPlainTextEdit(window_);
    text->setObjectName(QStringLiteral("InfoMemo"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(title);
    layout->addWidget(text);
    window_->resize(640, 480);
  }
  window_->setWindowTitle(ToQ(caption));
  window_->findChild<QLabel*>(QStringLiteral("InfoL"))->setText(ToQ(label));
  QString all;
  // Every line, the last included, ends with a newline.
  for (const std::string& line : lines) all += ToQ(line) + QLatin1Char('\n');
  window_->findChild<QPlainTextEdit*>(QStringLiteral("InfoMemo"))->setPlainText(all);
  window_->show();
  window_->raise();
}

}  // namespace mirvo::ui
