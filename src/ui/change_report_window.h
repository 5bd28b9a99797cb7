// `TZmenaF`: the report of what a revalidation changed in the order ("Informace"), with the
// removal box for the items that are no longer in the price list, "Uložit", "Tisk" and "Zavřít".
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

#include "order/order_revalidate.h"
#include "text/user_prompts.h"

class QCheckBox;
class QCloseEvent;
class QLabel;
class QPushButton;
class QTextDocument;
class QTextEdit;

namespace mirvo::ui {

class ChangeReportDialog : public QDialog {
  Q_OBJECT
 public:
  // The file "Uložit" writes to: the proposed name in, the chosen path out (empty: cancelled).
  using FileChooser = std::function<QString(QWidget* parent, const QString& proposed)>;
  // Prints the report's document under a title.
  using Printer = std::function<void(const QTextDocument& document, const QString& title)>;

  ChangeReportDialog(QWidget* parent, const order::ChangeReportRequest& request,
                     text::UserPrompts& prompts, const text::MessageCatalogue& messages);

  // Empty chooser: the system's save dialog. Without a printer "Tisk" is disabled.
  void setFileChooser(FileChooser chooser) { choose_file_ = std::move(chooser); }
  void setPrinter(Printer printer);

  // After the window closed: it was closed with the removal box ticked.
  bool removeRequested() const { return remove_; }

  QLabel* instruction() const { return instruction_; }
  QTextEdit* report() const { return report_; }
  QCheckBox* removalBox() const { return removal_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* printButton() const { return print_; }
  QPushButton* closeButton() const { return close_; }

  // The plain text "Uložit" writes.
  QString reportText() const;

 public slots:
  // "Zavřít" and Esc.
  void closeReport();
  void saveReport();
  void printReport();
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  order::ChangeReportRequest request_;
  text::UserPrompts& prompts_;
  const text::MessageCatalogue& messages_;
  FileChooser choose_file_;
  Printer printer_;
  bool remove_ = false;
  bool closing_ = false;
  QLabel* instruction_;
  QTextEdit* report_;
  QCheckBox* removal_;
  QPushButton* save_;
  QPushButton* print_;
  QPushButton* close_;
};

// The window as the order sees it: modal over the main window, translated by the language file.
class QtChangeReport : public order::ChangeReportWindow {
 public:
  QtChangeReport(QWidget* parent, text::UserPrompts& prompts,
                 const text::MessageCatalogue& messages,
                 std::function<void(QWidget*)> prepare_form = {})
      : parent_(parent),
        prompts_(prompts),
        messages_(messages),
        prepare_form_(std::move(prepare_form)) {}
  bool ShowChangeReport(const order::ChangeReportRequest& request) override;
  // For tests: what every new window is given before it opens.
  void setWindowHook(std::function<void(ChangeReportDialog&)> hook) { hook_ = std::move(hook); }

 private:
  QWidget* parent_;
  text::UserPrompts& prompts_;
  const text::MessageCatalogue& messages_;
  std::function<void(QWidget*)> prepare_form_;
  std::function<void(ChangeReportDialog&)> hook_;
};

}  // namespace mirvo::ui
