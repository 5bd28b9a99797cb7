// Loading the price list: `LoadSideTables` (price lines, band lines, picture index, side tables)
// and `LoadPriceList` (one `Data` record per valid price-list line), `RepriceFromBands` when the
// price band changes, and `BuildCustomerPrices` for a downloaded price table.
//
// Files read, all relative to the program folder (names resolved without regard to case):
//   Data/z.dez       SecureFile text file (compressed container, Windows-1250, CR LF lines, no
//                    header). For a language other than "CZ", Data/z_<code>.dez when it exists.
//                    One item per line, columns separated by "¶" (byte 0xB6), numbered from 1,
//                    missing trailing columns read as empty; the columns and how each becomes
//                    a `Data` field are the table kColumnRules in price_list_loader.cpp.
//   Data/p.dez       SecureFile text file (compressed), one line per price-list line in the same
//                    order. Dealer: band prices separated by "¶" (column n = band n). Klient: the
//                    whole line is the customer's price.
//   Data/cenyL.dez   SecureFile text file (compressed), "code=price[;colour]" lines sorted by code;
//                    read when customer prices are on.
//   Data/stavy.dez   table file (compressed), fields ID_ZBOZI, Mnozstvi; used only when it is
//                    newer than z.dez.
//   mirvo.rel        table file, ID_Zbozi -> NewID (program folder, not Data/).
//   Data/priraz_cl.dez  table file, ID_Odberatele, ID_Zbozi, Prirazka; with `Prirazky` on.
//                    The item dialog writes it (order/item_dialog_surcharges.h).
//   Data/<MinOdberOdbSoubor>  table file, one record per price line, one column per customer;
//                    with `MinOdberOdbZvlast` on. The name must be a plain name.
//   Data/mnslevy.dez, Data/Varianty.dez, Data/dp.dez  table files when their keys are on.
//   Data/prilohy.dez table file of attachments (EAN, TYP, Pocet, and Poradi/Prvni/Posledni that
//                    loading fills in); with `Prilohy` on.
//   Data/Rozvozy.dez, Data/Linky.dez  run conditions and delivery lines (table files).
//   Data/MinCeny.dez customers' minimum prices (table file); with `KontrolaMinCenyOdb` on.
//   Data/pol.dez     order history lines (table file); with `HistorieObjednavek` on.
//   Data/odb.dez     the dealer's customers (table file); role Dealer.
//   Data/ZpUhrady.dez  payment methods (table file); with `ExtraZUKlient` on.
//   <picture folder>/*  every file: lower-case name and last-write time (DOS date-time).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/field_expression.h"
#include "catalog/price_tables.h"
#include "config/modes.h"
#include "securefile/securefile.h"
#include "text/messages.h"
#include "text/result.h"
#include "text/user_prompts.h"

namespace mirvo::config {
class ProgramFolder;
class SupplierConfig;
class CustomerProfile;
}  // namespace mirvo::config

