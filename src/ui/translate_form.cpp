/*
 * Walks a form's object tree depth first and, for each named object not tagged kKeepCzech, looks
 * up its translation in the section lines and applies the caption, hint and items that fit the
 * object's class. The markers set by MarkPanelCaption and MarkKeepCzech are dynamic properties
 * read during the walk, so they must be set before TranslateForm runs. OwningTabWidget lets a tab
 * page's caption go to its tab text.
 */
#include "ui/translate_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

#include <optional>

#include "config/language.h"
#include "ui/qt_text.h"

namespace mirvo::ui {
namespace {

// Dynamic property marking the label chosen by MarkPanelCaption.
constexpr char kPanelCaptionProperty[] = "mirvoPanelCaption";

QStringList ItemLines(const std::vector<std::string>& items) {
  QStringList lines;
  for (const std::string& item : items) lines << ToQ(item);
  return lines;
}

// The old selection is kept when its index still exists: index 2 stays with three new items, but
// with two items the selection is whatever addItems leaves.
void SetComboItems(QComboBox* combo, const QStringList& items) {
  const int index = combo->currentIndex();
  combo->clear();
  combo->addItems(items);
  if (index >= 0 && index < combo->count()) combo->setCurrentIndex(index);
}

// The label that shows a panel's caption (MarkPanelCaption); null when the panel has none.
QLabel* PanelCaptionLabel(QWidget* panel) {
  // Only direct children are searched, and the first marked label wins.
  for (QLabel* label : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (label->property(kPanelCaptionProperty).toBool()) return label;
  }
  return nullptr;
}

// The order matters: the form itself comes first, and QAction and QMenu are tested before the
// general QWidget case (QMenu is a widget). A file dialog takes the caption as its name filter,
// and classes not matched here, such as QComboBox, get no caption.
void ApplyCaption(QObject* object, QWidget* form, const QString& caption,
                  const std::optional<std::vector<std::string>>& items) {
  if (object == form) {
    form->setWindowTitle(caption);
    return;
  }
  if (auto* action = qobject_cast<QAction*>(object)) {
    action->setText(caption);
    return;
  }
  if (auto* menu = qobject_cast<QMenu*>(object)) {
    menu->setTitle(caption);
    return;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(object)) {
    button->setText(caption);
    return;
  }
  if (auto* label = qobject_cast<QLabel*>(object)) {
    label->setText(caption);
    return;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(object)) {
    edit->setText(caption);
    return;
  }
  if (auto* dialog = qobject_cast<QFileDialog*>(object)) {
    dialog->setNameFilter(caption);
    return;
  }
  if (auto* group = qobject_cast<QGroupBox*>(object)) {
    group->setTitle(caption);
    // A group of radio buttons is the radio group: its items caption the buttons in order.
    if (items) {
      const QStringList lines = ItemLines(*items);
      // Buttons and lines are paired by position up to the shorter of the two: with three buttons
      // and two lines, the third button keeps its text.
      const auto buttons = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
      for (qsizetype i = 0; i < buttons.size() && i < lines.size(); ++i)
        buttons[i]->setText(lines[i]);
    }
    return;
  }
  // A plain widget takes the caption as a tab text when it is a tab page, as a window title when
  // it is top-level, or through its marked label; otherwise the caption is ignored.
  if (auto* widget = qobject_cast<QWidget*>(object)) {
    if (QTabWidget* tabs = OwningTabWidget(widget)) {
      tabs->setTabText(tabs->indexOf(widget), caption);
    } else if (widget->isWindow()) {
      widget->setWindowTitle(caption);
    } else if (QLabel* label = PanelCaptionLabel(widget)) {
      label->setText(caption);
    }
  }
}

// The hint becomes both the tooltip and the status-bar tip.
void ApplyHint(QObject* object, const QString& hint) {
  if (auto* action = qobject_cast<QAction*>(object)) {
    action->setToolTip(hint);
    action->setStatusTip(hint);
  } else if (auto* widget = qobject_cast<QWidget*>(object)) {
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
  }
}

void TranslateObject(QObject* object, QWidget* form, const std::vector<std::string>& section) {
  const QVariant tag = object->property(kTagProperty);
  // A kept object is skipped only itself; its children are still visited below.
  const bool keep = tag.isValid() && tag.toInt() == kKeepCzech;
  const std::string name = FromQ(object->objectName());
  // Objects without an objectName cannot be looked up and are left as they are.
  if (!keep && !name.empty()) {
    const config::ComponentTranslation t = config::TranslationFor(section, name);
    if (!t.caption.empty()) ApplyCaption(object, form, ForDisplay(t.caption), t.items);
    if (!t.hint.empty()) ApplyHint(object, ForDisplay(t.hint));
    // A combo box takes its items even when the file gives it no caption; a file that does not
    // list them leaves the program's own items.
    if (auto* combo = qobject_cast<QComboBox*>(object); combo != nullptr && t.items)
      SetComboItems(combo, ItemLines(*t.items));
  }
  // The recursion covers every descendant, including those of kept or unnamed objects.
  for (QObject* child : object->children()) TranslateObject(child, form, section);
}

}  // namespace

QTabWidget* OwningTabWidget(QWidget* page) {
  QWidget* stack = page->parentWidget();
  if (stack == nullptr) return nullptr;
  // A tab page's parent is the tab widget's internal stack, whose parent is the QTabWidget;
  // indexOf then confirms the page really is one of its tabs.
  auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
  if (tabs == nullptr || tabs->indexOf(page) < 0) return nullptr;
  return tabs;
}

void MarkPanelCaption(QLabel* label) {
  label->setProperty(kPanelCaptionProperty, true);
}

void MarkKeepCzech(QObject* object) {
  object->setProperty(kTagProperty, kKeepCzech);
}

// A null form or an empty section leaves the form unchanged.
void TranslateForm(QWidget* form, const std::vector<std::string>& section_lines) {
  if (form == nullptr || section_lines.empty()) return;
  TranslateObject(form, form, section_lines);
}

}  // namespace mirvo::ui
