// The open order as a document: saving it as an order or offer file (`UlozitA`), opening one
// (`NacistA`), starting a new order (`NovaA`, `ClearOrder`), starting from a copy of a saved one
// (`DupliA`), the plain-text export (`ExportA`), reloading `mirvo.ord` when another part of the
// program changed it on disk, and the service actions that decode data files for the support.
// Files are chosen through FileChooser; nothing here knows a widget.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/file_choice.h"
#include "order/working_order.h"
#include "text/result.h"

namespace mirvo::app {

class Session;

namespace fs = std::filesystem;

// The dialogs' standard filters.
inline constexpr std::string_view kOpenFilter =
    "Soubory pro Mirvo (*.obj;*.nab)|*.obj;*.nab|Soubory s objednávkami (*.obj)|*.obj|"
    "Soubory s nabídkami (*.nab)|*.nab|Všechny soubory (*.*)|*.*";
inline constexpr std::string_view kOrdersFilter =
    "Soubory s objednávkami (*.obj)|*.obj|Všechny soubory|*.*";
inline constexpr std::string_view kOffersFilter =
    "Soubory s nabídkami (*.nab)|*.nab|Všechny soubory|*.*";
inline constexpr std::string_view kTextFilter = "Textové soubory (*.txt)|*.txt|Všechny soubory|*.*";

class OrderDocuments {
 public:
  OrderDocuments(Session& session, order::WorkingOrder& working);
  OrderDocuments(const OrderDocuments&) = delete;
  OrderDocuments& operator=(const OrderDocuments&) = delete;

  // --- What other parts give (null or empty: not in this program) -----------------------------
  void AttachChooser(FileChooser* chooser) { chooser_ = chooser; }
  void AttachTextView(TextView* view) { text_view_ = view; }
  // Revalidates the open order against the price list after a load: reprice, remove missing.
  void SetRevalidation(std::function<void(bool reprice, bool removing)> revalidate) {
    revalidate_ = std::move(revalidate);
  }
  // Chooses the default transport method of a new order.
  void SetDefaultTransport(std::function<void()> choose) { default_transport_ = std::move(choose); }

  // --- Actions ---------------------------------------------------------------------------------
  // Each returns true when it did its work (false: stopped, cancelled or failed, with whatever
  // the user was told).
  bool UlozitAExecute();
  bool NacistAExecute();
  bool NovaAExecute();
  void ClearOrder();
  bool DupliAExecute();
  bool ExportAExecute();

  // Another part of the program rewrote `mirvo.ord`: the next activation reloads it.
  void MarkChangedOnDisk() { changed_on_disk_ = true; }
  bool changed_on_disk() const { return changed_on_disk_; }
  // The application was activated: reloads `mirvo.ord` when it was marked as changed.
  void ApplicationActivated();

  // --- Service actions ---------------------------------------------------------------------------
  bool OtevriObjExecute();
  bool RozbalDesFilesExecute();
  bool ExportDezToFileAExecute();
  bool ExportDezToTextAExecute();
  bool ExportDezToFilesAExecute();

  // --- State -------------------------------------------------------------------------------------
  // The open order's identifier (`UUID_Doklad`); empty for a new order until it is sent.
  const std::string& order_id() const { return order_id_; }
  // The orders folder: the settings' `Odberatel` `ObjDir`, else "Obj" in the program folder.
  fs::path OrdersFolder() const;
  // A keyed special sum below its minimum while `SpecialniSoucetStopKontrolovat` stops the order.
  bool KeyedSumsBelowMinimum() const;

 private:
  // The service exports: the data file chosen, and the text saved where the user says.
  std::optional<fs::path> ChooseDezFile();
  bool SaveDezExport(const fs::path& source, const std::vector<std::string>& lines);
  bool IsDealer() const;
  bool OrderHasLines() const;
  // `NewOrderConfirm` when the order has lines; true: go on.
  bool ConfirmDiscard();
  // The save dialog's folder: the orders folder, for a dealer today's subfolder, created.
  fs::path SaveFolder();
  // `MinCastkaDealer`; true: go on.
  bool ConfirmMinimumValue();
  // Loads `path` into the open order; on success the lists, the mode and the identifier follow
  // the file. The open order is untouched when the file does not read.
  Status LoadOrder(const fs::path& path, bool had_lines, bool keep_delivery_line);
  // After a load: revalidation, a customer's header emptied, the totals pass (which writes
  // `mirvo.ord`).
  void AfterLoad();
  // What ClearOrder does besides emptying the lines and notes.
  void ResetOrderState();
  void ShowOpenError(const fs::path& path);
  std::optional<fs::path> Choose(FileChoice choice);
  std::string Text(std::string_view key, std::string_view czech) const;
  void ShowInfo(const std::string& text);
  void ShowError(const std::string& text);
  std::string DezExportedText(const std::string& target) const;

  Session& session_;
  order::WorkingOrder& working_;
  FileChooser* chooser_ = nullptr;
  TextView* text_view_ = nullptr;
  std::function<void(bool, bool)> revalidate_;
  std::function<void()> default_transport_;
  std::string order_id_;
  bool changed_on_disk_ = false;
};

}  // namespace mirvo::app
