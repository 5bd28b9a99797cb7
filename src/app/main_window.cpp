/*
 * Turns the settings and the supplier configuration into the main window's values without touching
 * a widget. It covers the panel sizes and window geometry kept in Setup, the map of shown actions,
 * and the texts of the status bar panels, the online indicator and the caption. The readers
 * replace or reject stored numbers outside their ranges, so the window gets usable values. The
 * writers put all their keys through one WriteValues call. ActionVisibilityInputsFrom gathers the
 * raw supplier values that ActionVisibility evaluates, so the rules also run on hand-made inputs.
 */
#include "app/main_window.h"

#include <algorithm>
#include <limits>

#include "app/version.h"
#include "config/customer_profile.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "tables/ini_string_list.h"
#include "text/numbers.h"

namespace mirvo::app {
namespace {

constexpr std::string_view kSetup = "Setup";

// Values outside 0 to 100000 take the fallback: -5 or 250000 gives the default, while 0 is kept
// here (OHeight is handled in ReadLayout).
int ReadSize(const config::SettingsFile& settings, std::string_view key, int fallback) {
  const int64_t value = settings.ReadInteger(kSetup, key, fallback);
  if (value < 0 || value > 100000) return fallback;
  return static_cast<int>(value);
}

bool On(std::string_view value) {
  return config::ParseFlag(value);
}
bool NonZero(std::string_view value) {
  return text::IntegerOrZero(value) != 0;
}

}  // namespace

LayoutSizes ReadLayout(const config::SettingsFile& settings) {
  // A default-constructed LayoutSizes, so every fallback is the struct's member initialiser.
  LayoutSizes defaults;
  LayoutSizes s;
  s.g_width = ReadSize(settings, "GWidth", defaults.g_width);
  s.d_width = ReadSize(settings, "DWidth", defaults.d_width);
  s.f_height = ReadSize(settings, "FHeight", defaults.f_height);
  s.af_height = ReadSize(settings, "AFHeight", defaults.af_height);
  s.af_height2 = ReadSize(settings, "AFHeight2", defaults.af_height2);
  s.fi_height = ReadSize(settings, "FiHeight", defaults.fi_height);
  s.o_height = ReadSize(settings, "OHeight", defaults.o_height);
  // An order panel stored collapsed would leave no way to see the order.
  if (s.o_height == 0) s.o_height = defaults.o_height;
  return s;
}

Status SaveLayout(config::SettingsFile& settings, const LayoutSizes& s) {
  // One write of the file for all seven sizes.
  return settings.WriteValues(kSetup, {{"GWidth", std::to_string(s.g_width)},
                                       {"DWidth", std::to_string(s.d_width)},
                                       {"OHeight", std::to_string(s.o_height)},
                                       {"FHeight", std::to_string(s.f_height)},
                                       {"AFHeight", std::to_string(s.af_height)},
                                       {"AFHeight2", std::to_string(s.af_height2)},
                                       {"FiHeight", std::to_string(s.fi_height)}});
}

LayoutSizes StandardLayout(int order_panel_min_height) {
  LayoutSizes s;
  // The default 187 is raised to the supplier's minimum but never lowered: a minimum of 250 gives
  // 250, one of 100 keeps 187.
  s.o_height = std::max(s.o_height, order_panel_min_height);
  return s;
}

std::optional<WindowGeometry> ReadWindowGeometry(const config::SettingsFile& settings) {
  // The fallbacks lie outside the accepted ranges, so any key ReadInteger falls back on makes the
  // whole geometry nullopt.
  constexpr int64_t kMissing = std::numeric_limits<int64_t>::min();
  const int64_t x = settings.ReadInteger(kSetup, "OknoX", kMissing);
  const int64_t y = settings.ReadInteger(kSetup, "OknoY", kMissing);
  const int64_t width = settings.ReadInteger(kSetup, "OknoSirka", 0);
  const int64_t height = settings.ReadInteger(kSetup, "OknoVyska", 0);
  // A place may be negative (a screen left of the main one), a size must be real.
  const auto place = [](int64_t v) { return v > -100000 && v < 100000; };
  const auto size = [](int64_t v) { return v > 0 && v < 100000; };
  // All four numbers must pass; one bad value, such as a width of 0, discards the stored place and
  // size together.
  if (!place(x) || !place(y) || !size(width) || !size(height)) return std::nullopt;
  WindowGeometry g;
  g.x = static_cast<int>(x);
  g.y = static_cast<int>(y);
  g.width = static_cast<int>(width);
  g.height = static_cast<int>(height);
  g.maximised = settings.ReadFlag(kSetup, "OknoMax");
  return g;
}

Status SaveWindowGeometry(config::SettingsFile& settings, const WindowGeometry& g) {
  return settings.WriteValues(kSetup, {{"OknoX", std::to_string(g.x)},
                                       {"OknoY", std::to_string(g.y)},
                                       {"OknoSirka", std::to_string(g.width)},
                                       {"OknoVyska", std::to_string(g.height)},
                                       {"OknoMax", g.maximised ? "1" : "0"}});
}

Status ResetStoredColumnWidths(config::SettingsFile& settings) {
  Status result = Status::Ok();
  for (std::string_view section : {std::string_view("DataGrid"), std::string_view("ObjGrid")}) {
    // Section lines are "key=value"; a line without "=" or with an empty key is skipped, and each
    // key is rewritten to "0" in its own write.
    for (const std::string& line : settings.ReadSection(section)) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos || eq == 0) continue;
      Status written = settings.WriteString(section, line.substr(0, eq), "0");
      // Writing goes on after a failure; the first failed write's Status is returned.
      if (!written.ok() && result.ok()) result = written;
    }
  }
  return result;
}

