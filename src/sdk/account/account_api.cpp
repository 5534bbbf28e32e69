/*
 * Builds the signed URLs and form body for the account screens and judges the XML that comes back.
 * The request builders share one path: Ready checks the SDK values, the clock is read once, the
 * plain text is signed, and the escaped values go into the URL with the signature last. Nothing is
 * sent from here; callers pass the result to their own transfer and hand the reply's body to
 * ParseReply, then read its nodes with RefusalText or NamesAnAccount.
 */
#include "sdk/account/account_api.h"

#include "assets/zip_helper.h"
#include "sdk/account/lauange_change.h"
#include "sdk/publisher/create_sign.h"
#include "sdk/publisher/local_ticks.h"
#include "sdk/publisher/publisher_settings.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/sdk_api_url_table.h"
#include "sdk/publisher/url_encoder.h"
#include "sdk/store/md5_hash_algorithm.h"
#include "util/strings.h"

namespace sdk {

namespace {

std::string E(const std::string& v) { return URLEncoder::Encode(v); }

// An empty text counts as missing too, so a value that was set but left blank also stops a
// request.
bool Missing(const std::optional<std::string>& v) { return !v || v->empty(); }

// The SDK values a signed request needs; false with the reason otherwise.
bool Ready(std::string* why) {
  // Names the first gap in this order. With the id and the key set but no token, `why` becomes "no
  // request without the SDK token".
  const char* missing = Missing(QNSDK::iAppId)    ? "the application's id"
                        : Missing(QNSDK::iAppKey) ? "the signing key"
                        : Missing(QNSDK::Token)   ? "the SDK token"
                                                  : nullptr;
  if (missing && why) *why = std::string("no request without ") + missing;
  return !missing;
}

}  // namespace

std::string AccountApi::PasswordDigest(const std::string& password) {
  // The Base64 is taken over the 16 raw digest bytes, not over their hexadecimal text, which would
  // give a longer and different value.
  const Md5Bytes d = Md5HashAlgorithm().ComputeHash(password);
  return assets::ZipHelper::Base64Encode(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
}

std::optional<AccountRequest> AccountApi::SignedAccountRequest(const std::string& path, const std::string& account,
                                                               const std::string& password, std::string* why) {
  // Must come first: the optionals dereferenced below hold values only because Ready found them
  // filled.
  if (!Ready(why)) return std::nullopt;
  const std::string digest = PasswordDigest(password);
  // Read once, since the same stamp goes into the signed text and the URL; a second reading could
  // differ and the signature would no longer match the query.
  const std::string ticks = LocalTicksText();
  const std::string& token = *QNSDK::Token;
  const std::string& appId = *QNSDK::iAppId;
  const std::string endpoint = SdkApiUrlTable::ApiBaseUrl() + path;
  // The values are signed unescaped and in this order, while the URL below carries them escaped.
  const std::string text =
      "account=" + account + "&password=" + digest + "&token=" + token + "&appkey=" + appId + "&_=" + ticks;
  const auto signature = CreateSign::TrySign(text, *QNSDK::iAppKey + endpoint);
  if (!signature) {
    if (why) *why = "the request cannot be signed";
    return std::nullopt;
  }
  AccountRequest r;
  r.url = endpoint + "?account=" + E(account) + "&token=" + E(token) + "&appkey=" + E(appId) + "&_=" + ticks +
          "&sign=" + E(*signature);
  // Base64 can contain "+", "/" and "=", which have meanings of their own in a form body, so the
  // digest is escaped here although it was signed as it is.
  r.formBody = "password=" + E(digest);
  return r;
}

std::optional<AccountRequest> AccountApi::SignOutRequest(std::string* why) {
  if (!Ready(why)) return std::nullopt;
  const std::string ticks = LocalTicksText();
  const std::string& token = *QNSDK::Token;
  const std::string& appId = *QNSDK::iAppId;
  const std::string endpoint = SdkApiUrlTable::UserSignOutUrl();
  const auto signature =
      CreateSign::TrySign("token=" + token + "&appkey=" + appId + "&_=" + ticks, *QNSDK::iAppKey + endpoint);
  if (!signature) {
    if (why) *why = "the request cannot be signed";
    return std::nullopt;
  }
  return AccountRequest{endpoint + "?token=" + E(token) + "&appkey=" + E(appId) + "&_=" + ticks + "&sign=" +
                            E(*signature),
                        std::nullopt};
}

std::string AccountApi::NewAccountUrl() { return SdkApiUrlTable::UserGetNewAccountUrl(); }

std::string AccountApi::TermsPageUrl() {
  return SdkApiUrlTable::UserModuleUrl() + "/" + PublisherSettings::Current().termsModuleId + "?action=clause";
}

std::string AccountApi::RetrievePageUrl() {
  return SdkApiUrlTable::UserModuleUrl() + "/" + QNSDK::Token.value_or("") + "?action=retrieve";
}

std::unique_ptr<pugi::xml_document> AccountApi::ParseReply(const std::string& body) {
  auto doc = std::make_unique<pugi::xml_document>();
  // Empty, malformed and rootless bodies all give null, so a caller with a document can read its
  // root at once. Nodes are handles into the document: the caller must keep the pointer while it
  // uses them.
  if (body.empty() || !doc->load_string(body.c_str()) || !doc->document_element()) return nullptr;
  return doc;
}

std::string AccountApi::RefusalText(const pugi::xml_node& error) {
  // pugixml gives an empty text for an absent attribute, so absent and blank messages meet in the
  // same test below.
  const std::string message = error.attribute("Message").value();
  if (!util::Trim(message).empty()) return message;
  return LauangeChange::lauange == Lauange::English
             ? "The server refused the request without saying why. Please try again."
             : "服务器拒绝了请求，未说明原因，请重试。";
}

bool AccountApi::NamesAnAccount(const pugi::xml_node& user) {
  const pugi::xml_node id = user.child("Id");
  const pugi::xml_node token = user.child("Token");
  return id && token && !util::Trim(id.text().get()).empty() && !util::Trim(token.text().get()).empty();
}

}  // namespace sdk
