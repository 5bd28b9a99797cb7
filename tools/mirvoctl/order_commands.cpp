/*
 * Implements the `order` subcommands: CmdOrder splits the words into positional arguments and
 * --folder/--price/--file options, checks each subcommand's shape and calls one handler. Every
 * handler except OrderState opens the program folder through StartSession, which runs the
 * program's own start-up without a window, and then works on the session's open order. Show prints
 * the order as JSON, add enters an item through scripted dialog and prompt objects, revalidate
 * prints the price-list check, and send runs the transfer and prints each step. OneLine and Shown
 * fold the messages the session collects into single lines for errors.
 */
#include "mirvoctl/order_commands.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/scripted_item_entry.h"
#include "app/session.h"
#include "config/program_folder.h"
#include "order/order_file.h"
#include "order/order_revalidate.h"
#include "order/working_order.h"
#include "send/send_journal.h"
#include "tables/memtable.h"
#include "text/numbers.h"
#include "text/ascii.h"

namespace mirvo::mirvoctl {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

constexpr const char* kUsage =
    "usage: mirvoctl order show FILE [--folder DIR] | add DIR CODE QUANTITY [--price P] | "
    "revalidate DIR | send DIR [--file FILE] | state DIR";

// The answers of a user who asked for exactly this: every message is kept to be printed, and a
// question (the item is already in the order: change its line?) is answered "Ano".
class CommandPrompts final : public text::UserPrompts {
 public:
  // A message seen during the command; question marks the ones answered automatically, so OrderAdd
  // can print them together with their answer.
  struct Message {
    std::string text;
    bool question = false;
  };
  const std::vector<Message>& messages() const { return messages_; }

  // Returning true acknowledges the message, as a user clicking through would.
  bool ShowInfo(std::string_view text) override {
    messages_.push_back({std::string(text)});
    return true;
  }
  void ShowTyped(std::string_view text, text::MessageType, int) override {
    messages_.push_back({std::string(text)});
  }
  // Every question is answered yes, and its text is kept with question set.
  bool AskQuestion(std::string_view text, int) override {
    messages_.push_back({std::string(text), true});
    return true;
  }
  text::Answer AskYesNoCancel(std::string_view text, int) override {
    messages_.push_back({std::string(text), true});
    return text::Answer::Yes;
  }
  // No password is ever typed in: the prompt is recorded and answered with no value.
  std::optional<std::string> AskPassword(std::string_view caption, std::string_view) override {
    messages_.push_back({std::string(caption)});
    return std::nullopt;
  }
  void ShowWait(bool, std::string_view) override {}

 private:
  std::vector<Message> messages_;
};

}  // namespace

// A message as one line of output.
std::string OneLine(std::string_view text) {
  std::string line;
  // Line breaks become spaces, each run of spaces then shrinks to one, and the ends are trimmed:
  // "a\r\n  b " gives "a b".
  for (char c : text) line.push_back(c == '\r' || c == '\n' ? ' ' : c);
  while (line.find("  ") != std::string::npos) line.erase(line.find("  "), 1);
  return std::string(text::TrimAsciiBlanks(line));
}

std::string Shown(const app::Session& session) {
  // All messages the session collected without a window, one line each, joined with "; "; empty
  // when there were none.
  std::string joined;
  for (const std::string& message : session.HeadlessMessages()) {
    if (!joined.empty()) joined += "; ";
    joined += OneLine(message);
  }
  return joined;
}

// Opens the program folder and starts it as the program does (settings, configuration, price
// list, the open order from `mirvo.ord`), without a window.
Result<std::unique_ptr<app::Session>> StartSession(const fs::path& dir,
                                                   const std::string& passphrase,
                                                   bool order_read_only) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec))
    return Status::Error("Složka programu neexistuje: " + dir.string());
  app::SessionOptions options;
  options.folder = fs::absolute(dir, ec);
  // The executable is placed in the folder itself, under the tool's name.
  options.executable = options.folder / "mirvoctl";
  options.passphrase = passphrase;
  options.order_read_only = order_read_only;
  auto session = std::make_unique<app::Session>(std::move(options));
  // Terminate means start-up would have stopped the program; the collected messages say why.
  if (session->Start() == app::StartupResult::Terminate)
    return Status::Error("Program se nespustil: " + Shown(*session));
  // Start-up can finish without the supplier's configuration, but the order commands need it, so
  // that case is an error too.
  if (!session->main().findings().configuration.config_loaded)
    return Status::Error("Konfiguraci dodavatele nelze načíst: " + Shown(*session));
  return session;
}