namespace mirvo::catalog {

namespace fs = std::filesystem;

// Everything the conversion of a price-list line depends on, decided before loading from the
// supplier configuration, the customer profile, the local settings and the selected customer.
struct PriceListSettings {
  config::Role role = config::Role::Klient;
  std::string language_code = "CZ";  // upper case
  std::chrono::year_month_day today{};
  bool vat_applies = true;        // `MenaDPH` not "0" (Dealer: and the customer's `DPH` not "0")
  double customer_discount = 0;   // `CustomerDiscount` in percent
  double mena_kurz = 1;           // `MenaKurz`
  int sdph_round_type = 0;        // `CenaSDPHZaokrSmer`
  int sdph_round_places = 2;      // `CenaSDPHZaokrMist`
  int price_band = 1;             // `PriceBand`, 1-based
  bool customer_prices = false;   // use Data/cenyL.dez
  bool offline_fallback = false;  // `OffLineCenyIC` and the last online price download failed
  // Pictures.
  bool pictures_off = false;               // the user's `ObrazkyZakaz`
  fs::path picture_folder;                 // absolute; empty = no picture index
  int64_t parovani_obrazku = 0;            // `ParovaniObrazku`
  std::string picture_extension = ".jpg";  // "." + `TypObrazku`
  // Surcharges (`Prirazky`) and the customer they are looked up for (empty for a Klient).
  bool surcharges = false;
  std::string customer_id;
  // The per-customer column file (`MinOdberOdbZvlast`, `MinOdberOdbSoubor`, `MinOdberOdbID`,
  // `MinOdberOdbField`).
  bool min_column = false;
  std::string min_column_file;
  std::string min_column_customer;
  std::string min_column_field = "ID";
  // Variant rights (`PravaVariant`, `PravaVariantFieldID`, `SchovatVarianty`).
  bool prava_variant = false;
  std::string prava_variant_field = "ID_VARIANTY";
  std::string hidden_variants;
  // Side tables switched on by the supplier.
  bool varianty = false;          // `Varianty`
  bool mnozstevni_slevy = false;  // `MnozstevniSlevy`
  bool dlouhe_popisky = false;    // `DlouhePopisky`
  // Configured columns (`Fields`).
  std::vector<ComputedField> computed_fields;
  // The customer whose rows the side tables keep (payment methods, history, minimum prices): the
  // selected customer for a Dealer, the settings file's `Odberatel` `ID` for a Klient.
  std::string current_customer_id;
  // A Dealer's current delivery address (`OdbID_Adresy`): LoadSideTables writes it into the
  // current customer's `ID_Adresy` in OdbData; empty leaves the file's value.
  std::string current_address_id;
  // The customer's visibility codes for hidden items (`ZobrazitPolozkyOdberateli`, Part of the
  // catalogue filter).
  std::string visibility_codes;
  // Attachments, delivery runs and lines.
  bool prilohy = false;                // `Prilohy`
  bool rozvozy = false;                // `Rozvozy`
  bool online_delivery_lines = false;  // `OnLineZavozoveLinky`
  bool vyber_adresy_okno = false;      // `VyberAdresyOkno`
  bool vyber_trasy_rozvozu = false;    // `VyberTrasyRozvozu`
  // Minimum prices per customer (`KontrolaMinCenyOdb`).
  bool min_prices = false;
  // Order history: `HistorieObjednavek` on and the profile's `ZakazatHistoriiObjednavek` not "1".
  bool order_history = false;
  // Payment methods: `ExtraZUKlient`; for a Klient with `ZUzCenikuKlient` they come from the
  // profile's `ExtraZUKod` / `ExtraZUText` (";"-separated, read in parallel).
  bool extra_zu = false;
  bool zu_from_profile = false;
  std::string extra_zu_codes;
  std::string extra_zu_texts;
  std::string extra_zu_order = "poradi;nazev_zu";  // `ExtraZUOrder`
};

// The settings for a Klient from the supplier configuration and the customer profile (the
// profile's overrides applied); the caller adds today, the language, the picture folder, the
// pictures-off switch, the offline-fallback state and the own customer id.
PriceListSettings KlientPriceListSettings(const config::SupplierConfig& supplier,
                                          const config::CustomerProfile& profile);

// The settings for a Dealer working for the customer `customer_id` of `OdbData` (loaded by
// LoadSideTables) in the price band `price_band` (the order's `OdbCena`). The customer's record
// gives the discount (`Sleva`), the VAT switch (`DPH` "0" = without VAT), customer prices
// (`CenyVDB` = 1, or the supplier's `Dealer_OnlineCeny`), the column of the per-customer file
// (`MinOdberOdbID`) and, with `SkrytPolozkyOdberateli` on, the visibility codes. Without such a
// record the customer's values are empty (no discount, VAT as the supplier says). The caller adds
// the same things as for a Klient.
PriceListSettings DealerPriceListSettings(const config::SupplierConfig& supplier,
                                          const config::CustomerProfile& profile,
                                          const tables::MemTable& odb_data,
                                          std::string_view customer_id, int price_band);

// `PriceBand` of a Klient: the n of the first `Cenik`n in the supplier's price list names whose
// value + ".cen" equals the profile's price list name (see the implementation for the rest).
int KlientPriceBand(const config::SupplierConfig& supplier, std::string_view cenik);

// `ComputedFields` from the `Fields` section for the role; with VAT off the `SDPH` and `DPH`
// entries count as hidden.
std::vector<ComputedField> ComputedFieldsFromConfig(const config::SupplierConfig& supplier,
                                                    config::Role role, bool vat_applies);

// The picture file of an item, in lower case (the one spelling the picture folder, its
// thumbnails and the download lists use): with `ParovaniObrazku` 0 the item code (a reward
// item's without one leading "[" and one trailing "]") plus `extension` (".jpg"), else the
// item's `ObrName`. Empty when there is no name. Not yet checked as a plain name: callers that
// touch the disk pass it through the path guard.
std::string PictureFileName(int64_t parovani_obrazku, std::string_view extension,
                            std::string_view code, bool reward, std::string_view obr_name);
// The same for physical row `row` of `Data` (its `EAN`, `Odmena` and `ObrName`).
std::string PictureFileNameOf(const PriceListSettings& settings, const tables::MemTable& data,
                              uint32_t row);

// The in-memory lists the loading keeps until the next load.
struct PriceListState {
  std::vector<std::string> price_lines;          // `PriceLines` (expired lines removed by loading)
  std::vector<std::string> band_lines;           // `BandLines` (kept aligned with PriceLines)
  std::vector<std::string> picture_states;       // `PictureStates`: state + "¶" per record
  std::vector<std::string> picture_file_index;   // `PictureFileIndex`: "name=dos", sorted by name
  std::vector<std::string> customer_prices;      // `CustomerPrices`: "code=price[;colour]"
  std::vector<std::string> min_quantity_column;  // `MinQuantityColumn`
  bool min_column_enabled = false;               // the per-customer column file exists
  bool stock_from_file = false;                  // ks came from Data/stavy.dez
  bool data_loaded = false;
  int64_t local_picture_count = 0;
  int64_t record_count = 0;
  // What LoadSideTables found in the side tables.
  fs::path price_list_file;                 // z.dez or the language's file that was read
  bool price_list_unreadable = false;       // that file exists and did not open
  bool quantity_discounts_present = false;  // SlevaData has a record
  bool attachments_present = false;         // PrilohyData has a record
  bool runs_present = false;                // RozvozyData has a record
  bool delivery_lines_present = false;      // LinkyData loaded with records: prepare the runs
  bool min_prices_checked = false;          // minimum prices on and MinCeny.dez loaded
  bool customer_panel_visible = true;       // false when odb.dez did not load
  bool history_sums_valid = false;          // the history sums of `Data` are current
  std::string order_address_id;             // `ID_Adresy` of the current customer in OdbData
                                            // (after current_address_id was stored in it)
  // The rows of PrilohyData per item code, in index order (the views `ObrazkyData` and
  // `SouboryData` pick theirs by TYP).
  std::unordered_map<std::string, std::vector<uint32_t>> attachment_rows;
};

// Progress: the status text (already looked up), position and total.
using ProgressCallback =
    std::function<void(std::string_view status, int64_t position, int64_t total)>;

struct PriceListContext {
  PriceListContext(const securefile::SecureFiles& files_in, const config::ProgramFolder& folder_in,
                   const text::MessageCatalogue& messages_in, text::UserPrompts& prompts_in)
      : files(files_in), folder(folder_in), messages(messages_in), prompts(prompts_in) {}
  const securefile::SecureFiles& files;
  const config::ProgramFolder& folder;
  const text::MessageCatalogue& messages;
  text::UserPrompts& prompts;
  PriceListSettings settings;
  ProgressCallback progress;  // may be empty
  // A line for the error log (a failure the program survives); may be empty.
  std::function<void(std::string_view)> error_log;
  // Diagnostic mode: a decrypted copy of every price-list file read; may be empty.
  std::function<void(const fs::path&, const std::vector<std::string>&)> dump_list;
};

// `CreatePriceTables`: defines `Data`, `Obj`, `VazbaData`, `PrirazkyData` and loads mirvo.rel
// and Data/priraz_cl.dez when they exist.
void CreatePriceTables(const PriceListContext& context, PriceTables& tables);

// `LoadSideTables`: PriceLines (z.dez or the language's file), BandLines (p.dez), the picture
// index, VarData, SlevaData (or deletes Data/mnslevy.dez), PrilohyData with its numbering,
// RozvozyData and LinkyData, MinCenyData, the order history, OdbData (Dealer), ZUData,
// PoznamkyTable, and whether the per-customer column file is enabled. Messages go to the
// prompts; a side table that exists but does not open gives "Chyba při otevírání dat." unless
// its own message is given below.
void LoadSideTables(const PriceListContext& context, PriceTables& tables, PriceListState& state);

// `ObrazkyData` (TYP 0 or 1: further pictures) and `SouboryData` (TYP 2: files) of one item: the
// rows of PrilohyData with that `EAN`, in index order.
enum class AttachmentKind { Pictures, Files };
std::vector<uint32_t> AttachmentRows(const PriceTables& tables, const PriceListState& state,
                                     std::string_view ean, AttachmentKind kind);

// `LoadOrderHistory`: with the order history on and Data/pol.dez present, a Dealer's file goes
// into PolVseData and is filtered for the current customer, a Klient's goes into PolData.
void LoadOrderHistory(const PriceListContext& context, PriceTables& tables, PriceListState& state);

// `FilterHistoryForCustomer`: PolData becomes a copy (fields and rows) of the PolVseData rows of
// the current customer. False, with "Chyba při filtrování záznamů historie.", when it fails;
// false without a message when PolVseData is empty.
bool FilterHistoryForCustomer(const PriceListContext& context, PriceTables& tables,
                              PriceListState& state);

// The after-post handler of `Data`: a record posted while the price list is loaded and `Data`
// is not inside an update batch (loading, repricing and the history sums post inside one) goes
// to `on_entry` with its `EAN`, `Skupina` and `HObjednat` (the user's entry in the history
// window). `state` must outlive the table's use of the handler.
using HistoryEntryHandler =
    std::function<void(std::string_view ean, std::string_view group, std::string_view quantity)>;
void InstallDataAfterPost(PriceTables& tables, const PriceListState& state,
                          HistoryEntryHandler on_entry);

// How a `LoadPriceList` ended.
enum class LoadOutcome {
  Loaded,     // every line converted: "Data načtena." was shown
  BadDate,    // a validity date did not parse: the walk stopped, the line was reported
  BadNumber,  // a strict column did not convert: the walk stopped, reported as an error
};
struct LoadResult {
  LoadOutcome outcome = LoadOutcome::Loaded;
  std::string message;  // the text shown for BadDate / BadNumber
  int64_t records = 0;
};

// `LoadPriceList`: rebuilds `Data` from PriceLines and the side lists. The records loaded before
// a fault stay; a fault is shown to the user as an error and "Data načtena." is not shown.
LoadResult LoadPriceList(const PriceListContext& context, PriceTables& tables,
                         PriceListState& state);

// Validity of a price-list line on `today`: columns 10 and 11 ("d.M.yyyy", empty = open).
enum class LineValidity { Valid, Expired, BadDate };
LineValidity IsLineValid(std::string_view line, std::chrono::year_month_day today);

// `RepriceFromBands`: new prices from BandLines for the current `PriceBand`, in place. Records
// whose Index has no band line keep their price. The order revalidation and the online price
// path belong to their callers.
void RepriceFromBands(const PriceListContext& context, PriceTables& tables,
                      const PriceListState& state);

// `BuildCustomerPrices`: loads the price table `file` into `CenyData` (only the customer's
// records when `filtered`) and merges "ID_Zbozi=Cena[;Barva_pozadi]" into `list` (a later
// record of the same item replaces the earlier value). False, with the "CenyOzOffLine" message,
// when the file does not exist; false with "ErrorData" when it does not load. The caller sorts
// the list and saves it as Data/cenyL.dez.
bool BuildCustomerPrices(const PriceListContext& context, PriceTables& tables, const fs::path& file,
                         bool filtered, std::vector<std::string>& list);

}  // namespace mirvo::catalog
