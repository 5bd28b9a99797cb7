// The order created on the server by the stored procedure `SP_MIRVO_NOVA_OBJ`, the online
// delivery-run way of sending: the statement, its values bound through the one SQL filler.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"

namespace mirvo::send {

inline constexpr std::string_view kNewOrderProcedure =
    "execute procedure SP_MIRVO_NOVA_OBJ('%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', "
    "'%s')";
inline constexpr std::string_view kNewOrderProcedurePersonal =
    "execute procedure SP_MIRVO_NOVA_OBJ('%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', "
    "'%s', '%s')";

struct OnlineOrderValues {
  std::string party;      // a dealer's own ID, a customer's `ID_FIRMA_DOKLAD` or "MirvoKlient"
  bool dealer = false;
  std::string order_id;   // `UUID_DOKLAD`
  std::string firm_id;    // `UUID_FIRMA`
  std::string address_id; // `IDAdresy`
  std::string delivery_line;  // `UUID_L_PLAN`
  std::string date;       // the delivery date, short date format
  std::string warehouse;  // `ID_SKLAD_ONLINE_OBP`, default "40"
  std::string payment;    // `Platba`
  std::vector<std::string> note;
  bool personal_column = false;  // `Zobrazit_Osobni_Odber` = "1": the eleventh value
  bool personal = false;         // the header's `OSOBNI_ODBER` = "1"
};

// `NovaObjSQL` when not empty, else the built-in statement; every value quoted with its
// apostrophes doubled. A supplier's text with another number of placeholders is an error.
Result<std::string> OnlineOrderStatement(std::string_view custom, const OnlineOrderValues& v);

}  // namespace mirvo::send
