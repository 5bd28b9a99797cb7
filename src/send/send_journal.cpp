/*
 * Keeps one text record per send in the outbox and reads them back for resuming, listing and
 * pruning. Serialize and Parse use key=value lines ending in CRLF, stored as Windows-1250, with
 * line breaks inside values flattened to spaces. All parses every `.stav` file newest first, and
 * both Pending and Prune rely on that order.
 */
#include "send/send_journal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "text/cp1250.h"
#include "text/files.h"

namespace mirvo::send {

namespace {

constexpr std::string_view kRecordExtension = ".stav";

// Only the last extension is cut: "a.b.obj" gives "a.b", and a name without a dot stays whole.
std::string Stem(std::string_view file) {
  const size_t dot = file.rfind('.');
  return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

// Values are one line each: a line break inside one would start another key.
std::string OneLine(std::string_view value) {
  std::string out(value);
  std::replace(out.begin(), out.end(), '\r', ' ');
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

}  // namespace

// Values outside the three states are written as "prepared".
std::string_view StateName(SendState state) {
  switch (state) {
    case SendState::Prepared: return "prepared";
    case SendState::Uploaded: return "uploaded";
    case SendState::Confirmed: return "confirmed";
  }
  return "prepared";
}

std::string_view StateCaption(SendState state) {
  switch (state) {
    case SendState::Prepared: return "připravena k odeslání";
    case SendState::Uploaded: return "nahrána na server, čeká na potvrzení";
    case SendState::Confirmed: return "potvrzena serverem";
  }
  return "";
}

std::optional<SendState> StateFromName(std::string_view name) {
  for (SendState s : {SendState::Prepared, SendState::Uploaded, SendState::Confirmed})
    if (StateName(s) == name) return s;
  return std::nullopt;
}

fs::path SendJournal::CopyPath(const SendRecord& record) const { return outbox_ / record.file; }

fs::path SendJournal::RecordPath(const SendRecord& record) const {
  return outbox_ / (Stem(record.file) + std::string(kRecordExtension));
}

std::string SendJournal::Serialize(const SendRecord& r) {
  std::string t;
  auto line = [&](std::string_view key, std::string_view value) {
    t += key;
    t += '=';
    t += OneLine(value);
    t += "\r\n";
  };
  line("id", r.id);
  line("file", r.file);
  line("remote_folder", r.remote_folder);
  line("state", StateName(r.state));
  line("batch", r.batch ? "1" : "0");
  line("order_code", r.order_code);
  line("content", r.content);
  line("server", r.server);
  line("server_attempt", std::to_string(r.server_attempt));
  line("attempts", std::to_string(r.attempts));
  line("reason", r.reason);
  line("updated", r.updated);
  return text::Utf8ToCp1250(t);
}

std::optional<SendRecord> SendJournal::Parse(std::string_view bytes) {
  const std::string t = text::Cp1250ToUtf8(bytes);
  SendRecord r;
  bool has_state = false;
  size_t start = 0;
  while (start < t.size()) {
    // Lines end at LF, and a CR before the LF is dropped, so CRLF files and bare-LF files both
    // read.
    size_t end = t.find('\n', start);
    if (end == std::string::npos) end = t.size();
    std::string_view l(t.data() + start, end - start);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    start = end + 1;
    const size_t eq = l.find('=');
    // Lines without "=" and unknown keys are ignored, and a repeated key overrides the earlier
    // one.
    if (eq == std::string_view::npos) continue;
    const std::string_view key = l.substr(0, eq), value = l.substr(eq + 1);
    if (key == "id") r.id = value;
    else if (key == "file") r.file = value;
    else if (key == "remote_folder") r.remote_folder = value;
    else if (key == "state") {
      const auto s = StateFromName(value);
      // A state name that does not match rejects the whole record.
      if (!s) return std::nullopt;
      r.state = *s;
      has_state = true;
    } else if (key == "batch") r.batch = value == "1";
    else if (key == "order_code") r.order_code = value;
    else if (key == "content") r.content = value;
    else if (key == "server") r.server = value;
    else if (key == "server_attempt") r.server_attempt = std::atoi(std::string(value).c_str());
    else if (key == "attempts") r.attempts = std::atoi(std::string(value).c_str());
    else if (key == "reason") r.reason = value;
    else if (key == "updated") r.updated = value;
  }
  // A record also needs a state, an id and a plain file name. `atoi` reads non-numeric counts as
  // 0.
  if (!has_state || r.id.empty() || !text::IsPlainName(r.file)) return std::nullopt;
  return r;
}

Status SendJournal::Save(const SendRecord& record) {
  // The name is checked before anything is written, so a record whose file is not a plain name is
  // never stored.
  if (!text::IsPlainName(record.file)) return Status::Error("Neplatný název souboru objednávky.");
  std::error_code ec;
  fs::create_directories(outbox_, ec);
  if (ec) return Status::Error("Nelze vytvořit adresář " + outbox_.string() + ": " + ec.message());
  return text::WriteFileAtomic(RecordPath(record), Serialize(record), 0600);
}

std::vector<SendRecord> SendJournal::All() const {
  std::vector<SendRecord> out;
  std::error_code ec;
  // A listing error ends the scan with the records read so far; other files and unreadable ones
  // are skipped.
  for (fs::directory_iterator it(outbox_, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != kRecordExtension) continue;
    auto bytes = text::ReadWholeFile(it->path());
    if (!bytes) continue;
    if (auto r = Parse(*bytes)) out.push_back(std::move(*r));
  }
  // The yyyy-mm-dd stamps sort as text in time order. Equal stamps are ordered by file name,
  // descending.
  std::stable_sort(out.begin(), out.end(), [](const SendRecord& a, const SendRecord& b) {
    return a.updated != b.updated ? a.updated > b.updated : a.file > b.file;
  });
  return out;
}

std::optional<SendRecord> SendJournal::Pending(std::string_view id) const {
  // Because All lists newest first, this returns the newest unconfirmed record for the id.
  for (SendRecord& r : All())
    if (r.id == id && r.state != SendState::Confirmed) return std::move(r);
  return std::nullopt;
}

void SendJournal::Prune(size_t keep) {
  size_t confirmed = 0;
  for (const SendRecord& r : All()) {
    if (r.state != SendState::Confirmed) continue;
    // Only confirmed records count toward `keep`. With keep 100, the 101st and older confirmed
    // records lose their `.stav` file.
    if (++confirmed <= keep) continue;
    std::error_code ec;
    fs::remove(RecordPath(r), ec);
  }
}

std::string ContentDigest(std::string_view content) {
  // Each byte is XORed in and the hash is then multiplied by the FNV prime; the result is printed
  // as 16 zero-padded hex digits.
  uint64_t h = 1469598103934665603ULL;
  for (char c : content) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

}  // namespace mirvo::send
