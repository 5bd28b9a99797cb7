/*
 * Applies a form's configured customisation to a live Qt form. Each operation either creates a new
 * control or sets one property of an existing object, and both kinds look objects up by
 * case-insensitive name through FindComponent. Operations run in their listed order, so a later
 * one can refer to a control created earlier. Creation maps a control kind to a Qt widget and
 * places it in a tab widget, a splitter or a plain parent. Property setting dispatches on the
 * property name, the type held in the value variant and the Qt class of the target. A failed
 * operation is recorded with its reason in the returned report and the run goes on.
 */
#include "ui/form_customisation.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QVariant>

#include <cstdint>

#include "ui/colours.h"
#include "ui/qt_text.h"
#include "ui/translate_form.h"

namespace mirvo::ui {
namespace {

using config::AlignmentValue;
using config::AlignValue;
using config::ControlKind;
using config::FontSpec;
using config::FontStyleValue;
using config::PropertyValue;

// Where the configuration's data binding is remembered for the windows that bind data later.
constexpr char kDataFieldProperty[] = "mirvoDataField";
constexpr char kDataSourceProperty[] = "mirvoDataSource";

// Captions and hints arrive with their "~" already turned into CR LF.
QString ConfigText(const std::string& text) {
  return ForDisplay(text);
}

// --- Creating controls -----------------------------------------------------------------------

// The widget for a registered class; null for the classes without a counterpart here.
QWidget* NewWidget(ControlKind kind) {
  // Several kinds share one Qt class; Label, DataText and DataImage all become a QLabel.
  // CardViewRow breaks out to the null return, which Create reports as a class without a control.
  switch (kind) {
    case ControlKind::Panel: {
      auto* frame = new QFrame;
      frame->setFrameShape(QFrame::StyledPanel);
      return frame;
    }
    case ControlKind::Label:
    case ControlKind::DataText:
    case ControlKind::DataImage:
      return new QLabel;
    case ControlKind::Edit:
    case ControlKind::DataEdit:
      return new QLineEdit;
    case ControlKind::Button:
    case ControlKind::BitButton:
      return new QPushButton;
    case ControlKind::SpeedButton:
      return new QToolButton;
    case ControlKind::GroupBox:
      return new QGroupBox;
    case ControlKind::DataLookupComboBox:
    case ControlKind::DataComboBox:
      return new QComboBox;
    case ControlKind::Splitter:
      return new QSplitter;
    case ControlKind::DataMemo:
      return new QPlainTextEdit;
    case ControlKind::DataRichEdit:
      return new QTextEdit;
    case ControlKind::PageControl:
      return new QTabWidget;
    case ControlKind::TabSheet:
      return new QWidget;
    case ControlKind::DataCheckBox:
      return new QCheckBox;
    case ControlKind::DataGrid:
      return new QTableView;
    case ControlKind::DataListBox:
    case ControlKind::DataLookupListBox:
      return new QListWidget;
    case ControlKind::SpinEdit:
      return new QSpinBox;
    case ControlKind::CardViewRow:
      break;
  }
  return nullptr;
}

// Checks run in this order, and each failure fills why and returns before anything is created.
// First, the name must not be used anywhere in the form; an empty name finds the form itself, so
// it counts as taken. Next, an empty parent name means the form, and any other parent must be
// found. A tab sheet needs a QTabWidget parent. Finally, the kind must have a widget.
bool Create(QWidget* form, const config::CreateControl& op, std::string& why) {
  if (FindComponent(form, op.name) != nullptr) {
    why = "název již existuje";
    return false;
  }
  QWidget* parent = form;
  if (!op.parent.empty()) {
    parent = qobject_cast<QWidget*>(FindComponent(form, op.parent));
    if (parent == nullptr) {
      why = "rodič nenalezen";
      return false;
    }
  }
  auto* tabs = qobject_cast<QTabWidget*>(parent);
  if (op.kind == ControlKind::TabSheet && tabs == nullptr) {
    why = "záložka mimo sadu záložek";
    return false;
  }
  QWidget* widget = NewWidget(op.kind);
  if (widget == nullptr) {
    why = "třída zde nemá ovládací prvek";
    return false;
  }
  widget->setObjectName(ToQ(op.name));
  if (op.kind == ControlKind::TabSheet) {
    // A tab sheet's tab text is its name until a Caption sets it.
    tabs->addTab(widget, ToQ(op.name));
  } else if (auto* splitter = qobject_cast<QSplitter*>(parent)) {
    splitter->addWidget(widget);
  } else {
    // setParent leaves a child hidden on an already shown parent, hence the explicit show. The
    // widget is not added to the parent's layout, if the parent has one.
    widget->setParent(parent);
    // A new control starts where its class would: at the top left, at its natural size.
    widget->adjustSize();
    widget->show();
  }
  return true;
}

// --- Setting properties ----------------------------------------------------------------------

// Whether a layout of the parent places the widget (its geometry is then the layout's).
bool LaidOut(QWidget* widget) {
  // Only a direct item of the parent's own layout counts, so a widget placed by a nested layout is
  // reported as not laid out.
  QWidget* parent = widget->parentWidget();
  return parent != nullptr && parent->layout() != nullptr && parent->layout()->indexOf(widget) >= 0;
}

// One looked-up object in three forms: the form to compare against, the object for qobject_cast,
// and the widget cast done once so that the setters can test it for null.
struct Target {
  QWidget* form;
  QObject* object;
  QWidget* widget;  // null for actions and other non-widgets
};

// Classes are tried in a fixed order and the first match wins; the form itself gets the text as
// its window title. A combo box takes the text as its current text. A plain widget that is a tab
// page gets its tab text, and any other object returns false.
bool SetCaption(const Target& t, const QString& text) {
  if (t.object == t.form) {
    t.form->setWindowTitle(text);
    return true;
  }
  if (auto* a = qobject_cast<QAction*>(t.object)) {
    a->setText(text);
    return true;
  }
  if (auto* m = qobject_cast<QMenu*>(t.object)) {
    m->setTitle(text);
    return true;
  }
  if (auto* b = qobject_cast<QAbstractButton*>(t.object)) {
    b->setText(text);
    return true;
  }
  if (auto* l = qobject_cast<QLabel*>(t.object)) {
    l->setText(text);
    return true;
  }
  if (auto* e = qobject_cast<QLineEdit*>(t.object)) {
    e->setText(text);
    return true;
  }
  if (auto* g = qobject_cast<QGroupBox*>(t.object)) {
    g->setTitle(text);
    return true;
  }
  if (auto* p = qobject_cast<QPlainTextEdit*>(t.object)) {
    p->setPlainText(text);
    return true;
  }
  if (auto* r = qobject_cast<QTextEdit*>(t.object)) {
    r->setPlainText(text);
    return true;
  }
  if (auto* c = qobject_cast<QComboBox*>(t.object)) {
    c->setCurrentText(text);
    return true;
  }
  if (t.widget != nullptr) {
    if (QTabWidget* tabs = OwningTabWidget(t.widget)) {
      tabs->setTabText(tabs->indexOf(t.widget), text);
      return true;
    }
  }
  return false;
}

bool SetGeometryPart(const Target& t, const std::string& property, int value) {
  QWidget* w = t.widget;
  if (w == nullptr) return false;
  // For a laid-out control only Width and Height are accepted; Left and Top return false and so
  // are reported as skipped.
  if (LaidOut(w)) {
    // The layout places the control; a size becomes its fixed size, a position means nothing.
    if (property == "Width") {
      w->setFixedWidth(value);
      return true;
    }
    if (property == "Height") {
      w->setFixedHeight(value);
      return true;
    }
    return false;
  }
  // Only the named edge changes. With geometry (10, 10) and size 100 x 20, Left=50 moves the
  // control to (50, 10) and keeps 100 x 20, while Width=150 keeps the position. A negative width
  // or height is refused before setGeometry, so the control is left untouched.
  QRect g = w->geometry();
  if (property == "Left") g.moveLeft(value);
  if (property == "Top") g.moveTop(value);
  if (property == "Width") g.setWidth(value);
  if (property == "Height") g.setHeight(value);
  if (value < 0 && (property == "Width" || property == "Height")) return false;
  w->setGeometry(g);
  return true;
}

bool SetAlign(const Target& t, AlignValue align) {
  QWidget* w = t.widget;
  // The form itself and a parentless widget cannot be aligned.
  if (w == nullptr || w == t.form || w->parentWidget() == nullptr) return false;
  QWidget* parent = w->parentWidget();
  if (auto* box = qobject_cast<QBoxLayout*>(parent->layout())) {
    // In a box layout, None is accepted without a move. Top and Left reinsert the widget at the
    // start, the others at the end, and only Client gets stretch 1 so that it takes the spare
    // space. count is read after the removal, so the end index is valid.
    if (align == AlignValue::None) return true;
    box->removeWidget(w);
    const bool first = align == AlignValue::Top || align == AlignValue::Left;
    box->insertWidget(first ? 0 : box->count(), w, align == AlignValue::Client ? 1 : 0);
    return true;
  }
  // Any other kind of layout owns the geometry, so the alignment is refused.
  if (parent->layout() != nullptr) return false;
  // Without a layout, the widget is fitted along one edge of the parent's contents rectangle. With
  // an area at (0, 0) of 400 x 300 and a widget 30 high, Bottom gives y = 299 - 30 + 1 = 270 and
  // width 400. The placement happens once and does not follow later resizes.
  const QRect area = parent->contentsRect();
  QRect g = w->geometry();
  switch (align) {
    case AlignValue::None:
      return true;
    case AlignValue::Top:
      g = QRect(area.left(), area.top(), area.width(), g.height());
      break;
    case AlignValue::Bottom:
      g = QRect(area.left(), area.bottom() - g.height() + 1, area.width(), g.height());
      break;
    case AlignValue::Left:
      g = QRect(area.left(), area.top(), g.width(), area.height());
      break;
    case AlignValue::Right:
      g = QRect(area.right() - g.width() + 1, area.top(), g.width(), area.height());
      break;
    case AlignValue::Client:
      g = area;
      break;
  }
  w->setGeometry(g);
  return true;
}

bool SetAlignment(const Target& t, AlignmentValue alignment) {
  // Any value other than Right or Center means left.
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (alignment == AlignmentValue::Right) horizontal = Qt::AlignRight;
  if (alignment == AlignmentValue::Center) horizontal = Qt::AlignHCenter;
  if (auto* l = qobject_cast<QLabel*>(t.object)) {
    // A label keeps its vertical alignment bits, while a line edit is always centred vertically.
    l->setAlignment(horizontal | (l->alignment() & Qt::AlignVertical_Mask));
    return true;
  }
  if (auto* e = qobject_cast<QLineEdit*>(t.object)) {
    e->setAlignment(horizontal | Qt::AlignVCenter);
    return true;
  }
  return false;
}

bool SetFontPart(const Target& t, const config::SetProperty& op) {
  QWidget* w = t.widget;
  if (w == nullptr) return false;
  // Changes start from the control's current font, so each Font.* entry alters only its own part.
  FontSpec font = FontSpecOf(w);
  if (op.property == "Font") {
    // The text is applied to the control's own font, so that missing parts keep its values.
    font = config::ApplyFontText(font, op.text);
  } else if (op.property == "Font.Name") {
    const auto* name = std::get_if<std::string>(&op.value);
    if (name == nullptr || name->empty()) return false;
    font.name = *name;
  } else if (op.property == "Font.Size") {
    const auto* size = std::get_if<int64_t>(&op.value);
    // Sizes outside 1 to 400 are refused.
    if (size == nullptr || *size <= 0 || *size > 400) return false;
    font.size = static_cast<int>(*size);
  } else if (op.property == "Font.Color") {
    const auto* colour = std::get_if<config::Colour>(&op.value);
    if (colour == nullptr) return false;
    font.colour = *colour;
  } else if (op.property == "Font.Style") {
    const auto* style = std::get_if<FontStyleValue>(&op.value);
    if (style == nullptr) return false;
    font.bold = style->bold;
    font.italic = style->italic;
    font.underline = style->underline;
    font.strikeout = style->strikeout;
  } else {
    // Any other property starting with Font is unknown and refused.
    return false;
  }
  ApplyFontSpec(w, font);
  return true;
}

bool SetBoolean(const Target& t, const std::string& property, bool on) {
  // Each property name has its own set of accepted classes. A name not listed here, or a class its
  // branch does not handle, returns false.
  if (property == "Visible") {
    if (auto* a = qobject_cast<QAction*>(t.object)) {
      a->setVisible(on);
      return true;
    }
    if (t.widget == nullptr) return false;
    // A tab page is hidden as a tab through its tab widget, not as a widget.
    if (QTabWidget* tabs = OwningTabWidget(t.widget)) {
      tabs->setTabVisible(tabs->indexOf(t.widget), on);
      return true;
    }
    // The form itself is shown by its owner, never by its configuration.
    if (t.widget == t.form) return false;
    t.widget->setVisible(on);
    return true;
  }
  if (property == "Enabled") {
    if (auto* a = qobject_cast<QAction*>(t.object)) {
      a->setEnabled(on);
      return true;
    }
    if (t.widget == nullptr) return false;
    t.widget->setEnabled(on);
    return true;
  }
  if (property == "Checked") {
    if (auto* a = qobject_cast<QAction*>(t.object)) {
      // An action is made checkable on demand, while a button has to be checkable already.
      a->setCheckable(true);
      a->setChecked(on);
      return true;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(t.object); b != nullptr && b->isCheckable()) {
      b->setChecked(on);
      return true;
    }
    return false;
  }
  if (property == "ReadOnly") {
    if (auto* e = qobject_cast<QLineEdit*>(t.object)) {
      e->setReadOnly(on);
      return true;
    }
    if (auto* p = qobject_cast<QPlainTextEdit*>(t.object)) {
      p->setReadOnly(on);
      return true;
    }
    if (auto* r = qobject_cast<QTextEdit*>(t.object)) {
      r->setReadOnly(on);
      return true;
    }
    if (auto* s = qobject_cast<QAbstractSpinBox*>(t.object)) {
      s->setReadOnly(on);
      return true;
    }
    return false;
  }
  if (property == "WordWrap") {
    if (auto* l = qobject_cast<QLabel*>(t.object)) {
      l->setWordWrap(on);
      return true;
    }
    if (auto* p = qobject_cast<QPlainTextEdit*>(t.object)) {
      p->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
      return true;
    }
    return false;
  }
  if (property == "AutoSize") {
    if (t.widget == nullptr || t.widget == t.form) return false;
    // AutoSize resizes once to the natural size. False, and true on a laid-out control, are both
    // accepted without any change.
    if (on && !LaidOut(t.widget)) t.widget->adjustSize();
    return true;
  }
  if (property == "Transparent") {
    if (auto* l = qobject_cast<QLabel*>(t.object)) {
      // A transparent label stops filling its background.
      l->setAutoFillBackground(!on);
      return true;
    }
    return false;
  }
  return false;
}

// The property name picks the branch, and the value must hold the type that branch expects, or the
// result is false. why is set only when the component is missing; otherwise the caller supplies a
// generic reason. The Font prefix test comes before the boolean fallback, so any other property
// whose value holds a bool ends in SetBoolean.
bool Apply(QWidget* form, const config::SetProperty& op, std::string& why) {
  QObject* object = FindComponent(form, op.component);
  if (object == nullptr) {
    why = "prvek nenalezen";
    return false;
  }
  const Target t{form, object, qobject_cast<QWidget*>(object)};
  const std::string& p = op.property;

  if (p == "Caption" || p == "Text") {
    const auto* text = std::get_if<std::string>(&op.value);
    return text != nullptr && SetCaption(t, ConfigText(*text));
  }
  if (p == "Hint") {
    const auto* text = std::get_if<std::string>(&op.value);
    if (text == nullptr) return false;
    if (auto* a = qobject_cast<QAction*>(object)) {
      a->setToolTip(ConfigText(*text));
      a->setStatusTip(ConfigText(*text));
      return true;
    }
    if (t.widget == nullptr) return false;
    t.widget->setToolTip(ConfigText(*text));
    t.widget->setStatusTip(ConfigText(*text));
    return true;
  }
  if (p == "Tag") {
    const auto* tag = std::get_if<int64_t>(&op.value);
    // The value must fit a 32-bit int before it is stored as the tag property.
    if (tag == nullptr || *tag < INT32_MIN || *tag > INT32_MAX) return false;
    // The tag keeps its one meaning here: -99 exempts the object from translation.
    object->setProperty(kTagProperty, static_cast<int>(*tag));
    return true;
  }
  if (p == "Left" || p == "Top" || p == "Width" || p == "Height") {
    const auto* value = std::get_if<int64_t>(&op.value);
    // Geometry values are limited to plus or minus 100000 before they are narrowed to int.
    if (value == nullptr || *value < -100000 || *value > 100000) return false;
    return SetGeometryPart(t, p, static_cast<int>(*value));
  }
  if (p == "MaxLength") {
    const auto* value = std::get_if<int64_t>(&op.value);
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (value == nullptr || edit == nullptr || *value < 0 || *value > 32767) return false;
    // 0 means no limit, as it always did.
    edit->setMaxLength(*value == 0 ? 32767 : static_cast<int>(*value));
    return true;
  }
  if (p == "Color") {
    const auto* colour = std::get_if<config::Colour>(&op.value);
    if (colour == nullptr || t.widget == nullptr) return false;
    auto q = ToQColor(*colour, t.widget->palette());
    // ToQColor may yield no colour, and the property is then refused.
    if (!q) return false;
    SetBackground(t.widget, *q);
    return true;
  }
  if (p.rfind("Font", 0) == 0) return SetFontPart(t, op);
  if (p == "Align") {
    const auto* align = std::get_if<AlignValue>(&op.value);
    return align != nullptr && SetAlign(t, *align);
  }
  if (p == "Alignment") {
    const auto* alignment = std::get_if<AlignmentValue>(&op.value);
    return alignment != nullptr && SetAlignment(t, *alignment);
  }
  if (p == "DataField" || p == "DataSource") {
    const auto* text = std::get_if<std::string>(&op.value);
    if (text == nullptr || t.widget == nullptr) return false;
    // The binding is only stored as a dynamic property; nothing is bound here.
    object->setProperty(p == "DataField" ? kDataFieldProperty : kDataSourceProperty, ToQ(*text));
    return true;
  }
  if (p == "FocusControl") {
    const auto* name = std::get_if<std::string>(&op.value);
    auto* label = qobject_cast<QLabel*>(object);
    if (name == nullptr || label == nullptr) return false;
    auto* buddy = qobject_cast<QWidget*>(FindComponent(form, *name));
    // The form itself cannot be a buddy. This also rejects an empty name, since an empty name
    // finds the form.
    if (buddy == nullptr || buddy == form) return false;
    label->setBuddy(buddy);
    return true;
  }
  if (const auto* on = std::get_if<bool>(&op.value)) return SetBoolean(t, p, *on);
  return false;
}

// Direct children are checked before any deeper level, and then each child's subtree is searched
// in turn. A direct child therefore wins over a deeper object of the same name, and when names
// repeat the first match found is returned.
QObject* FindIn(QObject* root, const QString& name) {
  for (QObject* child : root->children()) {
    if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) return child;
  }
  for (QObject* child : root->children()) {
    if (QObject* found = FindIn(child, name)) return found;
  }
  return nullptr;
}

}  // namespace

