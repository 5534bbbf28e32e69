#pragma once
// Detached Ed25519 signatures of the resource server's file list (libcrypto).
// The packing tool signs "files.txt" with a private key kept off the server;
// the client checks the signature with the public key of its settings before
// it trusts any digest in the list. Keys and signatures travel as texts:
//  - private key: PEM (PKCS#8), in a file readable by its owner only;
//  - public key: 64 hexadecimal digits (the raw 32-byte key);
//  - signature: 128 hexadecimal digits (the raw 64-byte signature), the
//    first line of the signature file; further lines are ignored.
#include <optional>
#include <string>
#include <string_view>

namespace assets {

// The signature file beside the list on the server and in the download folder.
inline constexpr std::string_view kFileListSignatureName = "files.txt.sig";

struct SigningKeyPair {
  std::string privatePem;
  std::string publicHex;
};

// A fresh key pair; nullopt when libcrypto fails.
std::optional<SigningKeyPair> GenerateSigningKeyPair();
// The public key of a PEM private key; nullopt when the text is no Ed25519 key.
std::optional<std::string> PublicKeyHexOf(std::string_view privatePem);
// The signature text ("<128 hex digits>\n") of the bytes; nullopt when the
// key does not load or signing fails.
std::optional<std::string> SignDetached(std::string_view privatePem, std::string_view bytes);

enum class SignatureCheck { Valid, NoKey, BadKey, Malformed, Invalid };
const char* SignatureCheckText(SignatureCheck result);
// Checks the signature text against the bytes with the public key.
SignatureCheck VerifyDetached(std::string_view publicHex, std::string_view bytes, std::string_view signatureText);

}  // namespace assets
