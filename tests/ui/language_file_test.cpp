// A language file made the way a supplier makes one: INI text in Windows-1250 sealed with
// `mirvoctl seal --zip`, then loaded and applied to a form.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include <filesystem>
#include <sstream>

#include "config/language.h"
#include "mirvoctl/commands.h"
#include "securefile/securefile.h"
#include "text/cp1250.h"
#include "text/files.h"
#include "text/messages.h"
#include "ui/translate_form.h"
#include "support/temp_files.h"

namespace mirvo::ui {
namespace {

namespace fs = std::filesystem;

constexpr char kPassphrase[] = "jazykove soubory";

class LanguageFileTest : public ::testing::Test {
 protected:
  // The readable fixture as the supplier's tool chain would write it: Windows-1250, CR LF.
  fs::path SealFixture() {
    const std::string utf8 =
        text::ReadWholeFile(fs::path(MIRVO_TEST_DATA_DIR) / "english.lng.ini").value();
    std::string crlf;
    for (char c : utf8) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    EXPECT_TRUE(text::WriteFileAtomic(dir_ / "english.txt", text::Utf8ToCp1250(crlf)));
    std::ostringstream out, err;
    const int status = mirvoctl::RunMirvoctl(
        {"--passphrase", kPassphrase, "seal", "--zip", (dir_ / "english.txt").string(),
         (dir_ / "english.lng").string()},
        out, err);
    EXPECT_EQ(status, 0) << err.str();
    return dir_ / "english.lng";
  }

  mirvo::testing::TempDir temp_{"mirvo-lng"};
  const fs::path& dir_ = temp_.path();
};

TEST_F(LanguageFileTest, TranslatesMessageCaptionAndComboItemsButNotKeptCzech) {
  const securefile::SecureFiles files(kPassphrase);
  text::MessageCatalogue catalogue;
  config::LanguageFile language;
  ASSERT_TRUE(language.Load(files, SealFixture(), catalogue).ok());

  // The sealed file's messages are in force (the lookup's own rules are the catalogue's tests).
  EXPECT_EQ(catalogue.LanguageCode(), "EN");
  EXPECT_EQ(catalogue.LookupText("RegText", "- registrovaný zákazník"), "- registered customer");

  QWidget form;
  form.setObjectName(QStringLiteral("TestF"));
  auto* name = new QLabel(QStringLiteral("Název"), &form);
  name->setObjectName(QStringLiteral("NazevL"));
  auto* fixed = new QLabel(QStringLiteral("Pevný popis"), &form);
  fixed->setObjectName(QStringLiteral("PevnyL"));
  MarkKeepCzech(fixed);
  auto* combo = new QComboBox(&form);
  combo->setObjectName(QStringLiteral("ZpusobCB"));
  combo->addItems({QStringLiteral("Hotově"), QStringLiteral("Převodem"), QStringLiteral("Kartou")});

  TranslateForm(&form, language.FormSection("TestF"));

  EXPECT_EQ(form.windowTitle(), QStringLiteral("Order form"));
  EXPECT_EQ(name->text(), QStringLiteral("  Name"));
  EXPECT_EQ(name->toolTip(), QStringLiteral("Name of the item"));
  EXPECT_EQ(fixed->text(), QStringLiteral("Pevný popis"));
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), QStringLiteral("Cash"));
  EXPECT_EQ(combo->itemText(2), QStringLiteral("Card"));
}

TEST_F(LanguageFileTest, MissingOrForeignFileLeavesCzech) {
  const securefile::SecureFiles files(kPassphrase);
  text::MessageCatalogue catalogue;
  config::LanguageFile language;
  EXPECT_FALSE(language.Load(files, dir_ / "missing.lng", catalogue).ok());
  EXPECT_TRUE(catalogue.IsCzech());
  EXPECT_EQ(catalogue.LookupText("RegText", "- registrovaný zákazník"), "- registrovaný zákazník");

  // A file that fails its check (sealed under another passphrase) puts Czech back even after
  // another language was in force.
  const fs::path lng = SealFixture();
  ASSERT_TRUE(language.Load(files, lng, catalogue).ok());
  ASSERT_EQ(catalogue.LookupWord("Vše"), "All");
  const securefile::SecureFiles other("jine heslo");
  EXPECT_FALSE(language.Load(other, lng, catalogue).ok());
  EXPECT_EQ(catalogue.LookupWord("Vše"), "Vše");
  EXPECT_TRUE(catalogue.IsCzech());
}

}  // namespace
}  // namespace mirvo::ui
