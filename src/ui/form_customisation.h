// Applies the supplier's and the customer's form blocks (`Forms`, parsed and checked by
// config::ParseFormCustomisation) to a Qt window. Controls are created only for the registered
// classes that have a widget here, and properties are set only through the table of this unit;
// every other line is skipped. Components are found by objectName without regard to case.
#pragma once

#include <string>
#include <vector>

#include "config/forms_customisation.h"

class QObject;
class QWidget;

namespace mirvo::ui {

struct FormCustomisationReport {
  int created = 0;
  int properties_set = 0;
  // One line per operation that could not be applied: what and why (for the diagnostic log).
  std::vector<std::string> skipped;
};

FormCustomisationReport ApplyFormCustomisation(QWidget* form,
                                               const config::FormCustomisation& customisation);

// The object of the form with that name (the form itself for an empty name or its own name);
// null when there is none.
QObject* FindComponent(QWidget* form, const std::string& name);

}  // namespace mirvo::ui