namespace {

// --- order show ------------------------------------------------------------------------------

bool IsNumeric(tables::FieldType type) {
  // Integer and float fields go into the JSON as numbers, and all other fields as text.
  const tables::ValueKind kind = tables::ValueKindOf(type);
  return kind == tables::ValueKind::Integer || kind == tables::ValueKind::Float;
}

// A section of name=value lines as an object (a line without "=" keeps its text as the name).
ordered_json NameValues(const std::vector<std::string>& lines, bool leave_out_passwords = false) {
  ordered_json object = ordered_json::object();
  for (const std::string& line : lines) {
    // Without "=", eq is npos, so the whole line is the name and the value is empty; a repeated
    // name keeps its last value. With leave_out_passwords, any name containing "heslo" in any
    // letter case is dropped.
    const size_t eq = line.find('=');
    const std::string name = line.substr(0, eq);
    if (leave_out_passwords && text::ContainsIgnoringAsciiCase(name, "heslo")) continue;
    object[name] = eq == std::string::npos ? std::string() : line.substr(eq + 1);
  }
  return object;
}

ordered_json Row(const order::TotalsRow& row) {
  // The text entry joins the caption with the row's formatted Text, as the panel line reads.
  return {{"caption", row.caption},
          {"value", row.value},
          {"text", row.caption + ": " + row.Text()},
          {"visible", row.visible}};
}

ordered_json TotalsJson(const order::OrderTotals& t) {
  ordered_json j;
  j["lines"] = t.lines;
  j["quantity"] = t.quantity;
  j["caption"] = t.caption;
  j["all_net"] = t.all_net;
  j["all_gross"] = t.all_gross;
  j["items_net"] = t.items_net;
  j["packaging_net"] = t.packaging_net;
  j["special_net"] = t.special_net;
  j["base_net"] = t.base_net;
  j["base_vat"] = t.base_vat;
  j["base_gross"] = t.base_gross;
  j["display_net"] = t.display_net;
  j["display_vat"] = t.display_vat;
  j["display_gross"] = t.display_gross;
  j["discount_percent_used"] = t.discount_percent_used;
  j["discount_interval"] = t.discount_interval;
  j["discount_percent"] = t.discount_percent;
  j["discount_amount"] = t.discount_amount;
  j["transport_price"] = t.transport_price;
  j["display_transport_price"] = t.display_transport_price;
  // Null when the free-transport note is hidden; the commission key is present only when it is
  // shown.
  j["free_transport"] = t.free_transport_shown ? ordered_json(t.free_transport_text) : nullptr;
  j["rounding"] = t.rounding;
  j["to_pay"] = t.to_pay;
  j["points_base"] = t.points_base;
  j["profit"] = t.profit;
  if (t.commission_shown) j["commission"] = t.commission_text;
  j["hint"] = t.hint;
  // The rows of the order panel, as the window shows them.
  ordered_json panel;
  panel["BezDPHL"] = Row(t.bez_dph);
  panel["SlevaL"] = Row(t.sleva);
  panel["DopravaL"] = Row(t.doprava);
  panel["CelkemBezL"] = Row(t.celkem_bez_dph);
  panel["DPHL"] = Row(t.dph);
  panel["ZaokrouhleniL"] = Row(t.zaokrouhleni);
  panel["KUhradeL"] = Row(t.k_uhrade);
  j["panel"] = panel;
  return j;
}

// Every line of the open order: the fields as the file holds them and the line's values.
ordered_json LinesJson(const tables::MemTable& obj,
                       const std::vector<std::vector<std::string>>& file_lines) {
  ordered_json lines = ordered_json::array();
  size_t n = 0;
  // Rows in display order; the nth row is paired with the nth line read from the file, and a row
  // beyond the file's lines gets no fields.
  for (uint32_t row : obj.OrderedRows()) {
    ordered_json line;
    line["number"] = n + 1;
    if (n < file_lines.size()) line["fields"] = file_lines[n];
    ordered_json values = ordered_json::object();
    for (int f = 0; f < obj.FieldCount(); ++f) {
      const tables::FieldDef& def = obj.Field(f);
      // Only data fields that have a value: other kinds of field and nulls are left out, and so is
      // empty text.
      if (def.kind != tables::FieldKind::Data || obj.IsNullAt(row, f)) continue;
      if (IsNumeric(def.type)) {
        values[def.name] = obj.NumberAt(row, f);
      } else {
        const std::string value = obj.TextAt(row, f);
        if (!value.empty()) values[def.name] = value;
      }
    }
    line["values"] = std::move(values);
    lines.push_back(std::move(line));
    ++n;
  }
  return lines;
}

struct ShowArguments {
  fs::path file;
  std::optional<fs::path> folder;
};

Status OrderShow(const ShowArguments& args, const std::string& passphrase, std::ostream& out) {
  std::error_code ec;
  fs::path file = args.file;
  std::optional<fs::path> folder = args.folder;
  // A program folder stands for its working order.
  if (fs::is_directory(file, ec)) {
    if (!folder) folder = file;
    const fs::path found = config::ProgramFolder(file).ResolveOrEmpty(order::kWorkingOrderName);
    // When the folder has no working order, the path still names the expected file, so the next
    // check reports it by name.
    file = found.empty() ? file / std::string(order::kWorkingOrderName) : found;
  }
  if (!fs::is_regular_file(file, ec)) return Status::Error("Soubor neexistuje: " + file.string());
  // Without --folder: the file's own folder when it is a program folder, else the current one.
  if (!folder) {
    const fs::path parent = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    // A parent that holds a Data folder is taken as a program folder.
    folder = fs::is_directory(parent / "Data", ec) ? parent : fs::current_path(ec);
  }
  // Opened read-only, so showing the order never writes back to it.
  auto session = StartSession(*folder, passphrase, /*order_read_only=*/true);
  if (!session) return session.status();
  app::Session& s = **session;
  // The file is checked as a whole before anything is shown.
  auto content = order::ParseOrderFile(s.files(), file);
  if (!content)
    return Status::Error("Chyba při načítání souboru \"" + file.filename().string() +
                         "\": " + content.message());
  if (Status st = s.open_order().LoadOrderFile(file); !st.ok())
    return Status::Error("Chyba při načítání souboru \"" + file.filename().string() +
                         "\": " + st.message());
  // The remaining sections come from what the session loaded, not from the parse.
  const order::OrderFileLists& lists = s.working_order().lists();
  ordered_json j;
  j["file"] = fs::absolute(file, ec).string();
  j["kind"] = s.order().offer_mode() ? "offer" : "order";
  ordered_json sections;
  sections["Odberatel"] = NameValues(content->lists.customer, /*leave_out_passwords=*/true);
  sections["Objednavka"] = NameValues(lists.values.Lines());
  sections["Doruceni"] = NameValues(lists.header.Lines());
  sections["Poznamka"] = lists.note;
  sections["Poznamka2"] = lists.note2;
  j["sections"] = std::move(sections);
  j["lines"] = LinesJson(s.order().obj(), content->lines);
  j["totals"] = TotalsJson(s.order().totals());
  out << j.dump(2) << "\n";
  return Status::Ok();
}

// --- order add -------------------------------------------------------------------------------

Status OrderAdd(const fs::path& dir, const std::string& code, const std::string& quantity,
                const std::optional<std::string>& price, const std::string& passphrase,
                std::ostream& out) {
  // Both numbers are checked before the folder is opened, so bad input never starts a session.
  if (!text::ParseNumber(quantity))
    return Status::Error("Množství není číslo: " + quantity);
  if (price && !text::ParseNumber(*price)) return Status::Error("Cena není číslo: " + *price);
  auto session = StartSession(dir, passphrase, /*order_read_only=*/false);
  if (!session) return session.status();
  app::Session& s = **session;
  // The code must name a row of the price list; FindDataRow gives the row that AddDataRow takes.
  const std::optional<uint32_t> row = s.order().FindDataRow(code);
  if (!row) return Status::Error("Položka s kódem " + code + " v ceníku není.");

  CommandPrompts prompts;
  app::ScriptedItemEntry dialog(s, quantity, price);
  // The prompts and the scripted dialog are attached only around AddDataRow and are detached right
  // after, before these locals go out of scope; the dialog supplies the quantity and price in
  // place of a user.
  s.AttachPrompts(&prompts);
  s.AttachItemDialog(&dialog);
  // Counted before adding, for the before-and-after line of the output.
  const size_t lines_before = s.order().obj().TotalRowCount();
  const order::AddOutcome outcome = s.order().AddDataRow(*row);
  s.AttachItemDialog(nullptr);
  s.AttachPrompts(nullptr);

  for (const CommandPrompts::Message& m : prompts.messages())
    out << (m.question ? "Otázka: " : "Hlášení: ") << OneLine(m.text)
        << (m.question ? " -> Ano" : "") << "\n";
  // Neither a new line nor a changed one means the add was refused.
  if (outcome.added == 0 && outcome.changed == 0) {
    // The dialog's own message says why; without one, what the add action ended with.
    std::string reason = dialog.refusal();
    if (reason.empty() && !prompts.messages().empty())
      reason = OneLine(prompts.messages().back().text);
    if (reason.empty()) reason = "Položka nebyla přidána do objednávky.";
    return Status::Error(reason);
  }
  const order::OrderTotals& t = s.order().totals();
  // An existing line whose entry was changed is reported as Změněno.
  out << (outcome.added > 0 ? "Přidáno: " : "Změněno: ") << code << " (" << quantity << ")\n";
  out << "Řádků v objednávce: " << s.order().obj().TotalRowCount() << " (dříve " << lines_before
      << ")\n";
  out << t.k_uhrade.caption << ": " << t.k_uhrade.Text() << "\n";
  out << "Objednávka uložena: " << s.working_order().Path().string() << "\n";
  return Status::Ok();
}

// --- order revalidate ------------------------------------------------------------------------

// The working order checked against the folder's price list as the program checks it when it
// starts: the run start-up made (it reprices unless `NeprepocistObjPriStartu`), or, when start-up
// does not reprice, a run with the same flags without repricing. The change list ("flag¶code"),
// then the report's text; `mirvo.ord` holds the result.
Status OrderRevalidate(const fs::path& dir, const std::string& passphrase, std::ostream& out) {
  auto session = StartSession(dir, passphrase, /*order_read_only=*/false);
  if (!session) return session.status();
  app::Session& s = **session;
  order::RevalidationResult result;
  // When start-up already revalidated the order, its result is reused instead of running the check
  // a second time.
  if (const auto& at_start = s.open_order().startup_revalidation()) {
    result = *at_start;
  } else {
    const order::RevalidationFlags flags = s.StartupRevalidationFlags();
    result = s.RevalidateOpenOrder(flags.reprice, flags.removing);
  }
  for (const std::string& line : result.ChangeListLines()) out << line << "\n";
  // The report only says something when a list has an entry (the window is not shown then).
  if (result.price_changed.empty() && result.removed.empty() && result.quantity_changed.empty())
    return Status::Ok();
  const std::vector<order::ReportParagraph> report =
      order::ChangeReportParagraphs(result, s.messages());
  if (!report.empty()) {
    std::string text = order::ChangeReportText(report);
    // The report's CRLF line ends become plain newlines for the terminal.
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
    out << "\n" << text;
  }
  return Status::Ok();
}

// --- order send, order state -----------------------------------------------------------------

constexpr const char* kStepNames[] = {"", "Odesílání objednávky", "Potvrzení na serveru",
                                      "Odpojení od serveru"};

// Prints each step of the transfer as it is marked.
class PrintedSteps : public send::TransferSteps {
 public:
  explicit PrintedSteps(std::ostream& out) : out_(out) {}
  // Step numbers index kStepNames directly, its entry 0 being unused, and other numbers are
  // ignored. Flushing shows each step while the transfer is still running.
  void MarkStep(int step, bool done) override {
    if (step < 1 || step > 3) return;
    out_ << "krok " << step << " " << kStepNames[step] << ": " << (done ? "ok" : "chyba") << "\n";
    out_.flush();
  }

