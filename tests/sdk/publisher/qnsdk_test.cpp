// The publisher SDK core's texts and records: the store command and the
// order record, the endpoint table, the store address of a command and a
// pay method, the init reply and the order reply, the hexadecimal digest
// text; and every signed request of the client (init, sign-in, sign-up,
// sign-out, the rating question) checked by the publisher server's own,
// separately written signature code.
#include <cctype>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "devtools/publisher/request_signature.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "lua/state.h"
#include "sdk/account/account_api.h"
#include "sdk/publisher/lua_bindings.h"
#include "sdk/publisher/qnsdk.h"
#include "sdk/publisher/qnsdk_conector.h"
#include "sdk/publisher/sdk_api_url_table.h"
#include "sdk/publisher/store_navigation_command.h"
#include "sdk/publisher/store_order_journal.h"
#include "sdk/publisher/store_payments.h"
#include "sdk/publisher/store_purchase_order_info.h"
#include "sdk/publisher/url_encoder.h"
#include "support/publisher_world.h"

namespace {

using sdk::QNSDK;
using sdk::StoreNavigationCommand;
using test_support::PublisherWorld;

// Opens the web store for one gem_60 from China (the comment left out when
// none is given).
void OpenWebStore(const char* comment = nullptr) {
  StoreNavigationCommand c;
  c.SetDigitalGoodsKey(std::string("gem_60"));
  if (comment) c.SetComment(std::string(comment));
  sdk::PayMethodMode mode;
  mode.PaymentType = "W";
  mode.PaymentCode = "web";
  mode.PaymentCountry = "CN";
  QNSDK::Instance()->OpenStore(&c, &mode);
}

TEST(StoreNavigationCommand, StartsWithOneGoodAndRefusesCountsBelowOne) {
  StoreNavigationCommand c;
  EXPECT_EQ(c.DigitalGoodsCount(), 1);
  EXPECT_TRUE(c.CanHandleBackRequest());
  EXPECT_FALSE(c.OpenStorePay());
  EXPECT_FALSE(c.Comment() || c.CallbackId() || c.DigitalGoodsKey());
  EXPECT_EQ(c.ParentContainer(), nullptr);
  for (int bad : {0, -1, INT_MIN}) {
    try {
      c.SetDigitalGoodsCount(bad);
      ADD_FAILURE() << bad << " was taken";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "DigitalGoodsCount must be greater than zero.");
    }
    EXPECT_EQ(c.DigitalGoodsCount(), 1) << bad;
  }
  for (int good : {1, INT_MAX}) {
    c.SetDigitalGoodsCount(good);
    EXPECT_EQ(c.DigitalGoodsCount(), good);
  }
  const sdk::StorePurchaseOrderInfo order;
  EXPECT_FALSE(order.productId || order.orderKey || order.amount || order.currencyCode || order.description ||
               order.notifyUrl || order.returnUrl || order.secretKey);
}

TEST(SdkApiUrlTable, EachReadIsTheBaseAndThePath) {
  sdk::PublisherSettings::Current().apiBaseUrl = "https://pub.test";
  EXPECT_EQ(sdk::SdkApiUrlTable::InitUrl(), "https://pub.test/init");
  EXPECT_EQ(sdk::SdkApiUrlTable::InitUrl(), sdk::SdkApiUrlTable::InitUrl());
  EXPECT_EQ(sdk::SdkApiUrlTable::UserSignInUrl(), "https://pub.test/user/signin");
  EXPECT_EQ(sdk::SdkApiUrlTable::StoreGetGoodsPayUrl(), "https://pub.test/store/getGoodsPay");
  sdk::PublisherSettings::Current().apiBaseUrl = "https://pub.test/";
  EXPECT_EQ(sdk::SdkApiUrlTable::InitUrl(), "https://pub.test//init");
  sdk::PublisherSettings::Current() = {};
}

TEST(QNSDK, ByteToHexStrWritesLowerCaseDigits) {
  const std::uint8_t bytes[] = {0, 171};
  EXPECT_EQ(QNSDK::byteToHexStr(bytes), "00ab");
  EXPECT_EQ(QNSDK::byteToHexStr({}), "");
}

struct AddressRow {
  const char* base;
  std::optional<std::string> comment;
  std::optional<std::string> callback;
  std::optional<std::string> goods;
  int count;
  const char* expected;  // TICKS for the time stamp
};

