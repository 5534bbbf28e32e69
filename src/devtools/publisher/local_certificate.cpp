/*
 * Builds a key and a certificate in memory, signs the certificate with that same key and writes
 * both out. The signature covers the fields and extensions, so they must be complete before
 * X509_sign. The unique_ptrs free both objects on every return.
 */
#include "devtools/publisher/local_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <utility>

namespace devtools {

bool MakeLocalCertificate(const std::string& certPath, const std::string& keyPath) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
  if (!key || !cert) return false;
  // Versions count from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Starting a minute back lets in a client whose clock is slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  if (X509_set_pubkey(cert.get(), key.get()) != 1) return false;
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                             0);
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
  // Clients match the address they dial against the alternative names; the CA settings let the
  // certificate vouch for itself.
  for (const auto& [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                   std::pair{NID_key_usage, "critical,digitalSignature,keyCertSign"},
                                   std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    const int added = X509_add_ext(cert.get(), ext, -1);
    // X509_add_ext stores a copy, so this one is freed either way.
    X509_EXTENSION_free(ext);
    if (added != 1) return false;
  }
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) return false;
  auto write = [](const std::string& path, auto&& put) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = put(f) == 1;
    // fclose comes first so that the file is closed even after a failed write; its own failure
    // counts too.
    return std::fclose(f) == 0 && ok;
  };
  if (!write(certPath, [&](std::FILE* f) { return PEM_write_X509(f, cert.get()); })) return false;
  if (!write(keyPath, [&](std::FILE* f) {
        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
      }))
    return false;
  // The key is the server's alone.
  ::chmod(keyPath.c_str(), 0600);
  return true;
}

}  // namespace devtools
