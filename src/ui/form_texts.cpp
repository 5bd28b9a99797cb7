#include "ui/form_texts.h"

#include <QWidget>

#include "ui/qt_text.h"
#include "ui/translate_form.h"

namespace mirvo::ui {

void FormTexts::Translate(QWidget* form) const {
  const config::LanguageFile& language = session_.language();
  // With a null form or no loaded language file the window stays untouched and keeps its built-in
  // texts.
  if (form == nullptr || !language.Loaded()) return;
  TranslateForm(form, language.FormSection(FromQ(form->objectName())));
}

FormCustomisationReport FormTexts::Customise(QWidget* form) const {
  if (form == nullptr) return {};
  const config::FormCustomisation customisation = config::ParseFormCustomisation(
      FromQ(form->objectName()), session_.supplier().Section("Forms").Lines(),
      session_.profile().Section("Forms"));
  FormCustomisationReport report = ApplyFormCustomisation(form, customisation);
  for (const std::string& line : customisation.skipped)
    (void)session_.logs().LogDiagnosticNote(FromQ(form->objectName()) + ": " + line);
  for (const std::string& line : report.skipped)
    (void)session_.logs().LogDiagnosticNote(FromQ(form->objectName()) + ": " + line);
  return report;
}

}  // namespace mirvo::ui
