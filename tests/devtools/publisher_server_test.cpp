// The development publisher server spoken to over HTTPS as a client would:
// the init request and its token, accounts kept under salted digests (a
// refused signature, a password in a query, a wrong password), the guest
// account offer, the e-mail code and binding, the store's pay methods, an
// order credited once by its signed report, the refuse, fail, stall and endless
// rules, and the executable's listening line.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "devtools/publisher/publisher_server.h"
#include "devtools/publisher/request_signature.h"
#include "engine/core/clock.h"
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
  void SetUp() override { StartServer(Options()); }
  static devtools::PublisherOptions Options() {
    devtools::PublisherOptions o;
    o.appId = kAppId;
    o.appKey = kAppKey;
    o.emailCode = "424242";
    o.stallSeconds = 30;
    return o;
  }
  void StartServer(const devtools::PublisherOptions& o) {
    if (server) server->Stop();
    server = std::make_unique<PublisherServer>(o);
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
  }

  // A time stamp as a device sends it: its local time (engine::Clock's, which
  // a test may drive) in ticks of 100 ns since the year 1, `offset` seconds
  // away, a tick apart from the last one so that no two requests sign alike.
  std::string Stamp(double offset = 0) {
    const engine::Clock& c = engine::Clock::Get();
    const std::int64_t localMillis = c.WallMillis() + std::int64_t{c.UtcOffsetSeconds()} * 1000;
    return std::to_string(621'355'968'000'000'000LL + localMillis * 10'000 +
                          static_cast<std::int64_t>(offset * 1e7) + ++stamps_);
  }

  std::string Sign(const std::string& path, const std::string& text) {
    return devtools::HmacSha1Base64(std::string(kAppKey) + server->BaseUrl() + path, text);
  }

  // A signed init request under the stamp (a fresh one by default).
  Reply InitReply(const std::string& stamp = {}) {
    Query q;
    for (const char* k : {"viewwidth", "viewheight", "scalefactor"}) q.pairs.emplace_back(k, "1");
    q.pairs.emplace_back("key", kAppId);
    for (const char* k : {"deviceid", "sdkversion", "osname", "osversion", "appversion", "appurl",
                          "appplatformversion", "devicename", "devicefirmwareversion", "devicehardwareversion",
                          "devicemanufacturer", "advertisingid", "tickcount", "isdebug", "region", "language"})
      q.pairs.emplace_back(k, "");
    q.pairs.emplace_back("_", stamp.empty() ? Stamp() : stamp);
    initSign = Sign("/init", q.Text());
    lastInit = "/init?" + q.Escaped() + "&sign=" + Escape(initSign);
    return Request(*server, lastInit);
  }
  // A signed init request; the token of its reply.
  std::string Init() {
    const Reply r = InitReply();
    EXPECT_EQ(r.status, 200) << r.body;
    const std::string mark = "<Token Id=\"";
    const std::size_t at = r.body.find(mark);
    if (at == std::string::npos) return {};
    return r.body.substr(at + mark.size(), r.body.find('"', at + mark.size()) - at - mark.size());
  }

  // A sign-in or sign-up: the digest travels in the form body.
  Reply Account(const std::string& path, const std::string& token, const std::string& account,
                const std::string& password, bool badSign = false, const std::string& stamp = {}) {
    const std::string digest = devtools::Md5Base64(password);
    const std::string ticks = stamp.empty() ? Stamp() : stamp;
    Query signedPart{{{"account", account}, {"password", digest}, {"token", token}, {"appkey", kAppId},
                      {"_", ticks}}};
    Query url{{{"account", account}, {"token", token}, {"appkey", kAppId}, {"_", ticks}}};
    std::string sign = Sign(path, signedPart.Text());
    if (badSign) sign[0] = sign[0] == 'A' ? 'B' : 'A';
    const std::string form = "password=" + Escape(digest);
    return Request(*server, path + "?" + url.Escaped() + "&sign=" + Escape(sign), &form);
  }

  // A signed sign-out of the token under the stamp: its path and query.
  std::string SignOutTarget(const std::string& token, const std::string& stamp) {
    const std::string text = "token=" + token + "&appkey=" + kAppId + "&_=" + stamp;
    return "/user/signout?" + text + "&sign=" + Escape(Sign("/user/signout", text));
  }

  std::size_t LogLines(const std::string& head, const std::string& without = {}) const {
    std::size_t n = 0;
    for (const auto& l : server->Log())
      n += l.rfind(head, 0) == 0 && (without.empty() || l.find(without) == std::string::npos);
    return n;
  }

  std::unique_ptr<PublisherServer> server;
  std::string initSign;
  std::string lastInit;  // the path and query of the last init request
  std::int64_t stamps_ = 0;
};

