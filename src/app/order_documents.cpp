#include "app/order_documents.h"

#include <string>
#include <system_error>
#include <utility>

#include "app/regional.h"
#include "app/session.h"
#include "config/values.h"
#include "order/order_file_name.h"
#include "order/order_messages.h"
#include "order/order_uuid.h"
#include "text/fields.h"
#include "text/float_format.h"
#include "text/numbers.h"

namespace mirvo::app {
namespace {

constexpr std::string_view kPznName = "Mirvo.pzn";
constexpr std::string_view kOrderLineId = "UUID_DOKLAD_X_ZBOZI";

std::string FileNameText(const fs::path& path) {
  return path.filename().string();
}

// The fields of a "¶"-separated text.
std::vector<std::string> SplitFields(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find(text::kPilcrow, start);
    out.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + text::kPilcrow.size();
  }
  return out;
}

// The value of `key` in "name=value" lines.
std::string ValueOf(const std::vector<std::string>& lines, std::string_view key) {
  return tables::TINIStringList(lines).Values(key);
}

}  // namespace

OrderDocuments::OrderDocuments(Session& session, order::WorkingOrder& working)
    : session_(session), working_(working) {}

// --- Small helpers -------------------------------------------------------------------------------

bool OrderDocuments::IsDealer() const {
  return session_.modes().IsDealer();
}

bool OrderDocuments::OrderHasLines() const {
  return session_.order().obj().TotalRowCount() > 0;
}

std::string OrderDocuments::Text(std::string_view key, std::string_view czech) const {
  return session_.messages().LookupText(key, czech);
}

void OrderDocuments::ShowInfo(const std::string& text) {
  session_.prompts().ShowTyped(text, text::MessageType::Info);
}

void OrderDocuments::ShowError(const std::string& text) {
  session_.prompts().ShowTyped(text, text::MessageType::Error);
}

std::optional<fs::path> OrderDocuments::Choose(FileChoice choice) {
  if (chooser_ == nullptr) return std::nullopt;
  return chooser_->Choose(choice);
}

void OrderDocuments::ShowOpenError(const fs::path& path) {
  ShowError(Text("OpenError", "Chyba při načítání souboru") + " \"" + FileNameText(path) + "\".");
}

bool OrderDocuments::ConfirmDiscard() {
  if (!OrderHasLines()) return true;
  return session_.prompts().AskYesNoCancel(
             Text("NewOrderConfirm",
                  "Opravdu si přejete vymazat všechny položky této objednávky a založit novou "
                  "objednávku?")) == text::Answer::Yes;
}

fs::path OrderDocuments::OrdersFolder() const {
  const std::string configured = session_.settings().ReadString("Odberatel", "ObjDir");
  if (configured.empty()) {
    const fs::path existing = session_.folder().ResolveOrEmpty("Obj");
    return existing.empty() ? session_.folder().Root() / "Obj" : existing;
  }
  // The user's own choice of folder, used as it stands (a relative one is in the program folder).
  std::string normal = configured;
  for (char& c : normal)
    if (c == '\\') c = '/';
  const fs::path folder(normal);
  return folder.is_absolute() ? folder : session_.folder().Root() / folder;
}

fs::path OrderDocuments::SaveFolder() {
  const fs::path orders = OrdersFolder();
  std::error_code ec;
  if (!IsDealer()) return fs::is_directory(orders, ec) ? orders : session_.folder().Root();
  if (!fs::is_directory(orders, ec) && (!fs::create_directory(orders, ec) || ec)) {
    ShowError(Text("DirCreateError", "Nepodařilo se vytvořit adresář pro objednávky.") + "\n\n" +
              orders.string());
    return session_.folder().Root();
  }
  const fs::path today = orders / FormatDateTime("yymmdd", session_.run().Now());
  if (!fs::is_directory(today, ec) && (!fs::create_directory(today, ec) || ec)) {
    ShowError(Text("DirCreateErrorToday",
                   "Nepodařilo se vytvořit adresář pro objednávky s dnešním datem:") +
              "\n\n" + today.string());
    return orders;
  }
  return today;
}

