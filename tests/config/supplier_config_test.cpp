/*
 * Tests for the supplier configuration and the start-up decisions built on it. Covered: loading
 * c.dez or c.des through a cipher, case-insensitive and typed lookups, FTP and SMTP defaults, and
 * precedence among supplier values, the customer profile and local mirvo.ini overrides. Also
 * derived program values, filters, version and price-list checks, one-time messages, the leaflet
 * catalogue, price levels, and the whole ProcessDIniFile run. FromLines and ProfileFrom build
 * objects straight from in-memory lines, so most cases need neither files nor a cipher. kToday
 * fixes the date, so every date decision is repeatable.
 */
#include "config/supplier_config.h"

#include <gtest/gtest.h>

#include "config/customer_profile.h"
#include "config/program_folder.h"
#include "config/settings_file.h"
#include "config_test_support.h"
#include "support/fake_prompts.h"

namespace mirvo::config {
namespace {

using mirvo::testing::FakePrompts;
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using std::chrono::year_month_day;
using testing::SavePlainList;
using testing::SaveZipList;
using testing::ScopedEnv;
using testing::TempDir;
using testing::TestCipher;
using testing::WriteFile;

// Today is fixed at 15 June 2024; all validity and expiry cases are measured against it.
constexpr year_month_day kToday{year(2024), month(6), day(15)};

SupplierConfig FromLines(std::vector<std::string> lines) {
  SupplierConfig config;
  config.LoadFromList(tables::TINIStringList(std::move(lines)));
  return config;
}

CustomerProfile ProfileFrom(std::vector<std::string> lines) {
  CustomerProfile profile;
  profile.LoadFromList(tables::TINIStringList(std::move(lines)));
  return profile;
}

TEST(SupplierConfigTest, LoadsCDezElseCDesElseNothing) {
  TempDir dir;
  const ProgramFolder folder(dir.path());
  SupplierConfig config;
  // With neither file present, Load fails and Loaded stays false.
  const Status none = config.Load(TestCipher(), folder);
  EXPECT_FALSE(none.ok());
  EXPECT_FALSE(config.Loaded());

  SavePlainList(dir / "data" / "c.des", {"[Klient]", "Zdroj=des"});
  ASSERT_TRUE(config.Load(TestCipher(), folder).ok());
  EXPECT_EQ(config.Klient("Zdroj"), "des");
  EXPECT_EQ(config.Source(), dir / "data" / "c.des");

  // The upper-case C.DEZ is still found, and a valid c.dez is preferred over c.des.
  SaveZipList(dir / "data" / "C.DEZ", {"[Klient]", "Zdroj=dez"});
  ASSERT_TRUE(config.Load(TestCipher(), folder).ok());
  EXPECT_EQ(config.Klient("Zdroj"), "dez");

  // A c.dez that fails its check falls back to c.des.
  WriteFile(dir / "data" / "C.DEZ", "damaged");
  ASSERT_TRUE(config.Load(TestCipher(), folder).ok());
  EXPECT_EQ(config.Klient("Zdroj"), "des");
}

TEST(SupplierConfigTest, SectionsAndKeysIgnoreCase) {
  const SupplierConfig c = FromLines(
      {"[klient]", "IDFIRMY=7", "Barva=clRed", "Sleva=2,5", "Od=1.2.2024", "Font=Arial;11",
       "[Klient]", "Second=x", "[*Akce jaro]", "PlatnostDo=1.1.2030", "[FTP]", "Server=srv"});
  EXPECT_EQ(c.Klient("IDfirmy"), "7");
  EXPECT_EQ(c.Value("KLIENT", "idfirmy"), "7");
  // Only the first section named klient, matched without case, is read, so keys of the second
  // [Klient] are invisible.
  EXPECT_EQ(c.Klient("Second"), "");  // the first section of a name counts
  // clRed becomes the colour whose BGR value is 0x0000FF, with red in the low byte.
  EXPECT_EQ(c.ColourValue("Klient", "Barva"), Colour::FromBgr(0x0000FF));
  // A comma is accepted as the decimal separator: "2,5" gives 2.5.
  EXPECT_DOUBLE_EQ(c.KlientDecimal("Sleva"), 2.5);
  EXPECT_EQ(c.KlientInteger("Missing", 9), 9);
  // Dates are day.month.year, so "1.2.2024" is 1 February 2024.
  EXPECT_EQ(c.Date("Klient", "Od"), year_month_day(year(2024), month(2), day(1)));
  // A font is written "name;size", and "Arial;11" gives size 11.
  EXPECT_EQ(c.Font("Klient", "Font", FontSpec{}).size, 11);
  // Sections whose names start with '*' are leaflets. They are listed without the star and found
  // without regard to case.
  EXPECT_EQ(c.LeafletNames(), std::vector<std::string>{"Akce jaro"});
  EXPECT_EQ(c.Leaflet("akce JARO").Values("PlatnostDo"), "1.1.2030");
  EXPECT_TRUE(c.Section("NoSuchSection").Empty());
}

TEST(SupplierConfigTest, FtpDefaultsAndCommandLineServer) {
  // The variable is unset so that FBPwd falls back to the built-in password.
  ScopedEnv fb("MIRVO_FB_PASSWORD", std::nullopt);
  struct Case {
    std::vector<std::string> ftp;
    std::string https;
  };
  const Case cases[] = {
      {{"Server=shop.example"}, "https://shop.example/mirvo"},
      {{"Server=shop.example/mirvo"}, "https://shop.example/mirvo"},
      {{"Server=https://shop.example/"}, "https://shop.example/mirvo"},
      {{"Server=x", "HTTPSServer=https://other/api"}, "https://other/api"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = {"[FTP]"};
    lines.insert(lines.end(), c.ftp.begin(), c.ftp.end());
    SupplierConfig config = FromLines(lines);
    config.FillDefaults("mirvo", std::nullopt);
    EXPECT_EQ(config.Value("FTP", "HTTPSServer"), c.https);
    EXPECT_EQ(config.Value("FTP", "DefaultServer"), c.https);
    EXPECT_EQ(config.Value("FTP", "FBUser"), "sysdba");
    EXPECT_EQ(config.Value("FTP", "FBPwd"), kBuiltInFBPassword);
    EXPECT_EQ(config.Value("FTP", "DB"), kDefaultDatabase);
  }
  // The environment variable replaces the built-in password, while an FBUser already given is
  // kept.
  ScopedEnv fb_set("MIRVO_FB_PASSWORD", "fromenv");
  SupplierConfig config = FromLines({"[FTP]", "Server=s", "FBUser=me", "[SMTP]", "SMTP=mail.s"});
  const auto no_file = [](const fs::path&) { return false; };
  // A server from the command line goes into HTTPSServer, but DefaultServer is still derived from
  // Server. no_file says the argument is not a file, and the SMTP host is copied into
  // DefaultSMTPServer.
  config.FillDefaults("MIRVO", std::string("https://test/mirvo"), no_file);
  EXPECT_EQ(config.Value("FTP", "FBUser"), "me");
  EXPECT_EQ(config.Value("FTP", "FBPwd"), "fromenv");
  EXPECT_EQ(config.Value("FTP", "HTTPSServer"), "https://test/mirvo");
  EXPECT_EQ(config.Value("FTP", "DefaultServer"), "https://s/mirvo");
  EXPECT_EQ(config.Value("SMTP", "DefaultSMTPServer"), "mail.s");

  // Not for "/DES", an order file, or another executable name.
  const auto is_file = [](const fs::path& p) { return p == "order.obj"; };
  EXPECT_FALSE(CommandLineServer("mirvo", std::string("/des"), is_file).has_value());
  EXPECT_FALSE(CommandLineServer("mirvo", std::string("order.obj"), is_file).has_value());
  EXPECT_FALSE(CommandLineServer("mirvo2", std::string("https://x"), is_file).has_value());
  EXPECT_FALSE(CommandLineServer("mirvo", std::nullopt, is_file).has_value());
  EXPECT_EQ(CommandLineServer("Mirvo", std::string("https://x"), is_file), "https://x");
}

TEST(SupplierConfigTest, Precedence) {
  const SupplierConfig supplier = FromLines(
      {"[Klient]", "GridFont=Arial;9", "ObjBarva=clRed", "DealerMaxSleva=10", "MinOdberNasobek=0",
       "ZiskBezObalu=1", "ZobrazSkladCenu=", "ICBarvit=2", "OtherKey=supplier", "MenaKurz=1",
       "[FTP]", "HTTPSServer=https://sup/mirvo", "[SMTP]", "SMTP=mail.sup"});
  const CustomerProfile profile =
      ProfileFrom({"GridFont=Tahoma;12", "ObjBarva=", "DealerMaxSleva=15", "MinOdberNasobek=1",
                   "ZiskBezObalu=0", "ZobrazSkladCenu=1", "PodbarvitICCeny=1", "OtherKey=profile",
                   "MenaKurz=25"});
  struct Case {
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"GridFont", "Tahoma;12"},    // profile wins
      {"ObjBarva", "clRed"},        // empty profile value: supplier
      {"DealerMaxSleva", "15"},     // profile wins
      {"MenaKurz", "25"},           // profile wins
      {"MinOdberNasobek", "1"},     // either "1"
      {"ZiskBezObalu", "1"},        // either "1"
      {"ZiskZCeleCenyBezDPH", ""},  // neither
      {"ZobrazSkladCenu", "1"},     // supplier empty: profile
      {"ICBarvit", "2"},            // supplier set: supplier
      {"OtherKey", "supplier"},     // not an override key
      {"gridfont", "Tahoma;12"},    // names ignore case
  };
  for (const auto& c : cases)
    EXPECT_EQ(EffectiveKlientValue(c.key, supplier, profile), c.expected) << c.key;
  // With no supplier ICBarvit, the profile's PodbarvitICCeny supplies the value, though the key
  // names differ.
  EXPECT_EQ(EffectiveKlientValue("ICBarvit", FromLines({}), profile), "1");

  TempDir dir;
  SettingsFile ini(dir / "mirvo.ini");
  // Without local settings, the supplier's HTTPSServer and SMTP values are used.
  EXPECT_EQ(EffectiveHttpsServer(ini, supplier), "https://sup/mirvo");
  EXPECT_EQ(EffectiveSmtpServer(ini, supplier), "mail.sup");
  ASSERT_TRUE(ini.WriteString("Setup", "Server", "https://local/mirvo").ok());
  ASSERT_TRUE(ini.WriteString("Setup", "SMTPServer", "mail.local").ok());
  // Setup/Server and Setup/SMTPServer in mirvo.ini take precedence; ApplyLocalServerOverrides then
  // writes them into a copy of the configuration.
  EXPECT_EQ(EffectiveHttpsServer(ini, supplier), "https://local/mirvo");
  EXPECT_EQ(EffectiveSmtpServer(ini, supplier), "mail.local");
  SupplierConfig applied = supplier;
  ApplyLocalServerOverrides(ini, applied);
  EXPECT_EQ(applied.Value("FTP", "HTTPSServer"), "https://local/mirvo");
  EXPECT_EQ(applied.Value("SMTP", "SMTP"), "mail.local");

  // Transport: the profile's own section replaces the supplier's.
  const SupplierConfig with_transport = FromLines({"[Doprava]", "DopravaCena=100"});
  EXPECT_EQ(TransportLines(with_transport, ProfileFrom({})),
            std::vector<std::string>{"DopravaCena=100"});
  EXPECT_EQ(TransportLines(with_transport, ProfileFrom({"[Doprava]", "DopravaCena=50"})),
            std::vector<std::string>{"DopravaCena=50"});
}

TEST(SupplierConfigTest, ProgramValues) {
  struct Case {
    const char* typ;
    const char* extension;
  };
  // An empty or path-like TypObrazku ("../x", "a/b") falls back to .jpg. A leading dot is
  // accepted, and "jpeg2000" comes out as ".jpeg2".
  const Case cases[] = {{"", ".jpg"},     {"png", ".png"},  {"jpeg2000", ".jpeg2"},
                        {".gif", ".gif"}, {"../x", ".jpg"}, {"a/b", ".jpg"}};
  for (const auto& c : cases) {
    const auto v = DecideProgramValues(FromLines({"[Klient]", std::string("TypObrazku=") + c.typ}),
                                       ProfileFrom({}), false);
    EXPECT_EQ(v.picture_extension, c.extension) << c.typ;
  }
  const SupplierConfig supplier = FromLines(
      {"[Klient]", "Dealer=2", "ParovaniObrazku=3", "NeprebarvitNuloveStavy=1", "OblibenePolozky=1",
       "DealerMaxSleva=12,5", "AktualniVerze=2.8", "[BodovySystem]", "BodovySystem=1"});
  // Dealer=2 still means the dealer role, and NeprebarvitNuloveStavy=1 turns zero-stock colouring
  // off.
  auto v = DecideProgramValues(supplier, ProfileFrom({}), false);
  EXPECT_EQ(v.role, Role::Dealer);
  EXPECT_TRUE(v.points_system);
  EXPECT_EQ(v.parovani_obrazku, 3);
  EXPECT_FALSE(v.colour_zero_stock);
  EXPECT_TRUE(v.favourites);
  EXPECT_DOUBLE_EQ(v.dealer_max_sleva, 12.5);
  EXPECT_DOUBLE_EQ(v.current_version, 2.8);
  // A newer version is announced only when the server's AktualniVerze is greater than the running
  // one: 2.8 beats 2.761, but not 2.8 itself.
  EXPECT_TRUE(NewVersionAvailable(v, 2.761));
  EXPECT_FALSE(NewVersionAvailable(v, 2.8));
  // In browse-only mode favourites are off, and the profile's DealerMaxSleva of 20 overrides the
  // supplier's 12.5.
  v = DecideProgramValues(supplier, ProfileFrom({"DealerMaxSleva=20"}), true);
  EXPECT_FALSE(v.favourites);  // not in browse-only mode
  EXPECT_DOUBLE_EQ(v.dealer_max_sleva, 20);
  // A non-numeric Dealer gives the Klient role, and an unreadable version becomes -1, which never
  // counts as newer.
  v = DecideProgramValues(FromLines({"[Klient]", "Dealer=abc", "AktualniVerze=x"}), ProfileFrom({}),
                          false);
  EXPECT_EQ(v.role, Role::Klient);
  EXPECT_DOUBLE_EQ(v.current_version, -1);
  EXPECT_FALSE(NewVersionAvailable(v, 1));
}

TEST(SupplierConfigTest, SearchFilters) {
  // Each filter is "caption¶field¶kind". FiltrPocet=9 still yields six filters, so Filtr7 is
  // dropped, and filters[5] comes from Filtr6.
  SupplierConfig nine = FromLines(
      {"[Klient]", "FiltrPocet=9", "Filtr1=Kód¶EAN¶2", "Filtr6=Šestý¶Text1¶1", "Filtr7=Sedmý¶X¶1"});
  const auto filters = SearchFilters(nine);
  ASSERT_EQ(filters.size(), 6u);
  EXPECT_EQ(filters[0].caption, "Kód");
  EXPECT_EQ(filters[0].field, "EAN");
  EXPECT_EQ(filters[0].kind, 2);
  EXPECT_EQ(filters[5].caption, "Šestý");

  // An empty, zero, non-numeric or negative count yields the two default filters, and these are
  // also written back into the configuration.
  for (const char* count : {"", "0", "x", "-3"}) {
    SupplierConfig none = FromLines({"[Klient]", std::string("FiltrPocet=") + count});
    const auto defaults = SearchFilters(none);
    ASSERT_EQ(defaults.size(), 2u) << count;
    EXPECT_EQ(defaults[0].caption, "Název");
    EXPECT_EQ(defaults[0].field, "Nazev");
    EXPECT_EQ(defaults[0].kind, 1);
    EXPECT_EQ(defaults[1].field, "EAN");
    EXPECT_EQ(defaults[1].kind, 2);
    EXPECT_EQ(none.Klient("Filtr1"), "Název¶Nazev¶1");  // written into the configuration
  }
}

TEST(SupplierConfigTest, MinimumVersion) {
  text::MessageCatalogue messages;
  struct Case {
    const char* minimum;
    double running;
    bool too_old;
  };
  // Comma and point both work. 2,7614 is not too old for 2.761 but 2,7615 is, as if the minimum
  // were rounded to three decimals. An empty minimum acts as 1.0, and nonsense never blocks.
  const Case cases[] = {
      {"2,7614", 2.761, false}, {"2.7614", 2.761, false}, {"2,7615", 2.761, true},
      {"2.7615", 2.761, true},  {"", 0.9, true},          {"", 1.0, false},
      {"nonsense", 1.0, false}, {"3", 2.999, true},
  };
  for (const auto& c : cases) {
    const auto check = CheckMinimumVersion(
        FromLines({"[Klient]", std::string("MinimalniVerze=") + c.minimum}), c.running, messages);
    EXPECT_EQ(check.too_old, c.too_old) << c.minimum << " vs " << c.running;
  }
  const auto check =
      CheckMinimumVersion(FromLines({"[Klient]", "MinimalniVerze=2.8"}), 2.761, messages);
  // The default message shows the minimum with three decimals, "2.800", and breaks its lines with
  // a lone "\r".
  EXPECT_EQ(check.message,
            "Na serveru je nová verze programu, která vyžaduje verzi klienta alespoň 2.800 .\r"
            "Vaše verze je 2.761. Stáhněte si prosím novou verzi, jinak nebudete moci odesílat "
            "objednávky.");
  // In a supplier's own text the two %s take the minimum and the running version, %d stays as it
  // is, and '~' becomes "\r\n".
  const auto own = CheckMinimumVersion(
      FromLines({"[Klient]", "MinimalniVerze=2.8", "MinimalniVerzeHlaska=Min %s, máte %s %d~!"}),
      2.761, messages);
  EXPECT_EQ(own.message, "Min 2.800, máte 2.761 %d\r\n!");
}

TEST(SupplierConfigTest, OneTimeMessage) {
  TempDir dir;
  SettingsFile ini(dir / "mirvo.ini");
  FakePrompts prompts;
  // The '~' becomes CRLF when shown. The raw text is saved as Odberatel/Hlaska, which is how a
  // later call knows it was already shown.
  const SupplierConfig config = FromLines({"[Klient]", "Hlaska=Vánoční~provoz"});
  // Without mirvo.ini (first run) nothing is shown.
  EXPECT_FALSE(ShowOneTimeMessage(config, ini, prompts, kToday));
  ASSERT_TRUE(ini.WriteString("Setup", "Verze", "2.761").ok());
  EXPECT_TRUE(ShowOneTimeMessage(config, ini, prompts, kToday));
  EXPECT_FALSE(ShowOneTimeMessage(config, ini, prompts, kToday));  // shown once
  EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"Vánoční\r\nprovoz"});
  EXPECT_EQ(ini.ReadString("Odberatel", "Hlaska"), "Vánoční~provoz");

