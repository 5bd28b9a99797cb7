// What the client knows about each order it sends, kept on disk so that a send interrupted by a
// lost answer, a crash or a restart is finished under the same identity and the same file name,
// and the supplier gets the order exactly once.
//
// One record per send in the outbox folder "Odeslani" of the program folder, "<file stem>.stav",
// replaced atomically on every change of state; beside it, until the server confirmed the order,
// the sealed copy that is being sent (the same bytes for every retry). States:
//   prepared   the identity and the file name are fixed and the copy is written; the server may
//              hold a temporary upload at most, never an order
//   uploaded   the server confirmed the upload of the temporary name; the rename may have happened
//   confirmed  the server confirmed the rename: the order is there (the copy is archived)
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"

namespace mirvo::send {

namespace fs = std::filesystem;

inline constexpr std::string_view kOutboxFolder = "Odeslani";

enum class SendState { Prepared, Uploaded, Confirmed };

std::string_view StateName(SendState state);      // "prepared", "uploaded", "confirmed"
std::string_view StateCaption(SendState state);   // Czech, as the window shows it
std::optional<SendState> StateFromName(std::string_view name);

struct SendRecord {
  std::string id;          // the order's identity (`UUID_Doklad`), or the batch pack's name
  std::string file;        // the name the order travels under ("….obj" or "….des")
  std::string remote_folder;  // the server's orders folder (`FTP` `ObjDir`)
  SendState state = SendState::Prepared;
  bool batch = false;
  std::string order_code;  // `KodObjednavky`: the archive name
  std::string content;     // a digest of the order as prepared (order sends only)
  std::string server;      // where the upload went (the rename must go there too) …
  int server_attempt = -1;  // … and which of the channel's upload attempts that was
  int attempts = 0;        // sends begun for this record
  std::string reason;      // why the last attempt did not end confirmed; empty when it did
  std::string updated;     // "yyyy-mm-dd hh:mm:ss.zzz" of the last change
};

class SendJournal {
 public:
  explicit SendJournal(fs::path outbox) : outbox_(std::move(outbox)) {}

  const fs::path& outbox() const { return outbox_; }
  // The sealed copy of a record's file while it waits for confirmation.
  fs::path CopyPath(const SendRecord& record) const;

  // Writes the record atomically (the folder is made when missing).
  Status Save(const SendRecord& record);
  // Every record that reads, newest change first; unreadable files are left out.
  std::vector<SendRecord> All() const;
  // The record of an identity that is not confirmed yet.
  std::optional<SendRecord> Pending(std::string_view id) const;
  // Keeps the newest `keep` confirmed records and removes older ones.
  void Prune(size_t keep = 100);

  // The record's text and back (the file's bytes are Windows-1250).
  static std::string Serialize(const SendRecord& record);
  static std::optional<SendRecord> Parse(std::string_view bytes);

 private:
  fs::path RecordPath(const SendRecord& record) const;
  fs::path outbox_;
};

// A short digest of an order's content (64-bit FNV-1a, hexadecimal): only to tell whether the
// order changed since it was prepared.
std::string ContentDigest(std::string_view content);

}  // namespace mirvo::send
