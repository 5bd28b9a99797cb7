// The search box `FiltrE` beside the price list: its search-field buttons (`Filtr1`…`Filtr6`),
// the typing delay (`Prodleva`) as a deadline the UI's timer asks about, the automatic switching
// between the text, code and comparison buttons, the one-time question whether to search all
// goods, and the keys typed into the grid that start a search.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/supplier_config.h"
#include "text/messages.h"
#include "text/user_prompts.h"

namespace mirvo::catalog {

// `Prodleva` n → n × 100 ms; 0 → 1 ms; 21 → no delay timer at all (nullopt).
std::optional<std::chrono::milliseconds> SearchDelay(int64_t prodleva);

// The first button of each kind (0-based), -1 when there is none.
struct SearchButtonKinds {
  int text = -1;
  int code = -1;
  int comparison = -1;
};
SearchButtonKinds FindButtonKinds(const std::vector<config::SearchFilter>& buttons);

// Step 2 of the delayed event: the button to select for a folded upper-case text, given the
// selected one. Unchanged when no rule applies.
int SwitchSearchButton(std::string_view folded_text, int selected, const SearchButtonKinds& kinds);

// Whether a character typed while the grid or the catalogue view has focus starts a search: a
// letter (ASCII or a Latin letter a Czech keyboard types), a digit, "<", "=" or ">".
bool StartsSearch(char32_t ch);

// What the window does after the delayed event.
struct SearchEventResult {
  bool check_all_items = false;  // the user answered yes: check `VseR` and run its handler
  int selected_button = 0;
  bool apply_filter = false;  // run ApplyCatalogFilter
  bool go_to_first = false;   // `SelectFirst` with a text
};

// Where the event comes from: the box's delay, a search button or the stock check box.
enum class SearchEventSource { Box, Button, StockCheckBox };

class SearchBox {
 public:
  struct Settings {
    std::vector<config::SearchFilter> buttons;
    int64_t prodleva = 5;             // `Setup` `Prodleva`
    bool automatic_switching = true;  // off when `FiltrManual` is "1"
    bool ask_all_goods = true;        // off when the customer set `NefiltrovatSkupiny`
    bool select_first = false;        // `SelectFirst`
    bool keys_pass_at_once = true;    // `FiltrKlavesaHned`
    // The configuration dialog offers the setting that switches the all-goods question off; the
    // question points to it only then.
    bool configuration_offered = false;
  };
  SearchBox(Settings settings, const text::MessageCatalogue& messages, text::UserPrompts& prompts);

  const Settings& settings() const { return settings_; }
  const SearchButtonKinds& kinds() const { return kinds_; }
  int selected_button() const { return selected_; }
  const std::string& text() const { return text_; }
  bool typing_pending() const { return pending_; }
  // The field the selected button searches, and whether it is the comparison button.
  std::string SearchField() const;
  bool ComparisonSelected() const { return selected_ >= 0 && selected_ == kinds_.comparison; }
  // "Filtrovat podle pole %s" with the caption.
  std::string ButtonHint(int button) const;

  // The one-time question whether to search all goods or the selected group is still to come
  // (automatic switching on, a delay timer, the customer has not switched it off). The window
  // asks it on the box's first keystroke, before the key is taken, so that it never pops up in
  // the middle of typing; the delayed event asks it only when text arrived another way.
  bool AllGoodsQuestionDue() const;
  // Asks it, once per run; true when the user wants all goods (`VseR`).
  bool AskAllGoods();
  // The question's text: the catalogue's "MSfiltrSkupinF", without its second line (which
  // points to the configuration dialog) while the program offers no such dialog.
  std::string AllGoodsQuestion() const;

  // A keystroke changed the text: typing is pending and, with a delay, the deadline is set.
  void TextChanged(std::string text, std::chrono::steady_clock::time_point now);
  // The UI timer's tick: true when the delayed event is due now (it then runs RunEvent(Box)).
  bool Tick(std::chrono::steady_clock::time_point now);
  // The delayed event, a search button click (`button` ≥ 0) or a stock check-box click. Without
  // a delay timer (`Prodleva` 21) buttons and the check box do not re-apply the filter.
  SearchEventResult RunEvent(SearchEventSource source, int button = -1);

  // A character typed while the grid or the catalogue view has focus: a letter, a digit, "<",
  // "=" or ">" replaces the box text (true), selecting the matching button when switching is on.
  bool TypedIntoGrid(char32_t ch, std::chrono::steady_clock::time_point now);
  // Enter, Down or Up in the box: whether the key goes on to the grid after the focus moved.
  bool PassKeyToGrid() const { return !pending_ && settings_.keys_pass_at_once; }
  // The typing delay after the settings changed (the configuration dialog).
  void SetProdleva(int64_t prodleva) { settings_.prodleva = prodleva; }

 private:
  Settings settings_;
  const text::MessageCatalogue& messages_;
  text::UserPrompts& prompts_;
  SearchButtonKinds kinds_;
  int selected_ = 0;
  std::string text_;
  bool pending_ = false;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool asked_ = false;  // the all-goods question is asked once per run
};

}  // namespace mirvo::catalog
