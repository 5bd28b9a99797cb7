// What the configuration and the language file change on every window: the language file's
// section for the form (TranslateForm) and the supplier's and the customer's form blocks
// (`Forms`). One instance, owned by the program entry, used by every window when it is created.
#pragma once

#include "app/app_state.h"
#include "config/language.h"
#include "ui/form_customisation.h"

class QWidget;

namespace mirvo::ui {

class FormTexts {
 public:
  explicit FormTexts(app::AppState& state) : state_(state) {}

  // Loads the language file that `Odberatel` `Jazyk` names (the start-up has already put its
  // messages into the catalogue); without one the forms stay Czech.
  void ReloadLanguage();
  bool LanguageLoaded() const { return language_.Loaded(); }

  // The form's section of the language file applied to it (section named after objectName).
  void Translate(QWidget* form) const;
  // The form's blocks of the supplier's and the profile's `Forms` sections applied to it; what
  // could not be applied is written as a diagnostic note.
  FormCustomisationReport Customise(QWidget* form) const;

 private:
  app::AppState& state_;
  config::LanguageFile language_;
};

}  // namespace mirvo::ui