  struct Case {
    const char* valid_to;
    bool shown;
  };
  // An empty or unreadable HlaskaPlatnaDo still shows the message, and so does a date equal to
  // today, but not the day before. Each case uses new text so the once-only rule does not
  // interfere.
  const Case cases[] = {{"", true}, {"nonsense", true}, {"15.6.2024", true}, {"14.6.2024", false}};
  int n = 0;
  for (const auto& c : cases) {
    const SupplierConfig next = FromLines({"[Klient]", "Hlaska=Zpráva " + std::to_string(++n),
                                           std::string("HlaskaPlatnaDo=") + c.valid_to});
    EXPECT_EQ(ShowOneTimeMessage(next, ini, prompts, kToday), c.shown) << c.valid_to;
  }
}

TEST(SupplierConfigTest, LeafletCatalogue) {
  TempDir dir;
  // letaky.ini is opened with mode 0644 rather than the private default.
  SettingsFile letaky(dir / "letaky.ini", 0644);
  ASSERT_TRUE(letaky.WriteString("Stará akce", "RDir", "stara").ok());
  // Jarní akce is still valid and is added without its LDir. Prošlá has expired and is skipped.
  // Stará akce already exists: it keeps RDir and only gains the missing PocetStran, without being
  // reported as new. The name containing ']' is skipped, and an empty PlatnostDo means no expiry.
  const SupplierConfig config =
      FromLines({"[*Jarní akce]", "PlatnostDo=30.6.2024", "LDir=/letaky/jaro", "RDir=jaro",
                 "PocetStran=2", "[*Prošlá]", "PlatnostDo=1.1.2024", "RDir=x", "[*Stará akce]",
                 "PlatnostDo=", "PocetStran=1", "[*Zlá]akce]", "RDir=y", "[Klient]", "X=1"});
  const auto added = UpdateLeafletCatalogue(config, letaky, kToday);
  EXPECT_EQ(added, std::vector<std::string>{"Jarní akce"});
  EXPECT_EQ(letaky.ReadSection("Jarní akce"),
            (std::vector<std::string>{"PlatnostDo=30.6.2024", "RDir=jaro", "PocetStran=2"}));
  EXPECT_FALSE(letaky.SectionExists("Prošlá"));
  EXPECT_EQ(letaky.ReadString("Stará akce", "PocetStran"), "1");
  EXPECT_EQ(letaky.ReadString("Stará akce", "RDir"), "stara");
  EXPECT_EQ(NewLeafletsMessage(added),
            "Na serveru jsou k dispozici tyto nové akce nebo letáky: \r\r  Jarní akce\r\rMůžete si "
            "je stáhnout a prohlédnout pomocí položky Akce a letáky v menu Objednávka.");
  // Leaflets already in the catalogue are not reported again.
  EXPECT_TRUE(UpdateLeafletCatalogue(config, letaky, kToday).empty());
}

