/*
 * Computes the order's totals from the lines of a table, for display, and reprices those lines.
 * RecalcOrder copies the settings and prepares empty group and points-rule totals. It then hands
 * each row, in table order, to AddLine, which adds the row's amounts into one OrderTotals. The
 * later steps run in a fixed order: points, order discount, transport, rounding, panel rows and
 * caption, then hints. Each step reads sums that the steps before it left. TotalsSettingsFrom
 * builds the settings from the supplier configuration, the customer profile and the run modes, and
 * RepriceOrderLines rewrites the price columns of every row in place.
 */
#include "order/order_totals.h"

#include <algorithm>
#include <cmath>

#include "catalog/round_by_mode.h"
#include "config/customer_profile.h"
#include "config/modes.h"
#include "config/supplier_config.h"
#include "config/values.h"
#include "order/order_lines.h"
#include "order/order_messages.h"
#include "order/order_transport.h"
#include "text/ascii.h"
#include "text/fields.h"
#include "text/float_format.h"
#include "text/numbers.h"

namespace mirvo::order {
namespace {

// Each text pairs a catalogue key with a pattern for Fill; the "%s" slots take their arguments in
// order, so kHintInterval expects four: percent, missing amount, lower bound and upper bound.
inline constexpr OrderText kOrder{"Order", "Objednávka"};
inline constexpr OrderText kEmptyOrder{"EmptyOrder", "Objednávka je prázdná"};
inline constexpr OrderText kTransportFree{"TransportFree", "Doprava zdarma."};
inline constexpr OrderText kTransportFreeS{"TransportFreeS", "Do dopravy zdarma chybí %s."};
inline constexpr OrderText kHintInterval{"SlevaChybiInterval",
                                         "Na slevu %s %% Vám chybí %s (Interval od %s do %s)."};
inline constexpr OrderText kHintLast{"SlevaChybiVyse",
                                     "Na slevu %s %% Vám chybí %s (Interval od %s výše)."};
inline constexpr OrderText kHintTop{"SlevaNejvyssi", "Dosáhli jste na nejvyšší slevu %s %%."};
inline constexpr std::string_view kSpecialDefault = "Zvláštní součet";
inline constexpr std::string_view kPercentMask = "###,###,###,##0.##";

// Fills a pattern: each "%s" takes the next argument in turn, "%%" is "%"; anything else is
// copied. A pattern from a language file is never used as a format of its own.
std::string Fill(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A "%" at the end of the pattern, or one followed by any other character, is copied as it is;
    // a "%s" with no argument left adds nothing. Example: Fill("a %s %% b", {"5"}) gives "a 5 %
    // b".
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == 's') {
        if (next < args.size()) out += args[next++];
        ++i;
        continue;
      }
      if (pattern[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

// The payment method's discount: field (`Platba` + 1) as a whole number; 0 on any error.
double PaymentDiscount(const TotalsSettings& s) {
  const std::string field = text::FieldOf(s.payment_discounts, s.payment_index + 1);
  return static_cast<double>(text::ParseInteger(field).value_or(0));
}

// A column missing from the table has index -1 and reads as 0, so every sum treats a missing
// column as zero.
double Num(const tables::RowView& row, int field) { return field < 0 ? 0 : row.AsFloat(field); }

// Step 6: the first interval that holds the base B changes the display sums.
void ApplyOrderDiscount(const TotalsSettings& s, OrderTotals& t) {
  // Scope 1 uses items_net, scope 2 uses special_net, and scope 0 or any other value uses
  // display_net.
  double base = t.display_net;
  if (s.discount_scope == 1) base = t.items_net;
  if (s.discount_scope == 2) base = t.special_net;
  for (size_t r = 0; r < s.intervals.size(); ++r) {
    const DiscountInterval& in = s.intervals[r];
    // An interval whose upper bound could not be read is never chosen.
    if (!in.to_valid) continue;
    // Intervals are half-open, [from, to), and one with no upper bound takes any base at or above
    // from. With "0;1000;2" and "1000;*;5", a base of 1000 picks the second interval, at 5 %.
    if (!(in.from <= base && (!in.to || base < *in.to))) continue;
    t.discount_interval = static_cast<int>(r) + 1;
    t.discount_percent = in.percent;
    t.discount_amount = in.percent / 100 * base;
    // Example: 5 % gives f = 0.95.
    const double f = (100 - in.percent) / 100;
    // Scope 1 keeps the special part and scales the rest: with net 1000, special 200 and f 0.95
    // this gives 200 + 800 × 0.95 = 960.
    if (s.discount_scope == 1) {
      t.display_net = t.special_net + (t.display_net - t.special_net) * f;
      t.display_vat = t.special_vat + (t.display_vat - t.special_vat) * f;
      t.display_gross = t.display_net + t.display_vat;
    } else if (s.discount_scope == 2) {
      t.display_net = t.display_net - t.special_net + t.special_net * f;
      t.display_vat = t.display_vat - t.special_vat + t.special_vat * f;
      t.display_gross = t.display_net + t.display_vat;
    } else {
      // Any other scope scales the whole display sums.
      t.display_net *= f;
      t.display_vat *= f;
      t.display_gross *= f;
    }
    // all_net takes the discounted display net, so the RO figure and the profit display later read
    // the discounted sum.
    t.all_net = t.display_net;
    t.discounted_gross = t.display_gross;
    t.sleva.caption = "Sleva " + text::FormatFixed(in.percent, 2) + " %";
    t.sleva.value = t.discount_amount;
    // Only the first interval that matches applies.
    return;
  }
}

// Step 7: the transport price and the free-transport panel.
void ApplyTransport(const TotalsSettings& s, const text::MessageCatalogue& messages,
                    OrderTotals& t) {
  // A limit of 0 switches transport off.
  if (s.transport_limit == 0 || t.lines == 0) {
    // Nothing to deliver is never charged for transport either.
    t.transport_price = 0;
    t.free_transport_shown = false;
  } else {
    t.free_transport_shown = true;
    // The limit is compared with base_net, which the order discount leaves as it is. Example:
    // limit 2000, base_net 1500 and kurz 25 give 20 missing, in display currency.
    if (t.base_net >= s.transport_limit) {
      t.transport_price = 0;
      t.free_transport_text = Lookup(messages, kTransportFree);
    } else {
      t.transport_price = s.transport_price;
      const double missing = (s.transport_limit - t.base_net) / s.mena_kurz;
      t.free_transport_text = Fill(Lookup(messages, kTransportFreeS),
                                   {text::FormatFloatPattern(missing, s.mena_format_s)});
    }
  }
  // Transport enters the gross and VAT sums only, never display_net; the panel adds it to the net
  // row by itself.
  t.display_transport_price = t.transport_price / s.mena_kurz;
  // Example: a transport price of 100 at 21 % VAT adds 121 to base_gross and 21 to base_vat.
  if (s.mena_dph) {
    const double v = s.transport_vat / 100;
    t.base_gross += (1 + v) * t.transport_price;
    t.base_vat += v * t.transport_price;
    t.display_gross += (1 + v) * t.display_transport_price;
    t.display_vat += v * t.display_transport_price;
  }
}

// Step 9's commission figures and their log.
void ComputeCommission(const TotalsSettings& s, OrderTotals& t) {
  t.commission_shown = true;
  const double gain = t.margin_sale - t.margin_purchase;
  // A sale of 0 or less gives a margin of 0 rather than a division by zero. Example: sale 1000,
  // purchase 700 → 30 %. With a limit of 25 the deviation is 5, and with a commission of 10 the
  // rate is 15 and the commission is 45.
  t.margin_percent = t.margin_sale > 0 ? gain * 100 / t.margin_sale : 0;
  t.deviation = t.margin_percent - s.commission_limit;
  t.commission_rate = s.commission_percent + t.deviation;
  t.commission = gain * t.commission_rate / 100;
  if (t.commission < 0 && s.zero_negative_commission) t.commission = 0;
  // Example text: "category: +5.00...45"; a deviation of 0 or less carries no "+".
  t.commission_text = s.commission_category + ": " + (t.deviation > 0 ? "+" : "") +
                      text::FormatFixed(t.deviation, 2) + "..." +
                      text::FormatFixed(t.commission, 0);
  t.margin_log.push_back("---- celkove soucty zacatek -----");
  t.margin_log.push_back("Aktual_GM: " + s.commission_category);
  t.margin_log.push_back("Limit_GM: " + text::FormatNumber(s.commission_limit));
  t.margin_log.push_back("Provize_GM: " + text::FormatNumber(s.commission_percent));
  t.margin_log.push_back("CelkemOdchylkaMarze: " + text::FormatNumber(t.deviation));
  t.margin_log.push_back("CelkemNCenaGM: " + text::FormatNumber(t.margin_purchase));
  t.margin_log.push_back("CelkemCenaGM: " + text::FormatNumber(t.margin_sale));
  t.margin_log.push_back("---- celkove soucty konec -----");
}

// Step 11: what is missing to the next discount, or the best one reached.
void DiscountHints(const TotalsSettings& s, const text::MessageCatalogue& messages,
                   OrderTotals& t) {
  // A payment-method discount replaces the interval hints with a fixed text that cannot be
  // clicked.
  if (!s.payment_discounts.empty()) {
    t.hint = "Sleva " + text::FormatFixed(t.discount_percent_used, 0) + " % za způsob úhrady - " +
             s.payment_method_name;
    t.hint_clickable = false;
    return;
  }
  if (s.intervals.empty()) return;
  auto money = [&](double v) { return text::FormatFloatPattern(v / s.mena_kurz, s.mena_format_s); };
  // Scanning starts at the applied interval, or at the first one when none applied.
  const size_t first = t.discount_interval > 0 ? static_cast<size_t>(t.discount_interval - 1) : 0;
  for (size_t r = first; r < s.intervals.size(); ++r) {
    const DiscountInterval& in = s.intervals[r];
    // Only intervals whose lower bound lies above items_net are still reachable. Example:
    // items_net 800 and an interval from 1000 at 5 % give a hint with 200 / kurz missing.
    if (!(in.from > t.items_net)) continue;
    const std::string percent = text::FormatMasked(in.percent, kPercentMask);
    const std::string missing = money(in.from - t.items_net);
    // The last interval, or one with no upper bound, uses the "from … upwards" pattern with three
    // arguments.
    const bool last = r + 1 == s.intervals.size() || !in.to;
    std::string hint = last ? Fill(Lookup(messages, kHintLast), {percent, missing, money(in.from)})
                            : Fill(Lookup(messages, kHintInterval),
                                   {percent, missing, money(in.from), money(in.to.value_or(0))});
    t.hints.push_back(hint + "\r");
  }
  // The first reachable hint is shown. When none is reachable, the percent of the last interval in
  // the list is shown as the best discount.
  if (!t.hints.empty()) {
    t.hint = t.hints.front();
  } else {
    t.hint = Fill(Lookup(messages, kHintTop),
                  {text::FormatMasked(s.intervals.back().percent, kPercentMask)});
  }
  t.hint_clickable = true;
}

}  // namespace

// The fields are separated by ";" and counted from 1. Example: "1000;*;5" gives from 1000, no
// upper bound, 5 %; "0;abc;2" gives to_valid false.
DiscountInterval ParseDiscountInterval(std::string_view value) {
  DiscountInterval in;
  const std::string from = text::FieldOf(value, 1, ";");
  const std::string to = std::string(text::TrimAsciiBlanks(text::FieldOf(value, 2, ";")));
  const std::string percent = text::FieldOf(value, 3, ";");
  in.from = config::ParseDecimalOr(from, 0);
  in.percent = config::ParseDecimalOr(percent, 0);
  if (to == "*") {
    in.to = std::nullopt;
  } else if (auto number = text::ParseNumber(to)) {
    in.to = *number;
  } else {
    in.to = 0;
    in.to_valid = false;
  }
  return in;
}

// Fields 1 to 3 use FieldOf's default separator; values that cannot be read become 0, and
// RecalcOrder later drops a rule whose interval is 0.
PointsRule ParsePointsRule(std::string_view value) {
  PointsRule rule;
  rule.group = text::FieldOf(value, 1);
  rule.points = config::ParseDecimalOr(text::FieldOf(value, 2), 0);
  rule.interval = config::ParseDecimalOr(text::FieldOf(value, 3), 0);
  return rule;
}

TotalsSettings TotalsSettingsFrom(const config::SupplierConfig& supplier,
                                  const config::CustomerProfile& profile,
                                  const config::RunModes& modes) {
  TotalsSettings s;
  // The currency keys are read through EffectiveKlientValue over both supplier and profile; the
  // other keys come from the supplier alone.
  auto effective = [&](std::string_view key) {
    return config::EffectiveKlientValue(key, supplier, profile);
  };
  s.dealer = modes.IsDealer();
  // A dealer never gets the customer discount.
  s.customer_discount = s.dealer ? 0 : profile.Sleva();
  s.payment_discounts = profile.Value("SlevaZaZpusobUhrady");
  const int64_t count = supplier.KlientInteger("ObjSlevaCount");
  // A count of 0 or less reads no intervals, and at most 1000 are read.
  for (int64_t i = 1; i <= count && i <= 1000; ++i) {
    s.intervals.push_back(
        ParseDiscountInterval(supplier.Klient("ObjSleva" + std::to_string(i))));
  }
  s.discount_scope = static_cast<int>(supplier.KlientInteger("ObjSlevaZvlastni"));
  s.mena_kurz = config::ParseDecimalOr(effective("MenaKurz"), 1);
  // A kurz of 0 or one that is not finite becomes 1, because every display amount divides by it.
  if (s.mena_kurz == 0 || !std::isfinite(s.mena_kurz)) s.mena_kurz = 1;
  s.round_type = static_cast<int>(config::ParseIntegerOr(effective("MenaZaokrSmer"), 0));
  s.round_places = static_cast<int>(config::ParseIntegerOr(effective("MenaZaokrMist"), 0));
  s.mena_dph = config::ParseFlagOffOnlyZero(effective("MenaDPH"));
  s.mena_format_s = effective("MenaFormatS");
  s.packaging_row = supplier.KlientFlag("ObalyVSouctu");
  s.packaging_to_special = supplier.KlientFlag("ObalDoZvlastnichSouctu");
  // The number of special groups is clamped to 0 … 100.
  s.special_groups = static_cast<int>(
      std::clamp<int64_t>(supplier.KlientInteger("ZvlastniSoucet"), 0, 100));
  s.special_names = supplier.Klient("ZvlastniSoucetNazev");
  s.special_with_vat = supplier.Klient("ZvlastniSoucetZobraz");
  s.special_keep_visible = supplier.Klient("ZvlastniSoucetNezkryvat");
  s.keyed_sums = supplier.KlientFlag("SpecialniSoucet");
  s.keyed_sum_id_field = supplier.Klient("SpecialniSoucetFieldId");
  s.keyed_sum_value_field = supplier.Klient("SpecialniSoucetFieldVal");
  s.points_with_vat = supplier.KlientFlag("BodyOdKcSDPH");
  const TransportInputs transport =
      DefaultTransportInputs(config::TransportLines(supplier, profile),
                             [&supplier](std::string_view key) { return supplier.Klient(key); });
  s.transport_price = transport.price;
  s.transport_limit = transport.limit;
  s.transport_vat = transport.vat;
  // A customer's own profile may hide his points; a dealer's customer hides them in the header.
  s.points_shown = supplier.Flag("BodovySystem", "BodovySystem") &&
                   !(modes.role == config::Role::Klient && profile.Flag("SkrytBody"));
  if (s.points_shown) {
    // The rule count is clamped to 0 … 1000.
    const int64_t rules = std::clamp<int64_t>(
        config::ParseIntegerOr(supplier.Value("BodovySystem", "Pocet"), 0), 0, 1000);
    for (int64_t i = 1; i <= rules; ++i)
      s.points_rules.push_back(ParsePointsRule(supplier.Value("BodovySystem", std::to_string(i))));
    s.points_names.one = supplier.Value("BodovySystem", "NazevBodu1");
    s.points_names.two_to_four = supplier.Value("BodovySystem", "NazevBodu2");
    s.points_names.five_up = supplier.Value("BodovySystem", "NazevBodu");
  }
  s.profit_sum = supplier.KlientFlag("ZobrazitZisk");
  s.profit_shown = s.profit_sum || (s.dealer && supplier.KlientFlag("ZobrazitZiskDealer"));
  {
    // The share comes from the profile when positive, else from the supplier when positive, else
    // it is 30.
    double share = profile.Decimal("ZobrazitZiskDealerProcent", 0);
    if (share <= 0) share = supplier.KlientDecimal("ZobrazitZiskDealerProcent", 0);
    s.profit.share = share > 0 ? share : 30;
    const int64_t type = config::ParseIntegerOr(supplier.Klient("TypVypoctuZiskDealer"), 1);
    // A type of 0 or less becomes 1, and types are capped at 1000. Places are clamped to 0 … 10
    // with a default of 2, and an empty format keeps the default in ProfitInput.
    s.profit.type = type <= 0 ? 1 : static_cast<int>(std::min<int64_t>(type, 1000));
    s.profit.deduction = supplier.KlientDecimal("ZobrazitZiskDealerOdpocetPred", 0);
    s.profit.places = static_cast<int>(std::clamp<int64_t>(
        config::ParseIntegerOr(supplier.Klient("PocetMistVysledkuZiskDealer"), 2), 0, 10));
    if (std::string f = supplier.Klient("FormatVysledkuZiskDealer"); !f.empty())
      s.profit.format = f;
  }
  s.offtake_shown = supplier.KlientFlag("ZobrazovatZapujcky");
  s.margin_prices = supplier.KlientFlag("CenaMarzi");
  s.margin_log = supplier.KlientFlag("POCITAT_MARZI");
  s.margin_exclude_field = supplier.Klient("VYLOUCIT_MARZE_FIELD");
  s.zero_negative_commission = supplier.KlientFlag("NulovatZapornouProvizi");
  return s;
}

std::string TotalsRow::Text() const { return text::FormatFixed(value, 2); }

// A negative count also gets the "položek" form.
std::string LinesWord(const text::MessageCatalogue& messages, int64_t count) {
  if (count == 1) return messages.LookupWord("položka");
  if (count >= 2 && count <= 4) return messages.LookupWord("položky");
  return messages.LookupWord("položek");
}

namespace {

// What every line of one pass reads besides itself.
struct LineContext {
  // References to RecalcOrder's local settings copy and its ObjFields; a context lives only for
  // one pass.
  const TotalsSettings& settings;
  const ObjFields& fields;
  bool packaging_on;
  int exclude, key_id, key_value;  // fields of the margin exclusion and the keyed sums; -1: none
  int body;                        // `Body`, the points rule of a line; -1: none
};

// Step 4 for one line: its amounts go into the sums its kind counts in.
void AddLine(const tables::RowView& line, const LineContext& c, OrderTotals& t) {
  const TotalsSettings& s = c.settings;
  const ObjFields& f = c.fields;
  const double d = t.discount_percent_used;
  ++t.lines;
  const double ks = Num(line, f.ks);
  const double v = Num(line, f.dph);
  // The price reduced by d unless NeSleva is 1. Example: Cena 100 and d 10 give 90 when NeSleva is
  // 0 and 100 when it is 1.
  const double a = Num(line, f.cena) * (1 - (1 - Num(line, f.ne_sleva)) * d / 100);
  // Display sums use the rounded CenaE, while money sums use a in price-list currency.
  const double e = catalog::RoundByMode(s.round_type, s.round_places, Num(line, f.cena_e));
  const double amount = a * ks;
  // Lines and quantity count reward lines too, because they are added before the early return.
  t.quantity += ks;
  if (Num(line, f.odmena) == 1) {
    // A reward is paid with points: it never counts in the money totals.
    t.points_spent += std::nearbyint(amount);
    return;
  }
  const bool packaging_item = Num(line, f.je_obal) == 1;
  t.all_net += amount;
  t.all_gross += amount * (1 + v / 100);
  t.profit += Num(line, f.zisk);
  t.purchase += Num(line, f.n_cena) * ks;
  const int64_t group = f.zvlastni_soucet < 0 ? 0 : line.AsInteger(f.zvlastni_soucet);
  const bool has_packaging_group = f.id_obalu >= 0 && line.AsInteger(f.id_obalu) != 0;
  // Special placement wins over the packaging check, so a packaging item in a special group counts
  // as special. With no_order_discount every line is special, and items_net stays 0.
  if (group > 0 || (has_packaging_group && s.packaging_to_special) || s.no_order_discount) {
    t.special_net += amount;
    t.special_vat += amount * v / 100;
    // A group number above the configured count still adds to special_net but to no group.
    if (group > 0 && group <= static_cast<int64_t>(t.groups.size())) {
      t.groups[static_cast<size_t>(group - 1)].net += amount;
      t.groups[static_cast<size_t>(group - 1)].vat += amount * v / 100;
    }
  } else if (packaging_item) {
    t.packaging_net += amount;
  } else {
    t.items_net += amount;
    t.points_base += amount * (1 + (s.points_with_vat ? 1 : 0) * v / 100);
  }
  // Packaging items reach the base, display and points sums only while the packaging toggle is on.
  if (!packaging_item || c.packaging_on) {
    t.base_net += amount;
    t.base_vat += amount * v / 100;
    t.base_gross += amount * (1 + v / 100);
    t.display_net += e * ks;
    t.display_vat += e * ks * v / 100;
    t.display_gross += e * ks * (1 + v / 100);
    // The line's amount counts towards the points rule its `Body` names.
    if (s.points_shown && c.body >= 0) {
      const std::string rule = line.AsString(c.body);
      if (!rule.empty()) {
        for (OrderTotals::PointsRuleTotal& r : t.points_rules) {
          // A line adds to every rule with the same group name, so a name used twice counts twice.
          if (r.group == rule) r.amount += amount;
        }
      }
    }
  }
  if (s.margin_prices) t.price_difference += Num(line, f.rozdil_ceny) * ks;
  // A line whose exclusion column holds "1" stays out of the margin sums.
  if (s.margin_log && (c.exclude < 0 || line.AsString(c.exclude) != "1")) {
    t.margin_purchase += Num(line, f.n_cena) * ks;
    t.margin_sale += amount;
  }
  // Each distinct id value, the empty string included, keys its own sum.
  if (c.key_id >= 0 && c.key_value >= 0)
    t.keyed_sums[line.AsString(c.key_id)] += Num(line, c.key_value);
}

// Step 5: every full interval of a rule's amount earns its points.
void ComputePoints(const TotalsSettings& s, OrderTotals& t) {
  t.points = 0;
  for (OrderTotals::PointsRuleTotal& r : t.points_rules) {
    const double a = r.interval;
    // Step 3 keeps only rules with a positive interval, so this never divides by zero. Example:
    // amount 2500, interval 1000 and 3 per interval give 2 intervals, 6 points and (3000 − 2500) /
    // kurz remaining.
    const double intervals = std::trunc(r.amount / a);
    const double points = std::trunc(intervals * r.per_interval);
    // A points value that is not finite counts as 0.
    r.points = std::isfinite(points) ? static_cast<int64_t>(points) : 0;
    r.remaining = (a * (intervals + 1) - r.amount) / s.mena_kurz;
    t.points += r.points;
  }
}

// `ZiskL`: the dealer's profit display over the order's sale and purchase sums, or with
// `ZobrazitZisk` the sum of the lines' profit; both in the display currency.
void ShowProfit(const TotalsSettings& s, OrderTotals& t) {
  t.profit_shown = true;
  if (s.profit_sum) {
    const double profit = t.profit / s.mena_kurz;
    t.profit_text = "Zisk: " + text::FormatFixed(profit, 2);
    t.profit_sign = profit > 0 ? 1 : (profit < 0 ? -1 : 0);
    return;
  }
  // The whole order is passed as one unit with quantity 1, so the per-unit text is the order's
  // profit.
  ProfitInput in = s.profit;
  in.price = t.all_net / s.mena_kurz;
  in.purchase = t.purchase / s.mena_kurz;
  in.quantity = 1;
  const ProfitDisplay shown = ComputeProfit(in);
  t.profit_text = "Zisk: " + shown.unit_text;
  t.profit_sign = shown.unit_sign;
}

// Steps 9 and 10: the panel's rows, every one in the display currency, and the caption.
void FillPanelAndCaption(const TotalsSettings& s, const text::MessageCatalogue& messages,
                         bool packaging_on, OrderTotals& t) {
  // Each row is caption, value and visible.
  t.bez_dph = {"Bez DPH", t.items_net / s.mena_kurz, true};
  t.obaly = {"Obaly", t.packaging_net / s.mena_kurz, s.packaging_row && packaging_on};
  t.zvlastni = {std::string(kSpecialDefault), t.special_net / s.mena_kurz, s.special_groups > 0};
  t.doprava = {"Doprava", t.display_transport_price, true};
  // The net row adds transport here, because ApplyTransport put it only into VAT and gross.
  t.celkem_bez_dph = {"Celkem bez DPH", t.display_net + t.display_transport_price, true};
  t.dph = {"DPH", t.display_vat, true};
  t.zaokrouhleni = {"Zaokrouhlení", t.rounding, true};
  t.k_uhrade = {"K úhradě", t.to_pay, true};
  if (s.margin_prices) {
    // Example: a difference of 200 on a net of 1000 gives RO 80; with no lines or a net of 0 it is
    // 0.
    const double ro =
        t.lines == 0 || t.all_net == 0 ? 0 : (1 - t.price_difference / t.all_net) * 100;
    t.ro_text = "RO: " + text::FormatMasked(ro, "###,###,##0.##") + " %";
  }
  // Commission needs at least one line.
  if (s.margin_log && t.lines > 0) ComputeCommission(s, t);
  if (s.profit_shown) ShowProfit(s, t);
  if (s.offtake_shown) {
    // What this order adds to the offtake: its items without VAT in the display currency.
    const double ordered = t.items_net / s.mena_kurz;
    t.offtake_shown = true;
    t.offtake_planned_text = "Požadované odběry: " + text::FormatFixed(s.offtake_planned, 2);
    t.offtake_actual_text = "Skutečné odběry: " + text::FormatFixed(s.offtake_actual + ordered, 2);
    t.offtake_left_text =
        "Zbývá odebrat: " + text::FormatFixed(s.offtake_planned - s.offtake_actual - ordered, 2);
  }

  // Step 10: the caption of the order panel.
  if (t.lines > 0) {
    // The line count picks the LinesWord form, for example 3 → "položky", and the quantity is
    // shown rounded to a whole number.
    const auto count = static_cast<int64_t>(t.lines);
    t.caption = Lookup(messages, kOrder) + " (" + std::to_string(count) + " " +
                LinesWord(messages, count) + ", " + text::FormatFixed(std::nearbyint(t.quantity), 0) +
                " ks)";
  } else {
    t.caption = Lookup(messages, kEmptyOrder);
  }
  if (s.points_shown) {
    t.points_text = text::PointsNoun(messages, s.points_names, t.points, true);
    t.caption += ", " + text::PointsNoun(messages, s.points_names, t.points, false) + " (" +
                 std::to_string(t.points) + ")";
  }
  // Customer names are added only for a dealer.
  if (s.dealer && !s.customer_name.empty()) {
    t.caption += " - " + s.customer_name;
    if (!s.customer_name2.empty()) t.caption += " " + s.customer_name2;
  }

}

}  // namespace

OrderTotals RecalcOrder(const tables::MemTable& obj, const TotalsSettings& settings,
                        const text::MessageCatalogue& messages, bool packaging_on) {
  // The caller's settings are copied so the kurz guard can change them here without changing the
  // caller's.
  TotalsSettings s = settings;
  if (s.mena_kurz == 0 || !std::isfinite(s.mena_kurz)) s.mena_kurz = 1;
  OrderTotals t;
  const ObjFields f(obj);
  // Each of these indices is -1 when its feature is off or its column is missing, and AddLine then
  // skips that part.
  const int exclude = s.margin_exclude_field.empty() ? -1 : obj.FieldIndex(s.margin_exclude_field);
  const int key_id = s.keyed_sums ? obj.FieldIndex(s.keyed_sum_id_field) : -1;
  const int key_value = s.keyed_sums ? obj.FieldIndex(s.keyed_sum_value_field) : -1;

  // Step 2: the payment method's discount replaces the customer's.
  double d = s.customer_discount;
  // Any non-empty payment list replaces the customer discount, even when the chosen field reads 0.
  if (!s.payment_discounts.empty()) d = PaymentDiscount(s);
  t.discount_percent_used = d;

  // Group i takes field i of the names, or kSpecialDefault when that field is empty.
  for (int i = 1; i <= s.special_groups; ++i) {
    SpecialGroupTotal g;
    g.caption = text::FieldOf(s.special_names, i);
    if (g.caption.empty()) g.caption = std::string(kSpecialDefault);
    g.with_vat = text::FieldOf(s.special_with_vat, i) == "1";
    g.keep_visible = text::FieldOf(s.special_keep_visible, i) == "1";
    t.groups.push_back(std::move(g));
  }

  // Step 3: the rules start from nothing; a rule without an interval earns no points.
  if (s.points_shown) {
    for (const PointsRule& rule : s.points_rules) {
      // A rule with an interval that is not positive or not finite is dropped here.
      if (rule.interval > 0 && std::isfinite(rule.interval))
        t.points_rules.push_back({rule.group, rule.interval, rule.points, 0, 0, 0});
    }
  }
  const int body = s.points_shown ? obj.FieldIndex("Body") : -1;

  // Step 4: every line in table order.
  const LineContext context{s, f, packaging_on, exclude, key_id, key_value, body};
  // Every row of the table is read, in the order OrderedRows gives.
  for (uint32_t row : obj.OrderedRows()) AddLine(tables::RowView(obj, row), context, t);
  ComputePoints(s, t);

  // Step 6: the order discount by value intervals.
  t.sleva = {"Sleva", 0, !s.intervals.empty()};
  if (!s.intervals.empty()) ApplyOrderDiscount(s, t);

  // Transport comes after the discount; its threshold reads base_net, which the discount leaves as
  // it is.
  ApplyTransport(s, messages, t);

  // Step 8: rounding.
  t.rounded_base_gross = catalog::RoundByMode(s.round_type, s.round_places, t.base_gross);
  t.base_gross_rounding = t.rounded_base_gross - t.base_gross;
  t.to_pay = catalog::RoundByMode(s.round_type, s.round_places, t.display_gross);
  t.rounding = t.to_pay - t.display_gross;

  // The panel runs after rounding because it reads to_pay and rounding; hints come last because
  // they read discount_interval.
  FillPanelAndCaption(s, messages, packaging_on, t);
  DiscountHints(s, messages, t);
  return t;
}

size_t RepriceOrderLines(tables::MemTable& obj, const TotalsSettings& settings, bool keep_base) {
  // A kurz of 0 becomes 1, so CenaE can be divided by it.
  const double kurz = settings.mena_kurz == 0 ? 1 : settings.mena_kurz;
  double d = settings.customer_discount;
  if (!settings.payment_discounts.empty()) d = PaymentDiscount(settings);
  const int cena = obj.FieldIndex("Cena");
  const int base = obj.FieldIndex("CenaPredPrirazkou");
  const int ne_sleva = obj.FieldIndex("NeSleva");
  // Without Cena or CenaPredPrirazkou no row is touched and 0 is returned.
  if (cena < 0 || base < 0) return 0;
  // The current row is remembered because GotoRow moves it, and it is restored at the end.
  const std::optional<uint32_t> current = obj.CurrentRow();
  size_t failed = 0;
  // The row list is taken once, before any edit.
  const std::vector<uint32_t> rows = obj.OrderedRows();
  for (uint32_t row : rows) {
    // A row that cannot be reached or put into edit counts as failed and is not cancelled.
    if (!obj.GotoRow(row) || !obj.Edit().ok()) {
      ++failed;
      continue;
    }
    const tables::RowView line(obj, row);
    double price = line.AsFloat(cena);
    // With keep_base the current Cena is first stored as the base; a failure of that store is
    // ignored.
    if (keep_base) (void)obj.SetFloat("CenaPredPrirazkou", price);
    const double earlier = keep_base ? price : line.AsFloat(base);
    // A line without an earlier price keeps the price it has.
    if (keep_base || (!line.IsNull(base) && earlier != 0)) price = earlier;
    const double n = ne_sleva < 0 ? 0 : line.AsFloat(ne_sleva);
    // Example: price 200, NeSleva 0 and d 10 give CenaS 180; with kurz 25, CenaE is 7.2.
    const double cena_s = price * (1 - (1 - n) * d / 100);
    Status status = obj.SetFloat("Cena", price);
    if (status) status = obj.SetFloat("CenaS", cena_s);
    if (status) status = obj.SetFloat("CenaE", cena_s / kurz);
    // The chain stops at the first failed step, and Cancel drops the partial edit.
    if (status) status = obj.Post();
    if (!status) {
      obj.Cancel();
      ++failed;
    }
  }
  // Returns to the remembered row; a failure to get there is ignored.
  if (current) (void)obj.GotoRow(*current);
  return failed;
}

}  // namespace mirvo::order
