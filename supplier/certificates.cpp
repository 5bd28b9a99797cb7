// Certificate generation through the OpenSSL 3 API.
#include "supplier/certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>

#include "text/files.h"

namespace mirvo::supplier {
namespace {

// These deleters let unique_ptr free each OpenSSL object on every return path, so none of the
// early failure returns in MakeLocalCertificates leaks a key, certificate or BIO.
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
  void operator()(X509* p) const { X509_free(p); }
};
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;
using Bio = std::unique_ptr<BIO, BioFree>;

// Makes a new EC key on the P-256 curve in one call; on failure the pointer is null, which every
// caller checks before going on.
Pkey NewKey() {
  return Pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
}

// The context is given both the issuer and the subject so that "hash" and "keyid:always" can find
// the keys they refer to; for the self-signed CA both are the same certificate. The extension is
// freed on both outcomes because X509_add_ext stores its own copy.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// Makes an unsigned certificate holding only the serial, the validity, the public key and the
// subject; the issuer, the extensions and the signature are left to the caller.
Cert NewCertificate(EVP_PKEY* key, const char* common_name, long days) {
  Cert cert(X509_new());
  if (!cert) return nullptr;
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return nullptr;
  // DER integers are signed, so clearing the top bit of the first byte keeps the 128-bit serial
  // positive.
  serial[0] &= 0x7F;  // a positive serial number
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  if (bn == nullptr) return nullptr;
  ASN1_INTEGER* asn = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  if (asn == nullptr) return nullptr;
  // Version value 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  // The start is set one hour back. The end is days converted to seconds: 825 days gives
  // 60*60*24*825 = 71,280,000 seconds from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * days);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Mirvo reference server"), -1,
                             -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  return cert;
}

// Encodes the certificate into a memory BIO; an empty string means failure, and the caller checks
// for that.
std::string PemOf(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return {};
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

// The key is written with no cipher and no passphrase, which is why its file gets mode 0600.
std::string PemOf(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return {};
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

}  // namespace

// The steps run in a fixed order: two keys, a self-signed CA, a server certificate signed with the
// CA key, all three encoded, and only then anything written. The CA key is freed on return.
Status MakeLocalCertificates(const fs::path& certificate, const fs::path& key,
                             const fs::path& ca_file) {
  const auto fail = [] { return Status::Error("Cannot make the server's certificate."); };
  Pkey ca_key = NewKey();
  Pkey server_key = NewKey();
  if (!ca_key || !server_key) return fail();

  Cert ca = NewCertificate(ca_key.get(), "Mirvo local CA", 3650);
  if (!ca) return fail();
  // Setting the issuer to the CA's own subject makes the CA self-signed.
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  if (!AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
      !AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
      !AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
      X509_sign(ca.get(), ca_key.get(), EVP_sha256()) == 0)
    return fail();

  Cert server = NewCertificate(server_key.get(), "127.0.0.1", 825);
  if (!server) return fail();
  X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
  if (!AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
      !AddExtension(server.get(), ca.get(), NID_key_usage,
                    "critical,digitalSignature,keyEncipherment") ||
      !AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
      !AddExtension(server.get(), ca.get(), NID_subject_alt_name,
                    "IP:127.0.0.1,IP:::1,DNS:localhost") ||
      !AddExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash") ||
      !AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
      X509_sign(server.get(), ca_key.get(), EVP_sha256()) == 0)
    return fail();

  const std::string key_pem = PemOf(server_key.get());
  const std::string cert_pem = PemOf(server.get());
  const std::string ca_pem = PemOf(ca.get());
  // Nothing is written to disk unless all three encodings succeeded.
  if (key_pem.empty() || cert_pem.empty() || ca_pem.empty()) return fail();
  std::error_code ec;
  // Directory errors land in ec and are not checked here; a missing directory then shows up as a
  // failure of WriteFileAtomic.
  for (const fs::path* p : {&certificate, &key, &ca_file})
    if (p->has_parent_path()) fs::create_directories(p->parent_path(), ec);
  if (auto s = text::WriteFileAtomic(key, key_pem, 0600); !s) return s;
  // This narrows the key file again to owner read and write; any error from it is ignored.
  fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write, ec);
  if (auto s = text::WriteFileAtomic(certificate, cert_pem, 0644); !s) return s;
  // If a later write fails, the files already written stay on disk.
  return text::WriteFileAtomic(ca_file, ca_pem, 0644);
}

}  // namespace mirvo::supplier