TEST(QNSDK, TheStoreAddressCarriesTheCommandAndThePayMethodEscaped) {
  QNSDK::Token = "T";
  sdk::PayMethodMode mode;
  mode.PaymentType = "S";
  mode.PaymentCode = "store";
  mode.PaymentCountry = "CN";
  const std::string tail = "token=T&Sign=TICKS&paymenttype=S&paymentcode=store&paymentcountry=CN";
  const std::vector<AddressRow> rows = {
      {"https://s.test/p", {}, {}, "g", 2, "https://s.test/p?token=T&Sign=TICKS&paymenttype=S&paymentcode=store&paymentcountry=CN&goodskey=g&goodsnum=2"},
      {"https://s.test/p?a=1", {}, {}, {}, 1, "https://s.test/p?a=1&token=T&Sign=TICKS&paymenttype=S&paymentcode=store&paymentcountry=CN"},
      {"https://s.test/p?", {}, {}, {}, 1, "https://s.test/p?token=T&Sign=TICKS&paymenttype=S&paymentcode=store&paymentcountry=CN"},
      {"https://s.test/p", "x", {}, {}, 1, "https://s.test/p?comment=x&token=T&Sign=TICKS&paymenttype=S&paymentcode=store&paymentcountry=CN"},
      {"https://s.test/p", "x", "c", {}, 1, "https://s.test/p?comment=x&callback=c&token=T&Sign=TICKS&paymenttype=S&paymentcode=store&paymentcountry=CN"},
      {"https://s.test/p", {}, "c", {}, 1, "https://s.test/p?&callback=c&token=T&Sign=TICKS&paymenttype=S&paymentcode=store&paymentcountry=CN"},
      {"https://s.test/p", "", "", "", 5, "https://s.test/p?comment=&token=T&Sign=TICKS&paymenttype=S&paymentcode=store&paymentcountry=CN"},
      // Every value is escaped, so a comment cannot add a parameter.
      {"https://s.test/p", "a b&c", {}, "g=1&goodsnum=99", 5,
       "https://s.test/p?comment=a%20b%26c&token=T&Sign=TICKS&paymenttype=S&paymentcode=store&paymentcountry=CN&goodskey=g%3D1%26goodsnum%3D99&goodsnum=5"},
      // The command goes into the query, before a fragment of the store's
      // address (which is never sent to the store), a "?" in it included.
      {"https://s.test/p#top", {}, {}, "g", 2, "https://s.test/p?token=T&Sign=TICKS&paymenttype=S&paymentcode=store&paymentcountry=CN&goodskey=g&goodsnum=2#top"},
      {"https://s.test/p?a=1#top", {}, {}, {}, 1, "https://s.test/p?a=1&token=T&Sign=TICKS&paymenttype=S&paymentcode=store&paymentcountry=CN#top"},
      {"https://s.test/p?#top", {}, {}, {}, 1, "https://s.test/p?token=T&Sign=TICKS&paymenttype=S&paymentcode=store&paymentcountry=CN#top"},
      {"https://s.test/p#a?b=1", "x", {}, {}, 1, "https://s.test/p?comment=x&token=T&Sign=TICKS&paymenttype=S&paymentcode=store&paymentcountry=CN#a?b=1"},
  };
  const std::regex ticks("Sign=[0-9]{18}");
  for (const auto& r : rows) {
    StoreNavigationCommand c;
    c.SetComment(r.comment);
    c.SetCallbackId(r.callback);
    c.SetDigitalGoodsKey(r.goods);
    c.SetDigitalGoodsCount(r.count);
    const std::string url = QNSDK::AppendCommand(r.base, c, mode);
    EXPECT_EQ(std::regex_replace(url, ticks, "Sign=TICKS"), r.expected) << r.base;
  }
  EXPECT_THROW(QNSDK::AppendCommand("not an address", StoreNavigationCommand(), mode), std::invalid_argument);
  QNSDK::ResetForTests();
}

