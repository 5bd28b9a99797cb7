// The configured-column expression language: operator order, IF, ROUNDXDEC, parentheses,
// division by zero and "chyba"; field substitution; the split of a column's expression text.
#include "catalog/field_expression.h"

#include <map>

#include <gtest/gtest.h>

namespace mirvo::catalog {
namespace {

// One row of the evaluation table: the raw expression and the exact text EvaluateFieldExpression
// must return. Results use a decimal comma, and "chyba" is the expected text whenever the
// expression cannot be read.
struct ExpressionCase {
  const char* expression;
  const char* expected;
};

class EvaluateTest : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(EvaluateTest, Evaluates) {
  // Streaming the expression into the failure message names the failing row, because every
  // instance of this suite shares one test name.
  EXPECT_EQ(EvaluateFieldExpression(GetParam().expression), GetParam().expected)
      << GetParam().expression;
}

// The rows are hand-traced. "1.5+1,25" accepts both a point and a comma as the decimal mark but
// answers "2,75". "2*3/4*5" is 6/20 = 0,3 once every product is taken first. "10/0" yields "0",
// not "chyba". "5--3*2" is 5 - (-6) = 11. A trailing "+" is dropped ("5+" gives 5), but a trailing
// "*" fails. An unclosed "(" is tolerated, while a stray ")" fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, EvaluateTest,
    ::testing::Values(
        ExpressionCase{"", ""}, ExpressionCase{"abc", "abc"}, ExpressionCase{"a b.c", "a b.c"},
        ExpressionCase{"2+3*4", "14"}, ExpressionCase{"10-3", "7"}, ExpressionCase{"2 + 3", "5"},
        ExpressionCase{"1.5+1,25", "2,75"},
        // Every "*" before any "/": 8/2*2 is 8/(2*2).
        ExpressionCase{"8/2*2", "2"}, ExpressionCase{"2*3/4*5", "0,3"}, ExpressionCase{"10/0", "0"},
        ExpressionCase{"10/4", "2,5"}, ExpressionCase{"5-3*4", "-7"}, ExpressionCase{"2*-3", "-6"},
        ExpressionCase{"5--3*2", "11"},
        // Comparisons before & and |, all of them before the sum.
        ExpressionCase{"3>2", "1"}, ExpressionCase{"3<2", "0"}, ExpressionCase{"2=2", "1"},
        ExpressionCase{"-3<2", "1"}, ExpressionCase{"3>2&2>1", "1"}, ExpressionCase{"3>2&2>5", "0"},
        ExpressionCase{"1>2|2>1", "1"}, ExpressionCase{"1+2>1", "2"},
        // IF, nested and lower case.
        ExpressionCase{"IF(5>3;10;20)", "10"}, ExpressionCase{"if(5<3;10;20)", "20"},
        ExpressionCase{"IF(1;IF(0;1;2);3)+1", "3"}, ExpressionCase{"2*IF(1>0;-3;3)", "-6"},
        // Parentheses.
        ExpressionCase{"(2+3)*4", "20"}, ExpressionCase{"((1+1)*(2+1))", "6"},
        ExpressionCase{"(2+3", "5"}, ExpressionCase{"2+3)", "chyba"},
        ExpressionCase{"(2+)3)", "chyba"},
        // ROUNDXDEC: the rounding applies to the final sum.
        ExpressionCase{"ROUNDXDEC(10/3;0;2)", "3,33"},
        ExpressionCase{"ROUNDXDEC(1,15;1;2)", "1,15"},
        ExpressionCase{"ROUNDXDEC(12,3;3;1)", "12,5"},
        ExpressionCase{"ROUNDXDEC(IF(1;2,555;0);0;2)", "2,56"},
        // Operands that cannot be read.
        ExpressionCase{"2*A", "chyba"}, ExpressionCase{"A1*2", "chyba"},
        ExpressionCase{"*5", "chyba"}, ExpressionCase{"5*", "chyba"},
        ExpressionCase{"1,2,3+1", "chyba"}, ExpressionCase{"5+", "5"}));

// Substitution is one pass over the input. A value such as "%DPH%" is copied out literally and not
// expanded again. The lone "%" ending "50%" does not pair with the "%" opening the next reference.
// An unknown name is replaced by nothing, and a reference with no closing "%" ("a%CENA") is still
// replaced.
TEST(SubstituteFieldsTest, ReplacesReferencesOnceAndNeverRereadsValues) {
  const std::map<std::string, std::string> values = {
      {"CENA", "12,5"}, {"DPH", "21"}, {"TEXT1", "%DPH%"}, {"TEXT2", "50%"}};
  // Names missing from the map return nullopt, which the "x%NEZNAME%y" case expects to vanish from
  // the output.
  const FieldValueLookup lookup = [&](std::string_view name) -> std::optional<std::string> {
    const auto it = values.find(std::string(name));
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
  EXPECT_EQ(SubstituteFields("%CENA%*(1+%DPH%/100)", lookup), "12,5*(1+21/100)");
  EXPECT_EQ(SubstituteFields("%TEXT1%", lookup), "%DPH%");
  EXPECT_EQ(SubstituteFields("%TEXT2%%CENA%", lookup), "50%12,5");
  EXPECT_EQ(SubstituteFields("x%NEZNAME%y", lookup), "xy");
  EXPECT_EQ(SubstituteFields("a%CENA", lookup), "a12,5");
  EXPECT_EQ(SubstituteFields("bez odkazu", lookup), "bez odkazu");
}

// Splitting happens only at ";" outside parentheses, so the IF keeps its inner separators.
// parts[2] (the "0") is counted by the size check but not compared.
TEST(SplitTopLevelTest, KeepsSeparatorsInsideParentheses) {
  const auto parts = SplitTopLevel("IF(a;b;c);ROUNDXDEC;0;2");
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], "IF(a;b;c)");
  EXPECT_EQ(parts[1], "ROUNDXDEC");
  EXPECT_EQ(parts[3], "2");
}