// --- Save ----------------------------------------------------------------------------------------

bool OrderDocuments::KeyedSumsBelowMinimum() const {
  const config::SupplierConfig& supplier = session_.supplier();
  std::string stop = session_.profile().Value("SpecialniSoucetStopKontrolovat");
  if (stop.empty()) stop = supplier.Klient("SpecialniSoucetStopKontrolovat");
  if (!supplier.KlientFlag("SpecialniSoucet") || stop != "1") return false;
  const auto& sums = session_.order().totals().keyed_sums;
  for (const std::string& field : SplitFields(supplier.Klient("SpecialniSoucetMin"))) {
    const size_t semicolon = field.find(';');
    if (semicolon == std::string::npos) continue;
    const std::string key = field.substr(0, semicolon);
    const double minimum = text::ParseNumber(field.substr(semicolon + 1)).value_or(0);
    const auto sum = sums.find(key);
    const double value = sum == sums.end() ? 0 : sum->second;
    if (minimum > 0 && value < minimum) return true;
  }
  return false;
}

bool OrderDocuments::ConfirmMinimumValue() {
  const int64_t minimum =
      text::ParseInteger(session_.supplier().Klient("MinCastkaDealer")).value_or(0);
  const double base_net = session_.order().totals().base_net;
  if (minimum <= 0 || static_cast<double>(minimum) <= base_net) return true;
  const std::string format =
      order::TotalsSettingsFrom(session_.supplier(), session_.profile(), session_.modes())
          .mena_format_s;
  auto money = [&format](double value) {
    return format.empty() ? FormatMoney(value) : text::FormatFloatPattern(value, format);
  };
  const std::string question = config::FillPercentS(
      Text("MinCastkaDealerDotaz",
           "Minimální hodnota objednávky by měla být alespoň %s bez DPH.\nDo této částky chybí "
           "ještě %s. Přejete si přesto uložit objednávku?"),
      {money(static_cast<double>(minimum)), money(static_cast<double>(minimum) - base_net)});
  return session_.prompts().AskYesNoCancel(question) == text::Answer::Yes;
}

bool OrderDocuments::UlozitAExecute() {
  order::OrderSession& order = session_.order();
  if (order.locked()) {
    ShowError(order::Lookup(session_.messages(), order::kZamklaObjInfo));
    return false;
  }
  const bool offer = order.offer_mode();
  if (IsDealer() && !offer) {
    if (KeyedSumsBelowMinimum()) {
      std::string text = session_.supplier().Klient("SpecialniSoucetErrMess");
      if (text.empty())
        text =
            "Není dodržen minimální počet podlah jednoho nebo více skladů, objednávku nelze "
            "odeslat.";
      session_.prompts().ShowInfo(text);
      return false;
    }
    // The order header dialog belongs here (customer, delivery, payment); until it exists the
    // order is saved with the header it has.
    if (!ConfirmMinimumValue()) return false;
  }
  FileChoice choice;
  choice.kind = FileChoice::Kind::Save;
  choice.filter = std::string(offer ? kOffersFilter : kOrdersFilter);
  choice.default_extension = offer ? "nab" : "obj";
  choice.folder = SaveFolder();
  if (IsDealer()) {
    const config::SettingsFile& settings = session_.settings();
    order::OrderFileNameInputs inputs;
    inputs.customer_name = settings.ReadString("Odberatel", "OdbNazev");
    inputs.name_detail = settings.ReadString("Odberatel", "OdbNazevDetail");
    inputs.detail_in_name = !session_.supplier().Klient("NazevSouboruZAdresy").empty();
    inputs.code_in_name = session_.KlientFlag("KodObjednavky");
    inputs.order_code = working_.lists().header.Values("KodObjednavky");
    std::string pattern = session_.supplier().Klient("NazevSouboruDatum");
    if (!pattern.empty()) {
      const LocalDateTime now = session_.run().Now();
      order::TemplateSources sources;
      sources.now = [now](std::string_view format) { return FormatDateTime(format, now); };
      pattern = order::ExpandTemplate(pattern, sources, false);
    }
    choice.name = order::SuggestOrderFileName(pattern, inputs);
  }
  const std::optional<fs::path> file = Choose(std::move(choice));
  if (!file) return false;
  (void)session_.settings().DeleteKey("Odberatel", "Sent");
  auto written = working_.WriteTo(*file, true);
  if (!written.ok()) {
    (void)session_.logs().LogError("Ulozeni objednavky " + file->string() + ": " +
                                   written.status().message());
    ShowError(Text("SaveError", "Objednávku se nepodařilo uložit do souboru") + " \"" +
              FileNameText(*file) + "\".");
    return false;
  }
  if (IsDealer() &&
      (session_.CurrentOrderSettings().online || session_.KlientFlag("MazatObjPoUlozeni")))
    ClearOrder();
  return true;
}

