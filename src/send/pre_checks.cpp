/*
 * Decides before a send whether the order may go. The minimum checks return a ready warning text
 * or nothing, the batch helpers compare numbers, and the price-list check may prompt the user and
 * start an update through a callback.
 */
#include "send/pre_checks.h"

#include <cmath>

#include "config/values.h"
#include "text/float_format.h"
#include "text/numbers.h"

namespace mirvo::send {

namespace {

// A rate of 0 counts as 1, so the division cannot fail; with rate 25, an amount of 500 shows as
// 20.
std::string Money(double value, const MinimumInputs& in) {
  return text::FormatFloatPattern(value / (in.rate == 0 ? 1 : in.rate), in.money_format);
}

// Stored texts mark line breaks with "~", and each one becomes the CR that MinimumOrderWarning
// also joins its texts with.
std::string Tildes(std::string text) {
  for (char& c : text)
    if (c == '~') c = '\r';
  return text;
}

}  // namespace

// A text that does not parse counts as 0. Profile "0" with supplier "500" gives 500; profile "300"
// gives 300 whatever the supplier says.
double OrderMinimum(std::string_view profile_minimum, std::string_view klient_minimum) {
  const double profile = text::ParseNumber(profile_minimum).value_or(0);
  if (profile > 0) return profile;
  return text::ParseNumber(klient_minimum).value_or(0);
}

std::optional<std::string> MinimumOrderWarning(const text::MessageCatalogue& messages,
                                               const MinimumInputs& in) {
  const double m = OrderMinimum(in.profile_minimum, in.klient_minimum);
  // With minimum 500 and a total of 320, the texts get 500 and the missing 180.
  if (m <= 0 || in.total_net >= m) return std::nullopt;
  const std::string text =
      messages.LookupText("MinOrder1",
                          "Minimální hodnota objednávky, kterou přes Mirvo příjímá firma %s, je %s "
                          "bez DPH.") +
      "\r" + messages.LookupText("MinOrder2", "Do této částky Vám chybí ještě %s.");
  return config::FillPercentS(text, {in.firm, Money(m, in), Money(m - in.total_net, in)});
}

std::optional<std::string> SpecialSumWarning(const text::MessageCatalogue& messages,
                                             std::string_view special_minimum,
                                             std::string_view special_message,
                                             double special_total, const MinimumInputs& in) {
  const double m = text::ParseNumber(special_minimum).value_or(0);
  // A special total of 0 means there are no goods in the special sum, so no warning is given.
  if (m <= 0 || special_total <= 0 || special_total >= m) return std::nullopt;
  std::string text(special_message);
  if (text.empty())
    text = messages.LookupText("ZvlastniSoucetHlaska",
                               "Minimální hodnota zboží v akci, kterou přes Mirvo příjímá firma "
                               "%s, je %s bez DPH.~Do této částky Vám chybí ještě %s.");
  return config::FillPercentS(Tildes(std::move(text)),
                              {in.firm, Money(m, in), Money(m - special_total, in)});
}

int64_t BatchWholeNumber(std::string_view text) {
  // A text that does not parse gives 0, and a minimum of 0 sends everything.
  return text::ParseInteger(text).value_or(0);
}

bool BatchOrderReachesMinimum(int64_t minimum, double items_net) {
  if (minimum == 0) return true;
  // A negative minimum fails the first test, so every order is held back. Minimum 1000 holds back
  // an order of 999.5.
  return minimum > 0 && static_cast<double>(minimum) <= items_net;
}

PriceListCheck CheckPriceListBeforeSend(const text::MessageCatalogue& messages,
                                        text::UserPrompts& prompts,
                                        const PriceListCheckInputs& in) {
  // A customer without data, or a mode other than "1" or "2", skips the check.
  if (in.customer_without_data || (in.mode != "1" && in.mode != "2")) return PriceListCheck::GoOn;
  const std::optional<bool> newer =
      in.newer_available ? in.newer_available(in.dont_always_download) : std::nullopt;
  // Without the callback, or when the server could not be asked, the send goes on.
  if (!newer.value_or(false)) return PriceListCheck::GoOn;
  if (in.mode == "2") {
    prompts.ShowTyped(messages.LookupText("ForceDownload",
                                          "Na serveru je k dispozici ke stažení nový ceník. "
                                          "Proveďte prosím stažení ceníku, jinak nebudete moci "
                                          "tvořit ani odeslat objednávku."),
                      text::MessageType::Warning);
    if (in.start_update) in.start_update();
    return PriceListCheck::Stop;
  }
  const std::string question =
      messages.LookupText("RecomDownload1",
                          "Na serveru je k dispozici ke stažení nový ceník. Důrazně Vám "
                          "doporučujeme si tento ceník stáhnout!") +
      "\r\r" +
      messages.LookupText("RecomDownload2", "Zvolte ANO, pokud chcete aktualizovat ceník.") +
      "\r" +
      messages.LookupText("RecomDownload3",
                          "Zvolte NE, pokud chcete odeslat objednávku bez aktualizace ceníku.") +
      "\r" +
      messages.LookupText("RecomDownload4", "Zvolte ZRUŠIT pro návrat do předchozího okna.");
  switch (prompts.AskYesNoCancel(question)) {
    case text::Answer::Yes:
      if (in.start_update) in.start_update();
      return PriceListCheck::StartUpdate;
    case text::Answer::No: return PriceListCheck::GoOn;
    case text::Answer::Cancel: return PriceListCheck::Stop;
  }
  // Reached only for an answer outside the three cases; it stops the send.
  return PriceListCheck::Stop;
}

}  // namespace mirvo::send