TEST(QNSDK, TheInitReplyGivesTheStoreAddressThenTheToken) {
  QNSDK::ResetForTests();
  QNSDK sdkValues;
  sdkValues.ParseInitialize(R"(<QNSDK><Payment Url="https://s.test/store"/><Token Id="tok"/></QNSDK>)");
  EXPECT_EQ(QNSDK::storeUri, std::optional<std::string>("https://s.test/store"));
  EXPECT_EQ(QNSDK::Token, std::optional<std::string>("tok"));
  EXPECT_THROW(sdkValues.ParseInitialize("<QNSDK><Payment/><Token Id=\"t2\"/></QNSDK>"), std::runtime_error);
  EXPECT_EQ(QNSDK::Token, std::optional<std::string>("tok"));
  EXPECT_THROW(sdkValues.ParseInitialize(R"(<QNSDK><Payment Url="https://s.test/other"/></QNSDK>)"),
               std::runtime_error);
  EXPECT_EQ(QNSDK::storeUri, std::optional<std::string>("https://s.test/other"));
  EXPECT_THROW(sdkValues.ParseInitialize("not xml <"), std::runtime_error);
  QNSDK::ResetForTests();
}

// Scripts read the store address as QNSDK.StoreUri: nil until an init
// reply has been read.
TEST(QNSDK, ScriptsReadTheStoreAddressAsStoreUri) {
  QNSDK::ResetForTests();
  lua::State s;
  sdk::BindPublisherSdk(s);
  ASSERT_TRUE(s.DoString("BEFORE = QNSDK.StoreUri == nil"));
  EXPECT_TRUE(s.GetGlobal("BEFORE").AsBool());
  QNSDK sdkValues;
  sdkValues.ParseInitialize(R"(<QNSDK><Payment Url="https://s.test/store"/><Token Id="tok"/></QNSDK>)");
  ASSERT_TRUE(s.DoString("URI = QNSDK.StoreUri"));
  EXPECT_EQ(s.GetGlobal("URI").AsString(), "https://s.test/store");
  QNSDK::ResetForTests();
}

TEST(QNSDK, AnOrderReplyStartsAPurchaseOnlyWhenItIsCompleteWithASecret) {
  const std::string full =
      "<productId>gem</productId><orderKey>o-1</orderKey><amount>6</amount><currencyCode>CNY</currencyCode>"
      "<description>d</description><notifyUrl>https://s.test/n</notifyUrl><returnUrl>https://s.test/r</returnUrl>";
  struct Row {
    std::string reply;
    const char* logged;  // a line the reply leads to
    bool purchase;       // the reply reaches the store purchase
  };
  const std::vector<Row> rows = {
      {"<store><xmlResult>\n success \n</xmlResult>" + full + "<secretKey>s</secretKey></store>", nullptr, true},
      {"<store><xmlResult>Success</xmlResult><xmlErrorMsg>no</xmlErrorMsg></store>", "创建订单失败.Error::no", false},
      {"<store><xmlResult>success</xmlResult>" + full + "</store>", "Fail:can't get orderInfo!!", false},
      {"<store><xmlResult>success</xmlResult>" + full + "<secretKey></secretKey></store>", nullptr, false},
      // The outcome's text stays on its entry's line.
      {"<store><xmlResult>fail&#10;[Error:0][publisher]forged</xmlResult><xmlErrorMsg>no</xmlErrorMsg></store>",
       "fail\\n[Error:0][publisher]forged", false},
  };
  QNSDK sdkValues;
  for (const auto& r : rows) {
    engine::LogCapture log;
    sdkValues.OnOrderReply(r.reply, 1);
    if (r.logged) {
      EXPECT_TRUE(log.Contains(r.logged)) << r.reply;
    }
    // Without a registered product id the purchase stops at the goods key.
    EXPECT_EQ(log.Contains("QNGoodsKey was not found!!"), r.purchase) << r.reply;
    EXPECT_FALSE(log.Contains(">>>>>>StorePayBegin"));
    for (const auto& l : log.lines()) EXPECT_EQ(l.text.find_first_of("\r\n"), std::string::npos) << l.text;
  }
  EXPECT_THROW(sdkValues.OnOrderReply("<html/>", 1), std::runtime_error);
  EXPECT_THROW(sdkValues.OnOrderReply("<store/>", 1), std::runtime_error);
}

// A store order that cannot be had leaves one line that tells a failed
// fetch (with the transfer's error) from an empty reply, and no purchase
// starts.
TEST(QNSDK, AnOrderFetchThatGivesNoTextLogsOneLineNamingWhy) {
  for (int failing : {1, 0}) {
    PublisherWorld w;
    if (failing) w.server().SetRule("/store/page", devtools::Misbehaviour::Fail, 1);
    else w.server().SetAnswer("/store/page", 200, "", 1);
    w.StartSdk();
    StoreNavigationCommand c;
    c.SetDigitalGoodsKey(std::string("gem_60"));
    c.SetOpenStorePay(true);
    sdk::PayMethodMode mode;
    mode.PaymentType = "S";
    mode.PaymentCode = "store";
    mode.PaymentCountry = "CN";
    engine::LogCapture log;
    QNSDK::Instance()->OpenStore(&c, &mode);
    ASSERT_TRUE(PublisherWorld::Until([&] { return log.Contains("获取商店订单xml失败"); })) << failing;
    for (int i = 0; i < 5; ++i) PublisherWorld::Frame();
    std::vector<std::string> lines;
    // The status as a number of its own: a signature's digits may hold "500" too.
    auto namesTheStatus = [](const std::string& t) {
      for (std::size_t at = t.find("500"); at != std::string::npos; at = t.find("500", at + 1)) {
        const bool digitBefore = at > 0 && std::isdigit(static_cast<unsigned char>(t[at - 1]));
        const bool digitAfter = at + 3 < t.size() && std::isdigit(static_cast<unsigned char>(t[at + 3]));
        if (!digitBefore && !digitAfter) return true;
      }
      return false;
    };
    for (const auto& l : log.lines())
      if (l.text.find("获取商店订单") != std::string::npos || namesTheStatus(l.text)) lines.push_back(l.text);
    ASSERT_EQ(lines.size(), 1u) << failing;
    if (failing) {
      EXPECT_EQ(lines[0].rfind("获取商店订单xml失败! ", 0), 0u) << lines[0];
      EXPECT_GT(lines[0].size(), std::string("获取商店订单xml失败! ").size()) << lines[0];
      EXPECT_EQ(lines[0].find("empty"), std::string::npos) << lines[0];
    } else {
      EXPECT_EQ(lines[0], "获取商店订单xml失败! the store's reply is empty");
    }
    EXPECT_TRUE(sdk::StorePayments::isBuyEnd);
    EXPECT_FALSE(log.Contains(">>>>>>StorePayBegin"));
  }
}

// The store address is logged as it is, its token's value left out.
TEST(QNSDK, TheStoreAddressIsLoggedWithoutTheTokensValue) {
  PublisherWorld w;
  w.StartSdk();
  ASSERT_TRUE(QNSDK::Token && !QNSDK::Token->empty());
  engine::LogCapture log;
  OpenWebStore("note");
  const std::string opened = engine::Application::lastOpenedURL();
  const std::string token = "token=" + *QNSDK::Token + "&";
  ASSERT_NE(opened.find(token), std::string::npos) << opened;
  std::string expected = opened;
  expected.replace(expected.find(token), token.size(), "token=&");
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines()[0].text, expected);
  for (const auto& l : log.lines()) EXPECT_EQ(l.text.find(*QNSDK::Token), std::string::npos) << l.text;
}

// The store address the init reply names may carry parameters of its own:
// one whose name ends in "token", or a "token=" in its path, leaves the
// account token's value out of the log all the same, and the line reads
// the opened address with that value alone left out.
TEST(QNSDK, AStoreAddressWithATokenOfItsOwnLogsNoAccountToken) {
  const char* stores[] = {"/store/page?sessiontoken=s1", "/store/token=p1/page", "/store/page?token=b1&a=1"};
  for (const char* store : stores) {
    SCOPED_TRACE(store);
    PublisherWorld w;
    const std::string secret = "AccountTok7Q";
    w.server().SetAnswer("/init", 200,
                         "<QNSDK><Payment Url=\"" + w.server().BaseUrl() + store + "\"/><Token Id=\"" + secret +
                             "\"/></QNSDK>");
    w.StartSdk();
    ASSERT_EQ(QNSDK::Token.value_or(""), secret);
    engine::LogCapture log;
    OpenWebStore();
    std::string expected = engine::Application::lastOpenedURL();
    const std::string token = "token=" + secret + "&";
    ASSERT_NE(expected.find(token), std::string::npos) << expected;
    expected.replace(expected.find(token), token.size(), "token=&");
    if (std::string_view(store).find("?token=") != std::string_view::npos)
      expected.replace(expected.find("?token=b1"), 9, "?token=");
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines()[0].text, expected);
    for (const auto& l : log.lines()) EXPECT_EQ(l.text.find(secret), std::string::npos) << l.text;
  }
}

// The rating request logs its reply after "RequestRating!!!", or the
// transfer's error when the request failed, so that a refusal says why.
TEST(QNSDK, TheRatingRequestLogsItsReplyOrWhyItFailed) {
  struct Row {
    int status;
    const char* body;
    const char* line;
  };
  for (const Row& r : {Row{200, "<Rating Due=\"1\"/>", "RequestRating!!!<Rating Due=\"1\"/>"},
                       Row{500, "busy", "RequestRating!!!the server answered with status 500"},
                       Row{503, "", "RequestRating!!!the server answered with status 503"},
                       // The reply stays on its entry's line.
                       Row{200, "<Rating Due=\"1\"/>\n[Error:0][publisher]forged",
                           "RequestRating!!!<Rating Due=\"1\"/>\\n[Error:0][publisher]forged"}}) {
    PublisherWorld w;
    w.StartSdk();
    sdk::QNSDKConector::UserId = "42";
    sdk::QNSDKConector::Token = "account-token";
    QNSDK::Instance()->IsSignInSuccess = 1;
    w.server().SetAnswer("/user/isRatingReview", r.status, r.body, 1);
    engine::LogCapture log;
    EXPECT_TRUE(QNSDK::Instance()->IsRatingReview());
    ASSERT_TRUE(PublisherWorld::Until([&] { return log.Contains("RequestRating!!!"); })) << r.status;
    std::vector<std::string> lines;
    for (const auto& l : log.lines())
      if (l.text.rfind("RequestRating", 0) == 0) lines.push_back(l.text);
    EXPECT_EQ(lines, std::vector<std::string>{r.line}) << r.status;
  }
}

// A query's parameter reader for the server's signature check.
devtools::ParamReader ReaderOf(const std::string& url, const std::string& form = {}) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const std::size_t q = url.find('?');
  if (auto p = devtools::ParseQuery(q == std::string::npos ? "" : url.substr(q + 1))) pairs = *p;
  if (auto p = devtools::ParseQuery(form)) pairs.insert(pairs.end(), p->begin(), p->end());
  return [pairs](const std::string& name) -> std::optional<std::string> {
    for (const auto& [k, v] : pairs)
      if (k == name) return v;
    return std::nullopt;
  };
}

