// The Qt side of the order's file choices (QFileDialog) and of the information window that shows
// a decoded file as text.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/file_choice.h"

class QWidget;

namespace mirvo::ui {

// "Description|patterns|…" (patterns separated by ";") as a Qt name filter list.
QStringList QtNameFilters(const std::string& filter);

class QtFileChooser : public app::FileChooser {
 public:
  explicit QtFileChooser(QWidget* owner) : owner_(owner) {}
  std::optional<std::filesystem::path> Choose(const app::FileChoice& choice) override;

 private:
  QWidget* owner_;
};

// `TInfoF` in its text form: a window of its own with the caption, the label and a read-only
// text view; it stays open beside the main window.
class QtTextView : public app::TextView {
 public:
  explicit QtTextView(QWidget* owner) : owner_(owner) {}
  void ShowLines(const std::string& caption, const std::string& label,
                 const std::vector<std::string>& lines) override;

 private:
  QWidget* owner_;
  QPointer<QDialog> window_;
};

}  // namespace mirvo::ui