// A function-local static, built once on the first call and shared by every caller.
const std::vector<std::string_view>& SimplifiedModeActions() {
  static const std::vector<std::string_view> kActions = {
      action::kStatistics, action::kPoints,         action::kViewer,       action::kQuickOrder,
      action::kSearch,     action::kFindNext,       action::kSearchGroups, action::kSearchGoods,
      action::kSearchMenu, action::kAccessPassword, action::kCalculator,   action::kKeyRequest,
      action::kLeaflets,   action::kMaintenance,    action::kSupplier,     action::kSupplierWeb,
      action::kPrintItems, action::kPrintOrder,     action::kOutputs,      action::kBulkUpdate,
      action::kBulkSend,   action::kExport,         action::kWriteToUs,    action::kVersionHistory};
  return kActions;
}

ActionVisibilityInputs ActionVisibilityInputsFrom(const config::SupplierConfig& supplier,
                                                  const config::RunModes& modes, bool simplified,
                                                  bool points_system, bool reports_folder_exists) {
  // The per-role keys get "Dealer" or "Klient" appended, e.g. SchovatObjExportDealer for a dealer;
  // the other keys are read without a suffix.
  const std::string role = modes.IsDealer() ? "Dealer" : "Klient";
  ActionVisibilityInputs in;
  in.simplified = simplified;
  in.role = modes.role;
  in.online = modes.online;
  in.points_system = points_system;
  in.reports_folder_exists = reports_folder_exists;
  in.schovat_obj_export = supplier.Klient("SchovatObjExport" + role);
  in.schovat_napiste_nam = supplier.Klient("SchovatNapisteNam" + role);
  in.schovat_historie_verzi = supplier.Klient("SchovatHistorieVerzi" + role);
  in.schovat_hromadne_odeslani = supplier.Klient("SchovatHromadneOdeslani");
  in.zakazat_tisk_zbozi = supplier.Klient("ZakazatTiskZbozi");
  in.zakazat_tisk_objednavek = supplier.Klient("ZakazatTiskObjednavek");
  in.letaky = supplier.Klient("Letaky");
  in.hromadna_aktualizace = supplier.Klient("HromadnaAktualizace");
  in.dalsi_rezim_obj = supplier.Klient("DalsiRezimObj");
  return in;
}

std::map<std::string, bool, std::less<>> ActionVisibility(const ActionVisibilityInputs& in) {
  std::map<std::string, bool, std::less<>> visible;
  // Every table action starts hidden in simplified mode and shown otherwise, so in simplified mode
  // the configuration plays no part. The rules below override some; the rest (statistics,
  // searching, calculator and so on) stay shown.
  for (std::string_view name : SimplifiedModeActions()) visible[std::string(name)] = !in.simplified;
  if (in.simplified) return visible;
  const bool klient = in.role == config::Role::Klient;
  visible[std::string(action::kExport)] = !On(in.schovat_obj_export);
  visible[std::string(action::kWriteToUs)] = !On(in.schovat_napiste_nam);
  visible[std::string(action::kVersionHistory)] = !On(in.schovat_historie_verzi);
  visible[std::string(action::kBulkSend)] =
      !in.online && !(klient && On(in.schovat_hromadne_odeslani));
  // These two hide on any non-zero number: "2" hides printing, and "0" or a text IntegerOrZero
  // reads as zero shows it.
  visible[std::string(action::kPrintItems)] = !NonZero(in.zakazat_tisk_zbozi);
  visible[std::string(action::kPrintOrder)] = !NonZero(in.zakazat_tisk_objednavek);
  visible[std::string(action::kOutputs)] = in.reports_folder_exists;
  visible[std::string(action::kLeaflets)] = On(in.letaky);
  visible[std::string(action::kBulkUpdate)] = On(in.hromadna_aktualizace);
  // Leaflets, bulk update and the viewer are shown only when their key enables them, unlike export
  // and the message actions, which are shown unless a key hides them.
  visible[std::string(action::kViewer)] = On(in.dalsi_rezim_obj);
  visible[std::string(action::kPoints)] = in.points_system;
  return visible;
}

