/*
 * Replaces CR LF before lone CR, so each CR LF becomes one LF, not two.
 */
#include "ui/qt_text.h"

namespace mirvo::ui {

QString ForDisplay(std::string_view text) {
  QString out = ToQ(text);
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QChar(u'\r'), QChar(u'\n'));
  return out;
}

}  // namespace mirvo::ui
