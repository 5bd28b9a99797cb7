// The service actions of the order's documents: a sealed order file shown as text, a multi-file
// pack unpacked into a folder, and a data file (table, text list or pack) exported in the clear
// for the support.
#include <string>
#include <vector>

#include "app/order_documents.h"
#include "app/session.h"
#include "config/values.h"
#include "securefile/securefile.h"
#include "tables/memtable.h"
#include "tables/table_file.h"
#include "text/files.h"

namespace mirvo::app {
namespace {

constexpr std::string_view kBadFormat = "Chybný formát souboru !";
constexpr std::string_view kDezFilter = "Dez soubory|*.dez";
constexpr std::string_view kDezTitle = "Vyberte soubor k exportu...";

// A value inside a TAB-separated line: a line break or a TAB in it would split the record.
std::string CellText(std::string value) {
  for (char& c : value)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return value;
}

// A table file as text: the fields' display names, then one line per record, TAB-separated.
std::vector<std::string> TableAsText(const tables::MemTable& table) {
  std::vector<std::string> lines;
  std::string header;
  for (int f = 0; f < table.FieldCount(); ++f) {
    const tables::FieldDef& field = table.Field(f);
    if (f > 0) header += '\t';
    header += CellText(field.label.empty() ? field.name : field.label);
  }
  lines.push_back(std::move(header));
  for (uint32_t row = 0; row < table.TotalRowCount(); ++row) {
    const tables::RowView view(table, row);
    std::string line;
    for (int f = 0; f < table.FieldCount(); ++f) {
      if (f > 0) line += '\t';
      line += CellText(view.AsString(f));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

std::string OrderDocuments::DezExportedText(const std::string& target) const {
  // The name goes in place of "%s" as text: a "%" in it stays what it is.
  return config::FillPercentS(
      Text("DezExportDone", "Export byl proveden a uložen do souboru \"%s\""), {target});
}

bool OrderDocuments::OtevriObjExecute() {
  FileChoice choice;
  choice.filter = "Soubory OBJ|*.obj;*.ord";
  choice.title = Text("OtevriObjTitle", "Vyberte soubor *.obj pro rozkódování.");
  const std::optional<fs::path> file = Choose(std::move(choice));
  if (!file) return false;
  auto lines = session_.files().LoadListFromSecureFile(*file);
  std::vector<std::string> shown;
  if (lines.ok()) {
    shown = std::move(*lines);
  } else {
    shown.push_back(Text("OtevriObjError", "Soubor se nepodařilo otevřít."));
  }
  if (text_view_ != nullptr)
    text_view_->ShowLines(
        Text("OtevriObjCaption", "Otevřená objendávka - ") + file->filename().string(),
        Text("OtevriObjLabel", "Náhled zdrojového souboru objenávky"), shown);
  return lines.ok();
}

bool OrderDocuments::RozbalDesFilesExecute() {
  FileChoice choice;
  choice.filter = "Soubory DES|*.des";
  choice.default_extension = "des";
  choice.title = Text("RozbalDesTitle", "Vyberte soubor DES pro rozbalení.");
  const std::optional<fs::path> pack = Choose(std::move(choice));
  if (!pack) return false;
  FileChoice target;
  target.kind = FileChoice::Kind::Folder;
  target.filter = "Soubory *.obj";
  target.title = Text("RozbalDesFolderTitle", "Vyberte adresář pro rozbalení souborů.");
  target.folder = pack->parent_path();
  const std::optional<fs::path> folder = Choose(std::move(target));
  if (!folder) return false;
  // Every member name is checked to be a plain name before anything is written into the folder.
  if (Status st = session_.files().UnpackFilesFromSecureFile(*pack, *folder); !st.ok()) {
    (void)session_.logs().LogError("Rozbaleni " + pack->string() + ": " + st.message());
    ShowError(Text("RozbalDesError", "Chyba"));
    return false;
  }
  ShowInfo(Text("RozbalenoDo", "Rozbaleno do ") + folder->string());
  return true;
}

std::optional<fs::path> OrderDocuments::ChooseDezFile() {
  FileChoice choice;
  choice.filter = std::string(kDezFilter);
  choice.title = Text("DezExportTitle", kDezTitle);
  return Choose(std::move(choice));
}

bool OrderDocuments::SaveDezExport(const fs::path& source, const std::vector<std::string>& lines) {
  FileChoice save;
  save.kind = FileChoice::Kind::Save;
  save.filter = "Všechny soubory|*.*";
  save.title = Text("DezSaveTitle", "Uložit do souboru...");
  save.folder = source.parent_path();
  const std::optional<fs::path> target = Choose(std::move(save));
  if (!target) return false;
  if (Status st = text::WriteFileAtomic(*target, securefile::ListToText(lines)); !st.ok()) {
    ShowError(st.message());
    return false;
  }
  ShowInfo(DezExportedText(target->string()));
  return true;
}

bool OrderDocuments::ExportDezToFileAExecute() {
  const std::optional<fs::path> file = ChooseDezFile();
  if (!file) return false;
  tables::MemTable table;
  if (!tables::LoadTableFromZipSecureFile(session_.files(), *file, table).ok()) {
    ShowInfo(Text("DezBadFormat", kBadFormat));
    return false;
  }
  return SaveDezExport(*file, TableAsText(table));
}

bool OrderDocuments::ExportDezToTextAExecute() {
  const std::optional<fs::path> file = ChooseDezFile();
  if (!file) return false;
  // Text lists travel compressed; an older plain one reads too.
  auto lines = session_.files().LoadListFromZipSecureFile(*file);
  if (!lines.ok()) lines = session_.files().LoadListFromSecureFile(*file);
  if (!lines.ok()) {
    ShowInfo(Text("DezBadFormat", kBadFormat));
    return false;
  }
  return SaveDezExport(*file, *lines);
}

bool OrderDocuments::ExportDezToFilesAExecute() {
  const std::optional<fs::path> file = ChooseDezFile();
  if (!file) return false;
  auto members = session_.files().ListPackMembers(*file);
  if (!members.ok()) {
    ShowInfo(Text("DezBadFormat", kBadFormat));
    return false;
  }
  FileChoice target;
  target.kind = FileChoice::Kind::Folder;
  target.title = Text("DezFolderTitle", "Výběr adresáře pro uložení");
  target.folder = file->parent_path();
  const std::optional<fs::path> folder = Choose(std::move(target));
  if (!folder) return false;
  if (Status st = session_.files().UnpackFilesFromSecureFile(*file, *folder); !st.ok()) {
    (void)session_.logs().LogError("Export DEZ " + file->string() + ": " + st.message());
    ShowInfo(Text("DezBadFormat", kBadFormat));
    return false;
  }
  std::string shown = folder->string();
  if (shown.empty() || shown.back() != '/') shown += '/';
  ShowInfo(DezExportedText(shown));
  return true;
}

}  // namespace mirvo::app
