// What the configuration and the language file change on every window: the section for the form
// of the language file the session loaded (TranslateForm) and the supplier's and the customer's
// form blocks (`Forms`). One instance, owned by the program entry, used by every window when it
// is created.
#pragma once

#include "app/session.h"
#include "ui/form_customisation.h"

class QWidget;

namespace mirvo::ui {

class FormTexts {
 public:
  explicit FormTexts(app::Session& session) : session_(session) {}

  // The form's section of the language file applied to it (section named after objectName);
  // without a language file the forms stay Czech.
  void Translate(QWidget* form) const;
  // The form's blocks of the supplier's and the profile's `Forms` sections applied to it; what
  // could not be applied is written as a diagnostic note.
  FormCustomisationReport Customise(QWidget* form) const;

 private:
  app::Session& session_;
};

}  // namespace mirvo::ui
