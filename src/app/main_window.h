// The main window's rules that do not need a window: layout sizes and the default layout
// (`StandardA`), the action visibility of the simplified mode, the status bar texts, the
// OnLine/OffLine indicator and the window caption. The Qt layer applies what these return.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/regional.h"
#include "config/modes.h"
#include "config/values.h"
#include "tables/memtable.h"
#include "text/messages.h"
#include "text/result.h"

namespace mirvo::config {
class CustomerProfile;
class SettingsFile;
class SupplierConfig;
}  // namespace mirvo::config

namespace mirvo::app {

// Mouse drag: threshold in pixels, and the drag does not start at once.
inline constexpr int kDragThresholdPixels = 50;
inline constexpr bool kDragImmediate = false;
// The PDA window.
inline constexpr int kPdaWindowSize = 320;

// --- Layout ----------------------------------------------------------------------------------

// The seven layout keys of `Setup`, in pixels, with their defaults.
struct LayoutSizes {
  int g_width = 159;    // `GWidth`: left panel `LevyP`
  int d_width = 441;    // `DWidth`: price-list panel `GridPanel`
  int f_height = 119;   // `FHeight`: favourites tree `OblibeneTree`
  int af_height = 79;   // `AFHeight`: first additional filter panel
  int af_height2 = 54;  // `AFHeight2`: second additional filter panel
  int fi_height = 159;  // `FiHeight`: filter panel `FiltryP`
  int o_height = 187;   // `OHeight`: order panel `ObjednavkaP`
  bool operator==(const LayoutSizes&) const = default;
};

// Reads the keys; a missing or non-numeric value takes its default, and a stored `OHeight` of 0
// gives 187 as well.
LayoutSizes ReadLayout(const config::SettingsFile& settings);
// Writes all seven keys (whenever any splitter or panel size changed after start-up).
Status SaveLayout(config::SettingsFile& settings, const LayoutSizes& sizes);

// `StandardA`, the default layout: the layout of a first start, that is the keys' defaults, with
// the order panel at least the supplier's minimum (`ObjPanelMinHeight`). Sizes taken from the
// window (an eighth of its width for the groups and the like) cut the captions of a narrow
// window and were kept; the defaults, under the panels' own minimum sizes, fit every window.
LayoutSizes StandardLayout(int order_panel_min_height);

// The main window's place and size on the screen, kept in `Setup` beside the layout sizes
// (`OknoX`, `OknoY`, `OknoSirka`, `OknoVyska`, and `OknoMax` = "1" when it is maximised; the
// place and size are then those it returns to).
struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximised = false;
  bool operator==(const WindowGeometry&) const = default;
};
// Nothing stored (a first start), or a size that is not a positive number: nullopt, and the
// window takes its own default.
std::optional<WindowGeometry> ReadWindowGeometry(const config::SettingsFile& settings);
Status SaveWindowGeometry(config::SettingsFile& settings, const WindowGeometry& geometry);

// Every stored column width of the price-list grid (`DataGrid`) and the order grid (`ObjGrid`)
// becomes "0", so that the columns are sized again proportionally.
Status ResetStoredColumnWidths(config::SettingsFile& settings);

// --- Simplified mode -------------------------------------------------------------------------

// The actions the simplified mode hides, by the names the main window gives them.
namespace action {
inline constexpr std::string_view kStatistics = "StatA";
inline constexpr std::string_view kPoints = "BodyA";
inline constexpr std::string_view kViewer = "ViewerA";  // full-screen item viewer
inline constexpr std::string_view kQuickOrder = "QuickOrderA";
// The search actions: "Hledání", "Hledat dále", "Hledat ve skupinách", "Hledat zboží".
inline constexpr std::string_view kSearch = "HledatA";
inline constexpr std::string_view kFindNext = "HledatDaleA";
inline constexpr std::string_view kSearchGroups = "HledatSkupinyA";
inline constexpr std::string_view kSearchGoods = "HledatZboziA";
inline constexpr std::string_view kSearchMenu = "HledatM";
inline constexpr std::string_view kAccessPassword = "HesloA";
inline constexpr std::string_view kCalculator = "KalkulackaA";
inline constexpr std::string_view kKeyRequest = "KlicA";
inline constexpr std::string_view kLeaflets = "LetakyA";
inline constexpr std::string_view kMaintenance = "UdrzbaA";
inline constexpr std::string_view kSupplier = "DodavatelA";
inline constexpr std::string_view kSupplierWeb = "WebDodA";
inline constexpr std::string_view kPrintItems = "TiskZ";
inline constexpr std::string_view kPrintOrder = "Tisk";
inline constexpr std::string_view kOutputs = "OutA";
inline constexpr std::string_view kBulkUpdate = "AktualVseA";
inline constexpr std::string_view kBulkSend = "DavkaA";
inline constexpr std::string_view kExport = "ExportA";
inline constexpr std::string_view kWriteToUs = "PripominkyA";  // "Napište nám..."
inline constexpr std::string_view kVersionHistory = "HistorieVerziA";
}  // namespace action

