// Field sets of `Data` and `Obj` and the program-defined side tables.
#include "catalog/price_tables.h"

#include <string>

namespace mirvo::catalog {
namespace {

using tables::FieldDef;
using tables::FieldType;

// A field of the program's own tables: the name, the type, the size of a text and the display
// format of a number.
FieldDef Field(const char* name, FieldType type, int32_t size = 0, const char* format = "") {
  // Field leaves size 0 and the display format empty unless they are passed. Only Text passes a
  // size, and only Money and Quantity pass a format.
  FieldDef d;
  d.name = name;
  d.type = type;
  d.size = size;
  d.display_format = format;
  return d;
}
FieldDef Text(const char* name, int32_t size) {
  return Field(name, FieldType::String, size);
}
FieldDef Integer(const char* name) {
  return Field(name, FieldType::Integer);
}
FieldDef Money(const char* name) {
  return Field(name, FieldType::Float, 0, kMoneyFormat);
}
FieldDef Quantity(const char* name) {
  return Field(name, FieldType::Float, 0, kQuantityFormat);
}
FieldDef Picture(const char* name) {
  return Field(name, FieldType::Graphic);
}

// Text1..Text10 have the same sizes in both tables.
void AddFreeTexts(std::vector<FieldDef>& defs) {
  // Text1–Text4 hold 40 characters, Text5–Text7 80 and Text8–Text10 100. For i = 0 the name is
  // "Text1" and its size is kSizes[0] = 40.
  static constexpr int32_t kSizes[10] = {40, 40, 40, 40, 80, 80, 80, 100, 100, 100};
  for (int i = 0; i < 10; ++i) {
    const std::string name = "Text" + std::to_string(i + 1);
    defs.push_back(Text(name.c_str(), kSizes[i]));
  }
}

std::vector<FieldDef> MakeDataFields() {
  // The order must match the DataField enum in the header. The 39 fields here take positions 0–38,
  // Text1–Text10 take 39–48 (kText1 = 39), and the 19 appended below take 49–67, for
  // kDataFieldCount = 68.
  std::vector<FieldDef> d = {
      Text("EAN", 35),
      Text("Nazev", 100),
      Text("Skupina", 30),
      Quantity("Baleni"),
      Money("DPH"),
      Money("Cena"),
      Quantity("ks"),
      Text("NAZEV_KW", 301),
      Money("SDPH"),
      Integer("OBR"),
      Text("Poznamka", 4000),
      Text("BarvaTextu", 16),
      Text("BarvaPozadi", 16),
      Integer("Priorita"),
      Text("MJ", 6),
      Text("ObrName", 40),
      Text("ID", 20),
      Integer("Duplicita"),
      Integer("Index"),
      Quantity("Body"),
      Money("CenaE"),
      Money("CenaS"),
      Integer("NeSleva"),
      Text("Obal", 2000),
      Integer("Odmena"),
      Money("PuvCena"),
      Money("NCena"),
      Text("KW", 200),
      Text("Filtr", 20),
      Text("Filtr2", 20),
      Integer("JeObal"),
      Text("NewID", 30),
      Money("PomCena"),
      Integer("PocetVariant"),
      Integer("ZvlastniSoucet"),
      Integer("Neobjednat"),
      Integer("Rozbalit"),
      Integer("Neslevit"),
      Money("Zisk"),
  };
  // The free texts must come between the two blocks so that Text1 lands at kText1.
  AddFreeTexts(d);
  // Elements of a std::initializer_list are const, so each one is copied into f and then moved
  // into the vector.
  for (FieldDef f :
       {Integer("INT1"), Integer("INT2"), Money("FLOAT1"), Money("FLOAT2"), Money("Prirazka"),
        Text("ID_Rozvozu", 4), Quantity("HMnozstvi"), Quantity("HCena"), Quantity("HPocet"),
        Quantity("HObjednat"), Picture("PicData"), Text("PicLoaded", 1), Quantity("MinObjMnozstvi"),
        Quantity("ProcSleva"), Quantity("CenaCenik"), Quantity("Paleta"), Money("MinimalniCena"),
        Money("MaximalniCena"), Text("VidetPolozkuOdb", 40)}) {
    d.push_back(std::move(f));
  }
  return d;
}

std::vector<FieldDef> MakeObjFields() {
  // In `Obj`, SDPH is Calculated, while in `Data` it is a plain money field. Field takes no kind,
  // so the definition is built and changed before the list.
  FieldDef sdph = Money("SDPH");
  sdph.kind = tables::FieldKind::Calculated;
  // `Obj` has 41 fields here, then the 10 free texts, then 15 more, 66 in all. Fields shared with
  // `Data` sit at other positions and can differ in size (MJ is text(10) here and text(6) in
  // `Data`).
  std::vector<FieldDef> d = {
      Text("EAN", 35),
      Text("Nazev", 100),
      Text("Skupina", 30),
      Quantity("Baleni"),
      Money("DPH"),
      Money("Cena"),
      sdph,
      Integer("OBR"),
      Text("ObrName", 40),
      Quantity("ks"),
      Text("MJ", 10),
      Money("CenaZ"),
      Money("Sleva"),
      Integer("NeSleva"),
      Text("PlatnostOd", 15),
      Text("PlatnostDo", 15),
      Text("PolPoznamka", 100),
      Quantity("Body"),
      Money("CenaE"),
      Money("CenaS"),
      Text("ID", 20),
      Text("Obal", 2000),
      Integer("ID_Obalu"),
      Integer("Odmena"),
      Money("PuvCena"),
      Money("NCena"),
      Integer("Index"),
      Text("Filtr2", 20),
      Quantity("Skladem"),
      Integer("JeObal"),
      Text("NewID", 30),
      Money("PomCena"),
      Integer("ZvlastniSoucet"),
      Text("Poznamka", 4000),
      Text("EAN_Hlavni", 20),
      Text("V1", 100),
      Text("V2", 100),
      Integer("Neobjednat"),
      Integer("Rozbalit"),
      Integer("Neslevit"),
      Money("Zisk"),
  };
  AddFreeTexts(d);
  for (FieldDef f : {Integer("INT1"), Integer("INT2"), Money("FLOAT1"), Money("FLOAT2"),
                     Money("Prirazka"), Text("Neaktualizovat", 1), Money("CenaPredPrirazkou"),
                     Text("ID_Rozvozu", 4), Quantity("MinObjMnozstvi"), Quantity("ProcSleva"),
                     Quantity("CenaCenik"), Text("UUID_DOKLAD_X_ZBOZI", 22), Quantity("Paleta"),
                     Money("MinimalniCena"), Money("MaximalniCena")}) {
    d.push_back(std::move(f));
  }
  return d;
}

}  // namespace

const std::vector<FieldDef>& DataFieldDefs() {
  // The list is built on the first call only, and the static initialization is thread-safe. The
  // returned reference stays valid for the rest of the run.
  static const std::vector<FieldDef> defs = MakeDataFields();
  return defs;
}

const std::vector<FieldDef>& ObjFieldDefs() {
  static const std::vector<FieldDef> defs = MakeObjFields();
  return defs;
}

void DefineVazbaFields(tables::MemTable& table) {
  // Clearing first means a second call does not add the fields twice. AddFields' result is
  // discarded.
  table.ClearFields();
  (void)table.AddFields({Text("ID_Zbozi", 30), Text("NewID", 30)});
}

void DefinePrirazkyFields(tables::MemTable& table) {
  table.ClearFields();
  (void)table.AddFields({Text("ID_Odberatele", 30), Text("ID_Zbozi", 30), Money("Prirazka")});
}

// Only these four tables are given fields. The other members of PriceTables keep whatever fields
// they already have.
void DefinePriceTableFields(PriceTables& t) {
  t.data.ClearFields();
  (void)t.data.AddFields(DataFieldDefs());
  t.obj.ClearFields();
  (void)t.obj.AddFields(ObjFieldDefs());
  DefineVazbaFields(t.vazba_data);
  DefinePrirazkyFields(t.prirazky_data);
}

}  // namespace mirvo::catalog
