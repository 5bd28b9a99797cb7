// Sending the open order (`OdeslatA`): the pre-checks, what the send dialog offers, the checks of
// its send button, the delivery header, and the transfer that gets the order to the supplier
// exactly once — the identity and file name fixed before the first attempt, the state of each
// send kept on disk (send::SendJournal), a retry after a lost answer or a restart finishing the
// same send. The window's dialog and mirvoctl both come here; nothing here knows a widget.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "send/order_transfer.h"
#include "send/pre_checks.h"
#include "send/send_header.h"
#include "send/send_journal.h"

namespace mirvo::app {

namespace fs = std::filesystem;

class Session;

// The customer details a customer without own data types (`TNROdberatel`).
struct CustomerDetails {
  std::string name, ico, phone, email;
};

// What the send button needs from the user besides the dialog's own fields.
class SendPrompts {
 public:
  virtual ~SendPrompts() = default;
  // `TSendPwdF` ("Heslo pro odeslání objednávky"): the typed password, none on Cancel. `wrong`
  // says the last one was wrong ("Špatné heslo. Opravte prosím zadání.").
  virtual std::optional<std::string> AskApprovalPassword(bool wrong) = 0;
  // `TNROdberatel` ("Informace o odběrateli"): none on Cancel; `missing` names what the last
  // attempt lacked ("Jméno", "IČO", "telefon nebo email"), empty the first time.
  virtual std::optional<CustomerDetails> AskCustomerDetails(const CustomerDetails& last,
                                                            const std::string& missing) = 0;
};

// What the send dialog shows when it opens.
struct SendDialogSetup {
  bool dealer = false;
  send::DeliveryAddresses addresses;
  bool address_missing = false;  // no address and `PotlacKontroluDorucAdr` not "1": send disabled
  send::PaymentChoices payments;
  bool payment_shown = false;    // `ObjZpusobUhrady`
  bool payment_read_only = false;
  std::string payment_caption;
  bool order_code_shown = false;     // `KodObjednavky`
  bool order_code_required = false;  // `VynutitKodObjednavky`
  int note_limit = 0;                // `PoznObjDelka`; 0: none
  bool asap_hidden = false;          // `SchovatCasDodaniKlient`
  bool urcit_default = false;        // `DefaultCasDodani`
  std::string default_date;          // "d.M.yyyy"
  bool transport_shown = false;      // `ZpusobyDopravyPocet` > 0
  std::vector<std::string> registered_office;  // `Sidlo…` lines for the labels
};

// What one press of the send button came to.
struct SendResult {
  bool reached_transfer = false;  // false: a check stopped it, the order and dialog as they were
  bool sent = false;
  bool earlier_version = false;   // an earlier attempt's copy was what reached the server
  std::string title;  // `OrderSucSent` / `OrderNotSent`
  std::string text;
  std::string reason;  // the failure's own reason, shown with the steps
  send::SendRecord record;
  bool close_for_update = false;  // the price-list check started the update
};

class OrderSending {
 public:
  explicit OrderSending(Session& session);
  OrderSending(const OrderSending&) = delete;
  OrderSending& operator=(const OrderSending&) = delete;

  void AttachPrompts(SendPrompts* prompts) { prompts_ = prompts; }
  // Whether the server has a newer price list; none when unknown (the price-list update's part).
  void SetPriceListProbe(std::function<std::optional<bool>(bool)> probe) {
    probe_ = std::move(probe);
  }
  void SetStartPriceListUpdate(std::function<void()> start) { start_update_ = std::move(start); }

  // `OdeslatAExecute` before the dialog: revalidation after a price-list change, the minimum
  // order and the special sum. False: the user was told why and nothing opens.
  bool PreChecks();
  SendDialogSetup Setup() const;
  // The choices a dialog starts with (the default address, the first payment, as soon as
  // possible, the open order's transport): what mirvoctl sends with.
  send::SendChoices DefaultChoices(const SendDialogSetup& setup) const;
  // The send button: the checks, the header, the price-list check and the transfer.
  SendResult Send(send::SendChoices choices, send::TransferSteps* steps);

  // Sends a saved order file as it is, through the same transfer (the open order is not
  // touched). A file without an identity gets one, written into the file first, so that a
  // resend of the same file is the same order.
  SendResult SendFile(const fs::path& file, send::TransferSteps* steps);

  // The saved dialog state `SendObj`: component name → value; `Active` says a failed send left
  // it to be restored.
  void SaveDialogState(const std::vector<std::pair<std::string, std::string>>& values);
  std::vector<std::pair<std::string, std::string>> SavedDialogState() const;
  void ForgetDialogState();

  // The price-list check of the send button with the given `NetahatCenikVzdyPriOdeslatObj`
  // flag (a batch always passes "1").
  send::PriceListCheckInputs PriceListCheckFor(bool dont_always_download) const;

  send::SendJournal& journal() { return journal_; }
  const send::SendJournal& journal() const { return journal_; }

 private:
  // The identity the open order is sent under, fixed before the first attempt.
  std::string OrderIdentity();
  std::string Now() const;
  std::string Text(std::string_view key, std::string_view czech) const;
  bool CheckOrderCode(const send::SendChoices& c);
  bool CheckApprovalPassword();
  bool AskCustomerDetails(std::vector<std::string>& note);
  SendResult Transfer(const send::SendChoices& c, const send::DeliveryAddresses& addresses,
                      send::TransferSteps* steps);
  // A new record for an order with the identity, or the pending one that is to be finished; the
  // copy is written by `write_copy` for a new record.
  Result<send::SendRecord> RecordFor(const std::string& id, const std::string& digest,
                                     const std::string& order_code,
                                     const std::function<Status(const fs::path&)>& write_copy,
                                     bool& earlier_version);
  SendResult RunTransfer(send::SendRecord record, bool earlier_version, bool open_order,
                         send::TransferSteps* steps);
  // The local orders folder, made when missing; false (the user told) when it cannot be.
  bool EnsureOrdersFolder(SendResult& r);
  SendResult SendOnline(const send::SendChoices& c, const send::DeliveryAddresses& addresses);
  void AfterConfirmed(const send::SendRecord& record, bool earlier_version, bool open_order);
  void FillResultTexts(SendResult& r) const;

  Session& session_;
  send::SendJournal journal_;
  SendPrompts* prompts_ = nullptr;
  std::function<std::optional<bool>(bool)> probe_;
  std::function<void()> start_update_;
};

}  // namespace mirvo::app
