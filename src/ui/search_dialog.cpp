/*
 * Builds and runs a modal search dialog, then turns the user's choices into a
 * catalog::SearchRequest. AskSearch lays out a history combo box, a match-mode group, a
 * start-point group and a diacritics check box; every kind except Groups also gets a field combo
 * box. Choice creates each radio group, and CheckedNumber reads it back as a 1-based number. The
 * dialog lives on the stack and its widgets are parented to it, so all values are read after
 * exec() returns and before AskSearch does.
 */
#include "ui/search_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/dialogs.h"
#include "ui/qt_text.h"

namespace mirvo::ui {

namespace {

// A group of radio buttons numbered from 1, the `checked` one checked.
QGroupBox* Choice(QDialog* dialog, const QString& title, const char* name,
                  const std::vector<QString>& options, int checked,
                  std::vector<QRadioButton*>& buttons) {
  auto* box = new QGroupBox(title, dialog);
  box->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(box);
  for (size_t i = 0; i < options.size(); ++i) {
    auto* b = new QRadioButton(options[i], box);
    // Each button's object name is the group's name plus its 1-based position, so "ShodaRB" gives
    // "ShodaRB1", "ShodaRB2" and "ShodaRB3".
    b->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(name)).arg(i + 1));
    // A `checked` value outside 1..options.size() leaves no button checked, and CheckedNumber then
    // answers 1.
    b->setChecked(static_cast<int>(i) + 1 == checked);
    layout->addWidget(b);
    buttons.push_back(b);
  }
  return box;
}

// Returns the 1-based position of the first checked button, or 1 when none is checked or the
// vector is empty.
int CheckedNumber(const std::vector<QRadioButton*>& buttons) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i]->isChecked()) return static_cast<int>(i) + 1;
  }
  return 1;
}

}  // namespace

std::optional<catalog::SearchRequest> AskSearch(QWidget* parent,
                                                const text::MessageCatalogue& messages,
                                                SearchKind kind,
                                                const std::vector<std::string>& history) {
  const auto word = [&messages](const char* czech) { return ToQ(messages.LookupWord(czech)); };
  // Order searches count as goods searches: they get the goods object name, the field combo box
  // and the goods caption for the second start point.
  const bool goods = kind != SearchKind::Groups;
  QDialog dialog(parent);
  dialog.setObjectName(goods ? QStringLiteral("HledatZboziF") : QStringLiteral("HledatSkupinyF"));
  dialog.setWindowTitle(kind == SearchKind::Order   ? word("Hledat v objednávce")
                        : kind == SearchKind::Goods ? word("Hledat zboží")
                                                    : word("Hledat ve skupinách"));

  auto* text = new QComboBox(&dialog);
  text->setObjectName(QStringLiteral("HledatCB"));
  text->setEditable(true);
  // NoInsert keeps typed text out of the list, so this dialog never adds to the history it is
  // given.
  text->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& line : history) text->addItem(ToQ(line));
  // An empty history leaves the edit blank; otherwise the newest history line is preselected.
  text->setCurrentIndex(history.empty() ? -1 : 0);
  text->setMinimumWidth(260);
  auto* text_label = new QLabel(word("Hledaný text:"), &dialog);
  text_label->setBuddy(text);

  std::vector<QRadioButton*> modes;
  std::vector<QRadioButton*> starts;
  QGroupBox* mode_box = Choice(
      &dialog, word("Porovnání"), "ShodaRB",
      {word("Od začátku názvu"), word("Jakákoli část názvu"), word("Přesný název")}, 2, modes);
  QGroupBox* start_box = Choice(
      &dialog, word("Začít"), "ZacatekRB",
      {word("Od začátku seznamu"), goods ? word("Vybraného zboží dále") : word("Aktuální skupiny")},
      1, starts);
  auto* fold = new QCheckBox(word("Odstranit diakritiku"), &dialog);
  fold->setObjectName(QStringLiteral("DiakritikaCHB"));
  fold->setChecked(true);

  QComboBox* field = nullptr;
  if (goods) {
    field = new QComboBox(&dialog);
    field->setObjectName(QStringLiteral("PoleCB"));
    field->addItems({word("Všechna pole"), QStringLiteral("EAN"), word("Název"), word("Cena"),
                     word("Dlouhý popis")});
  }

  QDialogButtonBox* buttons =
      AddDialogButtons(&dialog, word("Najít"), "NajitB", word("Storno")).box;

  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(text_label);
  layout->addWidget(text);
  if (field != nullptr) {
    auto* field_label = new QLabel(word("Prohledat pole:"), &dialog);
    field_label->setBuddy(field);
    layout->addWidget(field_label);
    layout->addWidget(field);
  }
  auto* choices = new QHBoxLayout;
  choices->addWidget(mode_box);
  choices->addWidget(start_box);
  layout->addLayout(choices);
  layout->addWidget(fold);
  layout->addWidget(buttons);
  text->setFocus();

  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  catalog::SearchRequest request;
  request.text = FromQ(text->currentText());
  // Empty text gives nullopt even when Najít was pressed. The text is not trimmed, so a string of
  // spaces still counts as text.
  if (request.text.empty()) return std::nullopt;
  // The 1-based button position is cast straight to the enum, so MatchMode's values must follow
  // the button order starting at 1.
  request.mode = static_cast<catalog::MatchMode>(CheckedNumber(modes));
  request.start_point = CheckedNumber(starts);
  request.fold = fold->isChecked();
  // Index 0 ("Všechna pole") becomes 1 and "EAN" becomes 2. Group searches leave the field at its
  // SearchRequest default.
  if (field != nullptr) request.field = static_cast<catalog::GoodsField>(field->currentIndex() + 1);
  return request;
}

}  // namespace mirvo::ui
