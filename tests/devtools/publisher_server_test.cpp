// The development publisher server spoken to over HTTPS as a client would:
// the init request and its token, accounts kept under salted digests (a
// refused signature, a password in a query, a wrong password), the guest
// account offer, the e-mail code and binding, the store's pay methods, an
// order credited once by its signed report, the refuse, fail, stall and endless
// rules, and the executable's listening line.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <string>
#include <vector>

#include "devtools/publisher/publisher_server.h"
#include "devtools/publisher/request_signature.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "util/http.h"

namespace {

using devtools::Misbehaviour;
using devtools::PublisherServer;

constexpr const char* kAppId = "test-app";
constexpr const char* kAppKey = "test-signing-key";

struct Reply {
  long status = 0;
  std::string body;
  CURLcode rc = CURLE_OK;
};

// A blocking request trusting the server's certificate.
Reply Request(const PublisherServer& s, const std::string& pathAndQuery, const std::string* form = nullptr,
              long timeoutSeconds = 10) {
  Reply r;
  const std::string cert = s.CertificateFile();
  util::HttpBody body(util::kApiReplyMaxBytes);
  util::HttpOptions o;
  o.body = &body;
  o.caFile = cert.c_str();
  o.timeoutSeconds = timeoutSeconds;
  auto easy = util::NewHttpRequest(s.BaseUrl() + pathAndQuery, o);
  if (form) curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, form->c_str());
  r.rc = curl_easy_perform(easy.get());
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &r.status);
  r.body = std::move(body.text);
  return r;
}

std::string Escape(const std::string& v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : v) {
    if (std::isalnum(c)) out.push_back(static_cast<char>(c));
    else out += {'%', kDigits[c >> 4], kDigits[c & 15]};
  }
  return out;
}

// A query of the pairs, each value escaped, and the text they sign.
struct Query {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string Text() const {
    std::string t;
    for (const auto& [k, v] : pairs) t += (t.empty() ? "" : "&") + k + "=" + v;
    return t;
  }
  std::string Escaped() const {
    std::string t;
    for (const auto& [k, v] : pairs) t += (t.empty() ? "" : "&") + k + "=" + Escape(v);
    return t;
  }
};

class PublisherServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devtools::PublisherOptions o;
    o.appId = kAppId;
    o.appKey = kAppKey;
    o.emailCode = "424242";
    o.stallSeconds = 30;
    server = std::make_unique<PublisherServer>(o);
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
  }

  std::string Sign(const std::string& path, const std::string& text) {
    return devtools::HmacSha1Base64(std::string(kAppKey) + server->BaseUrl() + path, text);
  }

  // A signed init request; the token of its reply.
  std::string Init() {
    Query q;
    for (const char* k : {"viewwidth", "viewheight", "scalefactor"}) q.pairs.emplace_back(k, "1");
    q.pairs.emplace_back("key", kAppId);
    for (const char* k : {"deviceid", "sdkversion", "osname", "osversion", "appversion", "appurl",
                          "appplatformversion", "devicename", "devicefirmwareversion", "devicehardwareversion",
                          "devicemanufacturer", "advertisingid", "tickcount", "isdebug", "region", "language"})
      q.pairs.emplace_back(k, "");
    q.pairs.emplace_back("_", "638000000000000000");
    initSign = Sign("/init", q.Text());
    const Reply r = Request(*server, "/init?" + q.Escaped() + "&sign=" + Escape(initSign));
    EXPECT_EQ(r.status, 200) << r.body;
    const std::string mark = "<Token Id=\"";
    const std::size_t at = r.body.find(mark);
    if (at == std::string::npos) return {};
    return r.body.substr(at + mark.size(), r.body.find('"', at + mark.size()) - at - mark.size());
  }

  // A sign-in or sign-up: the digest travels in the form body.
  Reply Account(const std::string& path, const std::string& token, const std::string& account,
                const std::string& password, bool badSign = false) {
    const std::string digest = devtools::Md5Base64(password);
    Query signedPart{{{"account", account}, {"password", digest}, {"token", token}, {"appkey", kAppId},
                      {"_", "638000000000000001"}}};
    Query url{{{"account", account}, {"token", token}, {"appkey", kAppId}, {"_", "638000000000000001"}}};
    std::string sign = Sign(path, signedPart.Text());
    if (badSign) sign[0] = sign[0] == 'A' ? 'B' : 'A';
    const std::string form = "password=" + Escape(digest);
    return Request(*server, path + "?" + url.Escaped() + "&sign=" + Escape(sign), &form);
  }

  std::unique_ptr<PublisherServer> server;
  std::string initSign;
};

