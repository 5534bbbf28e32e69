// Request signing and query escaping: HMAC-SHA1 in Base64 against RFC 2202's
// vectors and the publisher server's own checker (OpenSSL), the "_" of a
// signer that cannot sign, and the escaping table of every query value.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <optional>
#include <string>

#include "devtools/publisher/request_signature.h"
#include "sdk/publisher/create_sign.h"
#include "sdk/publisher/url_encoder.h"

namespace {

using sdk::CreateSign;
using sdk::URLEncoder;

// The name becomes the test's suffix, so it must be unique in its table and hold only characters
// GoogleTest accepts there.
struct SignRow {
  const char* name;
  std::string key;
  std::string data;
  const char* expected;  // computed apart (Python's hmac module)
};

class SignVectors : public ::testing::TestWithParam<SignRow> {};

TEST_P(SignVectors, MatchTheReferenceAndTheServersChecker) {
  const SignRow& r = GetParam();
  const std::string sign = CreateSign::Sign(r.data, r.key);
  EXPECT_EQ(sign, r.expected);
  // A SHA-1 digest has 20 bytes. Base64 turns the first 18 into 24 characters and the last 2 into
  // three characters and one "=", so every signature has 28.
  EXPECT_EQ(sign.size(), 28u);
  EXPECT_EQ(sign.back(), '=');
  // The argument orders differ: the checker takes the key first, Sign takes the data first.
  // Swapping them in one call would sign a different message.
  EXPECT_EQ(devtools::HmacSha1Base64(r.key, r.data), sign);
}

// HMAC-SHA1 works on 64-byte blocks, so the 80-byte key is hashed down before use, while the
// shorter keys are padded. The UTF-8 row pins that key and data are signed as their raw bytes.
INSTANTIATE_TEST_SUITE_P(
    Rows, SignVectors,
    ::testing::Values(SignRow{"Rfc2202Case2", "Jefe", "what do ya want for nothing?", "7/zfauXrL6LSdBbV8YTfnCWafHk="},
                      SignRow{"Rfc2202Case1", std::string(20, '\x0b'), "Hi There", "thcxhlUFcmTii8C2+zeMjvFGvgA="},
                      SignRow{"KeyLongerThanABlock", std::string(80, '\xaa'),
                              "Test Using Larger Than Block-Size Key - Hash Key First",
                              "qkrl4VJy0A6VcFY3zoo7Ve1AIRI="},
                      SignRow{"EmptyData", "key", "", "9Cuw7rAY671Fl65yE3EexgdghD8="},
                      SignRow{"Utf8KeyAndData", "密钥https://h/user/signin", "account=张三&password=x",
                              "+SOD06pjn6rGbKIgywckzs/Ys1E="}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CreateSignTest, AMissingArgumentGivesTheFailureMarkAndNoSignature) {
  EXPECT_EQ(CreateSign::Sign(std::nullopt, std::string("k")), "_");
  EXPECT_EQ(CreateSign::Sign(std::string("d"), std::nullopt), "_");
  EXPECT_EQ(CreateSign::Sign(std::nullopt, std::nullopt), "_");
  // TrySign reports the same failure as nullopt, where Sign gives "_".
  EXPECT_EQ(CreateSign::TrySign(std::nullopt, std::string("k")), std::nullopt);
  // Empty data is still data and gets a signature; only an absent argument fails.
  EXPECT_NE(CreateSign::TrySign(std::string(), std::string("k")), std::nullopt);
}

TEST(CreateSignTest, KeysThatDifferOnlyInTheEndpointGiveDifferentSignatures) {
  const std::string data = "account=a&password=p&token=t&appkey=k&_=1";
  // The data is the same in both calls, so the difference can come only from the key.
  EXPECT_NE(CreateSign::Sign(data, "keyhttps://h/user/signin"), CreateSign::Sign(data, "keyhttps://h/user/signout"));
}

struct EncodeRow {
  const char* name;
  std::string in;
  std::string out;
};

class EncodeTable : public ::testing::TestWithParam<EncodeRow> {};

TEST_P(EncodeTable, EscapesEverythingButLettersAndDigits) {
  const EncodeRow& r = GetParam();
  EXPECT_EQ(URLEncoder::Encode(r.in), r.out);
  // The server reads back exactly the text.
  EXPECT_EQ(devtools::PercentDecode(r.out), r.in);
}

// Escaping goes byte by byte with upper-case hex: "中" is the three bytes E4 B8 AD and gives nine
// characters. "%" is escaped too, or the decoder would take it for the start of an escape.
INSTANTIATE_TEST_SUITE_P(
    Rows, EncodeTable,
    ::testing::Values(EncodeRow{"Empty", "", ""}, EncodeRow{"Space", "a b", "a%20b"},
                      EncodeRow{"Marks", "A-Z_0.9~", "A%2DZ%5F0%2E9%7E"}, EncodeRow{"Percent", "50%", "50%25"},
                      EncodeRow{"Latin", "\xC3\xA9", "%C3%A9"}, EncodeRow{"Chinese", "中", "%E4%B8%AD"},
                      // A character outside the Basic Multilingual Plane keeps its four bytes.
                      EncodeRow{"OutsideTheBasicPlane", "\xF0\x9F\x98\x80", "%F0%9F%98%80"},
                      EncodeRow{"QuerySeparators", "a&b=c+d", "a%26b%3Dc%2Bd"},
                      EncodeRow{"SignatureCharacters", "ab+/cd==", "ab%2B%2Fcd%3D%3D"},
                      EncodeRow{"EmailAddress", "me+x@mail.test", "me%2Bx%40mail%2Etest"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(URLEncoderTest, AgreesWithLibcurlUpToTheUnreservedMarks) {
  // libcurl keeps - . _ ~ as they are; every other byte is escaped alike.
  CURL* easy = curl_easy_init();
  ASSERT_NE(easy, nullptr);
  std::string all;
  // The counter is an int because an unsigned char could never reach 256. Byte 0 is left out, so
  // the text has 255 bytes.
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  char* escaped = curl_easy_escape(easy, all.data(), static_cast<int>(all.size()));
  // Copied first, because libcurl owns the buffer and curl_free releases it.
  std::string curl(escaped);
  curl_free(escaped);
  curl_easy_cleanup(easy);
  for (const auto& [mark, code] : {std::pair{"-", "%2D"}, std::pair{".", "%2E"}, std::pair{"_", "%5F"},
                                   std::pair{"~", "%7E"}}) {
    // Each code is three characters, so at + 3 resumes just past it: "a-b" becomes "a%2Db" and the
    // search goes on at index 4, the "b".
    for (std::size_t at = curl.find(mark); at != std::string::npos; at = curl.find(mark, at + 3))
      curl.replace(at, 1, code);
  }
  EXPECT_EQ(URLEncoder::Encode(all), curl);
}

TEST(ServerQueryTest, ParsesEveryPairAndRefusesBrokenEscapes) {
  // The pairs are split before unescaping, so "%26" stays in the value as "&". "b=" and "d" both
  // give an empty value, and "=x" keeps its empty name.
  const auto pairs = devtools::ParseQuery("a=1&b=&c=%26&=x&d");
  ASSERT_TRUE(pairs.has_value());
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(*pairs, (std::vector<P>{{"a", "1"}, {"b", ""}, {"c", "&"}, {"", "x"}, {"d", ""}}));
  // One escape is cut short after a single digit, the other has no hex digits; either one refuses
  // the whole query.
  EXPECT_FALSE(devtools::ParseQuery("a=%2").has_value());
  EXPECT_FALSE(devtools::ParseQuery("a=%zz").has_value());
}

}  // namespace
