// What an order line is: the four kinds of lines of `Obj`, the 36 fields an item line copies
// from its price-list row, and small readers of a line that the order's actions share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/memtable.h"

namespace mirvo::order {

// The kinds of lines of the open order.
//   Item        an ordinary price-list item: `Obal` and `ID_Obalu` empty;
//   Packaged    an item with packaging: `Obal` holds its packaging definition and `ID_Obalu` the
//               group number it shares with its packaging lines;
//   Packaging   a line made by UpdatePackagingLines: `Obal` empty, `ID_Obalu` the item's group;
//   Reward      `Odmena` = 1, an item bought with points.
// A reward is recognised first, whatever its packaging fields hold.
enum class LineKind { Item, Packaged, Packaging, Reward };

// The fields copied from the price-list row into an item line, by name and in this order; names
// are matched without regard to case (`obr` is `OBR`, `Nesleva` is `NeSleva`, `TEXT1` is
// `Text1`), and each value is copied as text.
inline constexpr std::array<std::string_view, 36> kCopiedFields = {"EAN",
                                                                   "Nazev",
                                                                   "Skupina",
                                                                   "Baleni",
                                                                   "DPH",
                                                                   "obr",
                                                                   "ObrName",
                                                                   "Poznamka",
                                                                   "Body",
                                                                   "Obal",
                                                                   "ID",
                                                                   "Odmena",
                                                                   "Index",
                                                                   "MJ",
                                                                   "PuvCena",
                                                                   "Nesleva",
                                                                   "JeObal",
                                                                   "ZvlastniSoucet",
                                                                   "NewID",
                                                                   "NCena",
                                                                   "Filtr2",
                                                                   "Neobjednat",
                                                                   "Rozbalit",
                                                                   "Neslevit",
                                                                   "TEXT1",
                                                                   "TEXT2",
                                                                   "TEXT3",
                                                                   "INT1",
                                                                   "INT2",
                                                                   "FLOAT1",
                                                                   "FLOAT2",
                                                                   "ID_Rozvozu",
                                                                   "Paleta",
                                                                   "MinObjMnozstvi",
                                                                   "MinimalniCena",
                                                                   "MaximalniCena"};

// The unit price after the customer's discount: `Cena` × (1 − (1 − `NeSleva`) × discount / 100).
inline double DiscountedPrice(double price, double ne_sleva, double discount_percent) {
  return price * (1 - (1 - ne_sleva) * discount_percent / 100);
}

// Field positions of `Obj` that the order's actions use, resolved by name (-1 when the table has
// no such field: `RozdilCeny` and `TypZmenyCeny` exist only when the order added them).
struct ObjFields {
  explicit ObjFields(const tables::MemTable& obj);

  int ean, nazev, skupina, baleni, dph, cena, sdph, obr, obr_name, ks, mj, ne_sleva;
  int pol_poznamka, cena_e, cena_s, id, obal, id_obalu, odmena, puv_cena, n_cena, index;
  int skladem, je_obal, zvlastni_soucet, text1, prirazka, proc_sleva, cena_cenik, uuid;
  int rozdil_ceny, typ_zmeny_ceny, zisk;
};

// Pairs of (`Data` field, `Obj` field) of kCopiedFields that both tables have, in list order.
std::vector<std::pair<int, int>> CopiedFieldPairs(const tables::MemTable& data,
                                                  const tables::MemTable& obj);

// A line's packaging group (`ID_Obalu`); nullopt when it is empty (null or 0: group numbers start
// at 1).
std::optional<int64_t> PackagingGroup(const tables::MemTable& obj, const ObjFields& f,
                                      uint32_t row);
LineKind KindOfLine(const tables::MemTable& obj, const ObjFields& f, uint32_t row);

// The item line of an item code: the first line in table order with this `EAN` that is not a
// packaging line. (A packaging item that also sits in the order as another item's packaging is
// not "already ordered" by that.)
std::optional<uint32_t> FindItemLine(const tables::MemTable& obj, const ObjFields& f,
                                     std::string_view ean);

// The packaging line of a group: `EAN` and `ID_Obalu` equal, `Obal` empty.
std::optional<uint32_t> FindPackagingLine(const tables::MemTable& obj, const ObjFields& f,
                                          std::string_view ean, int64_t group);

// 1 + the highest `ID_Obalu` of the order.
int64_t NextPackagingGroup(const tables::MemTable& obj, const ObjFields& f);

// The physical rows of the lines of a packaging group, in table order.
std::vector<uint32_t> LinesOfGroup(const tables::MemTable& obj, const ObjFields& f, int64_t group);

}  // namespace mirvo::order
