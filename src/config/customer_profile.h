// The customer profile `mirvo.adr` that the supplier produces for one customer: keys looked up
// in the whole list, the sections `Forms`, `Doprava`, `SidloFirmy` and `Fakturace`; the identity
// change it can carry (`NewID`), and the request name derived from the customer's identifier.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/values.h"
#include "securefile/securefile.h"
#include "tables/ini_string_list.h"
#include "text/messages.h"
#include "text/result.h"
#include "text/user_prompts.h"

namespace mirvo::config {

class ProgramFolder;
class SettingsFile;

class CustomerProfile {
 public:
  // Reads `mirvo.adr` from the program folder (compressed list). A missing file or one that fails
  // its check leaves every value at its default (an empty profile) and returns the error.
  Status Load(const securefile::SecureFiles& files, const ProgramFolder& folder,
              const securefile::DumpOptions& dump = {});
  void LoadFromList(tables::TINIStringList list);
  void Clear();

  bool Loaded() const { return loaded_; }
  const tables::TINIStringList& All() const { return list_; }

  // Whole-list lookups; names compare without regard to case.
  std::string Value(std::string_view key) const { return list_.Values(key); }
  bool Has(std::string_view key) const { return list_.IndexOfName(key).has_value(); }
  bool Flag(std::string_view key) const;
  int64_t Integer(std::string_view key, int64_t fallback = 0) const;
  double Decimal(std::string_view key, double fallback = 0) const;
  std::optional<Colour> ColourValue(std::string_view key) const;

  // The sections read as sections (empty when absent): `Forms`, `Doprava` (transport replacing
  // the supplier's), `SidloFirmy`, `Fakturace`.
  std::vector<std::string> Section(std::string_view name) const;
  // Whether the profile brings its own transport (a non-empty `Doprava` section).
  bool HasOwnTransport() const;

  // --- Typed keys ---------------------------------------------------------------------------
  std::string Cenik() const { return Value("Cenik"); }
  int64_t VerzeCeniku() const { return Integer("VerzeCeniku"); }
  bool ImportModule() const { return Integer("Velta") > 0; }  // `Velta` positive
  std::string ScrambledPassword() const { return Value("Heslo"); }
  bool ApproveOrders() const { return Flag("SchvalovatObj"); }
  std::string ApprovalPassword() const { return Value("SchvalovatObjHeslo"); }  // scrambled
  bool Surcharges() const { return Flag("Prirazky"); }
  bool HideZeroPrices() const { return Flag("SkrytNuloveCeny"); }
  bool HideLegend() const { return Flag("SkrytLegendu"); }
  double MenaKurz() const;         // decimal, 1 when missing, malformed or 0
  bool Dph() const;                // off only when "0"
  bool MinDatumObjednani() const;  // off only when "0"
  double Sleva() const { return Decimal("Sleva"); }
  std::string NewID() const { return Value("NewID"); }
  bool PdaMode() const { return Flag("PDAMode"); }
  std::string DealerMaxSleva() const { return Value("DealerMaxSleva"); }
  // `VyzvatKStazeniCeniku`: nullopt when the profile does not ask; else the value (1: repeat the
  // download until it succeeds or the user gives up).
  std::optional<int64_t> PriceListPrompt() const;
  std::string ObjOdeslatNaID() const { return Value("ObjOdeslatNaID"); }

 private:
  tables::TINIStringList list_;
  bool loaded_ = false;
};

// The identity change: when the settings hold an `Odberatel` `ID` and the profile's `NewID` is
// not empty and differs from it, `ID` becomes `NewID` and `OldID` the previous identifier in the
// settings file; the supplier's `NewIDMessage`, when set, is shown as a warning with its first
// "%s" replaced by the new identifier (the text is never used as a format). True when changed.
bool ApplyIdentityChange(const CustomerProfile& profile, SettingsFile& settings,
                         std::string_view new_id_message, text::UserPrompts& prompts);

// The request name of an identifier: Czech diacritics folded, then every character removed that
// is not A-Z, a-z, 0-9, a space, "&", "+", "," or "-".
std::string SafeFileNamePart(std::string_view id);

}  // namespace mirvo::config
