/*
 * Implements the SecureFile operations on top of the chain cipher, the digest trailer, the zlib
 * payload and the pack format. Every container is made the same way: the payload is built in
 * memory (plain, compressed or pack), digested while still plain, encrypted with the cipher that
 * CipherFor picks, and given the 28-character trailer. Reading reverses this and checks the digest
 * only after decrypting. Keys come from an optional prefix placed before the passphrase; the
 * passphrase-only cipher is built once in the constructor and reused. Each file is written whole
 * through WriteFileAtomic, so nothing is written before the container is complete.
 */
#include "securefile/securefile.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <system_error>

#include "securefile/cipher.h"
#include "securefile/pack.h"
#include "securefile/zlib_payload.h"
#include "text/cp1250.h"
#include "text/files.h"

namespace mirvo::securefile {
namespace {

// The picture loader scrambles this many bytes at the head of a picture file.
constexpr size_t kPictureHeadLength = 300;

std::string Quoted(const fs::path& file) {
  return "\"" + file.string() + "\"";
}

std::string DamagedData(std::string_view reason) {
  return "Data jsou poškozena (" + std::string(reason) + ").";
}

std::string DamagedFile(const fs::path& file, std::string_view reason) {
  return "Soubor " + Quoted(file) + " je poškozen (" + std::string(reason) + ").";
}

// Diagnostic copies are a help for the supplier's support, never a reason to fail a load. They
// may hold secrets, hence 0600.
void WriteDump(const DumpOptions& dump, const fs::path& source, std::string_view tag,
               std::string_view bytes) {
  // With no dump folder set, the copy goes beside the source; if the source path has no folder
  // either, the bare name is used, which resolves against the current directory.
  const fs::path folder = dump.folder.empty() ? source.parent_path() : dump.folder;
  // The tag goes in front of the file name: source orders.lst with tag _tmpS_ gives
  // _tmpS_orders.lst.
  const fs::path name = std::string(tag) + source.filename().string();
  (void)text::WriteFileAtomic(folder.empty() ? name : folder / name, bytes, 0600);
}

}  // namespace

std::string_view BuiltInPassphrase() {
  return "Mirvo-K7q.Vx2Lp9Tz4Wn8Rb3Hd_";
}

std::string PassphraseFromEnvironment() {
  const char* value = std::getenv("MIRVO_PASSPHRASE");
  // An empty variable counts as unset, so the built-in passphrase is used instead of an empty one.
  if (value != nullptr && *value != '\0') return value;
  return std::string(BuiltInPassphrase());
}

// passphrase_ is declared before plain_cipher_, so it is already set when the passphrase-only key
// schedule is built from it here.
SecureFiles::SecureFiles(std::string passphrase)
    : passphrase_(std::move(passphrase)),
      plain_cipher_(std::make_unique<const detail::ChainCipher>(passphrase_)) {}

SecureFiles::~SecureFiles() = default;

const detail::ChainCipher& SecureFiles::CipherFor(
    std::string_view prefix, std::unique_ptr<const detail::ChainCipher>& holder) const {
  // An empty prefix reuses the cached cipher and leaves holder empty.
  if (prefix.empty()) return *plain_cipher_;
  // The prefix is a setting (PicPwd) and so UTF-8 here; the supplier hashes its Windows-1250
  // bytes, as every text on disk and on the wire.
  std::string key = text::Utf8ToCp1250(prefix);
  // The prefix bytes come first and the passphrase follows, so the order matters for the resulting
  // key.
  key.append(passphrase_);
  // The returned reference points into holder, so the caller must keep holder alive for as long as
  // it uses the cipher; each caller declares it in its own scope for that reason.
  holder = std::make_unique<const detail::ChainCipher>(key);
  // The key copy is wiped once the key schedule has been built from it.
  OPENSSL_cleanse(key.data(), key.size());
  return *holder;
}

// --- Payloads in memory -------------------------------------------------------------------

std::string SecureFiles::Seal(std::string_view payload, std::string_view prefix) const {
  std::unique_ptr<const detail::ChainCipher> holder;
  const auto& cipher = CipherFor(prefix, holder);
  std::string out;
  // Reserving room for the trailer up front lets the append below fit without reallocating.
  out.reserve(payload.size() + kDigestLength);
  out.resize(payload.size());
  // Encrypting straight from the caller's bytes into the result is the one pass needed.
  cipher.Encrypt(payload.data(), out.data(), payload.size());
  // The digest covers the plain payload, not the ciphertext, so Open can check it only after
  // decrypting.
  out += detail::DigestTrailer(payload);
  return out;
}

Result<std::string> SecureFiles::Open(std::string_view container, std::string_view prefix) const {
  // Input shorter than the trailer has no payload, and the unsigned subtraction below would wrap.
  if (container.size() < kDigestLength)
    return Result<std::string>::Error(DamagedData("je kratší než kontrolní součet"));
  // Everything before the last 28 bytes is ciphertext: a 100-byte container gives 72 payload bytes
  // and a 28-byte trailer.
  const size_t n = container.size() - kDigestLength;
  std::unique_ptr<const detail::ChainCipher> holder;
  const auto& cipher = CipherFor(prefix, holder);
  std::string out;
  out.resize(n);
  cipher.Decrypt(container.data(), out.data(), n);
  // Decrypt reports nothing, so a wrong key or damaged bytes are caught only by this comparison.
  if (detail::DigestTrailer(out) != container.substr(n))
    return Result<std::string>::Error(DamagedData("nesouhlasí kontrolní součet"));
  return out;
}

void SecureFiles::SealInPlace(std::string& payload, std::string_view prefix) const {
  std::unique_ptr<const detail::ChainCipher> holder;
  const auto& cipher = CipherFor(prefix, holder);
  // The trailer is taken before encryption overwrites the plain bytes; with the two steps swapped,
  // the ciphertext would be digested and every open would fail.
  const std::string trailer = detail::DigestTrailer(payload);
  cipher.Encrypt(payload.data(), payload.data(), payload.size());
  // Callers that left kDigestLength spare capacity get this append without a reallocation.
  payload += trailer;
}

Status SecureFiles::OpenInPlace(std::string& container, std::string_view prefix) const {
  if (container.size() < kDigestLength) return Status::Error("je kratší než kontrolní součet");
  const size_t n = container.size() - kDigestLength;
  std::unique_ptr<const detail::ChainCipher> holder;
  const auto& cipher = CipherFor(prefix, holder);
  // Decrypts the payload in place, leaving the trailer bytes at the end untouched for the
  // comparison.
  cipher.Decrypt(container.data(), container.data(), n);
  const std::string_view stored = std::string_view(container).substr(n);
  if (detail::DigestTrailer(std::string_view(container).substr(0, n)) != stored) {
    // Deliver nothing of a damaged file, not even to a caller that ignores the status.
    container.clear();
    return Status::Error("nesouhlasí kontrolní součet");
  }
  // Dropping the trailer leaves exactly the n payload bytes.
  container.resize(n);
  return Status::Ok();
}

Result<std::string> SecureFiles::Compress(std::string_view content) {
  return detail::CompressPayload(content);
}

Result<std::string> SecureFiles::Decompress(std::string_view payload) {
  auto content = detail::DecompressPayload(payload);
  // DecompressPayload gives a bare lowercase reason, which is wrapped here into the damaged-data
  // sentence.
  if (!content) return Result<std::string>::Error(DamagedData(content.message()));
  return content;
}

// --- Files --------------------------------------------------------------------------------

Status SecureFiles::SaveBytes(std::string_view content, const fs::path& file, bool compressed,
                              unsigned mode) const {
  // The plain variant seals from the caller's view into a fresh buffer, since a view cannot be
  // encrypted in place.
  if (!compressed) return text::WriteFileAtomic(file, Seal(content), mode);
  // The compressed payload is a new buffer with spare room for the trailer, so it is sealed in
  // place without another copy.
  auto payload = detail::CompressPayload(content, kDigestLength);
  if (!payload)
    return Status::Error("Soubor " + Quoted(file) + " nelze uložit: " + payload.message());
  SealInPlace(*payload);
  return text::WriteFileAtomic(file, *payload, mode);
}

Result<std::string> SecureFiles::LoadBytes(const fs::path& file, bool compressed,
                                           const DumpOptions& dump) const {
  auto bytes = text::ReadWholeFile(file);
  if (!bytes) return bytes;
  // The file buffer becomes the payload in place; on a digest mismatch it has already been
  // cleared, so only the error goes back.
  if (auto opened = OpenInPlace(*bytes); !opened)
    return Result<std::string>::Error(DamagedFile(file, opened.message()));
  if (!compressed) return bytes;
  // Copies are written only for the compressed variant, one before and one after decompression, so
  // a stream that fails to decompress still leaves its _tmpS_ copy.
  if (dump.enabled) WriteDump(dump, file, "_tmpS_", *bytes);
  auto content = detail::DecompressPayload(*bytes);
  if (!content) return Result<std::string>::Error(DamagedFile(file, content.message()));
  if (dump.enabled) WriteDump(dump, file, "_tmpT_", *content);
  return content;
}

Status SecureFiles::SaveListToSecureFile(const std::vector<std::string>& lines,
                                         const fs::path& file) const {
  return SaveBytes(ListToText(lines), file, false);
}

Result<std::vector<std::string>> SecureFiles::LoadListFromSecureFile(const fs::path& file) const {
  auto bytes = LoadBytes(file, false);
  if (!bytes) return bytes.status();
  // Line splitting and the Windows-1250 to UTF-8 conversion happen only after the digest has
  // matched.
  return TextToList(*bytes);
}

Status SecureFiles::SaveListToZipSecureFile(const std::vector<std::string>& lines,
                                            const fs::path& file, unsigned mode) const {
  return SaveBytes(ListToText(lines), file, true, mode);
}

Result<std::vector<std::string>> SecureFiles::LoadListFromZipSecureFile(
    const fs::path& file, const DumpOptions& dump) const {
  auto bytes = LoadBytes(file, true, dump);
  if (!bytes) return bytes.status();
  return TextToList(*bytes);
}

Status SecureFiles::SaveStreamToZipSecureFile(std::string_view bytes, const fs::path& file) const {
  return SaveBytes(bytes, file, true);
}

Result<std::string> SecureFiles::LoadStreamFromZipSecureFile(const fs::path& file) const {
  return LoadBytes(file, true);
}

// --- Packs --------------------------------------------------------------------------------

Status SecureFiles::PackFilesToSecureFile(const fs::path& folder,
                                          const std::vector<std::string>& names,
                                          const fs::path& target) const {
  // Every member must be there before anything is read or written.
  std::vector<fs::path> paths;
  paths.reserve(names.size());
  std::error_code ec;
  for (const auto& name : names) {
    // A name that is not plain is rejected with the error from PlainNameInside, passed on
    // unchanged.
    auto path = text::PlainNameInside(folder, name);
    if (!path) return path.status();
    // With ec given, an exists check that itself fails also counts as missing instead of throwing.
    if (!fs::exists(*path, ec)) return Status::Error("Soubor " + Quoted(*path) + " neexistuje.");
    paths.push_back(std::move(*path));
  }

  // The pack is built whole in memory and written in one step, so a member that cannot be read
  // leaves nothing behind at the target.
  std::vector<PackSource> sources;
  sources.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const auto unreadable = [&] {
      return Status::Error("Soubor " + Quoted(paths[i]) + " nelze přečíst.");
    };
    // A directory or other non-regular entry that passed the exists check is refused here.
    if (!fs::is_regular_file(paths[i], ec)) return unreadable();
    const auto mtime = fs::last_write_time(paths[i], ec);
    if (ec) return unreadable();
    auto bytes = text::ReadWholeFile(paths[i]);
    if (!bytes) return unreadable();
    // The caller's name, not the resolved path, goes into the directory, together with the
    // modification time in DOS form.
    sources.push_back(PackSource{names[i], std::move(*bytes), text::ToDosDateTime(mtime)});
  }
  // kDigestLength spare capacity lets SealInPlace append the trailer without moving the payload.
  auto payload = BuildPackPayload(sources, kDigestLength);
  if (!payload) return payload.status();
  // The member copies are released before sealing, so the sources and the pack are not both held
  // while the file is written.
  sources.clear();
  SealInPlace(*payload);
  return text::WriteFileAtomic(target, *payload);
}

