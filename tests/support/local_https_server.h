#pragma once
// A test's HTTPS server on 127.0.0.1: cpp-httplib's TLS server with a
// certificate made when it is created (self-signed, for 127.0.0.1 and
// localhost, valid for a day), written with its key into a folder of the
// test's. A client trusts it through CertificateFile(). The including file
// is compiled with CPPHTTPLIB_OPENSSL_SUPPORT (httplib's TLS classes).
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <httplib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "support/local_http_server.h"
#include "support/temp_dir.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#error "local_https_server.h needs CPPHTTPLIB_OPENSSL_SUPPORT on its file"
#endif

namespace test_support {

// Writes a fresh P-256 key and a self-signed certificate for 127.0.0.1 and
// localhost as PEM files; false when OpenSSL fails at any step.
inline bool MakeLocalCertificate(const std::string& certPath, const std::string& keyPath) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
  if (!key || !cert) return false;
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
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
  for (const auto& [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                   std::pair{NID_key_usage, "critical,digitalSignature,keyCertSign"},
                                   std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    const int added = X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
    if (added != 1) return false;
  }
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) return false;
  auto write = [](const std::string& path, auto&& put) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = put(f) == 1;
    return std::fclose(f) == 0 && ok;
  };
  return write(certPath, [&](std::FILE* f) { return PEM_write_X509(f, cert.get()); }) &&
         write(keyPath, [&](std::FILE* f) {
           return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
         });
}

class LocalHttpsServer {
 public:
  LocalHttpsServer()
      : made_(MakeLocalCertificate(dir_.str("cert.pem"), dir_.str("key.pem"))),
        server_(dir_.str("cert.pem").c_str(), dir_.str("key.pem").c_str()) {
    // One request per connection: a stop never waits for an idle client's
    // next request (a TLS read is not cut short by the listener's close).
    server_.set_keep_alive_max_count(1);
  }
  ~LocalHttpsServer() { Stop(); }

  // Routes are added here before Start.
  httplib::Server& server() { return server_; }
  // Serves at a port the OS picks; the port, or 0 or less when the
  // certificate or the listening socket could not be made.
  int Start() { return made_ && server_.is_valid() ? ServeOnAnyPort(server_, thread_) : 0; }
  void Stop() { StopServing(server_, thread_); }
  // The certificate, a client's only authority for this server.
  std::string CertificateFile() const { return dir_.str("cert.pem"); }

 private:
  TempDir dir_{"zq_https_"};
  bool made_;
  httplib::SSLServer server_;
  std::thread thread_;
};

}  // namespace test_support