TEST(SupplierConfigTest, PriceListCheckAtStart) {
  const auto date = [](int d, int m) {
    return year_month_day(year(2024), month(static_cast<unsigned>(m)),
                          day(static_cast<unsigned>(d)));
  };
  struct Case {
    const char* validity;
    const char* value;
    std::optional<year_month_day> file_date;
    const char* minimum;
    bool start;
    const char* passed;
  };
  const Case cases[] = {
      // Due when file date + validity − 1 is not after today.
      {"7", "1¶0¶0¶0¶0", date(9, 6), "", true, "1¶0¶0¶0¶0"},
      {"7", "1¶0¶0¶0¶0", date(10, 6), "", false, "0¶0¶0¶0¶0"},
      {"1", "1¶0¶0¶0¶0", date(15, 6), "", true, "1¶0¶0¶0¶0"},
      {"0", "1¶0¶0¶0¶0", date(1, 1), "", false, "0¶0¶0¶0¶0"},
      {"x", "1¶0¶0¶0¶0", date(1, 1), "", false, "0¶0¶0¶0¶0"},
      {"7", "1¶0¶0¶0¶0", std::nullopt, "", true, "1¶0¶0¶0¶0"},
      // Other fields ask for work on their own; field 1 is switched off when not due.
      {"7", "1¶2¶0¶0¶0", date(14, 6), "", true, "0¶2¶0¶0¶0"},
      {"7", "0¶0¶1¶0¶0", date(1, 1), "", true, "0¶0¶1¶0¶0"},
      {"7", "0¶0¶0¶0¶1", date(1, 1), "", true, "0¶0¶0¶0¶1"},
      // Upgrade: due when MinimalniVerze is empty or newer than the running version.
      {"7", "0¶0¶0¶1¶0", date(1, 1), "", true, "0¶0¶0¶1¶0"},
      {"7", "0¶0¶0¶1¶0", date(1, 1), "2,9", true, "0¶0¶0¶1¶0"},
      {"7", "0¶0¶0¶1¶0", date(1, 1), "2.7614", false, "0¶0¶0¶0¶0"},
      {"7", "", date(1, 1), "", false, ""},
  };
  for (const auto& c : cases) {
    PriceListCheckInputs in;
    in.aktualizace_ceniku = c.validity;
    in.aktualizace_pri_startu = c.value;
    in.minimalni_verze = c.minimum;
    in.running_version = 2.761;
    in.price_list_date = c.file_date;
    in.today = kToday;
    const auto d = CheckPriceListAtStart(in);
    EXPECT_EQ(d.start_update, c.start) << c.validity << " " << c.value;
    EXPECT_EQ(d.update_value, c.passed) << c.validity << " " << c.value;
  }
  PriceListCheckInputs in;
  in.aktualizace_ceniku = "7";
  in.aktualizace_pri_startu = "1";
  in.price_list_date = date(9, 6);
  in.today = kToday;
  // A one-field value "1" is enough. The diagnostic shows the due date (9 June + 7 − 1) against
  // today.
  EXPECT_EQ(CheckPriceListAtStart(in).diagnostic_text, "15.6.2024<15.6.2024");
}

