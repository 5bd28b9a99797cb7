// The colour legend under the price list: its entries from the supplier section `Legenda`
// ("caption=text colour¶background colour"), the rows the buttons are laid out in
// (`LegendaMaxRadek`, `LegendaZbytekNakonci`), and the button states with the colour filter they
// set in the catalogue filter state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_filter.h"
#include "config/values.h"
#include "tables/ini_string_list.h"
#include "text/messages.h"

namespace mirvo::catalog {

struct LegendEntry {
  std::string caption;
  std::string text_colour_text;  // compared with `BarvaTextu`
  std::string back_colour_text;  // compared with `BarvaPozadi`
  config::Colour text_colour;    // black when invalid
  config::Colour back_colour;    // white when missing or invalid
};

// Entries of the section's "caption=…" lines, in order (lines without "=" are skipped).
std::vector<LegendEntry> ParseLegend(const tables::TINIStringList& section);

// Buttons per row for n entries, m per row (m < 1 reads as 5), short rows first unless
// `remainder_last`.
std::vector<int> LegendRows(int n, int m, bool remainder_last);

// How one button looks.
struct LegendButtonLook {
  std::string caption;
  std::string hint;
  bool active = false;  // bold and lowered
};

class Legend {
 public:
  Legend(std::vector<LegendEntry> entries, const text::MessageCatalogue& messages);

  const std::vector<LegendEntry>& entries() const { return entries_; }
  // Nothing is shown when the section is empty or the customer hid the bar (`LegendaHideA`).
  bool Visible(bool hidden_by_customer) const { return !hidden_by_customer && !entries_.empty(); }
  std::optional<int> active() const { return active_; }
  bool all_on() const { return all_on_; }
  LegendButtonLook Look(int index) const;

  // A click on button `index`: switches "Všechny legendy" off, resets the active button and,
  // unless it was the clicked one, activates the clicked one; writes the colours into `state`.
  // The caller applies the filter (and checks `VseR` first when `VseULegendy` is "1").
  void Click(int index, CatalogFilterState& state);
  // "Všechny legendy": toggles the filter on every background colour at once.
  void ToggleAll(CatalogFilterState& state);
  // `ClearLegendFilter`: clears the colour filter; returns the button that was active.
  std::optional<int> Clear(CatalogFilterState& state);

 private:
  std::vector<LegendEntry> entries_;
  const text::MessageCatalogue& messages_;
  std::optional<int> active_;
  bool all_on_ = false;
};

}  // namespace mirvo::catalog