TEST(QNSDK, EverySignedRequestPassesTheServersOwnCheckAndCarriesNoSigningKey) {
  PublisherWorld w;
  w.StartSdk();
  QNSDK* sdkObject = QNSDK::Instance();
  ASSERT_NE(sdkObject, nullptr);
  const std::string base = w.server().BaseUrl();
  const std::string key = test_support::kPublisherAppKey;
  std::string why;
  const std::string& init = sdkObject->initRequestUrl;
  EXPECT_TRUE(devtools::CheckSignedRequest("/init", ReaderOf(init), key, base, &why)) << why;
  EXPECT_EQ(ReaderOf(init)("key"), std::optional<std::string>(test_support::kPublisherAppId));
  EXPECT_EQ(init.find(key), std::string::npos);

  // Account names that would split a query unescaped.
  for (const std::string account : {"alice", "a b&c=d+e", "名前", "\xF0\x9F\x98\x80"}) {
    for (const char* path : {"/user/signin", "/user/normalsignup"}) {
      auto r = sdk::AccountApi::SignedAccountRequest(path, account, "p&w=1", &why);
      ASSERT_TRUE(r) << why;
      ASSERT_TRUE(r->formBody);
      EXPECT_TRUE(devtools::CheckSignedRequest(path, ReaderOf(r->url, *r->formBody), key, base, &why))
          << path << " " << account << ": " << why;
      EXPECT_EQ(ReaderOf(r->url)("account"), std::optional<std::string>(account));
      EXPECT_EQ(ReaderOf(r->url)("password"), std::nullopt);
      EXPECT_EQ(ReaderOf("?" + *r->formBody)("password"),
                std::optional<std::string>(devtools::Md5Base64("p&w=1")));
      EXPECT_EQ(r->url.find(key), std::string::npos);
    }
  }
  auto out = sdk::AccountApi::SignOutRequest(&why);
  ASSERT_TRUE(out) << why;
  EXPECT_TRUE(devtools::CheckSignedRequest("/user/signout", ReaderOf(out->url), key, base, &why)) << why;
  sdk::QNSDKConector::UserId = "42";
  sdk::QNSDKConector::Token = "account-token";
  auto rating = QNSDK::RatingRequestUrl("/user/isRatingReview");
  ASSERT_TRUE(rating);
  EXPECT_TRUE(devtools::CheckSignedRequest("/user/isRatingReview", ReaderOf(*rating), key, base, &why)) << why;

  // Without a signing key nothing is signed and nothing is sent.
  QNSDK::iAppKey.reset();
  EXPECT_FALSE(sdk::AccountApi::SignedAccountRequest("/user/signin", "alice", "pw", &why));
  EXPECT_FALSE(sdk::AccountApi::SignOutRequest(&why));
  EXPECT_FALSE(QNSDK::RatingRequestUrl("/user/isRatingReview"));
  EXPECT_FALSE(sdkObject->IsRatingReview());
}