ToggleTexts SimplifiedToggleTexts(bool simplified, const text::MessageCatalogue& messages) {
  // The caption names the mode the toggle switches to, not the current one.
  if (simplified)
    return {messages.LookupWord("Plná verze"), messages.LookupWord("Přepnout do plné verze")};
  return {messages.LookupWord("Zjednodušená verze"),
          messages.LookupWord("Přepnout do zjednodušené verze programu")};
}

std::string TimePanelText(const text::MessageCatalogue& messages, const LocalDateTime& now) {
  return messages.LookupText("Time", "Čas:") + " " + FormatLongTime(now);
}

std::string DatePanelText(const text::MessageCatalogue& messages, const LocalDateTime& now) {
  return messages.LookupText("Date", "Datum:") + " " + FormatShortDate(now);
}

std::string DeveloperFieldList(const tables::MemTable& table) {
  std::string out;
  for (int i = 0; i < table.FieldCount(); ++i) {
    // Lines are separated by CR LF, with no break after the last one.
    if (i > 0) out += "\r\n";
    // Numbers 1 to 9 get a leading blank to line up with two-digit ones: fields "id" and "name"
    // give " 1id" and " 2name", the tenth "10" plus its name.
    if (i + 1 < 10) out += ' ';
    out += std::to_string(i + 1);
    out += table.Field(i).name;
  }
  return out;
}

std::string DeveloperDisplayNames(const tables::MemTable& table) {
  std::string out;
  for (int i = 0; i < table.FieldCount(); ++i) {
    if (i > 0) out += "\r\n";
    const tables::FieldDef& field = table.Field(i);
    out += field.label.empty() ? field.name : field.label;
  }
  return out;
}

std::string VersionPanelText() {
  return ProgramVersionText();
}

std::string StartPanelText(long long elapsed_ms) {
  // A negative duration shows as 0. Examples: 61234 ms gives "Start: 61:234"; 5 ms gives "Start:
  // 0:005" once the milliseconds are padded to three digits.
  if (elapsed_ms < 0) elapsed_ms = 0;
  std::string ms = std::to_string(elapsed_ms % 1000);
  while (ms.size() < 3) ms.insert(ms.begin(), '0');
  // Whole seconds, not seconds of the minute: a start that took over a minute shows as such.
  return "Start: " + std::to_string(elapsed_ms / 1000) + ":" + ms;
}

OnlineIndicator OnlineIndicatorFor(const config::RunModes& modes, bool offline_ceny_ic) {
  OnlineIndicator indicator;
  // The default indicator has width 0, which hides panel 5 for everyone but a hybrid dealer.
  if (!modes.IsDealer() || !modes.hybrid_dealer) return indicator;
  if (offline_ceny_ic) {
    indicator.panel_width = 70;
    indicator.text = "OffLine";
    indicator.colour = OnlineIndicator::Colour::Red;
  } else {
    indicator.panel_width = 60;
    indicator.text = "OnLine";
    indicator.colour = OnlineIndicator::Colour::Green;
    // Only the OnLine state sets sets_online; for OffLine it stays false.
    indicator.sets_online = true;
  }
  return indicator;
}

std::string RegisteredCompanyName(const config::SupplierConfig& supplier,
                                  const config::CustomerProfile& profile,
                                  const config::SettingsFile& settings) {
  // Any non-zero AdresaSidla takes the name from the profile's SidloFirmy section; otherwise Firma
  // of the settings' Odberatel section is used.
  if (supplier.KlientInteger("AdresaSidla") != 0)
    return tables::TINIStringList(profile.Section("SidloFirmy")).Values("Nazev1");
  return settings.ReadString("Odberatel", "Firma");
}

std::string MainWindowCaption(const config::RunModes& modes, const text::MessageCatalogue& messages,
                              std::string_view company) {
  // The registered-customer text is looked up with its Czech default and handed to WindowCaption
  // with the modes and the company.
  return config::WindowCaption(modes, messages.LookupText("RegText", "- registrovaný zákazník"),
                               company);
}

}  // namespace mirvo::app
