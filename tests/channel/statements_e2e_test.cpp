// Every statement the client has built in, as the client writes it, sent through the request
// channel to the reference server: the server knows its shape, and the database answers the
// fields the client reads, with rows where the client needs them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "channel/channel_test_support.h"
#include "support/supplier_server.h"
#include "tables/memtable.h"

namespace mirvo::channel::testing {
namespace {

using mirvo::testing::SupplierServer;

struct StatementCase {
  const char* sql;                       // filled in as the client fills it
  std::vector<std::string> fields = {};  // the answer fields the client reads (in any case)
  uint32_t rows = 0;                     // the number of records expected
  // The record to look at: the first one whose field has the value, or the first record.
  std::pair<std::string, std::string> at = {};
  std::vector<std::pair<std::string, std::string>> values = {};  // field → text there
  // Sent with HTTPSUpdate, which answers an empty result on success; otherwise with HTTPSSelect.
  bool update = false;
};

const std::vector<std::string> kStockCheckFields = {
    "Mozno_Objednat", "Hlaseni",  "ZAMEK",         "Vysledek",    "Mnozstvi", "Cena",
    "CenaSDPH",       "MinCena",  "posl_skl_cena", "posl_cena",   "marze",    "id_dokladu",
    "cena_info",      "skl_cena", "datum",         "Mnozstvi_Vse"};
const std::vector<std::string> kLineWriteFields = {"Hlaseni", "Disp_Mnozstvi", "out_mnozstvi"};
const std::vector<std::string> kDeliveryLineFields = {
    "id_adresy", "ID_Odberatele", "Den",   "ID_Linky", "Datum", "UUID_L_PLAN",
    "Nazev",     "DEN_ZKRATKA",   "Jmeno", "TELEFON",  "SPz"};
const std::vector<std::string> kHistoryFields = {
    "ID_Odberatele", "ID_Objednavky", "ID_Zbozi", "Datum", "ks", "Cena"};
const std::vector<std::string> kInvoiceFields = {"ID_Odberatele",  "K_UHRADE",
                                                 "ZBYVA_DOPLATIT", "DATUM_SPLATNOSTI",
                                                 "DATUM_UHRADY",   "datum_vystaveni"};
// What the order header dialog takes from the customer list (those that the statement selects).
const std::vector<std::string> kCustomerFields = {"ID_Odberatele", "Nazev", "Jmeno", "Ulice",
                                                  "PSC",           "Mesto", "ico",   "DIC",
                                                  "Tel1",          "Tel2",  "Fax",   "kategorie"};
std::vector<std::string> With(std::vector<std::string> fields, std::vector<std::string> more) {
  fields.insert(fields.end(), more.begin(), more.end());
  return fields;
}
const std::string kLocked =
    "Objednávku již není možné upravit, byla na serveru uzamčena pro změny.";

// In the order they run: the line writes change the stock that later statements see.
const StatementCase kCases[] = {
    // Online queries: prices, stock, order lines, delivery lines, the order lock, stock levels.
    {.sql = "select * from SP_GET_MIRVO_CENY('FIRMA-1001') order by id_zbozi asc",
     .fields = {"ID_Zbozi", "Cena", "Barva"},
     .rows = 4,
     .values = {{"ID_Zbozi", "8590001"}, {"Cena", "129,9"}, {"Barva", "clYellow"}}},
    {.sql = "select cast(id_zbozi as varchar(30)) as id_zbozi, cast(cena as numeric(15,2)) as "
            "cena, cast(BARVA_POZADI as varchar(15)) as Barva_pozadi from SP_MIRVO_CENY('1001')",
     .fields = {"ID_Zbozi", "Cena", "Barva_pozadi"},
     .rows = 3,
     .at = {"ID_Zbozi", "8590003"},
     .values = {{"Cena", "2490"}, {"Barva_pozadi", "$00FF00"}}},
    // 40 hammers in stock, 5 held by another order; the customer's agreed price is locked.
    {.sql = "select * from SP_GET_ONLINE_STAV('Z-8590001', 'FIRMA-1001', 'DOC-E2E', "
            "'LINE-E2E-1', '14.12.2026', '1', 'dealer1')",
     .fields = kStockCheckFields,
     .rows = 1,
     .values = {{"Mozno_Objednat", "1"},
                {"Hlaseni", ""},
                {"ZAMEK", "1"},
                {"Vysledek", "1"},
                {"Mnozstvi", "35"},
                {"Cena", "129,9"},
                {"CenaSDPH", "157,18"},
                {"MinCena", "110"},
                {"posl_cena", "129,9"},
                {"id_dokladu", "OBJ-1"},
                {"Mnozstvi_Vse", "52"}}},
    {.sql = "select * from SP_GET_ONLINE_STAV('Z-8590004', '', 'DOC-E2E', 'LINE-E2E-2', "
            "'14.12.2026', '0', '1002')",
     .fields = kStockCheckFields,
     .rows = 1,
     .values = {{"Mozno_Objednat", "1"}, {"ZAMEK", "0"}, {"Vysledek", "3"}, {"Cena", "500"}}},
    {.sql = "select * from SP_GET_ONLINE_STAV('Z-8590001', 'FIRMA-1001', 'DOC-ZAMCENA', "
            "'LINE-Z9', '14.12.2026', '1', 'dealer1')",
     .fields = kStockCheckFields,
     .rows = 1,
     .values = {{"Mozno_Objednat", "0"}, {"Hlaseni", kLocked}}},
    // 3 drills in stock, 1 held by another order: 2 of the 5 are taken and none is left. The
    // same line sent again replaces itself; 0 removes it.
    {.sql = "select * from SP_MIRVO_POLOZKA('dealer1', '1', 'DOC-E2E', 'LINE-E2E-3', 1, "
            "'Z-8590003', '5', '2490')",
     .fields = kLineWriteFields,
     .rows = 1,
     .values = {{"Hlaseni", ""}, {"out_mnozstvi", "2"}, {"Disp_Mnozstvi", "0"}}},
    {.sql = "select * from SP_MIRVO_POLOZKA('dealer1', '1', 'DOC-E2E', 'LINE-E2E-3', 1, "
            "'Z-8590003', '1', '2490')",
     .fields = kLineWriteFields,
     .rows = 1,
     .values = {{"out_mnozstvi", "1"}, {"Disp_Mnozstvi", "1"}}},
    {.sql = "select * from SP_MIRVO_POLOZKA('dealer1', '1', 'DOC-E2E', 'LINE-E2E-3', 1, "
            "'Z-8590003', '0', '2490')",
     .fields = kLineWriteFields,
     .rows = 1,
     .values = {{"out_mnozstvi", "0"}, {"Disp_Mnozstvi", "2"}}},
    {.sql = "select * from SP_MIRVO_POLOZKA('1001', '0', 'DOC-ZAMCENA', 'LINE-E2E-4', 3, "
            "'Z-8590002', '1', '15.5')",
     .fields = kLineWriteFields,
     .rows = 1,
     .values = {{"Hlaseni", kLocked}}},
    // Two weeks of a Monday run for address A1 and a Thursday run for A1 and A2.
    {.sql = "select * from SP_GET_MIRVO_LINKY('FIRMA-1001')",
     .fields = kDeliveryLineFields,
     .rows = 6,
     .at = {"ID_Linky", "L-BRNO-PO"},
     .values = {{"id_adresy", "A1"},
                {"ID_Odberatele", "1001"},
                {"Den", "1"},
                {"DEN_ZKRATKA", "Po"},
                {"Jmeno", "Petr Svoboda"},
                {"SPz", "6B2 1234"}}},
    {.sql = "select * from SP_MIRVO_JE_ZAMKLA ('DOC-ZAMCENA')",
     .fields = {"Je_Zamkla"},
     .rows = 1,
     .values = {{"Je_Zamkla", "1"}}},
    {.sql = "select * from SP_MIRVO_JE_ZAMKLA ('DOC-E2E')",
     .fields = {"Je_Zamkla"},
     .rows = 1,
     .values = {{"Je_Zamkla", "0"}}},
    {.sql = "select c.id_zbozi, sc.mnozstvi - (SELECT SDS.SUMA FROM "
            "SUMA_DOKLAD_STAV(SC.UUID_ZBOZI, 'OBP', 058) SDS) as Mnozstvi from skladove_ceny sc "
            "join ciszbozi c on c.uuid = sc.uuid_zbozi where sc.id_sklad = 1 and "
            "c.mirvo_export = '1'",
     .fields = {"ID_ZBOZI", "Mnozstvi"},
     .rows = 3,
     .at = {"ID_ZBOZI", "8590001"},
     .values = {{"Mnozstvi", "35"}}},
    {.sql = "select * from SP_BRENA_GET_HISTO_P('1001','A1',null)",
     .fields = kHistoryFields,
     .rows = 2,
     .values = {{"ID_Zbozi", "8590001"}, {"Datum", "5.3.2024"}, {"ks", "4"}, {"Cena", "129,9"}}},
    {.sql = "select * from SP_BRENA_GET_HISTO_P('1001',null,null)",
     .fields = kHistoryFields,
     .rows = 3,
     .at = {"ID_Zbozi", "8590003"},
     .values = {{"ID_Objednavky", "OBJ-2"}}},

    // Invoices and information of a dealer's customer.
    {.sql = "select * from SP_MIRVO_DEALER_VFA('FIRMA-1001')",
     .fields = kInvoiceFields,
     .rows = 3,
     .at = {"ZBYVA_DOPLATIT", "1210"},
     .values = {{"DATUM_SPLATNOSTI", "16.5.2024"}, {"DATUM_UHRADY", ""}}},
    {.sql = "select * from SP_MIRVO_INFO('FIRMA-1001','A2')",
     .fields = {"POLOZKA", "HODNOTA"},
     .rows = 5,
     .at = {"POLOZKA", "Dodací adresa"},
     .values = {{"HODNOTA", "Skladová 4, 619 00 Brno"}}},
    {.sql = "select * from SP_MIRVO_INFO('FIRMA-1001',null)",
     .fields = {"POLOZKA", "HODNOTA"},
     .rows = 4},

    // Orders created online, eleven and ten arguments; the note keeps its line break.
    {.sql = "execute procedure SP_MIRVO_NOVA_OBJ('dealer1', '1', 'DOC-E2E', 'FIRMA-1001', 'A1', "
            "'L-BRNO-PO-2026-12-14', '14.12.2026', '40', '2', 'Zavolat\r\npředem', '0')",
     .update = true},
    {.sql = "execute procedure SP_MIRVO_NOVA_OBJ('MirvoKlient', '0', 'DOC-E2E-2', 'FIRMA-1002', "
            "'B1', '', '16.12.2026', '40', '3', '')",
     .update = true},

    // The usage log, statistics, points, and the dealer's customer data.
    {.sql = "insert into log (ID_Zakaznika, Akce, Verze) values ('1001', 1, '2.761')",
     .update = true},
    {.sql = "select ID_Objednavky, ID_Odberatele, Datum, Cas, Celkem, Jmeno, Nazev, Mesto, "
            "Poznamka from Objednavka where ID_Odberatele='1001' order by datum",
     .fields = {"ID_Objednavky", "ID_Odberatele", "Datum", "Cas", "Celkem", "Jmeno", "Nazev",
                "Mesto", "Poznamka"},
     .rows = 2,
     .values = {{"ID_Objednavky", "OBJ-1"}, {"Datum", "5.3.2024"}, {"Celkem", "674,6"}}},
    {.sql = "select ID_Objednavky, ID_Odberatele, Datum, Cas, Celkem, Jmeno, Nazev, Mesto, "
            "Poznamka from Objednavka where Dealer='dealer1' order by datum",
     .fields = {"ID_Objednavky", "Datum", "Celkem"},
     .rows = 3},
    {.sql = "select Cast(Datum as Date) as Datum, ID_Objednavky, Text, PocetBodu from Body where "
            "ID_Odberatele='1001' order by datum",
     .fields = {"Datum", "ID_Objednavky", "Text", "PocetBodu"},
     .rows = 2,
     .values = {{"Datum", "5.3.2024"}, {"PocetBodu", "15"}}},
    {.sql = "select Cast(Datum as Date) as Datum, Kod_Adresy, Text, PocetBodu from Body where "
            "ID_Odberatele='1001' and Jmeno='novak'",
     .fields = {"Datum", "Kod_Adresy", "Text", "PocetBodu"},
     .rows = 2},
    {.sql = "select ID_Odberatele, Nazev, Jmeno, Ulice, Ulice2, PSC, Mesto, ICO, DIC, Tel1, Tel2, "
            "Fax, Email, WWW, PoziceCeniku as Kategorie,(select first 1 a.id_adresy from adresy "
            "a where a.id_odberatele = o.id_odberatele) as kod_adresy from odberatel o",
     .fields = With(kCustomerFields, {"Ulice2", "kod_adresy"}),
     .rows = 2,
     .at = {"ID_Odberatele", "1001"},
     .values = {{"Ulice2", "vjezd ze dvora"}, {"kategorie", "1"}, {"kod_adresy", "A1"}}},
    // The variant with points and Ulice2 groups by 14 of its 15 columns, which Firebird refuses
    // whatever the tables hold; the variants without Ulice2 are complete.
    {.sql = "select ID_Odberatele, Nazev, Jmeno, Ulice, PSC, Mesto, ICO, DIC, Tel1, Tel2, Fax, "
            "Email, WWW, PoziceCeniku as Kategorie from odberatel",
     .fields = kCustomerFields,
     .rows = 2},
    {.sql = "select o.ID_Odberatele, o.Nazev, o.Jmeno, o.Ulice, o.PSC, o.Mesto, o.ICO, o.DIC, "
            "o.Tel1, o.Tel2, o.Fax, o.Email, o.WWW, o.PoziceCeniku as Kategorie, "
            "sum(b.PocetBodu) as Body from odberatel o left outer join Body b on "
            "o.id_odberatele = b.id_odberatele group by 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, "
            "13, 14",
     .fields = With(kCustomerFields, {"Body"}),
     .rows = 2,
     .at = {"ID_Odberatele", "1001"},
     .values = {{"Body", "5"}}},
    {.sql = "select * from vfa", .fields = kInvoiceFields, .rows = 4},
    // A dealer's note sent back (the field names as the notes table has them).
    {.sql = "insert into Poznamky(ID_POZNAMKY, ID_ODBERATELE, DATUM, CAS, POZNAMKA) values "
            "('N-E2E', '1001', '13.12.2026', '9:05', 'Vrata ''B''¶zadem')",
     .update = true},
    {.sql = "select ID_Poznamky, ID_Odberatele, Datum, Cas, Poznamka, 0 as Added from Poznamky",
     .fields = {"ID_Poznamky", "ID_Odberatele", "Datum", "Cas", "Poznamka", "Added"},
     .rows = 2,
     .at = {"ID_Poznamky", "N-E2E"},
     .values = {{"Datum", "13.12.2026"}, {"Poznamka", "Vrata 'B'¶zadem"}}},
};

// The record the case looks at; -1 when there is none.
int RowOf(const tables::MemTable& table, const StatementCase& c) {
  if (table.TotalRowCount() == 0) return -1;
  if (c.at.first.empty()) return 0;
  const int field = table.FieldIndex(c.at.first);
  for (uint32_t row = 0; field >= 0 && row < table.TotalRowCount(); ++row)
    if (table.TextAt(row, field) == c.at.second) return static_cast<int>(row);
  return -1;
}

class BuiltInStatements : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new SupplierServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    h.Configure({"HTTPSServer=" + server_->base_url(), "Jmeno=" + server_->user(),
                 "Heslo=" + server_->password(), "FBUser=" + server_->fb_user(),
                 "FBPwd=" + server_->fb_password()});
    h.Setup("CAFile", server_->ca_file().string());
  }

