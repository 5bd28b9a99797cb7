// The checks an order passes before the send dialog opens and before it goes: the minimum order
// value, the minimum of the goods counted in the special sum, and the price list's freshness.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text/messages.h"
#include "text/user_prompts.h"

namespace mirvo::send {

struct MinimumInputs {
  std::string profile_minimum;  // the profile's `MinCastka` (counts when greater than 0)
  std::string klient_minimum;   // the supplier's `Klient` `MinCastka`
  double total_net = 0;         // the order total without VAT
  double rate = 1;              // the currency rate (`MenaKurz`), never 0
  std::string firm;             // the supplier's `Firma`
  std::string money_format;     // the currency format for amounts inside texts
};

// The minimum in force: the profile's when greater than 0, else the supplier's; 0 for none.
double OrderMinimum(std::string_view profile_minimum, std::string_view klient_minimum);

// The warning "MinOrder1" + CR + "MinOrder2" when the order is below the minimum; none when it
// may go.
std::optional<std::string> MinimumOrderWarning(const text::MessageCatalogue& messages,
                                               const MinimumInputs& in);

// The special-sum check: `ZvlastniSoucetMin` > 0 and a special-sum total above 0 but below it
// gives `ZvlastniSoucetHlaska` (or the built-in text), "~" turned into line breaks.
std::optional<std::string> SpecialSumWarning(const text::MessageCatalogue& messages,
                                             std::string_view special_minimum,
                                             std::string_view special_message,
                                             double special_total, const MinimumInputs& in);

// The batch's minimums: a whole number greater than 0 counts, anything else is 0; a customer's
// minimum is the profile's when it counts, else the supplier's. `d` may be negative (then every
// order is held back).
int64_t BatchWholeNumber(std::string_view text);
// Whether an order with `items_net` goes in a batch under `minimum`: 0 sends everything, a
// positive minimum sends what reaches it, a negative one holds every order back.
bool BatchOrderReachesMinimum(int64_t minimum, double items_net);

// `CheckPriceListBeforeSend`'s answers.
enum class PriceListCheck { StartUpdate = 0, Stop = 1, GoOn = 2 };

struct PriceListCheckInputs {
  std::string mode;           // `KontrolaCeniku`: "1" recommend, "2" force, other none
  bool customer_without_data = false;
  bool dont_always_download = false;  // `NetahatCenikVzdyPriOdeslatObj`
  // Whether the server has a newer price list (the profile refreshed with the flag); none when
  // that could not be learned.
  std::function<std::optional<bool>(bool dont_always_download)> newer_available;
  // Starts the price-list update (a deferred action of the main window).
  std::function<void()> start_update;
};

// Mode 1 asks (Yes: the update starts, StartUpdate; No: GoOn; Cancel: Stop); mode 2 warns,
// starts the update and answers Stop.
PriceListCheck CheckPriceListBeforeSend(const text::MessageCatalogue& messages,
                                        text::UserPrompts& prompts,
                                        const PriceListCheckInputs& in);

}  // namespace mirvo::send