TEST_F(PublisherServerTest, AnInitRequestWithAWrongSignatureIsRefused) {
  const Reply r = Request(*server, "/init?key=test-app&_=1&sign=abc");
  EXPECT_EQ(r.status, 403);
  EXPECT_NE(r.body.find("<Error"), std::string::npos);
  EXPECT_FALSE(Init().empty());
}

TEST_F(PublisherServerTest, AccountsSignUpAndInUnderSaltedDigestsAndRefuseWhatIsWrong) {
  const std::string token = Init();
  ASSERT_FALSE(token.empty());
  Reply up = Account("/user/normalsignup", token, "a&b c", "pw+1");
  ASSERT_EQ(up.status, 200);
  EXPECT_NE(up.body.find("<User Account=\"a&amp;b c\""), std::string::npos) << up.body;
  EXPECT_NE(up.body.find("<Id>"), std::string::npos);
  EXPECT_TRUE(server->HasAccount("a&b c"));
  EXPECT_NE(Account("/user/normalsignup", token, "a&b c", "other").body.find("<Error"), std::string::npos);

  const Reply in = Account("/user/signin", token, "a&b c", "pw+1");
  EXPECT_NE(in.body.find("BindEmail=\"False\""), std::string::npos) << in.body;
  EXPECT_NE(in.body.find("<Token>"), std::string::npos);
  EXPECT_NE(Account("/user/signin", token, "a&b c", "wrong").body.find("wrong account or password"),
            std::string::npos);
  EXPECT_NE(Account("/user/signin", token, "a&b c", "pw+1", true).body.find("the signature does not match"),
            std::string::npos);
  EXPECT_NE(Account("/user/signin", "no-such-token", "a&b c", "pw+1").body.find("unknown token"), std::string::npos);
  // A password in the query is refused however it is signed.
  const Reply query = Request(*server, "/user/signin?account=x&password=y&token=" + token +
                                           "&appkey=test-app&_=1&sign=z",
                              &initSign);
  EXPECT_NE(query.body.find("a password in the query"), std::string::npos) << query.body;

  const std::string ticks = "638000000000000002";
  const std::string out = "token=" + token + "&appkey=test-app&_=" + ticks;
  EXPECT_EQ(Request(*server, "/user/signout?" + out + "&sign=" + Escape(Sign("/user/signout", out))).body, "<User/>");

  const auto log = server->Log();
  auto has = [&](const std::string& t) {
    for (const auto& l : log)
      if (l.find(t) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("sign-up a&b c"));
  EXPECT_TRUE(has("sign-in a&b c"));
  EXPECT_TRUE(has("sign-in of a&b c refused"));
  EXPECT_TRUE(has("sign-out a&b c"));
  // No line holds the signing key or a password's digest.
  for (const auto& l : log) {
    EXPECT_EQ(l.find(kAppKey), std::string::npos) << l;
    EXPECT_EQ(l.find(Escape(devtools::Md5Base64("pw+1"))), std::string::npos) << l;
    EXPECT_EQ(l.find(devtools::Md5Base64("pw+1")), std::string::npos) << l;
  }
}

TEST_F(PublisherServerTest, AGuestAccountIsOfferedThenSignedUpAndTheEmailCodeBindsIt) {
  const std::string token = Init();
  const Reply offer = Request(*server, "/user/getNewAccount");
  const auto between = [](const std::string& s, const std::string& a, const std::string& b) {
    const std::size_t i = s.find(a);
    return i == std::string::npos ? std::string() : s.substr(i + a.size(), s.find(b, i) - i - a.size());
  };
  const std::string name = between(offer.body, "<Account>", "</Account>");
  const std::string password = between(offer.body, "<Password>", "</Password>");
  ASSERT_EQ(name.rfind("guest_", 0), 0u) << offer.body;
  ASSERT_EQ(password.size(), 12u);
  EXPECT_FALSE(server->HasAccount(name));
  ASSERT_NE(Account("/user/normalsignup", token, name, password).body.find("<User"), std::string::npos);
  ASSERT_NE(Account("/user/signin", token, name, password).body.find("<User"), std::string::npos);

  const std::string email = "me+x@mail.test";
  auto bind = [&](const std::string& extra, const std::string& sign) {
    return Request(*server, "/user/sendIdentiEmail/bindEmailSave?email=" + Escape(email) + extra + "&token=" +
                                token + "&_=1&sign=" + Escape(sign))
        .body;
  };
  EXPECT_EQ(bind("&flag=1", "not-the-init-sign"), "{\"stu\":3}");
  EXPECT_EQ(bind("&flag=1", initSign), "{\"stu\":2}");
  EXPECT_EQ(server->MailedCode(email), "424242");
  EXPECT_EQ(Request(*server, "/dev/mailbox?email=" + Escape(email)).body, "424242");
  EXPECT_EQ(bind("&code=111111", initSign), "{\"stu\":3}");
  EXPECT_EQ(bind("&code=424242", initSign), "{\"stu\":1}");
  EXPECT_EQ(server->EmailOf(name), email);
  EXPECT_NE(Account("/user/signin", token, name, password).body.find("BindEmail=\"" + email + "\""),
            std::string::npos);
}

TEST_F(PublisherServerTest, AnOrderIsCreditedOnceByItsSignedReportWithItsCount) {
  const std::string token = Init();
  const Reply pay = Request(*server, "/store/getGoodsPay/" + token + "?goodskey=gem");
  EXPECT_NE(pay.body.find("<Goods Id=\"1\" Key=\"gem\"><Price>6 CNY</Price>"), std::string::npos) << pay.body;
  EXPECT_NE(pay.body.find("PaymentType=\"S\" PaymentCode=\"store\""), std::string::npos);

  const Reply order = Request(*server, "/store/page?token=" + token +
                                           "&Sign=1&paymenttype=S&paymentcode=store&paymentcountry=CN"
                                           "&goodskey=gem&goodsnum=2");
  const auto tag = [&](const std::string& name) {
    const std::string a = "<" + name + ">", b = "</" + name + ">";
    const std::size_t i = order.body.find(a);
    return order.body.substr(i + a.size(), order.body.find(b) - i - a.size());
  };
  ASSERT_EQ(tag("xmlResult"), "success") << order.body;
  EXPECT_EQ(tag("amount"), "12");
  const std::string key = tag("orderKey"), secret = tag("secretKey");
  auto report = [&](const std::string& count, const std::string& sign) {
    return Request(*server, "/store/notify?orderkey=" + key + "&transactionid=store.gem&amount=12&description=" +
                                Escape(tag("description")) + "&currencycode=CNY&count=" + count +
                                "&status=Succeeded&version=v1&sign=" + sign)
        .body;
  };
  // The six signed fields: "store", amount, currency, product, "Succeeded"
  // and the secret key's digest; the count is checked against the order.
  const std::string good =
      devtools::Md5HexLower("store|12|CNY|store.gem|Succeeded|" + devtools::Md5HexLower(secret));
  EXPECT_EQ(devtools::ReportText("12", "CNY", "store.gem", secret),
            "store|12|CNY|store.gem|Succeeded|" + devtools::Md5HexLower(secret));
  const std::string withCount =
      devtools::Md5HexLower("store|12|CNY|store.gem|2|Succeeded|" + devtools::Md5HexLower(secret));
  EXPECT_NE(report("2", std::string(32, '0')).find("the signature does not match"), std::string::npos);
  EXPECT_NE(report("2", withCount).find("the signature does not match"), std::string::npos);
  EXPECT_NE(report("1", good).find("does not match order"), std::string::npos);
  EXPECT_NE(report("2", good).find("<xmlResult>success</xmlResult>"), std::string::npos);
  EXPECT_NE(report("2", good).find("<xmlResult>success</xmlResult>"), std::string::npos);
  ASSERT_EQ(server->Reports().size(), 1u);
  EXPECT_EQ(server->Reports()[0].count, 2);
  EXPECT_EQ(server->Reports()[0].product, "store.gem");
  EXPECT_EQ(server->Orders()[0].state, "credited");

  // An order that is given up is cancelled by its return address.
  const Reply second = Request(*server, "/store/page?token=" + token +
                                            "&Sign=1&paymenttype=S&paymentcode=store&paymentcountry=CN"
                                            "&goodskey=gem&goodsnum=1");
  ASSERT_NE(second.body.find("/store/return?orderkey=order-2"), std::string::npos);
  Request(*server, "/store/return?orderkey=order-2");
  EXPECT_EQ(server->Orders()[1].state, "cancelled");
}

TEST_F(PublisherServerTest, EndpointsRefuseFailStallOrNeverEndOnRequestAsManyTimesAsAsked) {
  server->SetRule("/user/getNewAccount", Misbehaviour::Fail, 2);
  EXPECT_EQ(Request(*server, "/user/getNewAccount").status, 500);
  EXPECT_EQ(Request(*server, "/user/getNewAccount").status, 500);
  EXPECT_EQ(Request(*server, "/user/getNewAccount").status, 200);
  server->SetRule("/user/getNewAccount", Misbehaviour::Refuse);
  EXPECT_EQ(Request(*server, "/user/getNewAccount").body, "<Error Message=\"refused on request\"/>");
  EXPECT_EQ(Request(*server, "/user/getNewAccount").body, "<Error Message=\"refused on request\"/>");
  server->SetRule("/user/sendIdentiEmail/bindEmailSave", Misbehaviour::Refuse, 1);
  EXPECT_EQ(Request(*server, "/user/sendIdentiEmail/bindEmailSave?email=a").body, "{\"stu\":3}");
  // A stall holds the request until it is released (or the client gives up).
  server->SetRule("/store/getGoodsPay", Misbehaviour::Stall, 1);
  const Reply held = Request(*server, "/store/getGoodsPay/x?goodskey=g", nullptr, 1);
  EXPECT_EQ(held.rc, CURLE_OPERATION_TIMEDOUT);
  server->ReleaseStalls();
  EXPECT_EQ(Request(*server, "/store/getGoodsPay/x?goodskey=g").status, 403);
  // An endless answer opens as the API's and goes on until the client stops
  // reading (here at the limit of an API's reply).
  server->SetRule("/store/notify", Misbehaviour::Endless, 1);
  const Reply endless = Request(*server, "/store/notify?orderkey=x");
  EXPECT_EQ(endless.status, 200);
  EXPECT_TRUE(endless.rc == CURLE_WRITE_ERROR || endless.rc == CURLE_FILESIZE_EXCEEDED) << endless.rc;
  EXPECT_NE(Request(*server, "/store/notify?orderkey=x").body.find("<xmlResult>fail</xmlResult>"), std::string::npos);
  const auto log = server->Log();
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& l) {
                           return l == "GET /user/getNewAccount -> 500 (failing on request)";
                         }),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "GET /store/notify?orderkey=x -> 200 (endless on request)"), log.end());
}

