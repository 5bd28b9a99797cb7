// What the send dialog offers and what it writes into the order: the delivery addresses of the
// settings file's `Adresy`, the payment methods, and the delivery header (`OrderHeader`) and
// note lines (`OrderNoteLines`) built from the user's choices.
#pragma once

#include <string>
#include <vector>

#include "tables/ini_string_list.h"

namespace mirvo::config {
class SettingsFile;
class SupplierConfig;
class CustomerProfile;
}  // namespace mirvo::config

namespace mirvo::send {

struct DeliveryAddress {
  int number = 0;  // n of the keys `Ulice`n …
  std::string firma, jmeno, ulice, ulice_b, psc, mesto, tel, oteviraci_doba, id, id_adresy;
  std::string caption;  // `Ulice`n + ", " + `Mesto`n (+ " - výchozí")
};

struct DeliveryAddresses {
  std::vector<DeliveryAddress> items;
  int default_index = -1;  // into items; -1 when none
};

// The addresses of section `Adresy` (`Pocet`, the keys with suffix n, `Vychozi`). The default is
// the address numbered `Vychozi`, or with `by_id` the one whose `IDADRESY`n equals `order_address`
// (a dealer's order, the batch's `DodaciAdresyPresUUID`); `default_suffix` is " - výchozí".
DeliveryAddresses ReadDeliveryAddresses(const config::SettingsFile& settings, bool by_id,
                                        const std::string& order_address,
                                        const std::string& default_suffix);

// The payment methods offered: the profile's `Zpusobuhrady`1 … `PocetZpusobuUhrady` when it
// defines any, else the supplier's `Klient` ones.
struct PaymentChoices {
  std::vector<std::string> items;
  int selected = -1;
  bool from_profile = false;
};
PaymentChoices ReadPaymentChoices(const config::SupplierConfig& supplier,
                                  const config::CustomerProfile& profile, bool dealer);

// The user's choices in the send dialog.
struct SendChoices {
  int address = -1;          // index into DeliveryAddresses::items; -1: none
  int payment = -1;          // index into the payment items; -1: none
  std::string payment_code;  // the payment code when the customer's own list gives one
  std::string payment_text;
  bool asap = true;          // "Co nejdříve"; false: "Určit"
  std::string date;          // "d.M.yyyy" when not asap
  std::string time;          // the time interval `Cas`
  std::string order_code;    // `KodObjednavky`
  std::vector<std::string> note;  // the note's lines
  std::string transport_code, transport_name, transport_vat;
  std::string delivery_line;  // `UUID_L_PLAN`
};

// Fills the header and the note from the choices (the header is cleared first). `order_id` is
// the order's identity (`UUID_Doklad`), kept in the header so that every attempt sends it.
void FillOrderHeader(const SendChoices& choices, const DeliveryAddresses& addresses,
                     const std::string& order_id, tables::TINIStringList& header,
                     std::vector<std::string>& note);

}  // namespace mirvo::send
