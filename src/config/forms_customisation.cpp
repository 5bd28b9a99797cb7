#include "config/forms_customisation.h"

#include <algorithm>

#include "tables/text_lookups.h"
#include "text/ascii.h"
#include "text/messages.h"
#include "text/numbers.h"

namespace mirvo::config {
namespace {

// The block of a form: the lines after "-" + name + "-" (name without regard to case) up to the
// next line longer than one character that starts and ends with "-".
std::vector<std::string> BlockOf(const std::vector<std::string>& lines, std::string_view form) {
  std::vector<std::string> out;
  const std::string header = "-" + std::string(form) + "-";
  size_t i = 0;
  while (i < lines.size() && !tables::EqualsIgnoringCase(lines[i], header)) ++i;
  if (i == lines.size()) return out;
  for (++i; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() > 1 && line.front() == '-' && line.back() == '-') break;
    out.push_back(line);
  }
  return out;
}

template <class Enum, size_t N>
std::optional<Enum> EnumByName(const std::pair<std::string_view, Enum> (&names)[N],
                               std::string_view text) {
  for (const auto& [name, value] : names)
    if (tables::EqualsIgnoringCase(name, text)) return value;
  return std::nullopt;
}

constexpr std::pair<std::string_view, AlignValue> kAligns[] = {
    {"alNone", AlignValue::None}, {"alTop", AlignValue::Top},     {"alBottom", AlignValue::Bottom},
    {"alLeft", AlignValue::Left}, {"alRight", AlignValue::Right}, {"alClient", AlignValue::Client}};
constexpr std::pair<std::string_view, AlignmentValue> kAlignments[] = {
    {"taLeftJustify", AlignmentValue::Left},
    {"taRightJustify", AlignmentValue::Right},
    {"taCenter", AlignmentValue::Center}};

std::optional<FontStyleValue> ParseFontStyle(std::string_view text) {
  text = text::TrimSpacesAndTabs(text);
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  text = text.substr(1, text.size() - 2);
  FontStyleValue style;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text::TrimSpacesAndTabs(text.substr(start, end - start));
    if (tables::EqualsIgnoringCase(item, "fsBold")) {
      style.bold = true;
    } else if (tables::EqualsIgnoringCase(item, "fsItalic")) {
      style.italic = true;
    } else if (tables::EqualsIgnoringCase(item, "fsUnderline")) {
      style.underline = true;
    } else if (tables::EqualsIgnoringCase(item, "fsStrikeOut")) {
      style.strikeout = true;
    } else if (!item.empty()) {
      return std::nullopt;
    }
    start = end + 1;
  }
  return style;
}

}  // namespace

const std::vector<RegisteredClass>& RegisteredClasses() {
  static const std::vector<RegisteredClass> classes = {
      {"TPanel", ControlKind::Panel},
      {"TLabel", ControlKind::Label},
      {"TEdit", ControlKind::Edit},
      {"TDBEdit", ControlKind::DataEdit},
      {"TButton", ControlKind::Button},
      {"TBitBtn", ControlKind::BitButton},
      {"TGroupBox", ControlKind::GroupBox},
      {"TDBLookupComboBox", ControlKind::DataLookupComboBox},
      {"TSplitter", ControlKind::Splitter},
      {"TDBMemo", ControlKind::DataMemo},
      {"TDBRichEdit", ControlKind::DataRichEdit},
      {"TSpeedButton", ControlKind::SpeedButton},
      {"TPageControl", ControlKind::PageControl},
      {"TTabSheet", ControlKind::TabSheet},
      {"TPngBitBtn", ControlKind::BitButton},
      {"TDBCheckBox", ControlKind::DataCheckBox},
      {"TDBImage", ControlKind::DataImage},
      {"TRxDBGrid", ControlKind::DataGrid},
      {"TDBText", ControlKind::DataText},
      {"TDBListBox", ControlKind::DataListBox},
      {"TDBLookupListBox", ControlKind::DataLookupListBox},
      {"TRxDBComboBox", ControlKind::DataComboBox},
      {"TRxSpinEdit", ControlKind::SpinEdit},
      {"TPngSpeedButton", ControlKind::SpeedButton},
      {"TcxGridDBCardViewRow", ControlKind::CardViewRow},
  };
  return classes;
}

std::optional<ControlKind> RegisteredClassKind(std::string_view class_name) {
  for (const auto& c : RegisteredClasses())
    if (tables::EqualsIgnoringCase(c.name, text::TrimSpacesAndTabs(class_name))) return c.kind;
  return std::nullopt;
}

const std::vector<AllowedProperty>& AllowedProperties() {
  static const std::vector<AllowedProperty> properties = {
      {"Caption", PropertyType::Text},
      {"Text", PropertyType::Text},
      {"Hint", PropertyType::Text},
      {"ShowHint", PropertyType::Boolean},
      {"Visible", PropertyType::Boolean},
      {"Enabled", PropertyType::Boolean},
      {"ReadOnly", PropertyType::Boolean},
      {"Left", PropertyType::Integer},
      {"Top", PropertyType::Integer},
      {"Width", PropertyType::Integer},
      {"Height", PropertyType::Integer},
      {"TabOrder", PropertyType::Integer},
      {"Tag", PropertyType::Integer},
      {"AutoSize", PropertyType::Boolean},
      {"WordWrap", PropertyType::Boolean},
      {"Transparent", PropertyType::Boolean},
      {"Color", PropertyType::Colour},
      {"Font", PropertyType::Font},
      {"Font.Name", PropertyType::Text},
      {"Font.Size", PropertyType::Integer},
      {"Font.Color", PropertyType::Colour},
      {"Font.Style", PropertyType::FontStyle},
      {"Align", PropertyType::Align},
      {"Alignment", PropertyType::Alignment},
      {"DataField", PropertyType::Text},
      {"DataSource", PropertyType::ComponentName},
      {"FocusControl", PropertyType::ComponentName},
      {"MaxLength", PropertyType::Integer},
      {"Checked", PropertyType::Boolean},
  };
  return properties;
}