// --- New order and ClearOrder --------------------------------------------------------------------

void OrderDocuments::ResetOrderState() {
  order_id_.clear();
  std::error_code ec;
  const fs::path pzn = session_.folder().ResolveOrEmpty(kPznName);
  if (!pzn.empty()) fs::remove(pzn, ec);
  // The transport method of a new order comes with the transport rules.
  if (default_transport_) default_transport_();
}

void OrderDocuments::ClearOrder() {
  ResetOrderState();
  tables::MemTable& obj = session_.order().obj();
  if (obj.State() != tables::EditState::Browse) obj.Cancel();
  obj.EmptyTable();
  working_.lists().note.clear();
  working_.lists().note2.clear();
  session_.order().OrderChanged();
}

bool OrderDocuments::NovaAExecute() {
  if (!ConfirmDiscard()) return false;
  order::OrderSession& order = session_.order();
  order.SetLocked(false);
  if (!IsDealer() || session_.KlientFlag("CenoveNabidky")) {
    order.SetOfferMode(false);
    (void)session_.settings().DeleteKey("Odberatel", "Nabidka");
  }
  ClearOrder();
  // The order header dialog of a new order opens here once it exists.
  return true;
}

// --- Open, copy, reload
// ---------------------------------------------------------------------------

Status OrderDocuments::LoadOrder(const fs::path& path, bool had_lines, bool keep_delivery_line) {
  const std::string delivery_line = session_.order().delivery_line();
  if (Status st = working_.Load(path); !st.ok()) return st;
  if (had_lines) ResetOrderState();
  // The transport method the file's header names.
  session_.open_order().transport().RestoreFromHeader();
  // The loaded order never keeps the identifier of the order it replaced.
  order_id_.clear();
  order::OrderFileLists& lists = working_.lists();
  if (IsDealer()) {
    if (!lists.customer.empty()) {
      order_id_ = ValueOf(lists.customer, "UUID_DOKLAD");
      const std::string sent = ValueOf(lists.customer, "Sent");
      (void)(sent.empty() ? session_.settings().DeleteKey("Odberatel", "Sent")
                          : session_.settings().WriteString("Odberatel", "Sent", sent));
    }
  } else {
    order_id_ = lists.header.Values("UUID_Doklad");
    session_.order().SetOfferMode(false);
    (void)session_.settings().DeleteKey("Odberatel", "Nabidka");
  }
  // A copy keeps the delivery run chosen for the new order; an opened order brings its own.
  if (keep_delivery_line && !delivery_line.empty())
    lists.header.SetValues("UUID_L_PLAN", delivery_line);
  session_.order().SetDeliveryLine(keep_delivery_line ? delivery_line
                                                      : lists.header.Values("UUID_L_PLAN"));
  return Status::Ok();
}

void OrderDocuments::AfterLoad() {
  const bool online = session_.CurrentOrderSettings().online;
  if (revalidate_) {
    const bool reprice = session_.KlientFlag("PrepocistObjPoZmenePasma") && !online &&
                         !session_.order().offer_mode();
    revalidate_(reprice, session_.KlientFlag("OdstranitPolzObjPriStartu"));
  }
  if (!IsDealer()) {
    working_.lists().header.Clear();
    // The transport method stays chosen, and with it its header values.
    order::OrderTransport& transport = session_.open_order().transport();
    transport.Choose(transport.current());
  }
  session_.order().OrderChanged();
}

