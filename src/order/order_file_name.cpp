#include "order/order_file_name.h"

#include <utility>
#include <vector>

#include "config/customer_profile.h"
#include "text/ascii.h"

namespace mirvo::order {
namespace {

std::string SqlLiteral(const std::string& value) {
  if (value.empty()) return "null";
  std::string out = "'";
  for (char c : value) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// What the content of one "[...]" (already expanded inside) stands for.
std::string ItemValue(std::string_view content, const TemplateSources& sources, bool sql_literal) {
  if (content.starts_with('#')) {
    const std::string_view rest = content.substr(1);
    if (text::StartsWithIgnoringAsciiCase(rest, "NOW:") && sources.now)
      return sources.now(rest.substr(4));
    return {};
  }
  std::string_view component = "DS";
  std::string_view field = content;
  const size_t dot = content.find('.');
  if (dot == 0) {
    field = content.substr(1);
  } else if (dot != std::string_view::npos) {
    component = content.substr(0, dot);
    field = content.substr(dot + 1);
  }
  if (!sources.field) return {};
  const std::optional<std::string> value = sources.field(component, field);
  if (!value) return {};
  return sql_literal ? SqlLiteral(*value) : *value;
}

}  // namespace

std::string ExpandTemplate(std::string_view text, const TemplateSources& sources,
                           bool sql_literal) {
  // frames[0] is the result; each open "[" has a frame above it that collects its content, so
  // an inner item is replaced before the item around it is looked at. A single pass without
  // recursion, however deep the brackets go.
  std::vector<std::string> frames(1);
  for (char c : text) {
    if (c == '[') {
      frames.emplace_back();
    } else if (c == ']' && frames.size() > 1) {
      std::string value = ItemValue(frames.back(), sources, sql_literal);
      frames.pop_back();
      frames.back() += value;
    } else {
      frames.back() += c;
    }
  }
  // A "[" without its "]" is text: each open frame follows the text before its bracket.
  std::string out = std::move(frames[0]);
  for (size_t i = 1; i < frames.size(); ++i) {
    out += '[';
    out += frames[i];
  }
  return out;
}

std::string SuggestOrderFileName(std::string_view pattern, const OrderFileNameInputs& inputs) {
  std::string name = inputs.customer_name;
  if (inputs.detail_in_name && !inputs.name_detail.empty()) name += " " + inputs.name_detail;
  if (inputs.code_in_name && !inputs.order_code.empty()) name += "-" + inputs.order_code;
  if (!pattern.empty()) {
    std::string filled;
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (pattern.substr(i, 2) == "%s") {
        filled += name;
        ++i;
      } else {
        filled += pattern[i];
      }
    }
    name = std::move(filled);
  }
  return std::string(text::TrimAsciiBlanks(config::SafeFileNamePart(text::TrimAsciiBlanks(name))));
}

}  // namespace mirvo::order