TEST(SupplierConfigTest, PriceListFileForTheLanguage) {
  TempDir dir;
  const ProgramFolder folder(dir.path());
  fs::create_directories(dir / "Data");
  WriteFile(dir / "Data" / "z.dez", "x");
  // Without a language-specific file every language gets z.dez; once z_EN.dez exists, EN takes it.
  EXPECT_EQ(PriceListFileForCheck(folder, "CZ"), dir / "Data" / "z.dez");
  EXPECT_EQ(PriceListFileForCheck(folder, "EN"), dir / "Data" / "z.dez");
  WriteFile(dir / "Data" / "z_EN.dez", "x");
  EXPECT_EQ(PriceListFileForCheck(folder, "EN"), dir / "Data" / "z_EN.dez");
  const auto in = PriceListCheckInputsFrom(FromLines({"[Klient]", "AktualizaceCeniku=5"}), folder,
                                           "EN", 2.761, Today());
  EXPECT_EQ(in.aktualizace_ceniku, "5");
  EXPECT_EQ(in.price_list_date, Today());
}

TEST(SupplierConfigTest, PriceLevelNames) {
  // Each name is paired with its position. A name equal to the one just before it is dropped, but
  // the count goes on: the second B at 2 is dropped and C gets 3. The B at 4 follows C, so it
  // stays.
  EXPECT_EQ(PriceLevelLines({"A", "B", "B", "C", "B"}),
            (std::vector<std::string>{"A=0", "B=1", "C=3", "B=4"}));
  TempDir dir;
  const ProgramFolder folder(dir.path());
  // Without n.dez the list is empty.
  EXPECT_TRUE(LoadPriceLevelNames(TestCipher(), folder).empty());
  SaveZipList(dir / "Data" / "n.dez", {"Základní", "Velkoobchod"});
  EXPECT_EQ(LoadPriceLevelNames(TestCipher(), folder),
            (std::vector<std::string>{"Základní=0", "Velkoobchod=1"}));
}

