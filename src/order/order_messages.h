// The texts the order's actions show: key and Czech default, looked up in the message catalogue
// (a language file may replace each by its key).
#pragma once

#include <string>
#include <string_view>

#include "text/messages.h"

namespace mirvo::order {

struct OrderText {
  std::string_view key;
  std::string_view czech;
};

inline std::string Lookup(const text::MessageCatalogue& messages, const OrderText& text) {
  return messages.LookupText(text.key, text.czech);
}

inline constexpr OrderText kTotalWithoutPack{"TotalWithoutPack", "Součty bez obalů"};
inline constexpr OrderText kTotalWithPack{"TotalWithPack", "Součty s obaly"};
inline constexpr OrderText kZamklaObjInfo{
    "ZamklaObjInfo", "Objednávku již není možné upravit, byla na serveru uzamčena pro změny."};
inline constexpr OrderText kNeniVybranaLinka{
    "NeniVybranaLinka",
    "Nebyla definovaná žádná závotová linka, prosím definujte ji, jinak nebude možné objednávat."};
inline constexpr OrderText kZboziNeniSkladem{"ZboziNeniSkladem",
                                             "Toto zboží není skladem, proto jej nelze objednat !"};
inline constexpr OrderText kNelzeObjedatJenOZ{
    "NelzeObjedatJenOZ", "Tuto položku lze objednat pouze přes obchodního zástupce."};
inline constexpr OrderText kGoodsInOrderB{"GoodsInOrderB",
                                          "Zboží s tímto kódem máte již v objednávce (množství"};
inline constexpr OrderText kGoodsInOrderD1{"GoodsInOrderD1",
                                           "Pokud si přejete změnit počet kusů, zvolte ANO."};
inline constexpr OrderText kGoodsInOrderD2{
    "GoodsInOrderD2", "Pokud chcete přidat další položku se stejným kódem, klepněte na NE."};
inline constexpr OrderText kGoodsInOrderD3{"GoodsInOrderD3",
                                           "Zvolte ZRUŠIT pro návrat beze změny."};
inline constexpr OrderText kGoodsInOrderA{"GoodsInOrderA", "Přejete si změnit počet kusů?"};
inline constexpr OrderText kChangeAmount{"ChangeAmount", "Upravit množství"};
inline constexpr OrderText kZadaneMnozstviNeniSkladem{
    "ZadaneMnozstviNeniSkladem",
    "Zadali jste množství, které je větší než je množství skladem. Množství bude poníženo."};
inline constexpr OrderText kZadaneMnozstviPonizeno{
    "ZadaneMnozstviPonizeno",
    "Vámi požadované množství bylo poníženo z důvodu nízké disponibility."};
inline constexpr OrderText kConfirmDeleteB{"ConfirmDeleteB", "Přejete si odstranit zboží"};
// The blank before "objednávky" is a non-breaking space (U+00A0), so that the two words stay on
// one line of the question.
inline constexpr OrderText kConfirmDeleteA{"ConfirmDeleteA", "z\u00A0objednávky?"};
inline constexpr OrderText kDelAllOrderConfirm{
    "DelAllOrderConfirm", "Opravdu si přejete vymazat všechny položky této objednávky ?"};
// Without a key.
inline constexpr std::string_view kPackagingWriteFailed = "Chyba při zápisu obalu na server !";

// What the user is told when an action needs a part of the program that this build does not
// have yet (the item dialog in a session without a window, the reward and variant dialogs, the
// price offer's line dialog, the online connection). The row is not added; nothing is pretended.
inline constexpr OrderText kItemDialogMissing{
    "ObjDialogNeniKDispozici",
    "Okno pro zadání množství zde není k dispozici, zboží nelze přidat do objednávky."};
inline constexpr OrderText kRewardDialogMissing{
    "OdmenaNeniKDispozici",
    "Odměny za body nelze v této verzi programu objednat, položka nebyla přidána."};
inline constexpr OrderText kVariantDialogMissing{
    "VariantyNeniKDispozici",
    "Výběr variant není v této verzi programu k dispozici, položka nebyla přidána."};
inline constexpr OrderText kOfferEntryMissing{
    "NabidkaNeniKDispozici", "Řádky cenové nabídky nelze v této verzi programu zadávat ani měnit."};
inline constexpr OrderText kOnlineMissing{
    "OnlineObjNeniKDispozici",
    "Online spojení se serverem dodavatele není v této verzi programu k dispozici, objednávku "
    "nelze online měnit."};

}  // namespace mirvo::order
