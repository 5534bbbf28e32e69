#pragma once
// The publisher server's own check of the client's request signatures,
// written apart from the client's signer: OpenSSL's HMAC-SHA1 and Base64,
// the signed texts rebuilt from the decoded parameters in each endpoint's
// order, and the MD5 of the purchase reports. A test hands the client's
// requests to these functions to show that both ends agree.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devtools {

// HMAC-SHA1 of text under key, in standard Base64.
std::string HmacSha1Base64(std::string_view key, std::string_view text);
// Equal texts, compared in a time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);
// 32 lower-case hexadecimal digits of the MD5 of the bytes.
std::string Md5HexLower(std::string_view bytes);
// Base64 of the MD5 of the bytes (the password digest a client sends).
std::string Md5Base64(std::string_view bytes);

// A decoded parameter by name; none when the request has none.
using ParamReader = std::function<std::optional<std::string>(const std::string&)>;

// The text a request to the endpoint signed: its parameters' names and
// decoded values in the endpoint's order; none for an endpoint that is not
// signed with its own signature, or when a parameter is missing.
std::optional<std::string> SignedTextOf(const std::string& path, const ParamReader& param);

// Whether the request's "sign" is the signature of its signed text under
// appKey followed by baseUrl and path; `why` says what is wrong.
bool CheckSignedRequest(const std::string& path, const ParamReader& param, const std::string& appKey,
                        const std::string& baseUrl, std::string* why = nullptr);

// Decodes a percent-encoded query value ("+" stays "+": the client never
// writes a space as "+"); none for a broken escape.
std::optional<std::string> PercentDecode(std::string_view text);
// The decoded name-value pairs of a query text (without "?"), in order.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseQuery(std::string_view query);

// The text a purchase report signs: "store|amount|currency|product|Succeeded|md5(secret)".
std::string ReportText(const std::string& amount, const std::string& currency, const std::string& product,
                       const std::string& secretKey);

}  // namespace devtools