// Each test gets a fresh program folder, mirvo.ini and prompt recorder. context is declared last
// because it refers to the members above it, which must be built first.
struct ProcessFixture : ::testing::Test {
  TempDir dir;
  ProgramFolder folder{dir.path()};
  SettingsFile ini{dir / "mirvo.ini"};
  text::MessageCatalogue messages;
  FakePrompts prompts;
  SupplierConfig supplier;
  CustomerProfile profile;
  std::vector<std::string> notes;
  ProcessContext context{TestCipher(), folder, ini, messages, prompts, kToday};
};

TEST_F(ProcessFixture, MissingConfigurationIsReportedAndLeavesDefaults) {
  // Without c.dez the run reports the error once and still leaves default program values.
  const auto outcome = ProcessDIniFile(context, supplier, profile);
  EXPECT_FALSE(outcome.config_loaded);
  EXPECT_EQ(prompts.Messages(),
            std::vector<std::string>{
                "Chyba v konfiguračím souboru dodavatele. Aktualizujte si prosím ceníky."});
  EXPECT_EQ(outcome.values.role, Role::Klient);
  EXPECT_EQ(outcome.values.picture_extension, ".jpg");
}

// The identity change is the profile's: a supplier configuration that does not load does not
// stop it (only the supplier's message for it is missing then).
TEST_F(ProcessFixture, IdentityChangesAlsoWhenTheConfigurationFails) {
  // The NewID in mirvo.adr replaces Odberatel/ID, and the previous ID is kept in OldID.
  ASSERT_TRUE(ini.WriteString("Odberatel", "ID", "100").ok());
  SaveZipList(dir / "mirvo.adr", {"NewID=200"});
  const auto outcome = ProcessDIniFile(context, supplier, profile);
  EXPECT_FALSE(outcome.config_loaded);
  EXPECT_TRUE(outcome.profile_loaded);
  EXPECT_EQ(ini.ReadString("Odberatel", "ID"), "200");
  EXPECT_EQ(ini.ReadString("Odberatel", "OldID"), "100");
  EXPECT_EQ(prompts.Messages(),
            std::vector<std::string>{
                "Chyba v konfiguračím souboru dodavatele. Aktualizujte si prosím ceníky."});
}