  // The server logs one line per request: the last one says why a statement failed.
  static std::string LastLogLine() {
    std::string log = server_->Log();
    while (!log.empty() && log.back() == '\n') log.pop_back();
    return log.substr(log.rfind('\n') + 1);
  }

  static SupplierServer* server_;
  ChannelHarness h;
};
SupplierServer* BuiltInStatements::server_ = nullptr;

TEST_F(BuiltInStatements, AnswerTheFieldsTheClientReads) {
  for (const StatementCase& c : kCases) {
    SCOPED_TRACE(c.sql);
    if (c.update) {
      EXPECT_EQ(h.Channel().HTTPSUpdate(c.sql), "") << LastLogLine();
      continue;
    }
    tables::MemTable table;
    if (!h.Channel().HTTPSSelect(table, c.sql)) {
      ADD_FAILURE() << "refused; the server's last log line: " << LastLogLine();
      continue;
    }
    for (const std::string& field : c.fields)
      EXPECT_GE(table.FieldIndex(field), 0) << "no field " << field;
    EXPECT_EQ(table.TotalRowCount(), c.rows);
    if (c.values.empty()) continue;
    const int row = RowOf(table, c);
    if (row < 0) {
      ADD_FAILURE() << "no record with " << c.at.first << " " << c.at.second;
      continue;
    }
    for (const auto& [field, text] : c.values) {
      const int index = table.FieldIndex(field);
      EXPECT_EQ(index >= 0 ? table.TextAt(static_cast<uint32_t>(row), index) : "(no field)", text)
          << field;
    }
  }
}

}  // namespace
}  // namespace mirvo::channel::testing
