// Checking the open order against the price list in force (`RevalidateOrder`): every line finds
// its item again, takes the item's current data, is optionally repriced and has the minimum and
// multiple applied again; what changed is collected into a result and, when it matters, shown in
// the change report window `TZmenaF`, from which the user may remove the vanished items.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/messages.h"

namespace mirvo::config {
class SupplierConfig;
class CustomerProfile;
struct RunModes;
}  // namespace mirvo::config

namespace mirvo::order {

// The keys a revalidation reads, from the supplier's `Klient` section unless marked as the
// customer profile's, and what the price list in force was loaded with.
struct RevalidationSettings {
  bool reprice_on_band_change = false;           // `PrepocistObjPoZmenePasma`
  bool removing_at_start = false;                // `OdstranitPolzObjPriStartu`
  bool no_reprice_at_start = false;              // `NeprepocistObjPriStartu`
  bool dealer_delete_missing = false;            // `DealerMazatNeexistujiciPolozky`
  bool reprice_always = false;                   // `PrepocistVzdy`
  std::string mazat_polozky;                     // `MazatPolozky`, as written
  bool variant_text[3] = {false, false, false};  // `PrevzitZvariantText1` … 3
  bool variant_price_off = false;                // `DunelVarianty`
  bool price_after_discount = false;             // `CenaSlevaObj`
  double dealer_max_discount = 0;                // profile `DealerMaxSleva`
  bool variants = false;                         // `Varianty`
  bool quantity_discounts_by_code = false;       // `MnozstevniSlevyBezSkupiny`
  // What the price list in force was loaded with.
  bool vat_applies = true;          // `MenaDPH` (and a dealer's customer's `DPH`)
  bool customer_prices = false;     // customer prices from Data/cenyL.dez
  bool quantity_discounts = false;  // `SlevaData` loaded with a row
  std::string report_file_name;     // the name the report's "Uložit" proposes
  bool tablet = false;              // profile `StylTablet`: the report's tablet buttons
};

RevalidationSettings RevalidationSettingsFrom(const config::SupplierConfig& supplier,
                                              const config::CustomerProfile& profile);

// The flags of the callers. Start-up: reprice unless `NeprepocistObjPriStartu` = "1" (and
// never online or for an offer). Opening, copying, reloading and the other callers: reprice with
// `PrepocistObjPoZmenePasma` = "1" (never online or for an offer). Both remove with
// `OdstranitPolzObjPriStartu` = "1".
struct RevalidationFlags {
  bool reprice = false;
  bool removing = false;
};
RevalidationFlags StartupRevalidationFlags(const RevalidationSettings& s, bool online,
                                           bool offer_mode);
RevalidationFlags OpenRevalidationFlags(const RevalidationSettings& s, bool online,
                                        bool offer_mode);

// One entry of the change list: flag "1" the repriced price differs, "0" the same price, "2" the
// item is not in the price list. `line` is the order line's bookmark.
struct ChangeEntry {
  char flag = '0';
  std::string ean;
  uint32_t line = 0;
  std::string Text() const;  // flag + "¶" + EAN
};

struct RevalidationResult {
  bool reprice = false;
  bool removing = false;
  std::vector<ChangeEntry> changes;
  // "n: " + `Nazev` + " - množství: " + `ks`, n counting from 1 in each list.
  std::vector<std::string> price_changed;
  std::vector<std::string> removed;
  std::vector<std::string> quantity_changed;
  double old_value = 0;       // all-lines gross sum before the run
  double new_value = 0;       // and after it
  bool report_due = false;    // the rules ask for the report
  bool report_shown = false;  // a window showed it
  size_t lines_removed = 0;   // vanished lines the user removed from the report

  // The change list as text, one entry a line.
  std::vector<std::string> ChangeListLines() const;
  bool HasMissing() const;
};

// Whether the report is shown, from a finished run: `dealer` with neither
// `DealerMazatNeexistujiciPolozky` nor `PrepocistVzdy` never; nothing listed never; else with
// repricing when the rounded total changed, or (unless both repricing and removing) when items
// vanished.
bool ReportDue(const RevalidationResult& result, bool dealer, const RevalidationSettings& s);

// --- The report's content ------------------------------------------------------------------------

struct ReportParagraph {
  std::string text;
  bool bold = false;
  bool underline = false;
  int size = 10;
  uint32_t rgb = 0x9F8D8C;
};

// `ZpravaM`'s paragraphs in their order and colours.
std::vector<ReportParagraph> ChangeReportParagraphs(const RevalidationResult& result,
                                                    const text::MessageCatalogue& messages);
// The paragraphs as plain text, CR LF after each (what "Uložit" writes).
std::string ChangeReportText(const std::vector<ReportParagraph>& paragraphs);

// The removal check box `OdstranitCB` by `MazatPolozky`: 1 ticked; 2 ticked and disabled; 3
// ticked and hidden; 4 ticked, disabled and hidden; else not ticked, enabled and visible. With 1
// to 4 only "Zavřít" closes the window. Enabled at the end only when `MazatPolozky` is neither
// "2" nor "4" and the change list has an entry.
struct RemovalBoxState {
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  bool close_box = true;  // the window's own close box works
};
RemovalBoxState RemovalBoxStateFor(std::string_view mazat_polozky, bool changes_empty);

// What the report window shows.
struct ChangeReportRequest {
  std::string caption;      // "Informace"
  std::string instruction;  // `InstrukceL`
  std::vector<ReportParagraph> paragraphs;
  RemovalBoxState removal;
  std::string file_name;  // proposed by "Uložit"
  bool tablet = false;    // the buttons `ButSave`, `ButTisk`, `ButClose`
};

// The report window `TZmenaF`. Modal; true when it was closed with the removal box ticked, so
// that the vanished lines are to be removed.
class ChangeReportWindow {
 public:
  virtual ~ChangeReportWindow() = default;
  virtual bool ShowChangeReport(const ChangeReportRequest& request) = 0;
};

}  // namespace mirvo::order