TEST_F(ProcessFixture, FullRunForADealer) {
  ASSERT_TRUE(ini.WriteString("Odberatel", "ID", "100").ok());
  SaveZipList(dir / "mirvo.adr", {"NewID=200", "DealerMaxSleva=7"});
  SaveZipList(dir / "Data" / "c.dez",
              {"[FTP]", "Server=srv.example", "[Klient]", "Dealer=1", "Vyvoj=1",
               "NewIDMessage=Vaše nové ID je %s.", "Hlaska=Ahoj", "SmazaniNeplatnychLetaku=1",
               "[*Leták]", "PlatnostDo=", "RDir=l"});
  SaveZipList(dir / "Data" / "n.dez", {"A"});
  int dealer_loads = 0, deletions = 0;
  context.executable_base_name = "mirvo";
  context.diagnostic_note = [&](std::string_view n) { notes.emplace_back(n); };
  // A failing dealer-price load leads to the price-file error message, the second prompt.
  context.load_dealer_prices = [&] {
    ++dealer_loads;
    return false;
  };
  context.delete_expired_leaflets = [&] { ++deletions; };

  const auto outcome = ProcessDIniFile(context, supplier, profile);
  EXPECT_TRUE(outcome.config_loaded);
  EXPECT_TRUE(outcome.profile_loaded);
  EXPECT_EQ(outcome.values.role, Role::Dealer);
  EXPECT_DOUBLE_EQ(outcome.values.dealer_max_sleva, 7);
  EXPECT_EQ(outcome.price_levels, std::vector<std::string>{"A=0"});
  EXPECT_EQ(ini.ReadString("Odberatel", "ID"), "200");
  EXPECT_EQ(ini.ReadString("Odberatel", "OldID"), "100");
  EXPECT_EQ(notes,
            std::vector<std::string>{"ProcessDIniFile.HTTPSServer: https://srv.example/mirvo"});
  EXPECT_TRUE(outcome.dealer_prices_wanted);
  EXPECT_EQ(dealer_loads, 1);
  EXPECT_TRUE(outcome.hlaska_shown);
  EXPECT_TRUE(outcome.delete_expired_leaflets_requested);
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(outcome.new_leaflets, std::vector<std::string>{"Leták"});
  const auto shown = prompts.Messages();
  // Messages come in order: the NewIDMessage with %s filled by the new ID, the price error,
  // Hlaska, then the new-leaflet notice.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], "Vaše nové ID je 200.");
  EXPECT_EQ(shown[1], "Chyba při otevírání souboru s cenami. Stáhněte prosím ceník znovu.");
  EXPECT_EQ(shown[2], "Ahoj");
  EXPECT_EQ(shown[3].rfind("Na serveru jsou k dispozici", 0), 0u);
  EXPECT_TRUE(fs::exists(dir / "letaky.ini"));

  // A second run shows neither the message nor the leaflet again.
  prompts.clear();
  context.load_dealer_prices = [] { return true; };
  // Hlaska is already recorded in mirvo.ini and the leaflet in letaky.ini, so nothing is shown.
  // The succeeding loader sets dealer_prices_loaded.
  const auto again = ProcessDIniFile(context, supplier, profile);
  EXPECT_TRUE(prompts.Messages().empty());
  EXPECT_TRUE(again.dealer_prices_loaded);
}

TEST_F(ProcessFixture, OnlineDealerPricesSkipPDez) {
  SaveZipList(dir / "Data" / "c.dez", {"[Klient]", "Dealer=1", "Dealer_OnlineCeny=1"});
  bool called = false;
  // With Dealer_OnlineCeny=1, dealer prices are not wanted and the loader is never called.
  context.load_dealer_prices = [&] { return called = true; };
  const auto outcome = ProcessDIniFile(context, supplier, profile);
  EXPECT_FALSE(outcome.dealer_prices_wanted);
  EXPECT_FALSE(called);
  EXPECT_TRUE(notes.empty());
}

}  // namespace
}  // namespace mirvo::config