QObject* FindComponent(QWidget* form, const std::string& name) {
  const QString wanted = ToQ(name);
  // An empty name, or the form's own name in any letter case, gives the form.
  if (wanted.isEmpty() || form->objectName().compare(wanted, Qt::CaseInsensitive) == 0) return form;
  return FindIn(form, wanted);
}

FormCustomisationReport ApplyFormCustomisation(QWidget* form,
                                               const config::FormCustomisation& customisation) {
  FormCustomisationReport report;
  // A null form gives an empty report.
  if (form == nullptr) return report;
  for (const config::FormOperation& operation : customisation.operations) {
    std::string why;
    // Operations of any other variant type are neither counted nor reported.
    if (const auto* create = std::get_if<config::CreateControl>(&operation)) {
      if (Create(form, *create, why)) {
        ++report.created;
      } else {
        // A skipped creation is restated in its configuration form, then the reason, as in
        // "!Name=Class;Parent: reason".
        report.skipped.push_back("!" + create->name + "=" + create->class_name + ";" +
                                 create->parent + ": " + why);
      }
    } else if (const auto* set = std::get_if<config::SetProperty>(&operation)) {
      if (Apply(form, *set, why)) {
        ++report.properties_set;
      } else {
        if (why.empty()) why = "vlastnost nelze u tohoto prvku nastavit";
        // A skipped property keeps its raw configuration text, as in "*Component.Property=text:
        // reason".
        report.skipped.push_back("*" + set->component + "." + set->property + "=" + set->text +
                                 ": " + why);
      }
    }
  }
  // Without a tip in the configuration, the control named TipP is hidden; the form itself is never
  // hidden.
  if (!customisation.has_tip) {
    auto* tip = qobject_cast<QWidget*>(FindComponent(form, "TipP"));
    if (tip != nullptr && tip != form) tip->hide();
  }
  return report;
}

}  // namespace mirvo::ui
