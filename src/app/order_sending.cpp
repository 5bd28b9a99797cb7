/*
 * Runs the send side of an order: pre-send checks, the send dialog's starting values and saved
 * state, then the send itself. Send goes through the address, order code, approval password,
 * customer details and price-list checks in that order. It then either posts an online statement
 * over HTTPS or transfers a file. The transfer path picks an identity, saves the working order,
 * gets or creates a journal record with a copy of the order, and hands it to TransferRecord. After
 * a confirmed transfer, AfterConfirmed archives the copy and, for the open order, clears it. All
 * state is shared through session_, the journal_ of send records, and the optional prompts_,
 * probe_ and start_update_ members.
 */
#include "app/order_sending.h"

#include <cstdio>

#include "app/session.h"
#include "config/passwords.h"
#include "config/values.h"
#include "order/order_uuid.h"
#include "send/online_order.h"
#include "send/send_names.h"
#include "text/files.h"
#include "text/numbers.h"

namespace mirvo::app {

namespace {

// Settings section holding the send dialog's values plus an "Active" marker that decides whether
// they are read back.
constexpr std::string_view kSendObj = "SendObj";
// Settings section with the customer's ID, Email and Sent keys, which are read or deleted below.
constexpr std::string_view kOdberatel = "Odberatel";

}  // namespace

// The journal lives in the outbox folder under the session's root; records and their order copies
// are kept there across restarts.
OrderSending::OrderSending(Session& session)
    : session_(session), journal_(session.folder().Root() / std::string(send::kOutboxFolder)) {}

// Looks up the message under key, passing the built-in Czech text along with it.
std::string OrderSending::Text(std::string_view key, std::string_view czech) const {
  return session_.messages().LookupText(key, czech);
}

// Zero-padded "year-month-day hour:minute:second.millis"; 5 ms prints as ".005". Used as the
// journal's update stamp.
std::string OrderSending::Now() const {
  const LocalDateTime n = session_.run().Now();
  char out[40];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d.%03d", n.year, n.month, n.day,
                n.hour, n.minute, n.second, n.millisecond);
  return out;
}

// --- Before the dialog ------------------------------------------------------------------------

bool OrderSending::PreChecks() {
  // An order with no lines stops here, before any revalidation or minimum check.
  if (session_.order().totals().lines == 0) {
    session_.prompts().ShowInfo(Text("EmptyOrder", "Objednávka je prázdná"));
    return false;
  }
  // An order last written under another price list is checked against the one in force.
  const config::SupplierConfig& supplier = session_.supplier();
  if (supplier.KlientFlag("KontrObjPredSend") &&
      session_.working_order().lists().values.Values("CenikVytvoren") !=
          supplier.Klient("CasGenerovaniCeniku")) {
    // Repricing only happens when the supplier flag asks for it and the order is neither online
    // nor in offer mode; otherwise the order is only revalidated. The second argument comes from
    // its own flag.
    const bool reprice = supplier.KlientFlag("PrepocistObjPoZmenePasma") &&
                         !session_.CurrentOrderSettings().online &&
                         !session_.order().offer_mode();
    session_.RevalidateOpenOrder(reprice, supplier.KlientFlag("OdstranitPolzObjPriStartu"));
  }
  // Settings and totals are read after any revalidation, so the checks below see the order as it
  // now stands.
  const order::TotalsSettings totals_settings = session_.CurrentTotalsSettings();
  const order::OrderTotals& totals = session_.order().totals();
  // The same inputs feed both the minimum-order check and, later, the special-sum check, which
  // reuses the rate, firm and money format.
  send::MinimumInputs in;
  in.profile_minimum = session_.profile().Value("MinCastka");
  in.klient_minimum = session_.supplier().Klient("MinCastka");
  in.total_net = totals.base_net;
  in.rate = totals_settings.mena_kurz;
  in.firm = session_.supplier().Value("Dodavatel", "Firma");
  in.money_format = totals_settings.mena_format_s;
  // Any warning returned blocks the send after being shown.
  if (auto warning = send::MinimumOrderWarning(session_.messages(), in)) {
    session_.prompts().ShowTyped(*warning, text::MessageType::Warning);
    return false;
  }
  // The supplier's own message is used when set; an empty one falls back to the built-in text.
  if (session_.documents().KeyedSumsBelowMinimum()) {
    std::string text = session_.supplier().Klient("SpecialniSoucetErrMess");
    if (text.empty())
      text = "Není dodržen minimální počet podlah jednoho nebo více skladů, objednávku nelze "
             "odeslat.";
    session_.prompts().ShowInfo(text);
    return false;
  }
  // The special sum is checked against its own minimum and message, using the order's special_net.
  if (auto warning = send::SpecialSumWarning(
          session_.messages(), session_.supplier().Klient("ZvlastniSoucetMin"),
          session_.supplier().Klient("ZvlastniSoucetHlaska"), totals.special_net, in)) {
    session_.prompts().ShowTyped(*warning, text::MessageType::Warning);
    return false;
  }
  // Reached only when no check above refused the order.
  return true;
}

