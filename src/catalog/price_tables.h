// The memory tables of the main window that the price list owns: `Data` (the price list, 68
// fields in a fixed order), `Obj` (the open order) and the side tables whose fields come from
// the files they are loaded from.
#pragma once

#include <vector>

#include "tables/memtable.h"

namespace mirvo::catalog {

// Field definitions in their fixed order, with kinds and display formats
// (money "#,###,###,##0.00", quantity "#,###,###,##0.###").
const std::vector<tables::FieldDef>& DataFieldDefs();
const std::vector<tables::FieldDef>& ObjFieldDefs();

inline constexpr const char* kMoneyFormat = "#,###,###,##0.00";
inline constexpr const char* kQuantityFormat = "#,###,###,##0.###";

// Positions of the `Data` fields, in the order of DataFieldDefs().
enum DataField : int {
  kEAN,
  kNazev,
  kSkupina,
  kBaleni,
  kDPH,
  kCena,
  kKs,
  kNAZEV_KW,
  kSDPH,
  kOBR,
  kPoznamka,
  kBarvaTextu,
  kBarvaPozadi,
  kPriorita,
  kMJ,
  kObrName,
  kID,
  kDuplicita,
  kIndex,
  kBody,
  kCenaE,
  kCenaS,
  kNeSleva,
  kObal,
  kOdmena,
  kPuvCena,
  kNCena,
  kKW,
  kFiltr,
  kFiltr2,
  kJeObal,
  kNewID,
  kPomCena,
  kPocetVariant,
  kZvlastniSoucet,
  kNeobjednat,
  kRozbalit,
  kNeslevit,
  kZisk,
  kText1,
  kText2,
  kText3,
  kText4,
  kText5,
  kText6,
  kText7,
  kText8,
  kText9,
  kText10,
  kINT1,
  kINT2,
  kFLOAT1,
  kFLOAT2,
  kPrirazka,
  kID_Rozvozu,
  kHMnozstvi,
  kHCena,
  kHPocet,
  kHObjednat,
  kPicData,
  kPicLoaded,
  kMinObjMnozstvi,
  kProcSleva,
  kCenaCenik,
  kPaleta,
  kMinimalniCena,
  kMaximalniCena,
  kVidetPolozkuOdb,
  kDataFieldCount
};

// Every table the price list Part creates. The file-defined ones start without fields and take
// them from their file when loaded; `VazbaData` and `PrirazkyData` are defined by the program.
struct PriceTables {
  tables::MemTable data;            // `Data`
  tables::MemTable obj;             // `Obj`
  tables::MemTable mnozstvi_data;   // `MnozstviData`  Data/stavy.dez
  tables::MemTable ceny_data;       // `CenyData`      Data/ceny.dez or a downloaded price table
  tables::MemTable odb_data;        // `OdbData`       Data/odb.dez
  tables::MemTable pol_data;        // `PolData`       history
  tables::MemTable pol_vse_data;    // `PolVseData`    history
  tables::MemTable vazba_data;      // `VazbaData`     mirvo.rel
  tables::MemTable prirazky_data;   // `PrirazkyData`  Data/priraz_cl.dez
  tables::MemTable prilohy_data;    // `PrilohyData`   Data/prilohy.dez
  tables::MemTable rozvozy_data;    // `RozvozyData`   Data/Rozvozy.dez
  tables::MemTable linky_data;      // `LinkyData`     Data/Linky.dez
  tables::MemTable sleva_data;      // `SlevaData`     Data/mnslevy.dez
  tables::MemTable temp_mt_data;    // `TempMTData`    scratch
  tables::MemTable var_data;        // `VarData`       Data/Varianty.dez
  tables::MemTable poznamky_table;  // `PoznamkyTable` Data/dp.dez
  tables::MemTable zu_data;         // `ZUData`        Data/ZpUhrady.dez
  tables::MemTable min_ceny_data;   // `MinCenyData`   Data/MinCeny.dez
  tables::MemTable min_odb_data;    // `MinOdbData`    Data/ + MinOdberOdbSoubor
};

// The surcharges table file (`PrirazkyData`): read at start, written by the item dialog.
inline constexpr const char* kSurchargeFile = "Data/priraz_cl.dez";

// Gives `Data` and `Obj` their fields (emptying them), and `VazbaData` (`ID_Zbozi`, `NewID`
// text(30)) and `PrirazkyData` (`ID_Odberatele`, `ID_Zbozi` text(30), `Prirazka` money).
void DefinePriceTableFields(PriceTables& tables);
void DefineVazbaFields(tables::MemTable& table);
void DefinePrirazkyFields(tables::MemTable& table);

}  // namespace mirvo::catalog