Status SecureFiles::UnpackFilesFromSecureFile(const fs::path& pack, const fs::path& folder) const {
  std::error_code ec;
  // A missing pack is reported as missing before any read is tried.
  if (!fs::exists(pack, ec)) return Status::Error("Soubor " + Quoted(pack) + " neexistuje.");
  // Packs always use the plain variant, so nothing is decompressed.
  auto payload = LoadBytes(pack, false);
  if (!payload) return payload.status();
  auto members = ParsePackPayload(*payload);
  if (!members)
    return Status::Error("Soubor " + Quoted(pack) + " nelze rozbalit. " + members.message());
  // Members are written only after the whole directory has parsed; their byte views point into
  // payload, which lives until this call returns.
  return WritePackMembers(*members, folder);
}

Result<std::vector<std::string>> SecureFiles::ListPackMembers(const fs::path& pack) const {
  auto payload = LoadBytes(pack, false);
  if (!payload) return payload.status();
  // The digest and the whole directory are checked just as for unpacking, so a listed pack is one
  // whose directory unpacking would accept.
  auto members = ParsePackPayload(*payload);
  if (!members)
    return Result<std::vector<std::string>>::Error("Soubor " + Quoted(pack) + " nelze rozbalit. " +
                                                   members.message());
  std::vector<std::string> names;
  names.reserve(members->size());
  // Names are moved out, since the members are dropped on return.
  for (auto& member : *members) names.push_back(std::move(member.name));
  return names;
}