 private:
  std::ostream& out_;
};

// One send record, with its state given both as a name and as a caption.
ordered_json RecordJson(const send::SendRecord& r) {
  ordered_json o = ordered_json::object();
  o["id"] = r.id;
  o["file"] = r.file;
  o["state"] = std::string(send::StateName(r.state));
  o["caption"] = std::string(send::StateCaption(r.state));
  o["batch"] = r.batch;
  o["attempts"] = r.attempts;
  o["reason"] = r.reason;
  o["updated"] = r.updated;
  return o;
}

// The folder's working order (or `file`) sent as the send dialog sends it, with the dialog's
// default choices. Exit 0 only when the server confirmed the order.
Status OrderSend(const fs::path& dir, const std::optional<std::string>& file,
                 const std::string& passphrase, std::ostream& out) {
  auto session = StartSession(dir, passphrase, /*order_read_only=*/false);
  if (!session) return session.status();
  app::Session& s = **session;
  app::OrderSending& sending = s.sending();
  PrintedSteps steps(out);
  app::SendResult result;
  // A given file is sent by SendFile, which skips the pre-checks and the send choices that the
  // working order goes through.
  if (file) {
    result = sending.SendFile(*file, &steps);
  } else {
    if (!sending.PreChecks()) return Status::Error(Shown(s));
    // Setup prepares the dialog's choices and DefaultChoices keeps its defaults, as a user
    // pressing send without changing anything.
    result = sending.Send(sending.DefaultChoices(sending.Setup()), &steps);
  }
  // A failure before the transfer started gives only the reason; once the transfer is reached, the
  // file and state are printed before any error.
  if (!result.reached_transfer && !result.sent)
    return Status::Error(result.reason.empty() ? Shown(s) : OneLine(result.reason));
  if (!result.record.file.empty()) out << "soubor: " << result.record.file << "\n";
  out << "stav: " << send::StateName(result.record.state) << " ("
      << send::StateCaption(result.record.state) << ")\n";
  out << OneLine(result.title) << "\n";
  // Reaching the server without a confirmation is still an error, so the exit code is not 0.
  if (!result.sent) return Status::Error(OneLine(result.reason.empty() ? result.text : result.reason));
  // When earlier_version is set, the result's text is printed as well.
  if (result.earlier_version) out << OneLine(result.text) << "\n";
  return Status::Ok();
}

// The send states the client keeps, newest first, one JSON object a line.
Status OrderState(const fs::path& dir, std::ostream& out) {
  std::error_code ec;
  // No session is started, so neither a passphrase nor the configuration is needed; only the
  // outbox journal is read.
  if (!fs::is_directory(dir, ec)) return Status::Error("Složka programu neexistuje: " + dir.string());
  const send::SendJournal journal(dir / std::string(send::kOutboxFolder));
  for (const send::SendRecord& r : journal.All()) out << RecordJson(r).dump() << "\n";
  return Status::Ok();
}

}  // namespace

