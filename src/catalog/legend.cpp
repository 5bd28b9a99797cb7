/*
 * Reads the colour legend's entries, lays its buttons out in rows and keeps the button state that
 * drives the colour filter. Each entry's value holds a text colour and a background colour, kept
 * both as text for filtering and as parsed colours for drawing. Click and ToggleAll both start by
 * clearing, so a single active button and the all-colours mode never hold together. Look derives
 * each button's caption and hint from that state.
 */
#include "catalog/legend.h"

#include "text/fields.h"

namespace mirvo::catalog {

std::vector<LegendEntry> ParseLegend(const tables::TINIStringList& section) {
  std::vector<LegendEntry> entries;
  for (auto& [caption, value] : section.NameValuePairs()) {
    LegendEntry e;
    e.caption = std::move(caption);
    e.text_colour_text = text::FieldOf(value, 1);
    e.back_colour_text = text::FieldOf(value, 2);
    e.text_colour = config::ParseColourOr(e.text_colour_text, config::Colour::FromBgr(0));
    e.back_colour = config::ParseColourOr(e.back_colour_text, config::Colour::FromBgr(0xFFFFFF));
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<int> LegendRows(int n, int m, bool remainder_last) {
  if (n <= 0) return {};
  // LegendRows: full rows of m, the remainder either one short row (more than half of m) or,
  // merged with one full row, two nearly equal rows. E.g. n = 12, m = 5: r = 2, shorts {3, 4}, one
  // full row, giving {3, 4, 5} or with remainder_last {5, 4, 3}.
  if (m < 1) m = 5;
  if (n <= m) return {n};
  const int rows = (n + m - 1) / m;
  const int r = n % m;
  std::vector<int> out;
  std::vector<int> shorts;
  int full = 0;
  if (r == 0) {
    full = rows;
  } else if (r > m / 2) {
    shorts = {r};
    full = rows - 1;
  } else {
    shorts = {(m + r) / 2, (m + r + 1) / 2};
    full = rows - 2;
  }
  if (remainder_last) {
    out.assign(static_cast<size_t>(full), m);
    out.insert(out.end(), shorts.rbegin(), shorts.rend());
  } else {
    out = shorts;
    out.insert(out.end(), static_cast<size_t>(full), m);
  }
  return out;
}

Legend::Legend(std::vector<LegendEntry> entries, const text::MessageCatalogue& messages)
    : entries_(std::move(entries)), messages_(messages) {}

LegendButtonLook Legend::Look(int index) const {
  LegendButtonLook look;
  // An index outside the entries gives the default look: empty caption, inactive.
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return look;
  const std::string& caption = entries_[static_cast<size_t>(index)].caption;
  // In all-colours mode every button shows as active.
  look.active = all_on_ || active_ == index;
  if (look.active) {
    look.caption = ">> " + caption + " <<";
    look.hint = messages_.LookupText("ClickToUnFiltr",
                                     "Zrušit filtr|Klikněte pro zrušení filtru podle barvy");
  } else {
    look.caption = caption;
    look.hint = messages_.LookupText(
        "ClickToFiltr", "Filtrovat podle barvy|Klikněte pro filtrování položek podle této barvy");
  }
  return look;
}

void Legend::Click(int index, CatalogFilterState& state) {
  all_on_ = false;
  state.legend_all_colours.clear();
  // Clearing before the index check lets a second click on the active button switch the filter
  // off, and an out-of-range index leaves everything cleared.
  const std::optional<int> was = Clear(state);
  if (index < 0 || static_cast<size_t>(index) >= entries_.size() || was == index) return;
  active_ = index;
  state.legend_text_colour = entries_[static_cast<size_t>(index)].text_colour_text;
  state.legend_back_colour = entries_[static_cast<size_t>(index)].back_colour_text;
}

void Legend::ToggleAll(CatalogFilterState& state) {
  // The single-button filter goes first; a toggle that switches off leaves no colour filter at
  // all.
  Clear(state);
  all_on_ = !all_on_;
  state.legend_all_colours.clear();
  if (all_on_) {
    // An entry without a background colour filters on no background, as its own button does.
    for (const LegendEntry& e : entries_) {
      if (!e.back_colour_text.empty()) state.legend_all_colours.push_back(e.back_colour_text);
    }
  }
}

std::optional<int> Legend::Clear(CatalogFilterState& state) {
  const std::optional<int> was = active_;
  active_.reset();
  state.legend_text_colour.clear();
  state.legend_back_colour.clear();
  return was;
}

}  // namespace mirvo::catalog