// --- Short texts and pictures -------------------------------------------------------------

std::string SecureFiles::SealText(std::string_view text) const {
  // Text seals always use the passphrase-only cipher, never a prefix.
  std::string bytes = text::Utf8ToCp1250(text);
  // The digest is of the plain Windows-1250 bytes, taken before they are encrypted.
  const std::string trailer = detail::DigestTrailer(bytes);
  plain_cipher_->Encrypt(bytes.data(), bytes.data(), bytes.size());
  // Only the ciphertext is Base64-encoded; the trailer is appended as it is, so the last 28
  // characters are the digest.
  return detail::Base64Encode(bytes) + trailer;
}

std::string SecureFiles::UnsealText(std::string_view sealed) const {
  // Every failure gives an empty string, the same result as unsealing a sealed empty text.
  if (sealed.size() < kDigestLength) return {};
  const size_t n = sealed.size() - kDigestLength;
  // Only the part before the trailer is decoded; whatever the lenient decoder makes of malformed
  // input is then caught by the digest check.
  std::string bytes = detail::Base64DecodeLenient(sealed.substr(0, n));
  plain_cipher_->Decrypt(bytes.data(), bytes.data(), bytes.size());
  if (detail::DigestTrailer(bytes) != sealed.substr(n)) return {};
  return text::Cp1250ToUtf8(bytes);
}

Status SecureFiles::DecodePictureHead(std::string& picture, std::string_view prefix) const {
  // A picture shorter than the scrambled head is refused rather than partly decrypted.
  if (picture.size() < kPictureHeadLength)
    return Status::Error("Obrázek je kratší než zakódovaná hlavička (300 bajtů).");
  std::unique_ptr<const detail::ChainCipher> holder;
  const auto& cipher = CipherFor(prefix, holder);
  // Only the first 300 bytes are decrypted, with the key picked as in CipherFor; the rest of the
  // picture is left as it is.
  cipher.Decrypt(picture.data(), picture.data(), kPictureHeadLength);
  return Status::Ok();
}

}  // namespace mirvo::securefile
