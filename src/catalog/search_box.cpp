/*
 * Drives the search box beside the price list and picks which search button a text belongs to. The
 * free functions turn `Prodleva` into a delay, find the first text, code and comparison button
 * among the first six, decide which typed characters start a search, and choose the button for a
 * folded text. A SearchBox holds the settings, the selected button, the text, a pending flag, an
 * optional deadline and whether the all-goods question has been asked. TextChanged and
 * TypedIntoGrid store the text and set the deadline; Tick reports once when the deadline passes,
 * and RunEvent then may ask the question, switches the button and says whether to apply the
 * filter.
 */
#include "catalog/search_box.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "catalog/catalog_filter.h"
#include "catalog/search_text.h"

namespace mirvo::catalog {

namespace {
bool IsDigit(char32_t ch) {
  return ch >= U'0' && ch <= U'9';
}
bool IsComparison(char32_t ch) {
  return ch == U'<' || ch == U'=' || ch == U'>';
}
}  // namespace

// Letters are ASCII A–Z and a–z, plus U+00C0–U+017F (Latin-1 letters and Latin Extended-A) without
// × (0xD7) and ÷ (0xF7). Nothing above U+017F passes, and TypedIntoGrid's two-byte encoding relies
// on that.
bool StartsSearch(char32_t ch) {
  // Letters: ASCII and the Latin letters a Czech keyboard types.
  const bool letter = (ch >= U'a' && ch <= U'z') || (ch >= U'A' && ch <= U'Z') ||
                      (ch >= 0xC0 && ch <= 0x17F && ch != 0xD7 && ch != 0xF7);
  return letter || IsDigit(ch) || IsComparison(ch);
}

std::optional<std::chrono::milliseconds> SearchDelay(int64_t prodleva) {
  // 21 is tested first because it is the sentinel for "no timer". Otherwise 5 gives 500 ms, and 0
  // or any negative value gives 1 ms.
  if (prodleva == 21) return std::nullopt;
  if (prodleva <= 0) return std::chrono::milliseconds(1);
  return std::chrono::milliseconds(prodleva * 100);
}

SearchButtonKinds FindButtonKinds(const std::vector<config::SearchFilter>& buttons) {
  SearchButtonKinds kinds;
  // Only the first six buttons are looked at. The `< 0` tests keep the first button of each kind,
  // so kinds {1, 2, 1} give text 0 and code 1.
  for (size_t i = 0; i < buttons.size() && i < 6; ++i) {
    const int n = static_cast<int>(i);
    if (buttons[i].kind == 1 && kinds.text < 0) kinds.text = n;
    if (buttons[i].kind == 2 && kinds.code < 0) kinds.code = n;
    if (buttons[i].kind == 3 && kinds.comparison < 0) kinds.comparison = n;
  }
  return kinds;
}

namespace {

// A blank or a letter: A-Z, which every Czech letter folds to, or a letter of another alphabet
// that folding leaves as it is ("Ĺ", "Ł", "Ü"), which no item code is made of either.
bool HasLetters(std::string_view folded_text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(folded_text.data());
  const auto n = static_cast<int32_t>(folded_text.size());
  int32_t i = 0;
  while (i < n) {
    UChar32 cp = 0;
    // U8_NEXT advances i by the code point's length and yields a negative cp for an ill-formed
    // sequence, which then matches none of the tests below.
    U8_NEXT(bytes, i, n, cp);
    // A blank counts, so "12 34" has letters while "123" and "<5" do not. Digits and comparison
    // signs never count.
    if (cp == ' ' || (cp >= 'A' && cp <= 'Z') || (cp >= 0x80 && u_isalpha(cp))) return true;
  }
  return false;
}

}  // namespace

int SwitchSearchButton(std::string_view folded_text, int selected, const SearchButtonKinds& kinds) {
  const bool has_letters = HasLetters(folded_text);
  // From the text button, a leading comparison sign moves to the comparison button and a text
  // without letters moves to the code button. From any other button, only a text with letters
  // moves, and it moves to the text button. With the code button selected, "<5" stays on code and
  // "ABC" goes to text.
  if (selected >= 0 && selected == kinds.text) {
    // An empty text gives '\0' and has no letters, so from the text button it switches to the code
    // button when one exists.
    const char first = folded_text.empty() ? '\0' : folded_text.front();
    if (first == '<' || first == '=' || first == '>') {
      if (kinds.comparison >= 0) return kinds.comparison;
    } else if (!has_letters && kinds.code >= 0) {
      return kinds.code;
    }
    return selected;
  }
  if (has_letters && kinds.text >= 0) return kinds.text;
  return selected;
}

SearchBox::SearchBox(Settings settings, const text::MessageCatalogue& messages,
                     text::UserPrompts& prompts)
    : settings_(std::move(settings)), messages_(messages), prompts_(prompts) {
  kinds_ = FindButtonKinds(settings_.buttons);
  // The first button is selected whenever any button exists, whatever its kind. With no buttons
  // the value is -1, which overrides the member's default of 0.
  selected_ = settings_.buttons.empty() ? -1 : 0;
}

std::string SearchBox::SearchField() const {
  if (selected_ < 0 || static_cast<size_t>(selected_) >= settings_.buttons.size()) return {};
  return settings_.buttons[static_cast<size_t>(selected_)].field;
}

std::string SearchBox::ButtonHint(int button) const {
  if (button < 0 || static_cast<size_t>(button) >= settings_.buttons.size()) return {};
  return FillPlaces(messages_.LookupText("FiltrBy", "Filtrovat podle pole %s"),
                    {messages_.LookupWord(settings_.buttons[static_cast<size_t>(button)].caption)});
}

void SearchBox::TextChanged(std::string text, std::chrono::steady_clock::time_point now) {
  text_ = std::move(text);
  pending_ = true;
  if (auto delay = SearchDelay(settings_.prodleva)) {
    // With `Prodleva` 21 no deadline is set, so Tick never reports the delayed event.
    deadline_ = now + *delay;  // every keystroke starts the delay again
  }
}

bool SearchBox::Tick(std::chrono::steady_clock::time_point now) {
  // The event fires once: the deadline is cleared, so later ticks return false until another
  // keystroke sets a new deadline. A keystroke at t with `Prodleva` 5 first yields true at t + 500
  // ms.
  if (!deadline_ || now < *deadline_) return false;
  deadline_.reset();
  return true;
}

SearchEventResult SearchBox::RunEvent(SearchEventSource source, int button) {
  SearchEventResult result;
  // A click on a valid button selects it before anything else. An out-of-range index keeps the
  // current selection.
  if (source == SearchEventSource::Button && button >= 0 &&
      static_cast<size_t>(button) < settings_.buttons.size()) {
    selected_ = button;
  }
  result.selected_button = selected_;
  // This early return leaves apply_filter false and does not clear pending_.
  if (!SearchDelay(settings_.prodleva)) {
    // Without a delay timer only Enter applies the search (the window's own path).
    return result;
  }
  const std::string folded = FoldUpper(text_);
  // Automatic switching and the question apply only to the box's own event. A button or check-box
  // click keeps the user's choice.
  if (settings_.automatic_switching && source == SearchEventSource::Box) {
    // AskAllGoods sets asked_ even when the answer is no, so the question comes at most once.
    if (AllGoodsQuestionDue() && !folded.empty()) result.check_all_items = AskAllGoods();
    selected_ = SwitchSearchButton(folded, selected_, kinds_);
  }
  result.selected_button = selected_;
  result.apply_filter = true;
  // This tests the raw text rather than the folded one.
  result.go_to_first = settings_.select_first && !text_.empty();
  pending_ = false;
  return result;
}

bool SearchBox::AllGoodsQuestionDue() const {
  // Without a delay timer the delayed event never runs, and the question was never asked.
  return !asked_ && settings_.ask_all_goods && settings_.automatic_switching &&
         SearchDelay(settings_.prodleva).has_value();
}

bool SearchBox::AskAllGoods() {
  if (asked_) return false;
  asked_ = true;
  return prompts_.AskQuestion(AllGoodsQuestion());
}

std::string SearchBox::AllGoodsQuestion() const {
  std::string text = messages_.LookupText(
      "MSfiltrSkupinF",
      "Má se zadaný název vyhledávat ve všem zboží (volba \"ANO\") nebo ve vybrané skupině "
      "(volba \"NE\") ?\r\n(tuto volbu můžete trvale vypnout v Konfiguraci, záložka "
      "nastavení)");
  if (!settings_.configuration_offered) {
    // find_first_of stops at the first "\r" or "\n", so erasing from there keeps only the first
    // line.
    const size_t line_end = text.find_first_of("\r\n");
    if (line_end != std::string::npos) text.erase(line_end);
  }
  return text;
}

bool SearchBox::TypedIntoGrid(char32_t ch, std::chrono::steady_clock::time_point now) {
  if (!StartsSearch(ch)) return false;
  const bool digit = IsDigit(ch);
  const bool comparison = IsComparison(ch);
  const bool letter = !digit && !comparison;
  std::string utf8;
  // Two bytes are enough because StartsSearch admits nothing above U+017F. For example, 'č' U+010D
  // becomes 0xC4 (0xC0 | 0x4) followed by 0x8D (0x80 | 0x0D).
  if (ch < 0x80) {
    utf8.push_back(static_cast<char>(ch));
  } else {
    utf8.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    utf8.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
  if (settings_.automatic_switching) {
    // A letter selects the text button, a comparison sign the comparison button and a digit the
    // code button. A kind with no button (-1) leaves the selection as it is.
    const int target = letter ? kinds_.text : comparison ? kinds_.comparison : kinds_.code;
    if (target >= 0) selected_ = target;
  }
  // The character replaces the whole box text rather than being appended to it.
  TextChanged(std::move(utf8), now);
  return true;
}

}  // namespace mirvo::catalog