TEST_F(PublisherServerTest, RefusedHandshakesBreakTheConnectionAsManyTimesAsAsked) {
  server->RefuseHandshakes(2);
  EXPECT_EQ(Request(*server, "/user/getNewAccount").rc, CURLE_SSL_CONNECT_ERROR);
  EXPECT_EQ(Request(*server, "/user/getNewAccount").rc, CURLE_SSL_CONNECT_ERROR);
  const Reply answered = Request(*server, "/user/getNewAccount");
  EXPECT_EQ(answered.rc, CURLE_OK);
  EXPECT_EQ(answered.status, 200);
  // Nothing of a refused handshake reached the request log.
  EXPECT_EQ(server->RequestLines().size(), 1u);
}

TEST(PublisherExecutable, PrintsItsListeningLineAndItsCertificateAndServesUntilStopped) {
  const std::string exe = std::string(ZQ_BINARY_DIR) + "/src/devtools/publisher";
  const std::string config = std::string(ZQ_SOURCE_DIR) + "/data/Resources/PublisherConfig.json";
  test_support::Process server({exe, "--port", "0", "--app-config", config, "--fail", "/user/getNewAccount:1"});
  const std::string first = server.Line();
  const std::string prefix = "listening on 127.0.0.1:";
  ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
  const int port = std::stoi(first.substr(prefix.size()));
  EXPECT_EQ(first, prefix + std::to_string(port) + " (publisher)");
  const std::string second = server.Line();
  ASSERT_EQ(second.rfind("certificate ", 0), 0u) << second;
  const std::string cert = second.substr(12);

  util::HttpBody body(util::kApiReplyMaxBytes);
  util::HttpOptions o;
  o.body = &body;
  o.caFile = cert.c_str();
  for (long expected : {500L, 200L}) {
    body.text.clear();
    auto easy = util::NewHttpRequest("https://127.0.0.1:" + std::to_string(port) + "/user/getNewAccount", o);
    ASSERT_EQ(curl_easy_perform(easy.get()), CURLE_OK);
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    EXPECT_EQ(status, expected);
  }
  EXPECT_EQ(server.Line(), "GET /user/getNewAccount -> 500 (failing on request)");
  EXPECT_EQ(server.Line().rfind("new account guest_", 0), 0u);
  EXPECT_EQ(server.Line(), "GET /user/getNewAccount -> 200");
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(PublisherExecutable, BadArgumentsEndWithStatusTwoAndTheirReason) {
  const std::string exe = std::string(ZQ_BINARY_DIR) + "/src/devtools/publisher";
  test_support::TempDir tmp{"zq_publisher_cli_"};
  tmp.Write("keyless.json", "{\"AppId\": \"1\"}");
  struct Row {
    std::vector<std::string> args;
    std::string reason;  // the first line on standard error
  };
  const Row rows[] = {
      {{"--port", "x"}, "--port takes a number from 0 to 65535, not 'x'"},
      {{"--app-config", "/no/such/file.json"}, "the application file /no/such/file.json is missing"},
      {{"--app-config", tmp.str("keyless.json")},
       "the application file " + tmp.str("keyless.json") + " gives no \"AppId\" and \"AppKey\" texts"},
      {{"--fail", "no-slash"}, "--fail takes PATH or PATH:N (N from 1), not 'no-slash'"},
      {{"--cert", "a.pem"}, "give --cert and --key together"},
  };
  for (Row row : rows) {
    row.args.insert(row.args.begin(), exe);
    test_support::Process p(row.args);
    EXPECT_EQ(p.Wait(), 2) << row.args[1];
    const std::string errors = p.Errors();
    // One line naming the problem and pointing to --help, not the whole usage.
    EXPECT_EQ(errors, "publisher: " + row.reason + "; publisher --help lists the options\n");
  }
}

// Started from a folder of its own with no --app-config, the server finds
// the demo's file from where it is built, as a developer starts it from
// anywhere.
TEST(PublisherExecutable, WithoutAnAppConfigItReadsTheDemosFileWhateverTheWorkingFolder) {
  const std::string exe = std::string(ZQ_BINARY_DIR) + "/src/devtools/publisher";
  test_support::TempDir elsewhere{"zq_publisher_cwd_"};
  test_support::Process server({exe, "--port", "0", "--quiet"}, elsewhere.str());
  const std::string first = server.Line();
  EXPECT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first << server.Errors();
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// A port another server holds is refused with the reason, status 1: the
// port is never shared, so requests never reach the wrong server.
TEST(PublisherExecutable, APortInUseIsRefusedWithItsReason) {
  const std::string exe = std::string(ZQ_BINARY_DIR) + "/src/devtools/publisher";
  const std::string config = std::string(ZQ_SOURCE_DIR) + "/data/Resources/PublisherConfig.json";
  test_support::Process first({exe, "--port", "0", "--quiet", "--app-config", config});
  const std::string line = first.Line();
  const std::string prefix = "listening on 127.0.0.1:";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  const int port = std::stoi(line.substr(prefix.size()));
  test_support::Process second({exe, "--port", std::to_string(port), "--quiet", "--app-config", config});
  const std::string announced = second.Line();  // "" once it has ended
  EXPECT_EQ(announced, "") << "the second server shares the port";
  if (announced.empty()) {
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_EQ(second.Errors(),
              "publisher: cannot listen on 127.0.0.1:" + std::to_string(port) + ": Address already in use\n");
  } else {
    second.Stop(SIGTERM);
  }
  EXPECT_EQ(first.Stop(SIGTERM), 0);
}

}  // namespace