// The purchase report signs "store", the amount, the currency, the store's
// product id, "Succeeded" and the secret key's digest, in that order, each
// joined by "|"; the count is sent, not signed.
TEST(QNSDK, ThePurchaseReportSignsItsSixFields) {
  sdk::StorePurchaseOrderInfo info;
  info.productId = "gem_60";
  info.storeProductId = "store.gem60";
  info.orderKey = "order-7";
  info.amount = "12.5";
  info.currencyCode = "CNY";
  info.description = "Goods gem_60 x2";
  info.notifyUrl = "https://127.0.0.1:1/store/notify";
  info.secretKey = "s3cr3t";
  info.goodsCount = 2;
  const std::string url = QNSDK::ReportUrl(sdk::KeptStoreOrder::From(info));
  const auto param = ReaderOf(url);
  const std::string signedText = "store|12.5|CNY|store.gem60|Succeeded|" + devtools::Md5HexLower("s3cr3t");
  EXPECT_EQ(param("sign"), std::optional<std::string>(devtools::Md5HexLower(signedText)));
  EXPECT_EQ(param("transactionid"), std::optional<std::string>("store.gem60"));
  EXPECT_EQ(param("description"), std::optional<std::string>("Goods gem_60 x2"));
  EXPECT_EQ(param("count"), std::optional<std::string>("2"));
  EXPECT_EQ(url.find("s3cr3t"), std::string::npos);
}

