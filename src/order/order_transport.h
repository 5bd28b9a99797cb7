// The order's transport: the supplier's transport methods (`ZpusobyDopravy`N… of `Klient`, N = 1
// … `ZpusobyDopravyPocet`), the method chosen for the open order, the order header values that
// carry the choice into `mirvo.ord` and the sent order, and the transport inputs of the totals.
// Without a chosen method the totals take `DopravaCena`, `DopravaLimit` and `DopravaDPH`.
// Nothing here knows a widget.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "order/order_totals.h"
#include "tables/ini_string_list.h"

namespace mirvo::config {
class SupplierConfig;
class CustomerProfile;
}  // namespace mirvo::config

namespace mirvo::order {

// No transport method chosen.
inline constexpr int kNoTransportMethod = -1;

struct TransportMethod {
  int code = 0;               // N
  std::string name;           // `ZpusobyDopravy`N`Nazev`
  std::string customer_type;  // …`Typodb`
  double price = 0;           // …`Cena`
  double limit = 0;           // …`Limit`: free transport from this net amount; 0 = never charged
  double vat = 0;             // …`DPH`
  std::string note;           // …`Poznamka`, "~" already turned into line breaks
  // Neither price nor limit: the transport is not charged ("Doprava nebude účtována.").
  bool Free() const { return price == 0 && limit == 0; }
};

// A number as suppliers write them into the configuration: blanks around it and inside it (as
// thousands separators) are ignored, "," and "." both separate the decimals; anything else that
// does not read as a number is 0.
double ReadTransportNumber(std::string_view text);

// The value of a `Klient` key, "" when absent.
using KlientLookup = std::function<std::string(std::string_view key)>;

// The number of methods (`ZpusobyDopravyPocet`; anything below 1 or unreadable is none).
int TransportMethodCount(const KlientLookup& klient);
// Methods 1 … `ZpusobyDopravyPocet`, in number order.
std::vector<TransportMethod> ReadTransportMethods(const KlientLookup& klient);

// Whether a method's `Typodb` is the customer's: equal to the customer's code, or to one of its
// codes when it lists several separated by ";" ("OSOBNE;PPL"). An empty code matches nothing.
bool TransportTypeMatches(std::string_view method_type, std::string_view customer);

// The methods the transport dialog lists: all, or with the customer's transport code
// (`ZpusobyDopravyKod`) only those whose `Typodb` is the customer's (`TransportTypeMatches`).
std::vector<TransportMethod> OfferedTransportMethods(const std::vector<TransportMethod>& methods,
                                                     std::string_view customer_code);

// The default method of a new or cleared order: the first method whose `Typodb` is the
// customer's type (`TransportTypeMatches`); method 1 when the customer has no type; `current`
// when none matches.
int DefaultTransportMethod(const std::vector<TransportMethod>& methods,
                           std::string_view customer_type, int current);

// The method a restored order comes back with: none when there are no methods (`count` < 1);
// the header's `DopravaKod` when it is a whole number from 1 to `count`; otherwise method 1.
int TransportMethodFromCode(std::string_view doprava_kod, int count);

// The transport the totals use when no method is chosen.
struct TransportInputs {
  double price = 0;
  double limit = 0;
  double vat = 0;
};
// From the transport lines in force (the profile's `Doprava` section, else the supplier's), each
// key missing there taken from `Klient`.
TransportInputs DefaultTransportInputs(const std::vector<std::string>& transport_lines,
                                       const KlientLookup& klient);

// The open order's transport.
struct TransportEnvironment {
  KlientLookup klient;                                      // the supplier's `Klient` values
  std::function<std::string()> customer_type;               // the profile's `ZpusobyDopravyKod`
  std::function<std::vector<std::string>()> default_lines;  // the `Doprava` lines in force
  std::function<tables::TINIStringList&()> header;          // the order header (`Doruceni`)
};

class OrderTransport {
 public:
  explicit OrderTransport(TransportEnvironment environment);

  // The methods as the configuration in force defines them, and those the dialog lists.
  std::vector<TransportMethod> Methods() const;
  std::vector<TransportMethod> OfferedMethods() const;

  // The current method (`kNoTransportMethod`: none).
  int current() const { return current_; }

  // The transport dialog confirmed `code`: it becomes the current method and the order header
  // gets `ZpusobDopravy`, `DopravaKod`, `DopravaNazev` and `DopravaDPH`. `kNoTransportMethod`
  // (nothing selected) makes the current method none and leaves the header as it is. A code
  // that names no method is taken as none.
  void Choose(int code);
  // New and cleared orders: the default rule (`DefaultTransportMethod`); a method it gives is
  // written into the order header as the dialog writes it.
  void ChooseDefault();
  // An order read from a file: the method named by the header's `DopravaKod`
  // (`TransportMethodFromCode`).
  void RestoreFromHeader();

  // The transport inputs of the next totals pass: the current method's price, limit and VAT
  // rate, or the default transport when none is chosen.
  void ApplyTo(TotalsSettings& settings) const;

 private:
  void WriteHeader(const TransportMethod& method);

  TransportEnvironment env_;
  int current_ = kNoTransportMethod;
};

// The environment of the running program: `Klient` and `Doprava` from the supplier's
// configuration and the customer profile; the header is the caller's.
TransportEnvironment TransportEnvironmentFrom(const config::SupplierConfig& supplier,
                                              const config::CustomerProfile& profile,
                                              std::function<tables::TINIStringList&()> header);

}  // namespace mirvo::order