// The actions of the table above, in that order.
const std::vector<std::string_view>& SimplifiedModeActions();

struct ActionVisibilityInputs {
  bool simplified = false;
  config::Role role = config::Role::Klient;
  bool online = false;
  bool points_system = false;
  bool reports_folder_exists = false;  // the folder `Reports` in the program folder
  // `Klient` values read by the rules (raw texts; a flag is on when exactly "1").
  std::string schovat_obj_export;         // `SchovatObjExportDealer` / `…Klient` for the role
  std::string schovat_napiste_nam;        // `SchovatNapisteNamDealer` / `…Klient`
  std::string schovat_historie_verzi;     // `SchovatHistorieVerziDealer` / `…Klient`
  std::string schovat_hromadne_odeslani;  // `SchovatHromadneOdeslani`
  std::string zakazat_tisk_zbozi;         // `ZakazatTiskZbozi` (non-zero hides)
  std::string zakazat_tisk_objednavek;    // `ZakazatTiskObjednavek` (non-zero hides)
  std::string letaky;                     // `Letaky`
  std::string hromadna_aktualizace;       // `HromadnaAktualizace`
  std::string dalsi_rezim_obj;            // `DalsiRezimObj`
};
// The inputs from the configuration, taking the role's variant of the per-role keys.
ActionVisibilityInputs ActionVisibilityInputsFrom(const config::SupplierConfig& supplier,
                                                  const config::RunModes& modes, bool simplified,
                                                  bool points_system, bool reports_folder_exists);

// Every action of the table with whether it is shown.
std::map<std::string, bool, std::less<>> ActionVisibility(const ActionVisibilityInputs& inputs);

// The toggle `ZjednodusitA`: "Plná verze" / "Přepnout do plné verze" in simplified mode,
// "Zjednodušená verze" / "Přepnout do zjednodušené verze programu" in full mode.
struct ToggleTexts {
  std::string caption;
  std::string hint;
};
ToggleTexts SimplifiedToggleTexts(bool simplified, const text::MessageCatalogue& messages);

// --- Status bar, indicator, caption ----------------------------------------------------------

// Panel 0: "Čas:" (`Time`), a space and the time "h:mm:ss".
std::string TimePanelText(const text::MessageCatalogue& messages, const LocalDateTime& now);
// Panel 1: "Datum:" (`Date`), a space and the date "d.M.yyyy".
std::string DatePanelText(const text::MessageCatalogue& messages, const LocalDateTime& now);
// Panel 4: the program version with a point.
std::string VersionPanelText();
// Panel 6: "Start: " and the start-up duration as seconds ":" three-digit milliseconds.
std::string StartPanelText(long long elapsed_ms);

// The developer panel's lists of the price-list table's columns, one per line: `ButPomVyvoj`
// numbers them from 1 (a blank before 1 to 9) followed directly by the field name; "Vypiš
// sloupce" gives their display names (the label, else the name).
std::string DeveloperFieldList(const tables::MemTable& table);
std::string DeveloperDisplayNames(const tables::MemTable& table);

// Panel 5, the OnLine/OffLine indicator.
struct OnlineIndicator {
  enum class Colour { None, Green, Red };
  int panel_width = 0;  // 0: hidden
  std::string text;
  Colour colour = Colour::None;
  bool sets_online = false;  // the program-wide online flag of the hybrid dealer
};
// Hidden for customers and plain dealers; for a hybrid dealer "OnLine" in green (width 60),
// which sets the online flag, or "OffLine" in red (width 70) when `OffLineCenyIC` = "1".
OnlineIndicator OnlineIndicatorFor(const config::RunModes& modes, bool offline_ceny_ic);

// The company the caption names (`SidloNazev`): the profile's `SidloFirmy` `Nazev1` when the
// supplier's `AdresaSidla` is not 0, else the settings' `Odberatel` `Firma`.
std::string RegisteredCompanyName(const config::SupplierConfig& supplier,
                                  const config::CustomerProfile& profile,
                                  const config::SettingsFile& settings);

// "MIRVO " + "online " in online mode + "- Dealer" or "- registrovaný zákazník" (`RegText`) +
// " " + the company.
std::string MainWindowCaption(const config::RunModes& modes, const text::MessageCatalogue& messages,
                              std::string_view company);

}  // namespace mirvo::app