TEST_F(PublisherServerTest, AnInitRequestWithAWrongSignatureIsRefused) {
  const Reply r = Request(*server, "/init?key=test-app&_=1&sign=abc");
  EXPECT_EQ(r.status, 403);
  EXPECT_NE(r.body.find("<Error"), std::string::npos);
  EXPECT_FALSE(Init().empty());
  EXPECT_EQ(Request(*server, lastInit).status, 403);  // taken once only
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

  const std::string ticks = Stamp();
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

// A time-stamped signed request is taken only with a stamp within five
// minutes of the server's clock and only once: a replay, a stamp of 2001 or
// 2040, six minutes away or no number is refused, at the init request in
// its 403 and at the sign-in in its error reply, as a signature that does
// not match is.
TEST_F(PublisherServerTest, ASignedRequestIsTakenOnlyFreshAndOnce) {
  server->AddAccount("player", "right");
  const std::string token = Init();
  ASSERT_FALSE(token.empty());
  constexpr std::int64_t k2001 = 631'139'040'000'000'000LL;  // 2001-01-01 00:00
  constexpr std::int64_t k2040 = 643'445'856'000'000'000LL;  // 2040-01-01 00:00
  const char* stale = "the time stamp is more than 5 minutes away from the server time";
  struct Row {
    const char* what;
    std::function<std::string()> stamp;
    const char* refusal;  // nullptr: taken
  } rows[] = {
      {"now", [&] { return Stamp(); }, nullptr},
      {"four minutes ago", [&] { return Stamp(-240); }, nullptr},
      {"four minutes ahead", [&] { return Stamp(240); }, nullptr},
      {"six minutes ago", [&] { return Stamp(-360); }, stale},
      {"six minutes ahead", [&] { return Stamp(360); }, stale},
      {"2001", [&] { return std::to_string(k2001); }, stale},
      {"2040", [&] { return std::to_string(k2040); }, stale},
      {"no number", [] { return std::string("6380000000x0000000"); }, "the time stamp is not a count of ticks"},
      {"negative", [] { return std::string("-5"); }, "the time stamp is not a count of ticks"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const Reply init = InitReply(r.stamp());
    const Reply in = Account("/user/signin", token, "player", "right", false, r.stamp());
    if (!r.refusal) {
      EXPECT_EQ(init.status, 200) << init.body;
      EXPECT_NE(in.body.find("<User Account=\"player\""), std::string::npos) << in.body;
      // The same request again is a replay.
      const Reply again = Request(*server, lastInit);
      EXPECT_EQ(again.status, 403);
      EXPECT_NE(again.body.find("the request was taken before (a replay)"), std::string::npos) << again.body;
      continue;
    }
    EXPECT_EQ(init.status, 403);
    EXPECT_NE(init.body.find(r.refusal), std::string::npos) << init.body;
    EXPECT_NE(in.body.find(r.refusal), std::string::npos) << in.body;
    EXPECT_EQ(in.body.find("<User"), std::string::npos) << in.body;
  }
  // A replayed sign-in, sign-up and sign-out are refused as well.
  const std::string stamp = Stamp();
  ASSERT_NE(Account("/user/signin", token, "player", "right", false, stamp).body.find("<User"), std::string::npos);
  EXPECT_NE(Account("/user/signin", token, "player", "right", false, stamp).body.find("(a replay)"), std::string::npos);
  const std::string up = Stamp();
  ASSERT_NE(Account("/user/normalsignup", token, "newcomer", "pw", false, up).body.find("<User"), std::string::npos);
  EXPECT_NE(Account("/user/normalsignup", token, "newcomer", "pw", false, up).body.find("(a replay)"),
            std::string::npos);
  const std::string out = SignOutTarget(token, Stamp());
  EXPECT_EQ(Request(*server, out).body, "<User/>");
  EXPECT_NE(Request(*server, out).body.find("(a replay)"), std::string::npos);
  EXPECT_GE(LogLines("refused /user/signin: the request was taken before"), 1u);
}

// The replay record forgets what has left the window and holds a bounded
// number of signatures: past it the oldest goes, and a stamp no newer than
// the oldest one gone is refused, so no replay gets in for want of room.
TEST_F(PublisherServerTest, TheReplayRecordForgetsOldRequestsAndStaysBounded) {
  const engine::SystemClock system;
  engine::ManualClock clock(system.Monotonic(), system.WallMillis(), system.UtcOffsetSeconds());
  engine::ScopedClock scoped(clock);
  auto options = Options();
  options.keptSignatures = 8;
  StartServer(options);
  const std::string token = Init();
  ASSERT_FALSE(token.empty());
  const std::string first = lastInit;
  // Six minutes on, the first init is refused by its stamp, and no longer kept.
  clock.Advance(360);
  const Reply late = Request(*server, first);
  EXPECT_EQ(late.status, 403);
  EXPECT_NE(late.body.find("more than 5 minutes away"), std::string::npos) << late.body;
  ASSERT_FALSE(Init().empty());
  EXPECT_EQ(server->KeptSignatures(), 1u);

  std::vector<std::string> outs;
  for (int i = 0; i < 30; ++i) {
    clock.Advance(0.001);
    outs.push_back(SignOutTarget(token, Stamp()));
    EXPECT_EQ(Request(*server, outs.back()).body, "<User/>") << i;
    EXPECT_LE(server->KeptSignatures(), 8u);
  }
  EXPECT_NE(Request(*server, outs.back()).body.find("(a replay)"), std::string::npos);
  EXPECT_NE(Request(*server, outs.front()).body.find("older than the requests the server still tells replays of"),
            std::string::npos);
  EXPECT_EQ(Request(*server, SignOutTarget(token, Stamp())).body, "<User/>");
  EXPECT_LE(server->KeptSignatures(), 8u);
}

// Five wrong passwords in a row lock the account name for five minutes:
// of 300 wrong passwords five are checked, the rest (and the right password
// meanwhile) are answered 429 with the lock's reason; another account signs
// in; after the lock the right password signs in, and a sign-in forgets the
// wrong passwords before it.
TEST_F(PublisherServerTest, WrongPasswordsLockTheAccountForAWhile) {
  const engine::SystemClock system;
  // A reading at which the lock's end less the reading is a bit over 300 s
  // (as one of every seven readings in a machine's first quarter hour is).
  engine::ManualClock clock(868.2761801673822, system.WallMillis(), system.UtcOffsetSeconds());
  engine::ScopedClock scoped(clock);
  server->AddAccount("player", "right");
  server->AddAccount("other", "theirs");
  const std::string token = Init();
  ASSERT_FALSE(token.empty());
  int wrong = 0, locked = 0;
  for (int i = 0; i < 300; ++i) {
    const Reply r = Account("/user/signin", token, "player", "guess-" + std::to_string(i));
    if (r.status == 200 && r.body.find("wrong account or password") != std::string::npos) ++wrong;
    if (r.status == 429 && r.body.find("too many wrong passwords: the account is locked for 300 more seconds") !=
                               std::string::npos)
      ++locked;
  }
  EXPECT_EQ(wrong, 5);
  EXPECT_EQ(locked, 295);
  EXPECT_EQ(LogLines("sign-in of player refused", ": locked for"), 5u);
  EXPECT_EQ(LogLines("sign-in of player refused: locked for 300 s more"), 295u);
  const Reply meanwhile = Account("/user/signin", token, "player", "right");
  EXPECT_EQ(meanwhile.status, 429);
  EXPECT_NE(Account("/user/signin", token, "other", "theirs").body.find("<User Account=\"other\""),
            std::string::npos);
  clock.Advance(200);
  EXPECT_NE(Account("/user/signin", token, "player", "right").body.find("locked for 100 more seconds"),
            std::string::npos);
  clock.Advance(101);
  EXPECT_NE(Account("/user/signin", token, "player", "right").body.find("<User Account=\"player\""),
            std::string::npos);
  // Four wrong, a right one, four wrong: no lock.
  for (const char* pw : {"a", "b", "c", "d", "right", "e", "f", "g", "h"}) Account("/user/signin", token, "player", pw);
  EXPECT_NE(Account("/user/signin", token, "player", "right").body.find("<User"), std::string::npos);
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
  // A lost reply's request is served all the same: the account is offered,
  // the client only never hears of it.
  server->SetRule("/user/getNewAccount", Misbehaviour::Lose, 1);
  const Reply lost = Request(*server, "/user/getNewAccount");
  EXPECT_TRUE(lost.rc == CURLE_WRITE_ERROR || lost.rc == CURLE_FILESIZE_EXCEEDED) << lost.rc;
  const auto after = server->Log();
  EXPECT_EQ(after[after.size() - 2].rfind("new account guest_", 0), 0u) << after[after.size() - 2];
  EXPECT_EQ(after.back(), "GET /user/getNewAccount -> 200 (reply lost on request)");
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