bool OrderDocuments::NacistAExecute() {
  if (!ConfirmDiscard()) return false;
  const bool had_lines = OrderHasLines();
  FileChoice choice;
  choice.kind = FileChoice::Kind::Open;
  choice.filter = std::string(kOpenFilter);
  choice.folder = OrdersFolder();
  const std::optional<fs::path> file = Choose(std::move(choice));
  if (!file) return false;
  if (Status st = LoadOrder(*file, had_lines, false); !st.ok()) {
    (void)session_.logs().LogError("Nacteni objednavky " + file->string() + ": " + st.message());
    ShowOpenError(*file);
    return false;
  }
  // The lock query of an online order and the order history's filter come with their parts.
  AfterLoad();
  return true;
}

bool OrderDocuments::DupliAExecute() {
  FileChoice choice;
  choice.kind = FileChoice::Kind::Open;
  choice.filter =
      "Soubory pro Mirvo (*.obj;*.nab)|*.obj;*.nab|Soubory s objednávkami (*.obj)|*.obj|"
      "Soubory s nabídkami (*.nab)|*.nab";
  choice.title = Text("DupliTitle", "Vyhledejte objednávku pro vytvoření kopie");
  choice.folder = OrdersFolder();
  if (!NovaAExecute()) return false;
  // A copy goes to the delivery run chosen for the new order: without one it cannot go anywhere.
  // Only suppliers with delivery runs have them.
  if (session_.KlientFlag("OnLineZavozoveLinky") && session_.order().delivery_line().empty()) {
    ShowError(Text("DupliError", "Bez vybrání odběratele a závozové linky nelze pokračovat !"));
    return false;
  }
  const std::optional<fs::path> file = Choose(std::move(choice));
  if (!file) return false;
  if (Status st = LoadOrder(*file, false, true); !st.ok()) {
    (void)session_.logs().LogError("Kopie objednavky " + file->string() + ": " + st.message());
    ShowOpenError(*file);
    return false;
  }
  // A copy is a new order: it must not meet the original's order or lines on the server.
  order_id_ = order::NewShortUuid();
  order::OrderFileLists& lists = working_.lists();
  if (!lists.header.Values("UUID_Doklad").empty()) lists.header.SetValues("UUID_Doklad", order_id_);
  tables::MemTable& obj = session_.order().obj();
  const int line_id = obj.FieldIndex(kOrderLineId);
  if (line_id >= 0) {
    obj.BeginUpdate();
    for (obj.First(); !obj.Eof(); obj.Next()) {
      if (!obj.Edit().ok() || !obj.SetString(kOrderLineId, order::NewShortUuid()).ok() ||
          !obj.Post().ok()) {
        obj.Cancel();
      }
    }
    obj.EndUpdate();
    obj.First();
  }
  AfterLoad();
  return true;
}

void OrderDocuments::ApplicationActivated() {
  if (!changed_on_disk_) return;
  changed_on_disk_ = false;
  const fs::path path = working_.Path();
  if (Status st = LoadOrder(path, false, false); !st.ok()) {
    (void)session_.logs().LogError("Nacteni objednavky " + path.string() + ": " + st.message());
    ShowError(Text("OpenError", "Chyba při načítání souboru") + " \"" + path.string() + "\".");
    return;
  }
  AfterLoad();
}

// --- Export
// ----------------------------------------------------------------------------------------

bool OrderDocuments::ExportAExecute() {
  FileChoice choice;
  choice.kind = FileChoice::Kind::Save;
  choice.filter = std::string(kTextFilter);
  choice.default_extension = "txt";
  const std::optional<fs::path> file = Choose(std::move(choice));
  if (!file) return false;
  auto written = working_.WriteTo(*file, false);
  if (!written.ok()) {
    ShowError(Text("SaveError", "Objednávku se nepodařilo uložit do souboru") + " \"" +
              FileNameText(*file) + "\".");
    return false;
  }
  return true;
}

}  // namespace mirvo::app
