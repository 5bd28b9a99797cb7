/*
 * Builds the modal window that shows a revalidation's formatted report and lets the user save it
 * as a text file, print it when a printer is set, and tick the removal box before closing. The
 * request is copied into the dialog. It supplies the title, the instruction, the paragraphs, the
 * removal box's state and the button names. The close button and Esc both go through closeReport,
 * which records the removal box before the dialog ends. QtChangeReport builds one dialog per
 * request, lets the optional preparer and hook adjust it, runs it and returns that recorded
 * choice.
 */
#include "ui/change_report_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <filesystem>

#include "text/cp1250.h"
#include "text/files.h"
#include "ui/qt_text.h"

namespace mirvo::ui {
namespace {

// Maps a paragraph's style to a character format. rgb is read as 0xRRGGBB, so 0x336699 gives red
// 0x33, green 0x66 and blue 0x99. The size goes straight to setFontPointSize.
QTextCharFormat FormatOf(const order::ReportParagraph& p) {
  QTextCharFormat format;
  format.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
  format.setFontUnderline(p.underline);
  format.setFontPointSize(p.size);
  format.setForeground(QColor(static_cast<int>((p.rgb >> 16) & 0xFF),
                              static_cast<int>((p.rgb >> 8) & 0xFF),
                              static_cast<int>(p.rgb & 0xFF)));
  return format;
}

// Writes each paragraph as its own block. The first paragraph fills the block the new document
// already has, and each later one opens a new block first, so n paragraphs give n blocks with no
// trailing empty one. An empty vector leaves the document untouched.
void FillReport(QTextEdit* view, const std::vector<order::ReportParagraph>& paragraphs) {
  QTextCursor cursor(view->document());
  bool first = true;
  for (const order::ReportParagraph& p : paragraphs) {
    if (!first) cursor.insertBlock();
    first = false;
    cursor.setCharFormat(FormatOf(p));
    cursor.insertText(ToQ(p.text), FormatOf(p));
  }
  // Returns to the top so the report opens at its first paragraph rather than where insertion
  // ended.
  view->moveCursor(QTextCursor::Start);
}

// autoDefault is off so that focusing a button does not make it the Enter button; only a button
// given setDefault reacts to Enter.
QPushButton* Button(QWidget* parent, const QString& caption, const char* name) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

ChangeReportDialog::ChangeReportDialog(QWidget* parent, const order::ChangeReportRequest& request,
                                       text::UserPrompts& prompts,
                                       const text::MessageCatalogue& messages)
    : QDialog(parent), request_(request), prompts_(prompts), messages_(messages) {
  setObjectName(QStringLiteral("ZmenaF"));
  setWindowTitle(ToQ(request.caption));
  setModal(true);

  instruction_ = new QLabel(ToQ(request.instruction), this);
  instruction_->setObjectName(QStringLiteral("InstrukceL"));
  instruction_->setWordWrap(true);
  report_ = new QTextEdit(this);
  report_->setObjectName(QStringLiteral("ZpravaM"));
  report_->setReadOnly(true);
  FillReport(report_, request.paragraphs);
  removal_ = new QCheckBox(QStringLiteral("Odstranit tyto položky z objednávky"), this);
  removal_->setObjectName(QStringLiteral("OdstranitCB"));
  removal_->setChecked(request.removal.checked);
  removal_->setEnabled(request.removal.enabled);
  removal_->setVisible(request.removal.visible);

  // The tablet style has its own buttons, which form blocks and language files name apart.
  const bool tablet = request.tablet;
  save_ = Button(this, QStringLiteral("Uložit"), tablet ? "ButSave" : "UlozitB");
  save_->setToolTip(QStringLiteral("Uloží text do textového souboru"));
  save_->setDefault(true);  // Enter saves
  print_ = Button(this, QStringLiteral("Tisk"), tablet ? "ButTisk" : "TiskB");
  // Tisk stays disabled until setPrinter supplies a non-empty printer.
  print_->setEnabled(false);
  close_ = Button(this, QStringLiteral("Zavřít"), tablet ? "ButClose" : "CloseB");
  connect(save_, &QPushButton::clicked, this, &ChangeReportDialog::saveReport);
  connect(print_, &QPushButton::clicked, this, &ChangeReportDialog::printReport);
  connect(close_, &QPushButton::clicked, this, &ChangeReportDialog::closeReport);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(removal_);
  buttons->addStretch(1);
  buttons->addWidget(save_);
  buttons->addWidget(print_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(instruction_);
  layout->addWidget(report_, 1);
  layout->addLayout(buttons);
  resize(560, 420);
  // Focus starts on Zavřít even though Enter triggers Uložit.
  close_->setFocus();
}

// An empty function disables Tisk again; printReport checks for it as well.
void ChangeReportDialog::setPrinter(Printer printer) {
  printer_ = std::move(printer);
  print_->setEnabled(static_cast<bool>(printer_));
}

QString ChangeReportDialog::reportText() const {
  return ToQ(order::ChangeReportText(request_.paragraphs));
}

// The box is read here, before done ends exec, so removeRequested reflects it at the moment of
// closing. closing_ must be set first so that closeEvent lets this close through. The result is
// always Accepted, whatever the box says.
void ChangeReportDialog::closeReport() {
  remove_ = removal_->isChecked();
  closing_ = true;
  done(QDialog::Accepted);
}

// Esc turns into a normal close, so it also records the removal box and accepts.
void ChangeReportDialog::reject() {
  closeReport();
}

void ChangeReportDialog::closeEvent(QCloseEvent* event) {
  // With `MazatPolozky` 1 to 4 the window closes only through "Zavřít".
  if (!closing_ && !request_.removal.close_box) {
    // Keeps the window open when the title bar's close is not allowed.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Proposes the request's file name, or Informace.txt when that is empty, and asks the injected
// chooser or the system dialog for a path. It then writes the plain report, passed through
// Utf8ToCp1250, with an atomic write. An empty choice cancels silently, and a failed write is
// shown as an error.
void ChangeReportDialog::saveReport() {
  const QString proposed =
      ToQ(request_.file_name.empty() ? std::string("Informace.txt") : request_.file_name);
  const QString chosen = choose_file_
                             ? choose_file_(this, proposed)
                             : QFileDialog::getSaveFileName(
                                   this, windowTitle(), proposed,
                                   QStringLiteral("Textové soubory (*.txt);;Všechny soubory (*)"));
  if (chosen.isEmpty()) return;
  const std::string text = order::ChangeReportText(request_.paragraphs);
  const Status written =
      text::WriteFileAtomic(std::filesystem::path(chosen.toStdString()), text::Utf8ToCp1250(text));
  if (!written) prompts_.ShowTyped(written.message(), text::MessageType::Error);
}

void ChangeReportDialog::printReport() {
  if (!printer_) return;
  const std::string question = messages_.LookupText(
      "PrintYesDialog", "Opravdu chcete vytisknout všehny zobrazené informace ?");
  // Only Yes prints; No and Cancel both do nothing.
  if (prompts_.AskYesNoCancel(question) != text::Answer::Yes) return;
  printer_(*report_->document(), windowTitle());
}

// The dialog lives on the stack for this one call. The preparer runs before the hook, so a test
// hook sees the prepared form. exec's result is ignored because every close accepts; the return
// value is the removal choice.
bool QtChangeReport::ShowChangeReport(const order::ChangeReportRequest& request) {
  ChangeReportDialog dialog(parent_, request, prompts_, messages_);
  if (prepare_form_) prepare_form_(&dialog);
  if (hook_) hook_(dialog);
  dialog.exec();
  return dialog.removeRequested();
}

}  // namespace mirvo::ui
