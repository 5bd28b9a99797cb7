/*
 * Runs the price-list download for the update dialog and installs what it fetches.
 * DownloadPriceList clears any earlier cancel and refreshes the customer profile. It stops on a
 * cancel, a connection failure, an unknown customer or a mismatched password; otherwise it hands
 * over to Fetch, which may ask first, logs the use and downloads the pack into the program folder.
 * A downloaded pack goes through InstallPriceListPack into the Data folder, the same install
 * LoadPriceListFile uses for a file the user chose. DownloadProgressTexts and FillPercentD build
 * the progress panel's texts from the channel's transfer counters.
 */
#include "update/price_list_update.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "channel/https_channel.h"
#include "config/customer_profile.h"
#include "config/passwords.h"
#include "config/program_folder.h"
#include "config/settings_file.h"
#include "config/supplier_config.h"
#include "config/values.h"
#include "requests/sql_statement.h"
#include "securefile/securefile.h"
#include "text/cp1250.h"
#include "text/messages.h"
#include "text/user_prompts.h"
#include "update/pack_install.h"

namespace mirvo::update {

namespace {

std::string Text(const UpdateParts& p, std::string_view key, std::string_view czech) {
  return p.messages.LookupText(key, czech);
}

// The error-code overload keeps a missing file or a failed delete from throwing, so this can be
// called whether or not a download took place.
void RemovePack(const UpdateParts& p) {
  std::error_code ec;
  fs::remove(p.folder.Root() / kPackDownloadName, ec);
}

// Step 5: the password typed in the configuration against the profile's.
bool PasswordMatches(const UpdateParts& p) {
  // Scrambled passwords are compared as the Windows-1250 bytes they were made of.
  std::string typed = text::Utf8ToCp1250(p.settings.ReadString("Odberatel", "Heslo"));
  // An empty password in the settings is compared as the scrambled form of an empty password; if
  // scrambling gives no value, the empty string is compared instead.
  if (typed.empty()) typed = config::ScramblePassword("").value_or(std::string());
  // Both sides go through the same Windows-1250 conversion, and the comparison takes the same time
  // whatever the bytes.
  return config::ConstantTimeEquals(typed, text::Utf8ToCp1250(p.profile.ScrambledPassword()));
}

fs::path DataFolder(const UpdateParts& p) {
  // A Data folder that the program folder's lookup finds is used as it is; only when none is found
  // does Root/Data become the install target.
  fs::path data = p.folder.ResolveOrEmpty("Data");
  return data.empty() ? p.folder.Root() / "Data" : data;
}

// Fetch, steps 2 to 4: the question, the usage log and the download itself.
DownloadResult Fetch(const UpdateParts& p, UpdateView& view, bool batch, DownloadResult r) {
  // In a batch the question is left out, so the download goes ahead even when the server has
  // nothing newer.
  if (!r.profile.new_price_list_available && !batch) {
    const std::string question =
        Text(p, "NoNewPriceList1", "Na serveru není novější verze ceníku než na Vašem počítači.") +
        " " + Text(p, "NoNewPriceList2", "Přejete si přesto soubor aktualizovat?");
    if (!p.prompts.AskQuestion(question)) {
      r.outcome = DownloadOutcome::Declined;
      return r;
    }
  }
  // The usage log's result is ignored, so a failed log entry does not stop the download.
  const requests::RequestParts log_parts{p.channel, p.files, p.folder, p.supplier, p.messages};
  (void)requests::LogUsage(log_parts, p.settings.ReadString("Odberatel", "ID"), p.program_version,
                           requests::UsageAction::PriceList);

  // A Cancel pressed while the caption changes (the view lets events run) counts: every request
  // starts with its abort flag cleared, so the cancel is looked at before the download starts.
  view.ShowStatus(Text(p, "DownloadingPriceList", "Stahuji ceník"));
  if (p.channel.TransferCancelled()) {
    RemovePack(p);
    r.outcome = DownloadOutcome::Cancelled;
    return r;
  }
  view.DownloadStarting();
  // Example: a CenikDir of "ceniky" and a profile price-list name of "x.rar" give "/ceniky/x.rar".
  const std::string remote =
      "/" + p.supplier.Value("FTP", "CenikDir") + "/" + r.profile.server_price_list_name;
  const bool downloaded = p.channel.DownloadFile(remote, p.folder.Root() / kPackDownloadName);
  view.DownloadEnded();
  // Either flag set after the transfer counts as a cancel, and the partly written pack is removed
  // before returning.
  if (p.channel.TransferCancelled() || p.channel.AbortTransfer()) {
    RemovePack(p);
    r.outcome = DownloadOutcome::Cancelled;
    return r;
  }
  // Reached only when nothing was cancelled, so a failed download here is reported as a price list
  // not yet prepared.
  if (!downloaded) {
    p.prompts.ShowTyped(
        Text(p, "PriceListNotDone1", "Váš ceník dosud nebyl vytvořen.") + "\r" +
            Text(p, "PriceListNotDone2", "Pokuste se prosím o stažení znovu později."),
        text::MessageType::Error);
    r.outcome = DownloadOutcome::NotPrepared;
    return r;
  }
  // A true update_result is what makes DownloadPriceList go on to the install.
  r.update_result = true;
  return r;
}

}  // namespace

DownloadResult DownloadPriceList(const UpdateParts& p, UpdateView& view, bool batch) {
  DownloadResult r;
  // A cancel left over from an earlier transfer must not stop this one, so the flag is cleared
  // before the first request.
  p.channel.ClearTransferCancelled();
  view.ShowStatus(Text(p, "GetFileInfo", "Zjišťuji informace o souboru..."));
  // Passing false keeps StahnoutCenikVzdy in force: when the supplier sets it,
  // new_price_list_available comes back true and no question is asked.
  r.profile = RefreshCustomerProfile(
      ProfileRefreshParts{p.channel, p.files, p.folder, p.supplier, p.settings, p.profile}, false);
  // The refresh's error is carried into the result even when a later check ends the run.
  r.error = r.profile.error;
  // The user stopped it: no connection error for a connection given up on purpose.
  if (p.channel.TransferCancelled()) {
    RemovePack(p);
    r.outcome = DownloadOutcome::Cancelled;
    return r;
  }
  // Checked before the empty name, because a refresh that never reached the server leaves
  // kConnectionFailedName rather than an empty name.
  if (r.profile.server_price_list_name == kConnectionFailedName) {
    p.prompts.ShowTyped(
        Text(p, "ConnectionError1", "Chyba při připojení k serveru.") + "\r" +
            Text(p, "ConnectionError2", "Zkontrolujte prosím, zda jste připojeni k Internetu."),
        text::MessageType::Error);
    r.outcome = DownloadOutcome::ConnectionError;
    return r;
  }
  // An empty name is left by every refresh that did not install a profile (skipped, not
  // downloaded, rejected, not installed). It is also left by an installed profile whose price-list
  // name is empty.
  if (r.profile.server_price_list_name.empty()) {
    p.prompts.ShowTyped(
        "Zákazník se zadaným identifikačním číslem nebyl nalezen nebo zaregistrován.\r"
        "Zkontrolujte prosím, jestli jste správně zadali identifikační číslo a jestli jste "
        "provedli registraci.",
        text::MessageType::Warning);
    if (p.channel.TransferCancelled()) RemovePack(p);
    r.outcome = DownloadOutcome::CustomerNotFound;
    return r;
  }
  // Compares against the profile object as the refresh left it.
  if (!PasswordMatches(p)) {
    p.prompts.ShowTyped(
        Text(p, "Pwd1", "Heslo, které jste zadali v konfiguraci, nesouhlasí s heslem na serveru.") +
            "\r" +
            Text(p, "Pwd2",
                 "Opravte prosím heslo a znovu se zaregistrujte. Pokud se tato zpráva zobrazí "
                 "znovu,") +
            "\r" + Text(p, "Pwd3", "kontaktujte prosím dodavatele a domluvte si heslo."),
        text::MessageType::Warning);
    r.outcome = DownloadOutcome::WrongPassword;
    return r;
  }
  // Fetch takes the result by value and returns it either with a stopping outcome set or with
  // update_result true when the pack is ready.
  r = Fetch(p, view, batch, std::move(r));
  if (!r.update_result) return r;

  view.Installing();
  const fs::path pack = p.folder.Root() / kPackDownloadName;
  // A failed install puts PendingAction 2 into the result for the caller to report and clears
  // update_result.
  if (Status installed = InstallPriceListPack(p, pack); !installed) {
    r.outcome = DownloadOutcome::Corrupted;
    r.pending_action = kPendingCorruptedFile;
    r.error = installed.message();
    r.update_result = false;
  } else {
    r.outcome = DownloadOutcome::Installed;
  }
  // The pack is removed on both branches, so none is left in the program folder after an install
  // attempt.
  RemovePack(p);
  return r;
}

Status InstallPriceListPack(const UpdateParts& parts, const fs::path& pack) {
  return InstallPricePack(parts.files, pack, DataFolder(parts));
}

bool LoadPriceListFile(const UpdateParts& p, const fs::path& file, std::string* error) {
  // The chosen file itself is installed and, unlike the downloaded pack, is not deleted
  // afterwards.
  if (Status installed = InstallPriceListPack(p, file); !installed) {
    if (error != nullptr) *error = installed.message();
    p.prompts.ShowTyped(Text(p, "PriceListError2", "Chyba při načítání souboru s ceníkem."),
                        text::MessageType::Error);
    return false;
  }
  return true;
}

std::string FillPercentD(std::string_view text, std::initializer_list<uint64_t> numbers) {
  std::string out;
  auto next = numbers.begin();
  // Example: "Staženo %d %%  (%d bytů z %d)" with 50, 500 and 1000 gives "Staženo 50 %  (500 bytů
  // z 1000)". A "%d" left over after the numbers run out, and a "%" at the very end, are copied as
  // they stand.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      if (text[i + 1] == '%') {
        out.push_back('%');
        ++i;
        continue;
      }
      if (text[i + 1] == 'd' && next != numbers.end()) {
        out += std::to_string(*next++);
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

ProgressTexts DownloadProgressTexts(const text::MessageCatalogue& messages,
                                    const channel::TransferProgress& progress) {
  ProgressTexts t;
  // Before the first byte arrives, the texts stay empty and shown stays false, so the panel shows
  // nothing.
  if (progress.BytesDone == 0) return t;
  t.shown = true;
  t.time_text =
      config::FillPercentS(messages.LookupText("TimeProcess", "Čas stahování %s, zbývá %s"),
                           {progress.ElapsedText, progress.RemainingText});
  // A server that announced no size gives no share: the bar stays where it is.
  if (progress.BytesTotal > 0) {
    const double share =
        static_cast<double>(progress.BytesDone) * 100.0 / static_cast<double>(progress.BytesTotal);
    // Example: 333 of 1000 bytes gives 33.3, rounded to 33; more bytes than announced are held at
    // 100.
    t.percent = static_cast<int>(std::lround(std::min(share, 100.0)));
  }
  // With no announced size the percent stays 0 and the total is written as 0.
  t.bytes_text =
      FillPercentD(messages.LookupText("Downloaded", "Staženo %d %%  (%d bytů z %d)"),
                   {static_cast<uint64_t>(t.percent), progress.BytesDone, progress.BytesTotal});
  return t;
}

}  // namespace mirvo::update