// Same shape as ExpressionCase, but fed through EvaluateComputedField together with a column name,
// so the ";KEYWORD;a;b" suffix and %name% references are exercised.
struct ComputedCase {
  const char* expression;
  const char* expected;
};
class ComputedFieldTest : public ::testing::TestWithParam<ComputedCase> {};

TEST_P(ComputedFieldTest, Evaluates) {
  // Only the exact names "Cena" and "DPH" resolve; any other name gets nullopt.
  const FieldValueLookup lookup = [](std::string_view name) -> std::optional<std::string> {
    if (name == "Cena") return "10";
    if (name == "DPH") return "21";
    return std::nullopt;
  };
  EXPECT_EQ(EvaluateComputedField({"Text4", GetParam().expression}, lookup), GetParam().expected)
      << GetParam().expression;
}

// "%Cena%*(1+%DPH%/100)" is 10*(1+0,21) = 12,1. The ROUNDXDEC suffix is matched in lower case too.
// An unrecognised keyword ("jinak") leaves 10/3 unrounded, printed as "3,33333333333333".
INSTANTIATE_TEST_SUITE_P(Cases, ComputedFieldTest,
                         ::testing::Values(ComputedCase{"%Cena%*(1+%DPH%/100)", "12,1"},
                                           ComputedCase{"%Cena%/3;ROUNDXDEC;0;2", "3,33"},
                                           ComputedCase{"%Cena%/3;roundxdec;1;1", "3,3"},
                                           ComputedCase{"IF(%DPH%>20;%Cena%;0);ROUNDXDEC;0;0",
                                                        "10"},
                                           ComputedCase{"IF(%DPH%>30;1;2)", "2"},
                                           ComputedCase{"%Cena%/3;jinak;0;0", "3,33333333333333"}));

}  // namespace
}  // namespace mirvo::catalog