// Builds the dialog's read-only setup from supplier config, customer profile and settings; it
// changes nothing in the session.
SendDialogSetup OrderSending::Setup() const {
  const config::SupplierConfig& supplier = session_.supplier();
  const config::CustomerProfile& profile = session_.profile();
  SendDialogSetup s;
  s.dealer = session_.modes().IsDealer();
  // Only a dealer's address list is matched against the order's IDAdresy; for others the order's
  // address is ignored.
  const std::string order_address = s.dealer ? session_.working_order().lists().header.Values(
                                                   "IDAdresy")
                                             : std::string();
  s.addresses = send::ReadDeliveryAddresses(session_.settings(), s.dealer, order_address,
                                            Text("DefaultAddr", " - výchozí"));
  // An empty address list blocks sending unless the supplier suppresses the delivery-address
  // check; Send refuses on this flag.
  s.address_missing = s.addresses.items.empty() && !supplier.KlientFlag("PotlacKontroluDorucAdr");
  s.payments = send::ReadPaymentChoices(supplier, profile, s.dealer);
  s.payment_shown = supplier.KlientFlag("ObjZpusobUhrady");
  std::string read_only_klient = profile.Value("ObjZUReadOnlyKlient");
  // The profile's value wins over the supplier's; for a non-dealer, payment is read-only only when
  // the chosen value is exactly "1".
  if (read_only_klient.empty()) read_only_klient = supplier.Klient("ObjZUReadOnlyKlient");
  s.payment_read_only =
      s.dealer ? supplier.KlientFlag("ObjZUReadOnlyDealer") : read_only_klient == "1";
  s.payment_caption = supplier.Klient("ObjZpusobUhradyNadpis");
  s.order_code_shown = supplier.KlientFlag("KodObjednavky");
  s.order_code_required = supplier.KlientFlag("VynutitKodObjednavky");
  // A missing or non-numeric PoznObjDelka gives 0.
  s.note_limit = static_cast<int>(text::IntegerOrZero(supplier.Klient("PoznObjDelka")));
  s.asap_hidden = supplier.KlientFlag("SchovatCasDodaniKlient");
  // Hiding the ASAP choice forces urcit_default, so DefaultChoices never starts with asap set
  // while it is hidden.
  s.urcit_default = supplier.KlientFlag("DefaultCasDodani") || s.asap_hidden;
  s.default_date = FormatShortDate(session_.run().Now());
  // The transport choice shows only for a count above zero; empty or non-numeric text counts as
  // zero.
  s.transport_shown = text::IntegerOrZero(supplier.Klient("ZpusobyDopravyPocet")) > 0;
  // Eight office fields, pushed in this fixed order; readers of registered_office rely on the
  // position.
  for (std::string_view key : {"SidloNazev", "SidloUlice", "SidloUliceB", "SidloPSC", "SidloMesto",
                               "SidloTel", "SidloICO", "SidloDIC"})
    s.registered_office.push_back(profile.Value(key));
  return s;
}

