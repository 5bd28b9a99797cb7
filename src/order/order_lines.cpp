/*
 * Classifies and finds the lines of the open order `Obj` by their field values. ObjFields resolves
 * the field positions once, and every reader here takes it with the table and a physical row. A
 * field missing from the table has the position -1. Packaging ties lines together through
 * `ID_Obalu`: a packaged item (`Obal` set) and its packaging lines (`Obal` empty) share one group
 * number. A lookup by `EAN` tells them apart by `Obal`.
 */
#include "order/order_lines.h"

#include <algorithm>

namespace mirvo::order {

ObjFields::ObjFields(const tables::MemTable& obj)
    : ean(obj.FieldIndex("EAN")),
      nazev(obj.FieldIndex("Nazev")),
      skupina(obj.FieldIndex("Skupina")),
      baleni(obj.FieldIndex("Baleni")),
      dph(obj.FieldIndex("DPH")),
      cena(obj.FieldIndex("Cena")),
      sdph(obj.FieldIndex("SDPH")),
      obr(obj.FieldIndex("OBR")),
      obr_name(obj.FieldIndex("ObrName")),
      ks(obj.FieldIndex("ks")),
      mj(obj.FieldIndex("MJ")),
      ne_sleva(obj.FieldIndex("NeSleva")),
      pol_poznamka(obj.FieldIndex("PolPoznamka")),
      cena_e(obj.FieldIndex("CenaE")),
      cena_s(obj.FieldIndex("CenaS")),
      id(obj.FieldIndex("ID")),
      obal(obj.FieldIndex("Obal")),
      id_obalu(obj.FieldIndex("ID_Obalu")),
      odmena(obj.FieldIndex("Odmena")),
      puv_cena(obj.FieldIndex("PuvCena")),
      n_cena(obj.FieldIndex("NCena")),
      index(obj.FieldIndex("Index")),
      skladem(obj.FieldIndex("Skladem")),
      je_obal(obj.FieldIndex("JeObal")),
      zvlastni_soucet(obj.FieldIndex("ZvlastniSoucet")),
      text1(obj.FieldIndex("Text1")),
      prirazka(obj.FieldIndex("Prirazka")),
      proc_sleva(obj.FieldIndex("ProcSleva")),
      cena_cenik(obj.FieldIndex("CenaCenik")),
      uuid(obj.FieldIndex("UUID_DOKLAD_X_ZBOZI")),
      rozdil_ceny(obj.FieldIndex("RozdilCeny")),
      typ_zmeny_ceny(obj.FieldIndex("TypZmenyCeny")),
      zisk(obj.FieldIndex("Zisk")) {}

// A name is skipped unless both tables have the field, so the pairs can be fewer than
// kCopiedFields but keep its order.
std::vector<std::pair<int, int>> CopiedFieldPairs(const tables::MemTable& data,
                                                  const tables::MemTable& obj) {
  std::vector<std::pair<int, int>> pairs;
  pairs.reserve(kCopiedFields.size());
  for (std::string_view name : kCopiedFields) {
    const int from = data.FieldIndex(name);
    const int to = obj.FieldIndex(name);
    if (from >= 0 && to >= 0) pairs.emplace_back(from, to);
  }
  return pairs;
}

std::optional<int64_t> PackagingGroup(const tables::MemTable& obj, const ObjFields& f,
                                      uint32_t row) {
  // A null or absent `ID_Obalu` means no group. A value such as 2.7 is cut to 2.
  if (f.id_obalu < 0 || obj.IsNullAt(row, f.id_obalu)) return std::nullopt;
  const auto group = static_cast<int64_t>(obj.NumberAt(row, f.id_obalu));
  // Group numbers start at 1, so 0 also reads as no group.
  if (group == 0) return std::nullopt;
  return group;
}

namespace {

bool HasPackagingDefinition(const tables::MemTable& obj, const ObjFields& f, uint32_t row) {
  return f.obal >= 0 && !obj.RawTextAt(row, f.obal).empty();
}

// A line with a group number but no `Obal` is a packaging line. A packaged item keeps its `Obal`,
// so it is not counted here.
bool IsPackagingLine(const tables::MemTable& obj, const ObjFields& f, uint32_t row) {
  return !HasPackagingDefinition(obj, f, row) && PackagingGroup(obj, f, row).has_value();
}

}  // namespace

LineKind KindOfLine(const tables::MemTable& obj, const ObjFields& f, uint32_t row) {
  // Checked before packaging, so a reward with `Obal` or `ID_Obalu` set is still a Reward.
  if (f.odmena >= 0 && obj.NumberAt(row, f.odmena) == 1) return LineKind::Reward;
  if (HasPackagingDefinition(obj, f, row)) return LineKind::Packaged;
  if (PackagingGroup(obj, f, row)) return LineKind::Packaging;
  return LineKind::Item;
}

std::optional<uint32_t> FindItemLine(const tables::MemTable& obj, const ObjFields& f,
                                     std::string_view ean) {
  if (f.ean < 0) return std::nullopt;
  // A packaged item counts as an item line here; only packaging lines are skipped.
  for (uint32_t row : obj.OrderedRows()) {
    if (obj.RawTextAt(row, f.ean) == ean && !IsPackagingLine(obj, f, row)) return row;
  }
  return std::nullopt;
}

std::optional<uint32_t> FindPackagingLine(const tables::MemTable& obj, const ObjFields& f,
                                          std::string_view ean, int64_t group) {
  if (f.ean < 0) return std::nullopt;
  for (uint32_t row : obj.OrderedRows()) {
    // Lines with `Obal` are skipped, so the packaged item of the same group never matches.
    if (obj.RawTextAt(row, f.ean) != ean || HasPackagingDefinition(obj, f, row)) continue;
    if (PackagingGroup(obj, f, row) == group) return row;
  }
  return std::nullopt;
}

int64_t NextPackagingGroup(const tables::MemTable& obj, const ObjFields& f) {
  int64_t highest = 0;
  // Walks every physical row up to TotalRowCount, not only OrderedRows. With groups 1 and 3 the
  // result is 4; with none it is 1.
  for (uint32_t row = 0; row < obj.TotalRowCount(); ++row) {
    if (auto group = PackagingGroup(obj, f, row)) highest = std::max(highest, *group);
  }
  return highest + 1;
}

std::vector<uint32_t> LinesOfGroup(const tables::MemTable& obj, const ObjFields& f, int64_t group) {
  std::vector<uint32_t> rows;
  for (uint32_t row : obj.OrderedRows()) {
    // Both the packaged item and its packaging lines carry the group, so both are collected.
    if (PackagingGroup(obj, f, row) == group) rows.push_back(row);
  }
  return rows;
}

}  // namespace mirvo::order
