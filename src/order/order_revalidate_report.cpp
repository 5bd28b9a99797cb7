// The plain parts of revalidating an order: its settings, the callers' flags, when the report is
// shown, what it says and how its removal box behaves.
#include "config/customer_profile.h"
#include "config/supplier_config.h"
#include "order/order_messages.h"
#include "order/order_revalidate.h"
#include "text/fields.h"
#include "text/numbers.h"

namespace mirvo::order {
namespace {

constexpr OrderText kReport1{"Report1", "Původní hodnota objednávky:"};
constexpr OrderText kReport2{"Report2", "   Nová hodnota objednávky:"};
constexpr OrderText kReport3{"Report3", "   Rozdíl (nová - původní):"};
constexpr OrderText kReport4{"Report4", "Z objednávky byly odstraněny následující položky:"};
constexpr OrderText kReport5{"Report5",
                             "(z důvodu nedostatku na skladu nebo vyřazení ze sortimentu)"};
constexpr OrderText kNotInStock1{"NotInStock1",
                                 "Tyto položky nebyly v době vytváření ceníku na skladě."};
constexpr OrderText kNotInStock2{"NotInStock2",
                                 "Pokud stále nejsou skladem, budou nahrazeny jiným zbožím."};
constexpr OrderText kReport6{"Report6", "Ceny byly změněny u následujících položek:"};
constexpr OrderText kReport7{"Report7", "Množství bylo změněno u následujících položek:"};

constexpr uint32_t kGrey = 0x9F8D8C;
constexpr uint32_t kGreen = 0x399B28;
constexpr uint32_t kRed = 0xD20000;
constexpr uint32_t kOchre = 0xB18634;
constexpr uint32_t kBlue = 0x296FB4;
constexpr uint32_t kLightGrey = 0xAEAEAE;

// The argument order differs from the struct's own order (text, bold, underline, size, rgb), so
// the aggregate initialiser reorders them; a plain paragraph is size 10, not bold and not
// underlined.
ReportParagraph Paragraph(std::string text, uint32_t rgb, int size = 10, bool bold = false,
                          bool underline = false) {
  return ReportParagraph{std::move(text), bold, underline, size, rgb};
}

// A heading, an empty line and the list, all in the heading's style (the style set for the
// heading stays in force for what follows it).
void AddSection(std::vector<ReportParagraph>& out, std::string heading,
                const std::vector<std::string>& list, uint32_t rgb) {
  // Every line of a section, including the empty spacer, is size 11, bold and underlined in the
  // section's colour.
  out.push_back(Paragraph(std::move(heading), rgb, 11, true, true));
  out.push_back(Paragraph({}, rgb, 11, true, true));
  for (const std::string& line : list) out.push_back(Paragraph(line, rgb, 11, true, true));
}

}  // namespace

// Only the supplier's `Klient` keys and two profile values are read here; `customer_prices`,
// `quantity_discounts` and `report_file_name` keep their defaults for the caller to fill from the
// loaded price list.
RevalidationSettings RevalidationSettingsFrom(const config::SupplierConfig& supplier,
                                              const config::CustomerProfile& profile) {
  RevalidationSettings s;
  s.reprice_on_band_change = supplier.KlientFlag("PrepocistObjPoZmenePasma");
  s.removing_at_start = supplier.KlientFlag("OdstranitPolzObjPriStartu");
  s.no_reprice_at_start = supplier.KlientFlag("NeprepocistObjPriStartu");
  s.dealer_delete_missing = supplier.KlientFlag("DealerMazatNeexistujiciPolozky");
  s.reprice_always = supplier.KlientFlag("PrepocistVzdy");
  s.mazat_polozky = supplier.Klient("MazatPolozky");
  s.variant_text[0] = supplier.KlientFlag("PrevzitZvariantText1");
  s.variant_text[1] = supplier.KlientFlag("PrevzitZvariantText2");
  s.variant_text[2] = supplier.KlientFlag("PrevzitZvariantText3");
  s.variant_price_off = supplier.KlientFlag("DunelVarianty");
  s.price_after_discount = supplier.KlientFlag("CenaSlevaObj");
  // A `DealerMaxSleva` that does not parse as a number becomes 0.
  s.dealer_max_discount = text::ParseNumber(profile.DealerMaxSleva()).value_or(0);
  s.variants = supplier.KlientFlag("Varianty");
  s.quantity_discounts_by_code = supplier.KlientFlag("MnozstevniSlevyBezSkupiny");
  // Only the exact text "0" turns VAT off; any other value, empty included, leaves it on.
  s.vat_applies = supplier.Klient("MenaDPH") != "0";
  s.tablet = profile.Flag("StylTablet");
  return s;
}

RevalidationFlags StartupRevalidationFlags(const RevalidationSettings& s, bool online,
                                           bool offer_mode) {
  // Repricing needs all three conditions; for example `NeprepocistObjPriStartu` unset, not online
  // and not an offer gives reprice = true. Removing ignores online and offer mode.
  return {!s.no_reprice_at_start && !online && !offer_mode, s.removing_at_start};
}

RevalidationFlags OpenRevalidationFlags(const RevalidationSettings& s, bool online,
                                        bool offer_mode) {
  // This uses the band-change key instead of the start-up key, but removing still comes from the
  // start-up removal key, just as in `StartupRevalidationFlags`.
  return {s.reprice_on_band_change && !online && !offer_mode, s.removing_at_start};
}

// For example, flag '2' with EAN "859" gives "2¶859", as the header describes.
std::string ChangeEntry::Text() const {
  return std::string(1, flag) + std::string(text::kPilcrow) + ean;
}

std::vector<std::string> RevalidationResult::ChangeListLines() const {
  std::vector<std::string> lines;
  lines.reserve(changes.size());
  for (const ChangeEntry& entry : changes) lines.push_back(entry.Text());
  return lines;
}

// A '2' entry marks an item that is not in the price list, which is what the report's removal box
// acts on.
bool RevalidationResult::HasMissing() const {
  for (const ChangeEntry& entry : changes) {
    if (entry.flag == '2') return true;
  }
  return false;
}

bool ReportDue(const RevalidationResult& r, bool dealer, const RevalidationSettings& s) {
  // This dealer rule is checked first, so neither a changed total nor a vanished item shows the
  // report.
  if (dealer && !s.dealer_delete_missing && !s.reprice_always) return false;
  if (r.price_changed.empty() && r.removed.empty() && r.quantity_changed.empty()) return false;
  // Totals are compared as the customer sees them change: in whole units.
  const bool total_changed =
      text::RoundHalfAway(r.new_value, 0) != text::RoundHalfAway(r.old_value, 0);
  // Worked case: reprice and removing are both on, and the totals 100.40 and 100.30 both round to
  // 100. The first term is false, and the second is false because both flags are on, so no report
  // appears although items vanished. With reprice off, any removed line shows it.
  return (r.reprice && total_changed) || (!(r.reprice && r.removing) && !r.removed.empty());
}

std::vector<ReportParagraph> ChangeReportParagraphs(const RevalidationResult& r,
                                                    const text::MessageCatalogue& m) {
  std::vector<ReportParagraph> out;
  // The value block appears only when repricing. The difference is new − old, so 120.00 becoming
  // 125.50 prints 5.50.
  if (r.reprice) {
    out.push_back(Paragraph(Lookup(m, kReport1) + " " + text::FormatFixed(r.old_value, 2), kGrey));
    out.push_back(
        Paragraph(Lookup(m, kReport2) + " " + text::FormatFixed(r.new_value, 2), kGreen, 10, true));
    out.push_back(Paragraph(
        Lookup(m, kReport3) + " " + text::FormatFixed(r.new_value - r.old_value, 2), kRed));
    out.push_back(Paragraph({}, kGrey));
  }
  if (!r.removed.empty()) {
    // The wording follows the removing flag: red "removed" texts when the lines were taken out,
    // and ochre "not in stock" texts when they stay in the order.
    if (r.removing) {
      out.push_back(Paragraph(Lookup(m, kReport4), kRed, 11, true));
      out.push_back(Paragraph(Lookup(m, kReport5), kRed, 11, true));
    } else {
      out.push_back(Paragraph(Lookup(m, kNotInStock1), kOchre));
      out.push_back(Paragraph(Lookup(m, kNotInStock2), kOchre));
    }
    out.push_back(Paragraph({}, kGrey));
    out.push_back(Paragraph({}, kGrey));
    for (const std::string& line : r.removed) out.push_back(Paragraph(line, kRed));
  }
  // Price changes are listed only when repricing, while quantity changes are listed whenever there
  // are any.
  if (r.reprice && !r.price_changed.empty()) {
    AddSection(out, Lookup(m, kReport6), r.price_changed, kBlue);
  }
  if (!r.quantity_changed.empty()) {
    AddSection(out, Lookup(m, kReport7), r.quantity_changed, kLightGrey);
  }
  return out;
}

// Formatting is dropped; each empty paragraph becomes a bare CR LF.
std::string ChangeReportText(const std::vector<ReportParagraph>& paragraphs) {
  std::string text;
  for (const ReportParagraph& p : paragraphs) text += p.text + "\r\n";
  return text;
}

RemovalBoxState RemovalBoxStateFor(std::string_view mazat_polozky, bool changes_empty) {
  RemovalBoxState s;
  // A value that is not an integer maps to 0 and so falls to the default case: unticked, visible,
  // with the close box working.
  switch (text::IntegerOrZero(mazat_polozky)) {
    case 1:
      s = {true, true, true, false};
      break;
    case 2:
      s = {true, false, true, false};
      break;
    case 3:
      s = {true, true, false, false};
      break;
    case 4:
      s = {true, false, false, false};
      break;
    default:
      break;
  }
  // This overrides the `enabled` set by the switch, comparing the raw text. For "1", "3" and the
  // default case the box is enabled only when there are changes; for "2" and "4" it is always
  // disabled.
  s.enabled = mazat_polozky != "2" && mazat_polozky != "4" && !changes_empty;
  return s;
}

}  // namespace mirvo::order
