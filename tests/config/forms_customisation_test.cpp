#include "config/forms_customisation.h"

#include <gtest/gtest.h>

namespace mirvo::config {
namespace {

TEST(FormsCustomisationTest, SupplierLinesThenProfileLines) {
  const std::vector<std::string> supplier = {"-OdeslatF-",
                                             "*Label9.Caption=Nic",
                                             "-MainF-",
                                             "!InfoP=TPanel;",
                                             "!InfoL=tlabel;InfoP",
                                             "*InfoL.Caption=Dobrý den~všem",
                                             "*InfoP.Color=clYellow",
                                             "*InfoP.Align=alTop",
                                             "*InfoL.Font.Style=[fsBold, fsItalic]",
                                             "*InfoL.Font=Arial;12",
                                             "Tip=1",
                                             "-SendF-",
                                             "*X.Visible=False"};
  const std::vector<std::string> profile = {"-mainf-", "*InfoP.Visible=false", "*InfoP.Height=40"};
  const FormCustomisation c = ParseFormCustomisation("MainF", supplier, profile);
  ASSERT_EQ(c.operations.size(), 9u) << (c.skipped.empty() ? "" : c.skipped.front());
  EXPECT_TRUE(c.skipped.empty());
  EXPECT_TRUE(c.has_tip);

  const auto& panel = std::get<CreateControl>(c.operations[0]);
  EXPECT_EQ(panel.name, "InfoP");
  EXPECT_EQ(panel.class_name, "TPanel");
  EXPECT_EQ(panel.kind, ControlKind::Panel);
  EXPECT_EQ(panel.parent, "");
  const auto& label = std::get<CreateControl>(c.operations[1]);
  EXPECT_EQ(label.class_name, "TLabel");
  EXPECT_EQ(label.parent, "InfoP");

  const auto& caption = std::get<SetProperty>(c.operations[2]);
  EXPECT_EQ(caption.component, "InfoL");
  EXPECT_EQ(caption.property, "Caption");
  EXPECT_EQ(std::get<std::string>(caption.value), "Dobrý den\r\nvšem");
  EXPECT_EQ(std::get<Colour>(std::get<SetProperty>(c.operations[3]).value),
            Colour::FromBgr(0x00FFFF));
  EXPECT_EQ(std::get<AlignValue>(std::get<SetProperty>(c.operations[4]).value), AlignValue::Top);
  const auto style = std::get<FontStyleValue>(std::get<SetProperty>(c.operations[5]).value);
  EXPECT_TRUE(style.bold && style.italic && !style.underline);
  EXPECT_EQ(std::get<FontSpec>(std::get<SetProperty>(c.operations[6]).value).size, 12);
  // The profile's lines come last.
  EXPECT_EQ(std::get<SetProperty>(c.operations[7]).property, "Visible");
  EXPECT_FALSE(std::get<bool>(std::get<SetProperty>(c.operations[7]).value));
  EXPECT_EQ(std::get<int64_t>(std::get<SetProperty>(c.operations[8]).value), 40);
}

TEST(FormsCustomisationTest, AnythingNotAllowedIsSkipped) {
  const std::vector<std::string> lines = {
      "-MainF-",
      "!Evil=TForm;",               // not a registered class
      "!Shell=TProcess;",           // nor this
      "!../x=TPanel;",              // not a component name
      "!Ok=TPanel;../parent",       // nor the parent
      "*InfoL.OnClick=DeleteAll",   // events are not properties that may be set
      "*InfoL.Name=Other",          // nor the name
      "*InfoL.Width=wide",          // not an integer
      "*InfoL.Color=clNothing",     // not a colour
      "*InfoL.Visible=maybe",       // not a boolean
      "*InfoL.Align=alEverywhere",  // not an alignment
      "*Caption=no component",      // no component
      "*1Label.Caption=x",          // not a component name
      "*InfoL.DataSource=a b",      // not a component name
      "random text",
      "",
      "*InfoL.Tag=5",
  };
  const FormCustomisation c = ParseFormCustomisation("MainF", lines, {});
  ASSERT_EQ(c.operations.size(), 1u);
  EXPECT_EQ(std::get<SetProperty>(c.operations[0]).property, "Tag");
  EXPECT_EQ(c.skipped.size(), 14u);
  EXPECT_FALSE(c.has_tip);  // no Tip key: the tip panel is hidden

  const FormCustomisation none = ParseFormCustomisation("OtherF", lines, {});
  EXPECT_TRUE(none.operations.empty());
  EXPECT_FALSE(none.has_tip);
}

TEST(FormsCustomisationTest, AllowTables) {
  EXPECT_EQ(RegisteredClasses().size(), 25u);
  EXPECT_EQ(RegisteredClassKind("TPngBitBtn"), ControlKind::BitButton);
  EXPECT_EQ(RegisteredClassKind("tcxgriddbcardviewrow"), ControlKind::CardViewRow);
  EXPECT_FALSE(RegisteredClassKind("TMemo").has_value());
  EXPECT_EQ(FindAllowedProperty("font.size")->name, "Font.Size");
  EXPECT_FALSE(FindAllowedProperty("Parent").has_value());
  EXPECT_FALSE(FindAllowedProperty("OnClick").has_value());
  EXPECT_EQ(std::get<bool>(*ConvertPropertyValue(PropertyType::Boolean, "1")), true);
  EXPECT_FALSE(ConvertPropertyValue(PropertyType::Integer, "99999999").has_value());
  EXPECT_EQ(std::get<AlignmentValue>(*ConvertPropertyValue(PropertyType::Alignment, "taCenter")),
            AlignmentValue::Center);
  EXPECT_FALSE(ConvertPropertyValue(PropertyType::FontStyle, "[fsBlink]").has_value());
  EXPECT_EQ(std::get<FontStyleValue>(*ConvertPropertyValue(PropertyType::FontStyle, "[]")),
            FontStyleValue{});
}

}  // namespace
}  // namespace mirvo::config
