// The SecureFile container: every file that the client and the supplier's server exchange.
// Payload encrypted with Blowfish in the program's feedback-XOR chaining, followed by the Base64
// SHA-1 digest of the plain payload (28 characters). The compressed variant carries a zlib stream
// of a 4-byte little-endian length and the content. Also: multi-file packs, sealed short texts and
// the scrambled head of picture files.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"

namespace mirvo::securefile {

namespace fs = std::filesystem;

namespace detail {
class ChainCipher;
}

// Length of the digest trailer.
inline constexpr size_t kDigestLength = 28;

// The passphrase built into the program; suppliers may replace it through the setting below.
std::string_view BuiltInPassphrase();

// MIRVO_PASSPHRASE from the environment when set and not empty, else the built-in passphrase.
std::string PassphraseFromEnvironment();

// Where the diagnostic copies of a loaded compressed list go ("_tmpS_" + name holds the decrypted
// but still compressed payload, "_tmpT_" + name the content). An empty folder means beside the
// source file.
struct DumpOptions {
  bool enabled = false;
  fs::path folder;
};

// The program-wide cipher: created once at start-up (InitSecureFiles) and passed down by
// reference. Every operation derives its key afresh from prefix + passphrase, so no operation
// depends on a key left behind by another.
class SecureFiles {
 public:
  explicit SecureFiles(std::string passphrase);
  ~SecureFiles();
  SecureFiles(const SecureFiles&) = delete;
  SecureFiles& operator=(const SecureFiles&) = delete;

  const std::string& passphrase() const { return passphrase_; }

  // --- Payloads in memory -----------------------------------------------------------------
  // Encrypted payload followed by the 28-character digest; `prefix` goes before the passphrase.
  std::string Seal(std::string_view payload, std::string_view prefix = {}) const;
  // Reverses Seal; an error when the bytes are shorter than the trailer or the digest differs.
  Result<std::string> Open(std::string_view container, std::string_view prefix = {}) const;
  // The compressed variant's payload: zlib stream of (4-byte LE length, content).
  static Result<std::string> Compress(std::string_view content);
  // Checks the length against what the stream really holds before allocating.
  static Result<std::string> Decompress(std::string_view payload);

  // --- Files ------------------------------------------------------------------------------
  // Files are replaced atomically (temporary file + rename); `mode` applies to new files.
  Status SaveBytes(std::string_view content, const fs::path& file, bool compressed,
                   unsigned mode = 0644) const;
  Result<std::string> LoadBytes(const fs::path& file, bool compressed,
                                const DumpOptions& dump = {}) const;

  // String lists: UTF-8 lines inside, Windows-1250 text with CR LF after every line on disk.
  Status SaveListToSecureFile(const std::vector<std::string>& lines, const fs::path& file) const;
  Result<std::vector<std::string>> LoadListFromSecureFile(const fs::path& file) const;
  Status SaveListToZipSecureFile(const std::vector<std::string>& lines, const fs::path& file,
                                 unsigned mode = 0644) const;
  Result<std::vector<std::string>> LoadListFromZipSecureFile(const fs::path& file,
                                                             const DumpOptions& dump = {}) const;

  // Streams: the bytes as they are, compressed variant.
  Status SaveStreamToZipSecureFile(std::string_view bytes, const fs::path& file) const;
  Result<std::string> LoadStreamFromZipSecureFile(const fs::path& file) const;

  // Multi-file packs (plain variant). Names are plain file names inside `folder`. Nothing is
  // left at `target` when a member cannot be read.
  Status PackFilesToSecureFile(const fs::path& folder, const std::vector<std::string>& names,
                               const fs::path& target) const;
  // Restores the members and their dates. Every member name must be a plain name; the whole
  // pack is checked before anything is written, and a failure while writing removes what this
  // call wrote and puts back the files it replaced.
  Status UnpackFilesFromSecureFile(const fs::path& pack, const fs::path& folder) const;
  // The member names of a pack, in directory order (for listing and checks).
  Result<std::vector<std::string>> ListPackMembers(const fs::path& pack) const;

  // Short texts (UTF-8 in and out; Windows-1250 inside the seal).
  std::string SealText(std::string_view text) const;
  // Empty on any mismatch.
  std::string UnsealText(std::string_view sealed) const;

  // Decrypts the first 300 bytes of a picture in place with the key from prefix + passphrase.
  // An error when the picture is shorter than 300 bytes.
  Status DecodePictureHead(std::string& picture, std::string_view prefix) const;

 private:
  // The cipher for prefix + passphrase: the cached one for an empty prefix, else a fresh one
  // kept alive in `holder`.
  const detail::ChainCipher& CipherFor(std::string_view prefix,
                                       std::unique_ptr<const detail::ChainCipher>& holder) const;
  // Encrypts the payload in place and appends the trailer.
  void SealInPlace(std::string& payload, std::string_view prefix = {}) const;
  // Checks and decrypts a whole container in place, leaving only the payload.
  Status OpenInPlace(std::string& container, std::string_view prefix = {}) const;

  std::string passphrase_;
  // Key schedule of the passphrase alone, which nearly every operation uses; never changes after
  // construction, so the const operations stay safe to call from several threads.
  std::unique_ptr<const detail::ChainCipher> plain_cipher_;
};

// Line splitting and joining of list content: every line followed by CR LF; on reading, CR, LF
// and CR LF all end a line. Converts between UTF-8 and Windows-1250.
std::string ListToText(const std::vector<std::string>& lines);
std::vector<std::string> TextToList(std::string_view text);

}  // namespace mirvo::securefile