std::optional<AllowedProperty> FindAllowedProperty(std::string_view property) {
  property = text::TrimSpacesAndTabs(property);
  for (const auto& p : AllowedProperties())
    if (tables::EqualsIgnoringCase(p.name, property)) return p;
  return std::nullopt;
}

bool IsComponentName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  if (name.front() >= '0' && name.front() <= '9') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::optional<PropertyValue> ConvertPropertyValue(PropertyType type, std::string_view text) {
  switch (type) {
    case PropertyType::Text:
      return PropertyValue(std::string(text));
    case PropertyType::Integer: {
      const auto v = text::ParseInteger(text);
      if (!v || *v < -1000000 || *v > 1000000) return std::nullopt;
      return PropertyValue(*v);
    }
    case PropertyType::Boolean: {
      const std::string_view t = text::TrimSpacesAndTabs(text);
      if (tables::EqualsIgnoringCase(t, "True") || t == "1") return PropertyValue(true);
      if (tables::EqualsIgnoringCase(t, "False") || t == "0") return PropertyValue(false);
      return std::nullopt;
    }
    case PropertyType::Colour: {
      const auto c = ParseColour(text);
      if (!c) return std::nullopt;
      return PropertyValue(*c);
    }
    case PropertyType::Font:
      if (text::TrimSpacesAndTabs(text).empty()) return std::nullopt;
      return PropertyValue(ApplyFontText(FontSpec{}, text));
    case PropertyType::FontStyle: {
      const auto s = ParseFontStyle(text);
      if (!s) return std::nullopt;
      return PropertyValue(*s);
    }
    case PropertyType::Align: {
      const auto a = EnumByName(kAligns, text::TrimSpacesAndTabs(text));
      if (!a) return std::nullopt;
      return PropertyValue(*a);
    }
    case PropertyType::Alignment: {
      const auto a = EnumByName(kAlignments, text::TrimSpacesAndTabs(text));
      if (!a) return std::nullopt;
      return PropertyValue(*a);
    }
    case PropertyType::ComponentName:
      if (!IsComponentName(text::TrimSpacesAndTabs(text))) return std::nullopt;
      return PropertyValue(std::string(text::TrimSpacesAndTabs(text)));
  }
  return std::nullopt;
}

FormCustomisation ParseFormCustomisation(std::string_view form_name,
                                         const std::vector<std::string>& supplier_forms,
                                         const std::vector<std::string>& profile_forms) {
  FormCustomisation result;
  std::vector<std::string> lines = BlockOf(supplier_forms, form_name);
  const std::vector<std::string> own = BlockOf(profile_forms, form_name);
  lines.insert(lines.end(), own.begin(), own.end());

  for (const std::string& line : lines) {
    if (text::TrimSpacesAndTabs(line).empty()) continue;
    const size_t eq = line.find('=');
    const std::string_view name = text::TrimSpacesAndTabs(std::string_view(line).substr(0, eq));
    const std::string_view value =
        eq == std::string::npos ? std::string_view() : std::string_view(line).substr(eq + 1);
    if (eq != std::string::npos && tables::EqualsIgnoringCase(name, "Tip")) {
      if (!result.has_tip) result.tip = std::string(value);
      result.has_tip = true;
      continue;
    }
    if (eq == std::string::npos || name.size() < 2) {
      result.skipped.push_back(line);
      continue;
    }
    if (name.front() == '!') {
      const std::string_view control = text::TrimSpacesAndTabs(name.substr(1));
      const size_t semi = value.find(';');
      const std::string_view class_name = text::TrimSpacesAndTabs(value.substr(0, semi));
      const std::string_view parent = semi == std::string_view::npos
                                          ? std::string_view()
                                          : text::TrimSpacesAndTabs(value.substr(semi + 1));
      const auto kind = RegisteredClassKind(class_name);
      if (!IsComponentName(control) || !kind || (!parent.empty() && !IsComponentName(parent))) {
        result.skipped.push_back(line);
        continue;
      }
      std::string canonical;
      for (const auto& c : RegisteredClasses())
        if (tables::EqualsIgnoringCase(c.name, class_name)) canonical = std::string(c.name);
      result.operations.emplace_back(
          CreateControl{std::string(control), canonical, *kind, std::string(parent)});
      continue;
    }
    if (name.front() == '*') {
      const std::string_view path = name.substr(1);
      const size_t dot = path.find('.');
      if (dot == std::string_view::npos) {
        result.skipped.push_back(line);
        continue;
      }
      const std::string_view component = text::TrimSpacesAndTabs(path.substr(0, dot));
      const auto property = FindAllowedProperty(path.substr(dot + 1));
      if (!IsComponentName(component) || !property) {
        result.skipped.push_back(line);
        continue;
      }
      auto converted = ConvertPropertyValue(property->type, value);
      if (!converted) {
        result.skipped.push_back(line);
        continue;
      }
      // Captions and hints are texts shown to the user: "~" is a line break there.
      if (property->name == "Caption" || property->name == "Hint")
        converted = PropertyValue(text::TildeToLineBreaks(value));
      result.operations.emplace_back(SetProperty{std::string(component),
                                                 std::string(property->name), property->type,
                                                 std::string(value), std::move(*converted)});
      continue;
    }
    result.skipped.push_back(line);
  }
  return result;
}

}  // namespace mirvo::config
