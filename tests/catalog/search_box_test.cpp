// The search box: delay values, automatic button switching, the delayed event with its one-time
// question, and keys typed into the grid.
#include "catalog/search_box.h"

#include <gtest/gtest.h>

#include "support/fake_prompts.h"

namespace mirvo::catalog {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The tests rely on these indexes: 0 is the text button, 1 and 3 are the two code buttons (both
// carry 2), and 2 is the price button used for comparisons.
std::vector<config::SearchFilter> Buttons() {
  return {{"Název", "Nazev", 1}, {"EAN", "EAN", 2}, {"Cena", "Cena", 3}, {"Kód 2", "ID", 2}};
}

TEST(SearchDelayTest, ProdlevaValues) {
  // Prodleva counts tenths of a second, so 3 gives 300 ms. A value of 0 still gives a 1 ms delay,
  // while 21 gives no delay at all, which means there is no timer.
  EXPECT_EQ(SearchDelay(0), 1ms);
  EXPECT_EQ(SearchDelay(3), 300ms);
  EXPECT_EQ(SearchDelay(5), 500ms);
  EXPECT_EQ(SearchDelay(21), std::nullopt);
}

struct SwitchCase {
  const char* name;
  const char* text;
  int selected;
  int expected;
};

class SwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTest, PicksTheButton) {
  const SearchButtonKinds kinds = FindButtonKinds(Buttons());
  EXPECT_EQ(SwitchSearchButton(GetParam().text, GetParam().selected, kinds), GetParam().expected);
}

// Digits go to the first code button unless a code button is already selected. A leading "<" or
// "=" goes to the price button. Any letter or blank sends the selection back to text, and an empty
// text counts as digits.
INSTANTIATE_TEST_SUITE_P(Cases, SwitchTest,
                         ::testing::Values(SwitchCase{"DigitsToCode", "8590", 0, 1},
                                           SwitchCase{"LessThanToComparison", "<100", 0, 2},
                                           SwitchCase{"EqualsToComparison", "=8590", 0, 2},
                                           SwitchCase{"LettersStayOnText", "SROUB", 0, 0},
                                           SwitchCase{"BlankCountsAsLetter", "12 34", 0, 0},
                                           SwitchCase{"LettersBackToText", "AB1", 1, 0},
                                           SwitchCase{"DigitsStayOnCode", "123", 1, 1},
                                           SwitchCase{"DigitsStayOnSecondCode", "123", 3, 3},
                                           SwitchCase{"EmptyTextToCode", "", 0, 1},
                                           SwitchCase{"LetterOutsideFoldingIsText", "Ĺ", 0, 0},
                                           SwitchCase{"OtherAlphabetBackToText", "ŁODŹ", 1, 0},
                                           SwitchCase{"SignIsNoLetter", "12×3", 0, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

// When no button is of the comparison kind, a leading "<" is treated as text and the text button
// stays selected.
TEST(SwitchTest, WithoutComparisonButtonStaysOnText) {
  const SearchButtonKinds kinds = FindButtonKinds({{"Název", "Nazev", 1}, {"EAN", "EAN", 2}});
  EXPECT_EQ(SwitchSearchButton("<100", 0, kinds), 0);
}

class SearchBoxTest : public ::testing::Test {
 protected:
  // Prodleva 5 gives a 500 ms delay, and select_first makes each applied filter also ask to move
  // to the first row.
  SearchBox Make(int64_t prodleva = 5) {
    SearchBox::Settings s;
    s.buttons = Buttons();
    s.prodleva = prodleva;
    s.select_first = true;
    return SearchBox(s, messages_, prompts_);
  }
  text::MessageCatalogue messages_;
  testing::FakePrompts prompts_;
  // This is the clock origin. Every call passes an explicit time, so no real time passes during
  // the tests.
  Clock::time_point t0_{};
};

TEST_F(SearchBoxTest, EveryKeystrokeRestartsTheDelay) {
  SearchBox box = Make(5);
  box.TextChanged("8", t0_);
  // The second key at 400 ms restarts the 500 ms wait, so it ends at 900 ms. At 600 ms only 200 ms
  // have passed.
  box.TextChanged("85", t0_ + 400ms);
  EXPECT_FALSE(box.Tick(t0_ + 600ms));
  EXPECT_TRUE(box.typing_pending());
  EXPECT_TRUE(box.Tick(t0_ + 900ms));
  EXPECT_FALSE(box.Tick(t0_ + 1000ms));  // fires once
  // While the fired event has not yet run, keys are held back from the grid. Running the event
  // clears the pending state and lets keys through again.
  EXPECT_FALSE(box.PassKeyToGrid());
  const SearchEventResult r = box.RunEvent(SearchEventSource::Box);
  EXPECT_TRUE(r.apply_filter);
  EXPECT_TRUE(r.go_to_first);
  EXPECT_EQ(r.selected_button, 1);  // digits: the code button
  EXPECT_EQ(box.SearchField(), "EAN");
  EXPECT_FALSE(box.typing_pending());
  EXPECT_TRUE(box.PassKeyToGrid());
}

TEST_F(SearchBoxTest, AsksAboutAllGoodsOncePerRun) {
  SearchBox box = Make();
  // One queued "yes" answers the first question, and the count below shows that the second event
  // asks nothing.
  prompts_.QueueAnswer(true);
  box.TextChanged("šroub", t0_);
  SearchEventResult r = box.RunEvent(SearchEventSource::Box);
  EXPECT_TRUE(r.check_all_items);
  ASSERT_EQ(prompts_.CallsOf(testing::FakePrompts::Kind::Question).size(), 1u);
  box.TextChanged("matice", t0_);
  r = box.RunEvent(SearchEventSource::Box);
  EXPECT_FALSE(r.check_all_items);
  EXPECT_EQ(prompts_.CallsOf(testing::FakePrompts::Kind::Question).size(), 1u);
}

// The window asks before the first key is taken; the delayed event then asks no more.
TEST_F(SearchBoxTest, TheQuestionAskedBeforeTypingIsNotAskedAgain) {
  SearchBox box = Make();
  // The question is due with the default settings: a delay timer, automatic switching and the
  // question switched on. Asking it once marks it as asked for the rest of the run.
  ASSERT_TRUE(box.AllGoodsQuestionDue());
  prompts_.QueueAnswer(true);
  EXPECT_TRUE(box.AskAllGoods());
  EXPECT_FALSE(box.AllGoodsQuestionDue());
  EXPECT_FALSE(box.AskAllGoods());
  box.TextChanged("kladivo", t0_);
  EXPECT_FALSE(box.RunEvent(SearchEventSource::Box).check_all_items);
  EXPECT_EQ(prompts_.CallsOf(testing::FakePrompts::Kind::Question).size(), 1u);
}

struct QuestionDueCase {
  const char* name;
  int64_t prodleva;
  bool automatic;
  bool ask;
  bool due;
};

class QuestionDueTest : public SearchBoxTest,
                        public ::testing::WithParamInterface<QuestionDueCase> {};

TEST_P(QuestionDueTest, OnlyWhereTheDelayedEventWouldAsk) {
  SearchBox::Settings s;
  s.buttons = Buttons();
  s.prodleva = GetParam().prodleva;
  s.automatic_switching = GetParam().automatic;
  s.ask_all_goods = GetParam().ask;
  EXPECT_EQ(SearchBox(s, messages_, prompts_).AllGoodsQuestionDue(), GetParam().due);
}

// The question is due only when all three hold: a delay value that gives a timer, automatic
// switching, and the ask option.
INSTANTIATE_TEST_SUITE_P(Cases, QuestionDueTest,
                         ::testing::Values(QuestionDueCase{"Default", 5, true, true, true},
                                           QuestionDueCase{"NoDelayTimer", 21, true, true, false},
                                           QuestionDueCase{"FiltrManual", 5, false, true, false},
                                           QuestionDueCase{"SwitchedOff", 5, true, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SearchBoxTest, TheQuestionPointsToTheConfigurationOnlyWhenItIsOffered) {
  const std::string question =
      "Má se zadaný název vyhledávat ve všem zboží (volba \"ANO\") nebo ve vybrané skupině "
      "(volba \"NE\") ?";
  EXPECT_EQ(Make().AllGoodsQuestion(), question);
  SearchBox::Settings s;
  s.configuration_offered = true;
  // Offering the configuration appends a second line after CRLF that points to it.
  EXPECT_EQ(SearchBox(s, messages_, prompts_).AllGoodsQuestion(),
            question + "\r\n(tuto volbu můžete trvale vypnout v Konfiguraci, záložka nastavení)");
  // A language file's text is cut the same way.
  messages_.SetMessages({"#MSfiltrSkupinF=Search all goods?~(see the configuration)"});
  // Only the text before the tilde is kept.
  EXPECT_EQ(Make().AllGoodsQuestion(), "Search all goods?");
}

TEST_F(SearchBoxTest, NoDelayTimerMeansButtonsDoNotApply) {
  SearchBox box = Make(21);
  box.TextChanged("x", t0_);
  // With prodleva 21 there is no timer, so Tick never fires, even 10 s after typing.
  EXPECT_FALSE(box.Tick(t0_ + 10s));
  // The click still selects the price button, so the comparison is selected. Without a timer,
  // however, the filter is not applied.
  const SearchEventResult r = box.RunEvent(SearchEventSource::Button, 2);
  EXPECT_FALSE(r.apply_filter);
  EXPECT_EQ(r.selected_button, 2);
  EXPECT_TRUE(box.ComparisonSelected());
}

TEST_F(SearchBoxTest, ButtonClicksDoNotSwitchAutomatically) {
  SearchBox box = Make();
  box.TextChanged("8590", t0_);
  // A click keeps the clicked text button even for digits that typing would move to the code
  // button. It also asks no question.
  const SearchEventResult r = box.RunEvent(SearchEventSource::Button, 0);
  EXPECT_TRUE(r.apply_filter);
  EXPECT_EQ(r.selected_button, 0);
  EXPECT_TRUE(prompts_.calls().empty());
}

TEST_F(SearchBoxTest, KeysTypedIntoTheGrid) {
  SearchBox box = Make();
  // Each key typed into the grid replaces the search text and switches the button as typing would:
  // a digit selects the code button, "<" the price button and a letter the text button.
  EXPECT_TRUE(box.TypedIntoGrid(U'7', t0_));
  EXPECT_EQ(box.text(), "7");
  EXPECT_EQ(box.selected_button(), 1);
  EXPECT_TRUE(box.TypedIntoGrid(U'<', t0_));
  EXPECT_EQ(box.selected_button(), 2);
  EXPECT_TRUE(box.TypedIntoGrid(U'ž', t0_));
  EXPECT_EQ(box.text(), "ž");
  EXPECT_EQ(box.selected_button(), 0);
  // "+" does not start a search, so the call returns false.
  EXPECT_FALSE(box.TypedIntoGrid(U'+', t0_));
  EXPECT_FALSE(StartsSearch(U' '));
  EXPECT_TRUE(StartsSearch(U'Ř'));
  // The hint names the field of button 1, which is EAN.
  EXPECT_EQ(box.ButtonHint(1), "Filtrovat podle pole EAN");
}

}  // namespace
}  // namespace mirvo::catalog
