// The search row above the price list: the box `FiltrE`, the search field buttons beside it
// (`Filtr1`…`Filtr6` of the supplier), the check box "Pouze skladem" (`JenSklademCB`). The
// widget reports what the user does; the catalogue decides what it means.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include <string>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QRadioButton;

namespace mirvo::ui {

// `FiltrE`: Esc, Enter, Up and Down are the catalogue's keys, not the edit's.
class SearchEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit SearchEdit(QWidget* parent = nullptr);

 signals:
  void escapePressed();
  // Enter, Up or Down: the search goes on in the grid.
  void leaveToGrid(int key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class SearchBar : public QWidget {
  Q_OBJECT
 public:
  explicit SearchBar(QWidget* parent = nullptr);

  SearchEdit* edit() const { return edit_; }
  QCheckBox* stockOnly() const { return stock_only_; }
  // The box's clear button (×), shown while the box holds text.
  QAction* clearAction() const { return clear_; }
  // The search field buttons: captions and hints, the first one checked.
  void setButtons(const std::vector<std::string>& captions, const std::vector<std::string>& hints);
  QRadioButton* button(int index) const;
  int buttonCount() const { return static_cast<int>(buttons_.size()); }
  // Checks a button without reporting a click.
  void setSelectedButton(int index);
  // Replaces the box text without reporting an edit.
  void setText(const std::string& text);

 signals:
  void textEdited(const QString& text);
  void buttonClicked(int index);
  void stockToggled(bool checked);
  // The clear button was clicked: the box is empty, which is no edit of the text.
  void clearClicked();

 private:
  QLabel* label_;
  SearchEdit* edit_;
  QHBoxLayout* buttons_layout_;
  QButtonGroup* group_;
  std::vector<QRadioButton*> buttons_;
  QCheckBox* stock_only_;
  QAction* clear_;
};

}  // namespace mirvo::ui