// A fulfilled store purchase logs the report's signature and then the report
// address it requests, both before the reply; the address is the one the
// publisher receives and no line carries the order's secret key, the
// account's token or the signing key.
TEST(QNSDK, ThePurchaseReportLogsItsSignatureThenItsAddressBeforeTheReply) {
  PublisherWorld w;
  w.StoreScript(R"({"purchase":["Succeeded"]})");
  w.StartSdk();
  ASSERT_TRUE(QNSDK::Token && !QNSDK::Token->empty());
  engine::LogCapture log;
  sdk::QNSDKConector* c = sdk::QNSDKConector::Instance();
  ASSERT_NE(c, nullptr);
  c->Payment("gem_60", "store.gem60", true, 3, "probe", "cb-1");
  std::string secret;
  ASSERT_TRUE(PublisherWorld::Until(
      [&] {
        if (const auto& o = sdk::StorePayments::storeOrderInfo) secret = o->secretKey.value_or("");
        return !secret.empty();
      },
      5000, 0.25f));
  auto at = [&](const std::string& head) {
    const auto& lines = log.lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text.rfind(head, 0) == 0) return static_cast<long>(i);
    return -1L;
  };
  ASSERT_TRUE(PublisherWorld::Until(
      [&] { return w.server().Reports().size() == 1 && at("StorePurchaseSendReport>>www::") >= 0; }, 5000, 0.25f));

  const long sent = at("StorePurchaseSendReport>>>");
  const long sign = at("md5Sign:::");
  const long address = at("StorePurchaseSendReport>>ur::");
  const long reply = at("StorePurchaseSendReport>>www::");
  ASSERT_GE(sent, 0);
  ASSERT_GE(sign, 0);
  ASSERT_GE(address, 0);
  EXPECT_LT(sent, sign);
  EXPECT_LT(sign, address);
  EXPECT_LT(address, reply);
  const std::string digest = log.lines()[static_cast<std::size_t>(sign)].text.substr(10);
  const std::string url = log.lines()[static_cast<std::size_t>(address)].text.substr(29);
  EXPECT_TRUE(std::regex_match(digest, std::regex("[0-9a-f]{32}"))) << digest;
  const std::string base = w.server().BaseUrl();
  ASSERT_EQ(url.rfind(base + "/store/notify?orderkey=", 0), 0u) << url;
  EXPECT_EQ(url.substr(url.size() - digest.size() - 6), "&sign=" + digest);
  const auto requests = w.server().RequestLines();
  EXPECT_NE(std::find(requests.begin(), requests.end(), "GET " + url.substr(base.size())), requests.end()) << url;
  for (const auto& l : log.lines()) {
    EXPECT_EQ(l.text.find(secret), std::string::npos) << l.text;
    EXPECT_EQ(l.text.find(*QNSDK::Token), std::string::npos) << l.text;
    EXPECT_EQ(l.text.find(test_support::kPublisherAppKey), std::string::npos) << l.text;
  }
}

