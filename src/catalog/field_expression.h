// The small expression language of configured price-list columns: field substitution
// (SubstituteFields) and evaluation (EvaluateFieldExpression), written as a text-rewriting
// evaluator that follows the language's own order of operators; no script engine.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvo::catalog {

// The text every failed evaluation gives.
inline constexpr std::string_view kExpressionError = "chyba";

// Evaluates an expression text (see field_expression.cpp for the language). The result is a
// number written with a decimal comma, "chyba" on an error, or the input itself when it has no
// digit at all.
std::string EvaluateFieldExpression(std::string_view expression);

// A field's value as text, or nullopt when the record has no field of that name.
using FieldValueLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Replaces every "%Name%" by the value of the field Name (an unknown field gives empty text; a
// "%" with no closing one takes the rest of the text as the name). Substituted values are never
// scanned again, so a value holding "%" cannot pull in another field.
std::string SubstituteFields(std::string_view text, const FieldValueLookup& lookup);

// Splits at the ";" that are outside parentheses ("IF(a;b;c);ROUNDXDEC;0;2" has four parts).
std::vector<std::string_view> SplitTopLevel(std::string_view text, char separator = ';');

// One configured column: the target field and its expression text ("expr" or
// "expr;ROUNDXDEC;type;places").
struct ComputedField {
  std::string target;
  std::string expression;
};

// The value a computed column stores for a record: substitute, evaluate, and when the second
// top-level part is "ROUNDXDEC" (any case) round the number with RoundByMode(third, fourth part).
std::string EvaluateComputedField(const ComputedField& field, const FieldValueLookup& lookup);

}  // namespace mirvo::catalog
