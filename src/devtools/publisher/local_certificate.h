#pragma once
// A certificate for a server on this machine: a fresh P-256 key and a
// self-signed certificate for 127.0.0.1 and localhost, valid for a day,
// written as PEM files. The publisher server makes one at start; the tests'
// HTTPS servers make theirs with it. A client trusts the certificate file.
#include <string>

namespace devtools {

// False when OpenSSL fails at any step or a file cannot be written.
bool MakeLocalCertificate(const std::string& certPath, const std::string& keyPath);

}  // namespace devtools