// An init request without a reply (the first TLS handshake refused) is sent
// again after a wait, so the SDK starts in the same run; a publisher that
// never completes a handshake is given up after five tries.
TEST(QNSDK, AnInitWithoutAReplyIsTriedAgainAFewTimes) {
  {
    auto options = PublisherWorld::Options();
    options.refuseHandshakes = 1;
    PublisherWorld w(options);
    engine::LogCapture log;
    ASSERT_NE(w.StartSdk(), nullptr);  // waits for the init
    EXPECT_TRUE(sdk::QNSDKConector::sdkInitSuccess);
    EXPECT_TRUE(QNSDK::Token);
    EXPECT_TRUE(log.Contains("the init request had no reply"));
  }
  {
    auto options = PublisherWorld::Options();
    options.refuseHandshakes = 1000;
    PublisherWorld w(options);
    engine::LogCapture log;
    const engine::SystemClock system;
    engine::ManualClock clock(system.Monotonic(), system.WallMillis(), system.UtcOffsetSeconds());
    engine::ScopedClock scoped(clock);
    w.StartSdk(false);
    ASSERT_TRUE(PublisherWorld::Until([&] {
      clock.Advance(0.25);
      return log.Contains("the init request failed");
    }));
    std::size_t retries = 0;
    for (const auto& l : log.lines()) retries += l.text.find("the init request had no reply") != std::string::npos;
    EXPECT_EQ(retries, 4u);
    for (int i = 0; i < 100; ++i) {
      clock.Advance(1);
      PublisherWorld::Frame();
    }
    EXPECT_FALSE(sdk::QNSDKConector::sdkInitSuccess);
  }
}

// The log lines holding the text.
int Lines(const engine::LogCapture& log, const std::string& text) {
  int n = 0;
  for (const auto& l : log.lines()) n += l.text.find(text) != std::string::npos;
  return n;
}

// The value of a query's key in a request line ("GET /init?a=1&b=2").
std::string QueryValue(const std::string& line, const std::string& key) {
  const std::size_t q = line.find('?');
  for (std::size_t at = q; at != std::string::npos; at = line.find('&', at + 1)) {
    if (line.compare(at + 1, key.size() + 1, key + "=") != 0) continue;
    const std::size_t from = at + key.size() + 2;
    return line.substr(from, line.find('&', from) - from);
  }
  return {};
}

