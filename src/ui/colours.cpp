/*
 * Turns the configuration's colours and font descriptions into Qt palettes and fonts, and reads a
 * widget's font back. ToQColor converts plain colours directly and resolves system colours against
 * a given palette. SetBackground picks the palette role by whether the widget paints a base area.
 * ApplyFontSpec changes the font, then hands any paintable colour to SetTextColour.
 */
#include "ui/colours.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace mirvo::ui {
namespace {

using config::SystemColour;

// Window maps to the palette's Base role (the edit background), not to its Window role. Several
// captions and menu entries share one role, and anything unlisted falls to the default branch.
QColor SystemToQColor(SystemColour system, const QPalette& palette) {
  switch (system) {
    case SystemColour::Window:
      return palette.color(QPalette::Base);
    case SystemColour::WindowText:
    case SystemColour::MenuText:
    case SystemColour::CaptionText:
      return palette.color(QPalette::WindowText);
    case SystemColour::BtnText:
      return palette.color(QPalette::ButtonText);
    case SystemColour::Highlight:
    case SystemColour::MenuHighlight:
    case SystemColour::ActiveCaption:
    case SystemColour::GradientActiveCaption:
      return palette.color(QPalette::Highlight);
    case SystemColour::HighlightText:
      return palette.color(QPalette::HighlightedText);
    case SystemColour::GrayText:
    case SystemColour::InactiveCaptionText:
      return palette.color(QPalette::Disabled, QPalette::Text);
    case SystemColour::InfoBk:
      return palette.color(QPalette::ToolTipBase);
    case SystemColour::InfoText:
      return palette.color(QPalette::ToolTipText);
    case SystemColour::BtnShadow:
      return palette.color(QPalette::Mid);
    case SystemColour::DkShadow3D:
    case SystemColour::WindowFrame:
      return palette.color(QPalette::Shadow);
    case SystemColour::BtnHighlight:
    case SystemColour::Light3D:
      return palette.color(QPalette::Light);
    case SystemColour::HotLight:
      return palette.color(QPalette::Link);
    default:
      // Button face, menus, scroll bars, borders, the desktop and the workspace: the window
      // background of the theme.
      return palette.color(QPalette::Window);
  }
}

// True for widgets whose content area is drawn with the Base role. qobject_cast follows
// inheritance, so subclasses match too.
bool PaintsBase(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) != nullptr ||
         qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
         qobject_cast<const QTextEdit*>(widget) != nullptr ||
         qobject_cast<const QAbstractItemView*>(widget) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
         qobject_cast<const QComboBox*>(widget) != nullptr;
}

}  // namespace

// Rgb colours go through the Red/Green/Blue accessors. None and Default give nullopt, and so does
// any kind the switch does not list.
std::optional<QColor> ToQColor(const config::Colour& colour, const QPalette& palette) {
  switch (colour.kind) {
    case config::Colour::Kind::Rgb:
      return QColor(colour.Red(), colour.Green(), colour.Blue());
    case config::Colour::Kind::System:
      return SystemToQColor(colour.system, palette);
    case config::Colour::Kind::None:
    case config::Colour::Kind::Default:
      break;
  }
  return std::nullopt;
}

void SetBackground(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  if (PaintsBase(widget)) {
    palette.setColor(QPalette::Base, colour);
  } else {
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setAutoFillBackground(true);
  }
  widget->setPalette(palette);
}

// All three text roles are set, so the colour holds whichever role the widget draws its text with.
void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget->setPalette(palette);
}

config::FontSpec FontSpecOf(const QWidget* widget) {
  const QFont qfont = widget->font();
  config::FontSpec font;
  font.name = qfont.family().toStdString();
  // pointSize is -1 for pixel-sized fonts; that case falls back to 8 points.
  font.size = qfont.pointSize() > 0 ? qfont.pointSize() : 8;
  const QColor text = widget->palette().color(QPalette::WindowText);
  // Packs the colour as 0x00BBGGRR, so red 0x12, green 0x34 and blue 0x56 give 0x563412.
  font.colour = config::Colour::FromBgr(static_cast<uint32_t>(text.red()) |
                                        static_cast<uint32_t>(text.green()) << 8 |
                                        static_cast<uint32_t>(text.blue()) << 16);
  font.bold = qfont.bold();
  font.italic = qfont.italic();
  font.underline = qfont.underline();
  font.strikeout = qfont.strikeOut();
  return font;
}

// An empty name or a size of zero or less keeps the widget's face or size, but the four styles are
// always overwritten. A None or Default colour leaves the text colour alone.
void ApplyFontSpec(QWidget* widget, const config::FontSpec& font) {
  QFont qfont = widget->font();
  if (!font.name.empty()) qfont.setFamily(QString::fromStdString(font.name));
  if (font.size > 0) qfont.setPointSize(font.size);
  qfont.setBold(font.bold);
  qfont.setItalic(font.italic);
  qfont.setUnderline(font.underline);
  qfont.setStrikeOut(font.strikeout);
  widget->setFont(qfont);
  if (auto colour = ToQColor(font.colour, widget->palette())) SetTextColour(widget, *colour);
}

}  // namespace mirvo::ui
