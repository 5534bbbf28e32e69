#pragma once
// The common form of the account screens' requests to the publisher's
// account API. A sign-in or sign-up signs "account=A&password=D&token=T&
// appkey=I&_=TICKS" (D the Base64 of the password's MD5, I the
// application's id, TICKS the local time stamp) under the signing key
// followed by the endpoint's address; its URL carries the same values
// escaped, without the password digest, which travels in a form body, and
// "&sign=" last. A sign-out signs its own "token=T&appkey=I&_=TICKS". A
// request whose signer fails is not built. Replies are XML documents;
// nothing of a request or a reply is logged here.
#include <memory>
#include <optional>
#include <string>

#include <pugixml.hpp>

namespace sdk {

struct AccountRequest {
  std::string url;                      // the endpoint and its query
  std::optional<std::string> formBody;  // "password=..." of a request that carries a digest
};

class AccountApi {
 public:
  // Base64 of the MD5 of the password's UTF-8 bytes (24 characters).
  static std::string PasswordDigest(const std::string& password);
  // A signed sign-in or sign-up ("/user/signin", "/user/normalsignup"); none
  // (with the reason in `why`) without the application's id and signing key
  // or the SDK token, or when signing fails.
  static std::optional<AccountRequest> SignedAccountRequest(const std::string& path, const std::string& account,
                                                            const std::string& password, std::string* why = nullptr);
  static std::optional<AccountRequest> SignOutRequest(std::string* why = nullptr);
  // The guest account's request: no query, no signature.
  static std::string NewAccountUrl();
  // The terms page and the password-retrieval page (opened in the browser).
  static std::string TermsPageUrl();
  static std::string RetrievePageUrl();
  // The reply's document; none for a body that is not well-formed XML.
  static std::unique_ptr<pugi::xml_document> ParseReply(const std::string& body);
  // What a warning shows of a refusal (an Error element): its Message, or,
  // when it gives none (absent or white space alone), a notice in the
  // screens' language that the server refused without saying why.
  static std::string RefusalText(const pugi::xml_node& error);
  // Whether a sign-in reply's element names an account: its Id and Token
  // children are there and hold more than white space.
  static bool NamesAnAccount(const pugi::xml_node& user);
};

}  // namespace sdk