send::SendChoices OrderSending::DefaultChoices(const SendDialogSetup& setup) const {
  send::SendChoices c;
  // Uses the configured default address, else the first item, else -1 when there is none. For
  // example, default_index -1 with three items gives 0.
  c.address = setup.addresses.default_index >= 0 ? setup.addresses.default_index
                                                 : (setup.addresses.items.empty() ? -1 : 0);
  // Payment is preset only when it is shown and something is selected; selected must index into
  // items.
  if (setup.payment_shown && setup.payments.selected >= 0) {
    c.payment = setup.payments.selected;
    c.payment_text = setup.payments.items[static_cast<size_t>(c.payment)];
  }
  c.asap = !setup.urcit_default;
  c.date = setup.default_date;
  // Transport, delivery line and note start from what the working order's header already holds, so
  // an order reopened shows its earlier choices.
  const tables::TINIStringList& header = session_.working_order().lists().header;
  c.transport_code = header.Values("DopravaKod");
  c.transport_name = header.Values("DopravaNazev");
  c.transport_vat = header.Values("DopravaDPH");
  c.delivery_line = header.Values("UUID_L_PLAN");
  c.note = session_.working_order().lists().note;
  return c;
}

// --- The dialog's saved state ----------------------------------------------------------------

void OrderSending::SaveDialogState(const std::vector<std::pair<std::string, std::string>>& values) {
  config::SettingsFile& settings = session_.settings();
  // A failed write is logged and the loop goes on with the next value.
  for (const auto& [name, value] : values)
    if (Status st = settings.WriteString(kSendObj, name, value); !st.ok())
      (void)session_.logs().LogError("SendObj: " + st.message());
  (void)settings.WriteString(kSendObj, "Active", "1");
}

