#include "ui/form_texts.h"

#include <QWidget>

#include <system_error>

#include "text/files.h"
#include "ui/qt_text.h"
#include "ui/translate_form.h"

namespace mirvo::ui {

void FormTexts::ReloadLanguage() {
  language_ = config::LanguageFile();
  std::string name = state_.settings.ReadString("Odberatel", "Jazyk");
  // Older settings may hold a whole path of another computer; language files always lie in the
  // program folder, so only the file part counts.
  if (const size_t cut = name.find_last_of("/\\"); cut != std::string::npos)
    name = name.substr(cut + 1);
  if (name.empty() || !text::IsPlainName(name) || state_.files == nullptr) return;
  const std::filesystem::path file = state_.folder.ResolveOrEmpty(name);
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return;
  // The catalogue already holds these messages; loading into a scratch catalogue keeps the
  // program-wide one untouched by a second read.
  text::MessageCatalogue scratch;
  (void)language_.Load(*state_.files, file, scratch);
}

void FormTexts::Translate(QWidget* form) const {
  if (form == nullptr || !language_.Loaded()) return;
  TranslateForm(form, language_.FormSection(FromQ(form->objectName())));
}

FormCustomisationReport FormTexts::Customise(QWidget* form) const {
  if (form == nullptr) return {};
  const config::FormCustomisation customisation = config::ParseFormCustomisation(
      FromQ(form->objectName()), state_.supplier.Section("Forms").Lines(),
      state_.profile.Section("Forms"));
  FormCustomisationReport report = ApplyFormCustomisation(form, customisation);
  for (const std::string& line : customisation.skipped)
    (void)state_.logs.LogDiagnosticNote(FromQ(form->objectName()) + ": " + line);
  for (const std::string& line : report.skipped)
    (void)state_.logs.LogDiagnosticNote(FromQ(form->objectName()) + ": " + line);
  return report;
}

}  // namespace mirvo::ui
