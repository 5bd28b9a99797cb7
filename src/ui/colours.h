// The configuration's colours and fonts on Qt widgets: plain colours are 0x00BBGGRR, the window
// system's colours are resolved against the widget's palette, the font text keeps what it does
// not name.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include <optional>

#include "config/values.h"

class QWidget;

namespace mirvo::ui {

// nullopt for clNone and clDefault (nothing to paint; the widget keeps its own colour).
std::optional<QColor> ToQColor(const config::Colour& colour, const QPalette& palette);

// The widget's background: the window colour of panels and labels, the base colour of edits,
// lists and grids; painted, not inherited from the style.
void SetBackground(QWidget* widget, const QColor& colour);
// The text colour of the widget.
void SetTextColour(QWidget* widget, const QColor& colour);

// The widget's font and text colour as the configuration describes fonts.
config::FontSpec FontSpecOf(const QWidget* widget);
// Applies a font description: face, size, styles and the text colour.
void ApplyFontSpec(QWidget* widget, const config::FontSpec& font);

}  // namespace mirvo::ui
