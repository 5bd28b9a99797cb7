// The name proposed when an order is saved, and the field template that file names (and the
// order header) are built from: "[#NOW:yymmdd]", "[DS.Field]", "[Field]".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mirvo::order {

// What a template reads. `field` answers a field of a named component's data set (nullopt when
// the component, its data set or the field is not there); `now` formats the current moment with
// a date-time pattern.
struct TemplateSources {
  std::function<std::optional<std::string>(std::string_view component, std::string_view field)>
      field;
  std::function<std::string(std::string_view pattern)> now;
};

// `ExpandTemplate`: one pass from left to right; each "[...]" is replaced by what it names, an
// inner "[...]" first. "[#NOW:pattern]" is the current moment; "[Comp.Field]" a field of the
// component `Comp`, "[Field]" and "[.Field]" one of "DS"; anything else is empty. With
// `sql_literal` a field's value is written as '...' with "'" doubled, or null when empty. A "["
// without its "]" stays as text, and values are never expanded again.
std::string ExpandTemplate(std::string_view text, const TemplateSources& sources, bool sql_literal);

// The inputs of SuggestOrderFileName.
struct OrderFileNameInputs {
  std::string customer_name;    // the customer's name (a dealer's: `OdbNazev` of the order)
  std::string name_detail;      // `OdbNazevDetail`
  bool detail_in_name = false;  // `Klient` `NazevSouboruZAdresy` is set
  bool code_in_name = false;    // `Klient` `KodObjednavky` = "1"
  std::string order_code;       // `OrderHeader` `KodObjednavky`
};

// `SuggestOrderFileName`: the customer's name with the detail and the order code as configured,
// put into the pattern in place of "%s" (the pattern is never used as a printf format), trimmed
// and made safe for a file name. An empty pattern is the name itself.
std::string SuggestOrderFileName(std::string_view pattern, const OrderFileNameInputs& inputs);

}  // namespace mirvo::order
