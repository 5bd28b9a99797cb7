// Conversions between the program's UTF-8 std::string and Qt's QString, and the line-break
// convention of texts shown in widgets.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace mirvo::ui {

inline QString ToQ(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQ(const QString& text) {
  return text.toUtf8().toStdString();
}

// Texts reach the user interface with CR LF line breaks (the catalogue turns "~" into CR LF);
// widgets want a plain LF, and a lone CR would show as a stray glyph.
QString ForDisplay(std::string_view text);

}  // namespace mirvo::ui