// Returns nothing unless the Active marker is "1". Each line splits at its first '=', so
// "Note=a=b" gives ("Note", "a=b"); lines without '=' and the Active key are skipped.
std::vector<std::pair<std::string, std::string>> OrderSending::SavedDialogState() const {
  std::vector<std::pair<std::string, std::string>> out;
  if (session_.settings().ReadString(kSendObj, "Active") != "1") return out;
  for (const std::string& line : session_.settings().ReadSection(kSendObj)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos || line.compare(0, eq, "Active") == 0) continue;
    out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

// Only the marker is cleared; the values stay in the section but SavedDialogState no longer
// returns them.
void OrderSending::ForgetDialogState() {
  (void)session_.settings().WriteString(kSendObj, "Active", "0");
}

// --- The send button -------------------------------------------------------------------------

bool OrderSending::CheckOrderCode(const send::SendChoices& c) {
  // Passes when the code is not enforced or one was typed.
  if (!session_.supplier().KlientFlag("VynutitKodObjednavky") || !c.order_code.empty())
    return true;
  session_.prompts().ShowTyped(
      "Musíte zadat kód objednávky, jinak nebudete moci odeslat objednávku.",
      text::MessageType::Warning);
  return false;
}

bool OrderSending::CheckApprovalPassword() {
  const config::CustomerProfile& profile = session_.profile();
  const std::string stored = profile.Value("SchvalovatObjHeslo");
  // The password is asked only when approval is on and a scrambled password is stored.
  if (profile.Value("SchvalovatObj") != "1" || stored.empty()) return true;
  // Without a prompt provider the password cannot be asked, so the send is refused with a hint.
  if (prompts_ == nullptr) {
    session_.prompts().ShowTyped("Objednávka vyžaduje heslo pro odeslání; odešlete ji z programu.",
                                 text::MessageType::Warning);
    return false;
  }
  // wrong tells the prompt that the last attempt failed. The loop ends only on a match or a
  // cancel.
  bool wrong = false;
  for (;;) {
    const std::optional<std::string> typed = prompts_->AskApprovalPassword(wrong);
    if (!typed) return false;
    // At most 20 typed characters are scrambled; a failed scramble counts as a wrong password.
    const std::optional<std::string> scrambled = config::ScramblePassword(typed->substr(0, 20));
    if (scrambled && config::ConstantTimeEquals(*scrambled, stored)) return true;
    wrong = true;
  }
}

bool OrderSending::AskCustomerDetails(std::vector<std::string>& note) {
  // Details are required only when the profile asks for them with "1".
  if (session_.profile().Value("DonutVyplnitUdaje") != "1") return true;
  if (prompts_ == nullptr) {
    session_.prompts().ShowTyped(
        "Před odesláním je třeba vyplnit údaje o odběrateli; odešlete objednávku z programu.",
        text::MessageType::Warning);
    return false;
  }
  CustomerDetails d;
  std::string missing;
  // Asks again until name, IČO, and at least one of phone or email are filled. missing names the
  // first gap, e.g. name and IČO set with both contacts empty gives "telefon nebo email".
  for (;;) {
    const std::optional<CustomerDetails> typed = prompts_->AskCustomerDetails(d, missing);
    if (!typed) return false;
    d = *typed;
    missing = d.name.empty()                       ? "Jméno"
              : d.ico.empty()                      ? "IČO"
              : d.phone.empty() && d.email.empty() ? "telefon nebo email"
                                                   : "";
    if (missing.empty()) break;
  }
  // The five lines go into the caller's note, which is then sent with the order.
  note.insert(note.end(), {"Informace o odběrateli:", d.name, d.ico, d.phone, d.email});
  const std::string info = session_.supplier().Klient("InfoPoVyplneniUdaju");
  // Tildes in the supplier's text become line breaks.
  if (!info.empty()) session_.prompts().ShowInfo(text::TildeToLineBreaks(info));
  return true;
}

// Takes the header's UUID_Doklad, else the open order's id. A new short id replaces it when it is
// empty or any journal record under it is Confirmed.
std::string OrderSending::OrderIdentity() {
  order::WorkingOrder& working = session_.working_order();
  std::string id = working.lists().header.Values("UUID_Doklad");
  if (id.empty()) id = session_.documents().order_id();
  // An identity the server confirmed belongs to an order that is there: another order (an
  // archived one opened again) never goes under it, or the server would take it for a repeat.
  bool confirmed = false;
  for (const send::SendRecord& r : journal_.All())
    if (r.id == id && r.state == send::SendState::Confirmed) confirmed = true;
  if (id.empty() || confirmed) id = order::NewShortUuid();
  return id;
}

// Gathers the inputs for the price-list check; the newer-list probe and the update starter come
// from the members probe_ and start_update_.
send::PriceListCheckInputs OrderSending::PriceListCheckFor(bool dont_always_download) const {
  send::PriceListCheckInputs check;
  check.mode = session_.supplier().Klient("KontrolaCeniku");
  check.customer_without_data = session_.profile().Value("DonutVyplnitUdaje") == "1";
  check.dont_always_download = dont_always_download;
  check.newer_available = probe_;
  check.start_update = start_update_;
  return check;
}

SendResult OrderSending::Send(send::SendChoices choices, send::TransferSteps* steps) {
  SendResult r;
  const SendDialogSetup setup = Setup();
  // A missing delivery address stops the send before any prompt is shown.
  if (setup.address_missing) {
    session_.prompts().ShowTyped(
        Text("SetAddress",
             "Nastavte si prosím doručovací adresu, jinak nebudete moci odeslat objednávku."),
        text::MessageType::Warning);
    return r;
  }
  // The password is asked only after the order code passes.
  if (!CheckOrderCode(choices) || !CheckApprovalPassword()) return r;
  // Details are asked only after approval, and may extend choices.note.
  if (!AskCustomerDetails(choices.note)) return r;
  send::PriceListCheckInputs check;
  check.mode = session_.supplier().Klient("KontrolaCeniku");
  check.customer_without_data = session_.profile().Value("DonutVyplnitUdaje") == "1";
  check.dont_always_download = session_.profile().Value("NetahatCenikVzdyPriOdeslatObj") == "1";
  check.newer_available = probe_;
  check.start_update = start_update_;
  // StartUpdate returns close_for_update so the caller can close for the update; Stop returns with
  // nothing sent.
  switch (send::CheckPriceListBeforeSend(session_.messages(), session_.prompts(), check)) {
    case send::PriceListCheck::StartUpdate:
      r.close_for_update = true;
      return r;
    case send::PriceListCheck::Stop: return r;
    case send::PriceListCheck::GoOn: break;
  }
  // The online path needs online mode and the supplier flag, and is never taken by a dealer;
  // everything else goes through the file transfer.
  const bool online_run = session_.modes().online && session_.KlientFlag("OnLineZavozoveLinky");
  if (online_run && !session_.modes().IsDealer()) return SendOnline(choices, setup.addresses);
  return Transfer(choices, setup.addresses, steps);
}

// Returns true when the orders folder exists afterwards; otherwise it shows the error and fills r.
bool OrderSending::EnsureOrdersFolder(SendResult& r) {
  const fs::path orders = session_.documents().OrdersFolder();
  std::error_code ec;
  // Creation errors are ignored here: the directory test below decides, so an existing folder
  // passes.
  fs::create_directories(orders, ec);
  if (fs::is_directory(orders, ec)) return true;
  r.reason = config::FillPercentS(
      Text("DirNotExists",
           "Adresář %s neexistuje a nepodařilo se jej vytvořit. Odstraňte prosím ochranu "
           "zápisu a odešlete znovu."),
      {orders.string()});
  session_.prompts().ShowTyped(r.reason, text::MessageType::Error);
  FillResultTexts(r);
  return false;
}

// Reuses a pending journal record for id with the same content digest, so a retry resends the same
// file. A pending record with other content is handled by its state before a new record is
// created.
Result<send::SendRecord> OrderSending::RecordFor(
    const std::string& id, const std::string& digest, const std::string& order_code,
    const std::function<Status(const fs::path&)>& write_copy, bool& earlier_version) {
  std::optional<send::SendRecord> pending = journal_.Pending(id);
  if (pending && pending->content != digest) {
    if (pending->state == send::SendState::Uploaded) {
      // The server may hold that copy already: it is finished as it was, never replaced.
      earlier_version = true;
    } else {
      // Never confirmed as uploaded: the server has no order under it, a new file replaces it.
      std::error_code rm;
      // Removing the copy may fail quietly; the record is closed regardless so it is no longer
      // pending.
      fs::remove(journal_.CopyPath(*pending), rm);
      pending->state = send::SendState::Confirmed;
      pending->reason = "nahrazena novější verzí objednávky";
      (void)journal_.Save(*pending);
      pending.reset();
    }
  }
  // The pending record stays in use: either the content is unchanged, or it was Uploaded and
  // earlier_version is set.
  if (pending) return std::move(*pending);
  // A new record's file name joins the current time, three random capital letters and the customer
  // ID; the remote folder comes from the FTP section.
  send::SendRecord record;
  const LocalDateTime n = session_.run().Now();
  record.id = id;
  record.file = send::SendFileName({n.year, n.month, n.day, n.hour, n.minute, n.second},
                                   order::RandomUpperLetters(3),
                                   session_.settings().ReadString(kOdberatel, "ID"));
  record.remote_folder = session_.supplier().Value("FTP", "ObjDir");
  record.order_code = order_code;
  record.content = digest;
  record.updated = Now();
  // The journal entry is saved before the copy is written; if the copy fails, the error carries
  // the copy's message.
  if (Status st = journal_.Save(record); !st.ok()) return st;
  if (Status st = write_copy(journal_.CopyPath(record)); !st.ok())
    return Status::Error("Objednávku nelze zapsat: " + st.message());
  return record;
}

SendResult OrderSending::RunTransfer(send::SendRecord record, bool earlier_version,
                                     bool open_order, send::TransferSteps* steps) {
  SendResult r;
  r.reached_transfer = true;
  r.earlier_version = earlier_version;
  // The clock lambda stamps the journal's updates during the transfer.
  const send::TransferOutcome outcome =
      send::TransferRecord(session_.channel(), journal_, record, steps, [this] { return Now(); });
  r.sent = outcome.sent;
  r.reason = outcome.reason;
  r.record = record;
  // Archiving and clearing happen only for a transfer reported as sent.
  if (r.sent) AfterConfirmed(record, r.earlier_version, open_order);
  FillResultTexts(r);
  return r;
}

SendResult OrderSending::Transfer(const send::SendChoices& c,
                                  const send::DeliveryAddresses& addresses,
                                  send::TransferSteps* steps) {
  SendResult r;
  r.reached_transfer = true;
  order::WorkingOrder& working = session_.working_order();
  // The identity is settled before the header is filled, so the saved order and the journal record
  // carry the same id.
  const std::string id = OrderIdentity();
  send::FillOrderHeader(c, addresses, id, working.lists().header, working.lists().note);
  // The identity is in `mirvo.ord` before the first byte goes out: a restart sends under it.
  if (Status st = working.Save(); !st.ok()) {
    r.reason = "Objednávku nelze uložit: " + st.message();
    FillResultTexts(r);
    return r;
  }
  if (!EnsureOrdersFolder(r)) return r;
  bool earlier_version = false;
  // The digest is over the working order's content, so an unchanged order reuses its pending
  // record.
  auto record = RecordFor(
      id, send::ContentDigest(working.Content()), c.order_code,
      // The copy is the working copy just written: the same sealed bytes, not sealed again.
      [&](const fs::path& copy) {
        auto bytes = text::ReadWholeFile(working.Path());
        // A read failure passes its own status on instead of writing a copy.
        return bytes ? text::WriteFileAtomic(copy, *bytes, 0600) : bytes.status();
      },
      earlier_version);
  if (!record) {
    r.reason = record.message();
    FillResultTexts(r);
    return r;
  }
  // open_order is true, so a confirmed send also clears the open order.
  return RunTransfer(std::move(*record), earlier_version, true, steps);
}

// Sends an order file from disk rather than the open order; the open order is left untouched.
SendResult OrderSending::SendFile(const fs::path& file, send::TransferSteps* steps) {
  SendResult r;
  const securefile::SecureFiles& files = session_.files();
  auto lines = files.LoadListFromSecureFile(file);
  // A load failure is passed through as the parse result, so one check covers both.
  auto parsed = lines ? order::ParseOrderFileLines(*lines) : Result<order::OrderFileContent>(
                                                                 lines.status());
  if (!parsed) {
    r.reason = "Soubor " + file.string() + " nelze načíst: " + parsed.message();
    FillResultTexts(r);
    return r;
  }
  // Offer files are refused.
  if (parsed->offer) {
    r.reason = "Soubor " + file.string() + " je nabídka, ne objednávka.";
    FillResultTexts(r);
    return r;
  }
  std::string id = parsed->lists.header.Values("UUID_Doklad");
  // Falls back to the customer section's key, spelled UUID_DOKLAD.
  if (id.empty()) id = tables::TINIStringList(parsed->lists.customer).Values("UUID_DOKLAD");
  if (id.empty()) {
    // The identity goes into the file's delivery section before anything is sent.
    id = order::NewShortUuid();
    // The id line goes directly under the [Doruceni] heading, and the heading is appended when
    // missing. The file is re-saved first, so a later send of it reuses the id.
    tables::TINIStringList list(*lines);
    std::optional<size_t> at = list.IndexOf("[Doruceni]");
    if (!at) {
      list.Add("[Doruceni]");
      at = list.Count() - 1;
    }
    list.Insert(*at + 1, "UUID_Doklad=" + id);
    if (Status st = files.SaveListToSecureFile(list.Lines(), file); !st.ok()) {
      r.reason = "Soubor " + file.string() + " nelze zapsat: " + st.message();
      FillResultTexts(r);
      return r;
    }
    // From here on the digest and the copy use the file as rewritten, id included.
    lines = list.Lines();
  }
  if (!EnsureOrdersFolder(r)) return r;
  std::string joined;
  // Every line ends with "\n", the last one too; the digest is over this exact text.
  for (const std::string& l : *lines) joined += l + "\n";
  bool earlier_version = false;
  auto record = RecordFor(
      id, send::ContentDigest(joined), parsed->lists.header.Values("KodObjednavky"),
      [&](const fs::path& copy) { return files.SaveListToSecureFile(*lines, copy); },
      earlier_version);
  if (!record) {
    r.reason = record.message();
    FillResultTexts(r);
    return r;
  }
  // open_order is false, so AfterConfirmed only archives and prunes.
  return RunTransfer(std::move(*record), earlier_version, false, steps);
}

// Archives the sent copy and prunes the journal; for the open order it also resets the dialog
// state and the order.
void OrderSending::AfterConfirmed(const send::SendRecord& record, bool earlier_version,
                                  bool open_order) {
  // The sent copy goes to the local archive under the order code.
  const fs::path copy = journal_.CopyPath(record);
  const fs::path target = send::ArchivePath(session_.documents().OrdersFolder(), record.order_code,
                                            record.file);
  // An existing archive file makes the rename fail; this is logged and the rest still runs.
  if (Status st = text::RenameFile(copy, target, text::IfTargetExists::Fail); !st.ok())
    (void)session_.logs().LogError("Odeslana objednavka " + record.file + ": " + st.message());
  journal_.Prune();
  // A file sent from disk stops here.
  if (!open_order) return;
  ForgetDialogState();
  (void)session_.settings().DeleteKey(kOdberatel, "Sent");
  order::WorkingOrder& working = session_.working_order();
  // After an earlier version was sent, the open order keeps its changes under an empty identity,
  // so the next send gets a new one.
  if (earlier_version) {
    // The changes made since that copy stay open, as a new order.
    working.lists().header.SetValues("UUID_Doklad", "");
    (void)working.Save();
    return;
  }
  // The header is cleared and then the open order.
  working.lists().header.Clear();
  session_.documents().ClearOrder();
}

SendResult OrderSending::SendOnline(const send::SendChoices& c,
                                    const send::DeliveryAddresses& addresses) {
  SendResult r;
  r.reached_transfer = true;
  order::WorkingOrder& working = session_.working_order();
  const std::string id = OrderIdentity();
  send::FillOrderHeader(c, addresses, id, working.lists().header, working.lists().note);
  (void)working.Save();
  const config::CustomerProfile& profile = session_.profile();
  send::OnlineOrderValues v;
  v.dealer = session_.modes().IsDealer();
  // A dealer sends under the customer ID from settings, any other user under the profile's firm
  // ID; "MirvoKlient" stands in when both are empty.
  v.party = v.dealer ? session_.settings().ReadString(kOdberatel, "ID")
                     : profile.Value("ID_FIRMA_DOKLAD");
  if (v.party.empty()) v.party = "MirvoKlient";
  v.order_id = id;
  v.firm_id = profile.Value("UUID_FIRMA");
  v.address_id = working.lists().header.Values("IDAdresy");
  v.delivery_line = working.lists().header.Values("UUID_L_PLAN");
  v.date = c.date;
  v.warehouse = profile.Value("ID_SKLAD_ONLINE_OBP");
  // The profile's warehouse wins; the supplier's is the fallback.
  if (v.warehouse.empty()) v.warehouse = session_.supplier().Klient("ID_SKLAD_ONLINE_OBP");
  v.payment = working.lists().header.Values("Platba");
  v.note = c.note;
  v.personal_column = session_.supplier().KlientFlag("Zobrazit_Osobni_Odber");
  v.personal = working.lists().header.Values("OSOBNI_ODBER") == "1";
  // Fills the supplier's NovaObjSQL template; a failure message becomes the reason and nothing is
  // sent.
  auto statement = send::OnlineOrderStatement(session_.supplier().Klient("NovaObjSQL"), v);
  if (!statement.ok()) {
    r.reason = statement.message();
  } else {
    // The procedure keeps one order per identity: a repeat after a lost answer changes nothing.
    for (int attempt = 0; attempt < 3; ++attempt) {
      // Up to three attempts. An empty answer means success and ends the loop; otherwise the last
      // attempt's text stays as the reason.
      r.reason = session_.channel().HTTPSUpdate(*statement);
      if (r.reason.empty()) break;
    }
    // A request that got no answer says why in the connection's own words.
    if (r.reason == channel::kConnectionErrorResult)
      r.reason = session_.channel().ConnectionErrorText();
  }
  // Success is an empty reason. No journal record is kept on this path.
  r.sent = r.reason.empty();
  // On success the dialog state and the open order are cleared, as after a confirmed transfer.
  if (r.sent) {
    session_.prompts().ShowInfo("Objednávka byla zdárně dokončena a uložena na serveru.");
    ForgetDialogState();
    working.lists().header.Clear();
    session_.documents().ClearOrder();
  } else {
    session_.prompts().ShowTyped(
        "Objednávku se nepodařilo dokončit, opakujte volbu.\r" + r.reason,
        text::MessageType::Error);
  }
  FillResultTexts(r);
  return r;
}

// Fills the title and text for the caller: the success texts, or the connection-error text
// followed by the reason.
void OrderSending::FillResultTexts(SendResult& r) const {
  if (r.sent) {
    r.title = Text("OrderSucSent", "Objednávka byla úspěšně odeslána.");
    const std::string thanks = session_.supplier().Klient("Podekovani");
    // The supplier's thanks wins; without it, the text depends on whether the customer has an
    // Email in settings.
    if (!thanks.empty()) {
      r.text = text::TildeToLineBreaks(thanks);
    } else if (!session_.settings().ReadString(kOdberatel, "Email").empty()) {
      r.text = Text("OrderSentEmail",
                    "Objednávka byla úspěšně odeslána. Během několika minut dostanete do Vaší "
                    "emailové schránky potvrzující email o zpracování objednávky. Můžete si také "
                    "zkontrolovat správný příjem objednávky pomocí funkce \"Statistiky "
                    "objednávek\".");
    } else {
      r.text = Text("OrderSentData",
                    "Objednávka byla úspěšně odeslána. Během několika minut server zpracuje "
                    "objednávku. Můžete si zkontrolovat správný příjem objednávky pomocí funkce "
                    "\"Statistiky objednávek\".");
    }
    // Tells the user that the server got the earlier copy and the newer changes are still open.
    if (r.earlier_version)
      r.text += "\rNa server byla odeslána objednávka ve znění z předchozího pokusu o odeslání. "
                "Změny provedené od té doby zůstaly v otevřené objednávce.";
    return;
  }
  r.title = Text("OrderNotSent", "Objednávka nebyla odeslána.");
  // Parts are joined with "\r", and the reason follows when there is one.
  r.text = Text("SMTPConnectionError1", "Chyba při připojení k serveru.") + "\r" +
           Text("SMTPConnectionError2", "Zkontrolujte prosím, zda jste připojeni k Internetu...");
  if (!r.reason.empty()) r.text += "\r" + r.reason;
}

}  // namespace mirvo::app