// A broken reply to the init request (a server error, a body past its
// limit, a body that is no init reply) is tried again like no reply at all,
// each try signed afresh under its own time stamp, and the SDK starts; a
// refusal (a 4xx status) is final: one request, one line, the SDK down.
TEST(QNSDK, ABrokenInitReplyIsTriedAgainAndARefusalIsNot) {
  struct Row {
    const char* what;
    std::function<void(devtools::PublisherServer&)> misbehave;
    std::size_t requests;  // init requests the server saw
    bool starts;
    const char* logged;    // the line of the first reply
  } rows[] = {
      {"a server error", [](auto& s) { s.SetRule("/init", devtools::Misbehaviour::Fail, 1); }, 2, true,
       "the init request had a broken reply (the server answered with status 500); it is sent again in 1 s"},
      {"a body past its limit", [](auto& s) { s.SetRule("/init", devtools::Misbehaviour::Endless, 1); }, 2, true,
       "the init request had a broken reply (the reply is larger than 1048576 bytes, the limit of its kind)"},
      // Served, then lost on the way: the next try is a new request, which a
      // server that refuses replays takes.
      {"a lost reply", [](auto& s) { s.SetRule("/init", devtools::Misbehaviour::Lose, 1); }, 2, true,
       "the init request had a broken reply (the reply is larger than 1048576 bytes, the limit of its kind)"},
      {"no init reply", [](auto& s) { s.SetAnswer("/init", 200, "<QNSDK/>", 1); }, 2, true,
       "the init request had a broken reply (the init reply cannot be read: the init reply has no Payment Url)"},
      // A token no request can carry: the SDK would start and no sign-in go out.
      {"an empty token",
       [](auto& s) {
         s.SetAnswer("/init", 200, "<QNSDK><Payment Url=\"" + s.BaseUrl() + "/store/page\"/><Token Id=\"\"/></QNSDK>",
                     1);
       },
       2, true, "the init request had a broken reply (the init reply cannot be read: the init reply's token is empty)"},
      // The store address carries the account's token: never in the clear.
      {"a store address that is not https",
       [](auto& s) {
         std::string plain = s.BaseUrl();
         plain.replace(0, std::string("https").size(), "http");
         s.SetAnswer("/init", 200, "<QNSDK><Payment Url=\"" + plain + "/store/page\"/><Token Id=\"t\"/></QNSDK>", 1);
       },
       2, true,
       "the init request had a broken reply (the init reply cannot be read: the store address of the init reply is "
       "not https (its scheme is http))"},
      {"a refusal", [](auto& s) { s.SetRule("/init", devtools::Misbehaviour::Refuse); }, 1, false,
       "the init request failed: the server answered with status 403"},
      {"unauthorised", [](auto& s) { s.SetAnswer("/init", 401, "<Error Message=\"no\"/>"); }, 1, false,
       "the init request failed: the server answered with status 401"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    PublisherWorld w;
    r.misbehave(w.server());
    engine::LogCapture log;
    w.StartSdk(false);
    ASSERT_TRUE(PublisherWorld::Until([&] { return sdk::QNSDKConector::sdkInitSuccess || log.Contains("failed"); }));
    // Long enough for a try that should not come.
    for (int i = 0; i < 90; ++i) PublisherWorld::Frame(1.0f / 30);
    EXPECT_EQ(sdk::QNSDKConector::sdkInitSuccess, r.starts);
    EXPECT_EQ(QNSDK::Token.has_value(), r.starts);
    EXPECT_EQ(QNSDK::Token.value_or("").empty(), !r.starts);
    if (r.starts) {
      EXPECT_EQ(QNSDK::storeUri.value_or("").rfind("https://", 0), 0u) << QNSDK::storeUri.value_or("");
    }
    EXPECT_EQ(Lines(log, r.logged), 1);
    EXPECT_EQ(Lines(log, "the init request failed"), r.starts ? 0 : 1);
    std::vector<std::string> inits;
    for (const auto& line : w.server().RequestLines())
      if (line.rfind("GET /init?", 0) == 0) inits.push_back(line);
    ASSERT_EQ(inits.size(), r.requests);
    if (inits.size() == 2) {
      EXPECT_NE(QueryValue(inits[0], "_"), QueryValue(inits[1], "_"));
      EXPECT_NE(QueryValue(inits[0], "sign"), QueryValue(inits[1], "sign"));
      // The signature the SDK keeps is the one of the try that was answered.
      EXPECT_EQ(QueryValue(inits[1], "sign"), sdk::URLEncoder::Encode(QNSDK::Instance()->sign.value_or("")));
    }
    for (const auto& line : w.server().Log()) EXPECT_NE(line.rfind("refused /init", 0), 0u) << line;
  }
}

TEST(QNSDK, ARefusedOrFailedInitLeavesTheSdkUninitialised) {
  for (auto how : {devtools::Misbehaviour::Refuse, devtools::Misbehaviour::Fail}) {
    PublisherWorld w;
    w.server().SetRule("/init", how);
    engine::LogCapture log;
    w.StartSdk(false);
    ASSERT_TRUE(PublisherWorld::Until([&] { return log.Contains("the init re"); }));
    for (int i = 0; i < 10; ++i) PublisherWorld::Frame();
    EXPECT_FALSE(sdk::QNSDKConector::sdkInitSuccess);
    EXPECT_FALSE(QNSDK::Token);
    // The sign-in waits for the SDK: no screen, no mask.
    sdk::QNSDKConector::Instance()->QNLogin();
    EXPECT_FALSE(sdk::QNSDKConector::UIMasking);
  }
}

}  // namespace
