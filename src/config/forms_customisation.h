// Form customisation from configuration text: the `Forms` sections of the supplier configuration
// and of the customer profile hold blocks named after forms ("-MainF-" …) that create controls
// and set their properties. This unit turns a form's lines into a list of checked operations.
// Only what the allow-tables below name can be reached: registered control classes mapped to
// neutral kinds, and a fixed set of properties with their value types. The user interface
// applies the operations to its widgets; anything it cannot apply is skipped there too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/values.h"

namespace mirvo::config {

// What a registered control class is, independent of any toolkit.
enum class ControlKind {
  Panel,
  Label,
  Edit,
  DataEdit,
  Button,
  BitButton,
  GroupBox,
  DataLookupComboBox,
  Splitter,
  DataMemo,
  DataRichEdit,
  SpeedButton,
  PageControl,
  TabSheet,
  DataCheckBox,
  DataImage,
  DataGrid,
  DataText,
  DataListBox,
  DataLookupListBox,
  DataComboBox,
  SpinEdit,
  CardViewRow,
};

struct RegisteredClass {
  std::string_view name;  // "TPanel"
  ControlKind kind;
};
// The classes a configuration may create: TPanel, TLabel, TEdit, TDBEdit, TButton, TBitBtn,
// TGroupBox, TDBLookupComboBox, TSplitter, TDBMemo, TDBRichEdit, TSpeedButton, TPageControl,
// TTabSheet, TPngBitBtn, TDBCheckBox, TDBImage, TRxDBGrid, TDBText, TDBListBox,
// TDBLookupListBox, TRxDBComboBox, TRxSpinEdit, TPngSpeedButton, TcxGridDBCardViewRow.
const std::vector<RegisteredClass>& RegisteredClasses();
// Case-insensitive; nullopt for a class that is not registered.
std::optional<ControlKind> RegisteredClassKind(std::string_view class_name);

enum class PropertyType {
  Text,       // any text ("~" is a line break in captions and hints)
  Integer,    // decimal integer
  Boolean,    // True/False (any case) or 1/0
  Colour,     // as ParseColour
  Font,       // the configuration's font text "name;size;colour;bold;italic;underline;strikeout"
  FontStyle,  // Delphi set text "[fsBold,fsItalic,fsUnderline,fsStrikeOut]"
  Align,      // alNone, alTop, alBottom, alLeft, alRight, alClient
  Alignment,  // taLeftJustify, taRightJustify, taCenter
  ComponentName,  // the name of another component of the form (DataSource, FocusControl …)
};

enum class AlignValue { None, Top, Bottom, Left, Right, Client };
enum class AlignmentValue { Left, Right, Center };
struct FontStyleValue {
  bool bold = false, italic = false, underline = false, strikeout = false;
  friend bool operator==(const FontStyleValue&, const FontStyleValue&) = default;
};

struct AllowedProperty {
  std::string_view name;  // canonical spelling, e.g. "Caption", "Font.Size"
  PropertyType type;
};
// Caption, Text, Hint, ShowHint, Visible, Enabled, ReadOnly, Left, Top, Width, Height,
// TabOrder, Tag, AutoSize, WordWrap, Transparent, Color, Font, Font.Name, Font.Size, Font.Color,
// Font.Style, Align, Alignment, DataField, DataSource, FocusControl, MaxLength, Checked.
const std::vector<AllowedProperty>& AllowedProperties();
// Case-insensitive; nullopt for a property that may not be set.
std::optional<AllowedProperty> FindAllowedProperty(std::string_view property);

using PropertyValue = std::variant<std::string, int64_t, bool, Colour, FontSpec, FontStyleValue,
                                   AlignValue, AlignmentValue>;

// Converts a configuration text to the property's type; nullopt when it does not convert. A Font
// value is applied to `FontSpec{}` here; the applier re-applies the text to the control's font.
std::optional<PropertyValue> ConvertPropertyValue(PropertyType type, std::string_view text);

struct CreateControl {
  std::string name;        // a component name (letters, digits, "_"; not starting with a digit)
  std::string class_name;  // canonical registered spelling
  ControlKind kind;
  std::string parent;  // empty: the form itself
};
struct SetProperty {
  std::string component;  // a component name (the form's own name for the form itself)
  std::string property;   // canonical spelling
  PropertyType type;
  std::string text;  // the value as written
  PropertyValue value;
};
using FormOperation = std::variant<CreateControl, SetProperty>;

struct FormCustomisation {
  std::vector<FormOperation> operations;  // in order: the supplier's lines, then the profile's
  bool has_tip = false;  // the block has a `Tip` key; without it the tip panel `TipP` is hidden
  std::string tip;       // its value
  std::vector<std::string> skipped;  // lines not understood or not allowed (for diagnostics)
};

// The customisation of one form from the two `Forms` sections (their lines as read). A block
// missing in both gives no operations and has_tip false.
FormCustomisation ParseFormCustomisation(std::string_view form_name,
                                         const std::vector<std::string>& supplier_forms,
                                         const std::vector<std::string>& profile_forms);

// A component name as the forms use them.
bool IsComponentName(std::string_view name);

}  // namespace mirvo::config