Status CmdOrder(const std::vector<std::string>& words, const std::string& passphrase,
                std::ostream& out) {
  std::vector<std::string> args;
  std::map<std::string, std::string> options;
  // words[0] is skipped. An option takes its value from the next word or from after "=", is stored
  // without its dashes, and keeps its last value when repeated.
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--folder" || w == "--price" || w == "--file") {
      if (i + 1 >= words.size()) return Status::Error("option " + w + " needs a value");
      options[w.substr(2)] = words[++i];
    } else if (w.rfind("--folder=", 0) == 0 || w.rfind("--price=", 0) == 0 ||
               w.rfind("--file=", 0) == 0) {
      const size_t eq = w.find('=');
      options[w.substr(2, eq - 2)] = w.substr(eq + 1);
    } else if (w.size() > 1 && w[0] == '-' && !text::ParseNumber(w)) {
      return Status::Error("unknown option: " + w + " (" + kUsage + ")");
    } else {
      args.push_back(w);
    }
  }
  // args[0] names the subcommand; each branch checks its count of arguments and which options it
  // refuses.
  if (args.empty()) return Status::Error(kUsage);
  const std::string& sub = args[0];
  auto option = [&](const char* name) -> std::optional<std::string> {
    if (auto it = options.find(name); it != options.end()) return it->second;
    return std::nullopt;
  };
  if (sub == "show") {
    if (args.size() != 2 || option("price")) return Status::Error(kUsage);
    ShowArguments show{args[1], std::nullopt};
    if (auto folder = option("folder")) show.folder = *folder;
    return OrderShow(show, passphrase, out);
  }
  if (sub == "add") {
    if (args.size() != 4 || option("folder")) return Status::Error(kUsage);
    return OrderAdd(args[1], args[2], args[3], option("price"), passphrase, out);
  }
  if (sub == "send") {
    if (args.size() != 2 || option("price") || option("folder")) return Status::Error(kUsage);
    return OrderSend(args[1], option("file"), passphrase, out);
  }
  if (sub == "state") {
    if (args.size() != 2 || !options.empty()) return Status::Error(kUsage);
    return OrderState(args[1], out);
  }
  if (sub == "revalidate") {
    if (args.size() != 2 || !options.empty()) return Status::Error(kUsage);
    return OrderRevalidate(args[1], passphrase, out);
  }
  return Status::Error("unknown order command: " + sub + " (" + kUsage + ")");
}

}  // namespace mirvo::mirvoctl
