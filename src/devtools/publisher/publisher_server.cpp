#include "devtools/publisher/publisher_server.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "devtools/bounded_http_server.h"
#include "devtools/listen_socket.h"
#include "devtools/publisher/local_certificate.h"
#include "devtools/publisher/request_freshness.h"
#include "devtools/publisher/request_signature.h"
#include "devtools/publisher/sign_in_attempts.h"
#include "engine/core/clock.h"
#include "engine/render/texture2d.h"

namespace devtools {

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kXml = "application/xml; charset=utf-8";
constexpr int kPasswordRounds = 2000;

std::string RandomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size()));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::string RandomPassword() {
  static constexpr char kChars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string raw(12, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size()));
  std::string out;
  for (unsigned char c : raw) out.push_back(kChars[c % (sizeof kChars - 1)]);
  return out;
}

std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// The salted digest under which an account's password digest is kept.
std::string SaltedDigest(const std::string& passwordDigest, const std::string& salt) {
  unsigned char out[32];
  PKCS5_PBKDF2_HMAC(passwordDigest.data(), static_cast<int>(passwordDigest.size()),
                    reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                    kPasswordRounds, EVP_sha256(), sizeof out, out);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::optional<std::string> Find(const Params& params, const std::string& name) {
  for (const auto& [k, v] : params)
    if (k == name) return v;
  return std::nullopt;
}

// The pay methods' icons (48 x 48 PNG pictures of tools/genpictures).
#include "pay_icons.inc"

// The server's TLS hello check: it refuses while handshakes are to be refused.
int CheckHello(SSL* /*ssl*/, int* alert, void* arg) {
  auto* left = static_cast<std::atomic<int>*>(arg);
  int n = left->load();
  while (n > 0 && !left->compare_exchange_weak(n, n - 1)) {
  }
  if (n <= 0) return SSL_CLIENT_HELLO_SUCCESS;
  *alert = SSL_AD_HANDSHAKE_FAILURE;
  return SSL_CLIENT_HELLO_ERROR;
}

bool ParseCount(const std::string& text, int& out) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  out = std::atoi(text.c_str());
  return true;
}

// The newest lines of a record the server keeps, within a count and a size
// (a request line may be some 8 KiB), so that a long run or a peer that
// sends request after request does not grow it without end.
class KeptLines {
 public:
  static constexpr std::size_t kMaxLines = 4096;
  static constexpr std::size_t kMaxBytes = std::size_t{2} << 20;

  void Add(std::string line) {
    bytes_ += line.size();
    lines_.push_back(std::move(line));
    while (lines_.size() > 1 && (lines_.size() > kMaxLines || bytes_ > kMaxBytes)) {
      bytes_ -= lines_.front().size();
      lines_.pop_front();
    }
  }
  std::vector<std::string> All() const { return {lines_.begin(), lines_.end()}; }

 private:
  std::deque<std::string> lines_;
  std::size_t bytes_ = 0;
};

}  // namespace

struct PublisherServer::Impl {
  struct Account {
    std::string id;
    std::string salt;
    std::string digest;  // SaltedDigest of the password digest
    std::string email;
    std::string token;   // the account token of its last sign-in
  };
  struct Session {
    std::string initSign;      // the signature of the init request that made the token
    std::string account;       // the account signed in under it
  };
  // A misbehaviour, or (without one) a fixed answer: its status and body.
  struct Rule {
    std::optional<Misbehaviour> how;
    int times;
    int status = 200;
    std::string body;
  };
  struct OrderEntry {
    Order order;
    std::string secret;
  };

  PublisherOptions options;
  std::unique_ptr<BoundedHttpsServer> server;
  std::thread thread;
  int port = 0;
  std::string tempDir;
  std::string certFile;

  mutable std::mutex mu;
  std::atomic<int> refuseHandshakes{0};
  std::condition_variable stallCv;
  std::uint64_t stallEpoch = 0;
  bool stopping = false;
  std::map<std::string, Account> accounts;
  std::set<std::string> offered;
  std::map<std::string, Session> sessions;
  std::map<std::string, Rule> rules;
  std::map<std::string, std::string> mailbox;                      // e-mail -> last code
  std::map<std::pair<std::string, std::string>, std::string> codes;  // (token, e-mail) -> code
  std::vector<OrderEntry> orders;
  std::vector<Report> reports;
  std::map<std::string, std::string> icons;  // "/icons/<name>" -> PNG bytes
  RequestFreshness freshness{300, 4096};
  SignInAttempts attempts{5, 300, 4096};
  KeptLines log;
  KeptLines requestLines;
  std::function<void(const std::string& path)> requestWatch;
  int nextAccountId = 1;
  int nextGuest = 1001;
  int nextOrder = 1;

  std::string Base() const { return "https://127.0.0.1:" + std::to_string(port); }

  void Line(const std::string& text) {
    log.Add(text);
    if (options.printLog) {
      std::printf("%s\n", text.c_str());
      std::fflush(stdout);
    }
  }

  // ---- misbehaviour ----
  std::optional<Rule> TakeRule(const std::string& path) {
    for (auto it = rules.begin(); it != rules.end(); ++it) {
      const std::string& p = it->first;
      if (path != p && path.rfind(p + "/", 0) != 0) continue;
      const Rule rule = it->second;
      if (it->second.times > 0 && --it->second.times == 0) rules.erase(it);
      return rule;
    }
    return std::nullopt;
  }

  static void Refusal(const std::string& path, httplib::Response& res) {
    if (path.rfind("/user/sendIdentiEmail", 0) == 0) {
      res.set_content("{\"stu\":3}", "application/json");
    } else if (path.rfind("/store/page", 0) == 0) {
      res.set_content("<store><xmlResult>fail</xmlResult><xmlErrorMsg>refused on request</xmlErrorMsg></store>", kXml);
    } else if (path.rfind("/store/notify", 0) == 0) {
      res.set_content("<notify><xmlResult>fail</xmlResult><xmlErrorMsg>refused on request</xmlErrorMsg></notify>",
                      kXml);
    } else if (path.rfind("/user/", 0) == 0) {
      res.set_content("<Error Message=\"refused on request\"/>", kXml);
    } else {
      res.status = 403;
      res.set_content("<Error Message=\"refused on request\"/>", kXml);
    }
  }

  // An answer that opens like the API's and never ends: chunks of 64 KiB for
  // as long as the client reads them (the provider runs after the lock is
  // given back, and stops with the server).
  void Endless(httplib::Response& res) {
    res.status = 200;
    res.set_chunked_content_provider(kXml, [this, first = true](std::size_t, httplib::DataSink& sink) mutable {
      {
        std::lock_guard guard(mu);
        if (stopping) return false;
      }
      static const std::string chunk = [] {
        std::string c;
        while (c.size() < 64 * 1024) c += "<pad>endless reply</pad>";
        return c;
      }();
      if (first) {
        first = false;
        static const char kOpen[] = "<store><xmlResult>success</xmlResult>";
        if (!sink.write(kOpen, sizeof kOpen - 1)) return false;
      }
      return sink.write(chunk.data(), chunk.size());
    });
  }

  // ---- routing ----
  using Handler = void (Impl::*)(const std::string& path, const Params& query, const Params& body,
                                 httplib::Response& res);

  void Route(const httplib::Request& req, httplib::Response& res, Handler handler) {
    const std::size_t q = req.target.find('?');
    const std::string queryText = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    std::function<void(const std::string&)> watch;
    {
      std::lock_guard watchLock(mu);
      watch = requestWatch;
    }
    if (watch) watch(req.path);
    std::unique_lock lock(mu);
    requestLines.Add(req.method + " " + req.target);
    auto query = ParseQuery(queryText);
    auto body = ParseQuery(req.body);
    const auto taken = TakeRule(req.path);
    const bool misbehave = taken && taken->how.has_value();
    const Misbehaviour how = misbehave ? *taken->how : Misbehaviour::Refuse;
    const char* told = nullptr;
    if (!query || !body) {
      res.status = 400;
      res.set_content("<Error Message=\"a broken escape in the request\"/>", kXml);
    } else if (misbehave) {
      switch (how) {
        case Misbehaviour::Refuse:
          Refusal(req.path, res);
          told = " (refused on request)";
          break;
        case Misbehaviour::Fail:
          res.status = 500;
          told = " (failing on request)";
          break;
        case Misbehaviour::Stall: {
          const std::uint64_t epoch = stallEpoch;
          stallCv.wait_for(lock, std::chrono::duration<double>(options.stallSeconds),
                           [&] { return stopping || stallEpoch != epoch; });
          res.status = 504;
          told = " (stalled on request)";
          break;
        }
        case Misbehaviour::Endless:
          Endless(res);
          told = " (endless on request)";
          break;
        case Misbehaviour::Lose:
          (this->*handler)(req.path, *query, *body, res);
          res = httplib::Response();
          Endless(res);
          told = " (reply lost on request)";
          break;
      }
    } else if (taken) {
      res.status = taken->status;
      res.set_content(taken->body, taken->body.rfind("<", 0) == 0 ? kXml : "application/json");
      told = " (answered as told)";
    } else {
      (this->*handler)(req.path, *query, *body, res);
    }
    std::string line = req.method + " " + req.target + " -> " + std::to_string(res.status == -1 ? 200 : res.status);
    if (told) line += told;
    Line(line);
  }

  // The SDK token's session, checking the application's id.
  Session* SessionOf(const Params& query, httplib::Response& res, const char* appKeyName = "appkey") {
    const auto token = Find(query, "token");
    auto it = token ? sessions.find(*token) : sessions.end();
    if (it == sessions.end()) {
      res.set_content("<Error Message=\"unknown token\"/>", kXml);
      return nullptr;
    }
    if (appKeyName && Find(query, appKeyName) != options.appId) {
      res.set_content("<Error Message=\"unknown application\"/>", kXml);
      return nullptr;
    }
    return &it->second;
  }

  bool Signed(const std::string& path, const Params& query, const Params& body, httplib::Response& res) {
    std::string why;
    const ParamReader reader = [&](const std::string& name) -> std::optional<std::string> {
      if (name == "password") return Find(body, name);
      return Find(query, name);
    };
    if (Find(query, "password")) why = "a password in the query";
    else if (CheckSignedRequest(path, reader, options.appKey, Base(), &why) && Fresh(path, query, &why)) return true;
    Line("refused " + path + ": " + why);
    res.set_content("<Error Message=\"" + XmlEscape(why) + "\"/>", kXml);
    return false;
  }

  // A signed request whose signature covers a time stamp is taken when the
  // stamp is fresh and the signature new (recorded then).
  bool Fresh(const std::string& path, const Params& query, std::string* why) {
    if (!RequestFreshness::Covers(path)) return true;
    return freshness.Admit(path, Find(query, "sign").value_or(""), Find(query, "_").value_or(""), LocalTicksNow(), why);
  }

  std::string UserReply(const std::string& name, Account& a) {
    a.token = RandomHex(16);
    return "<User Account=\"" + XmlEscape(name) + "\" BindEmail=\"" + XmlEscape(a.email.empty() ? "False" : a.email) +
           "\"><Id>" + a.id + "</Id><Token>" + a.token + "</Token></User>";
  }

  // ---- handlers ----
  void Init(const std::string& path, const Params& query, const Params& body, httplib::Response& res) {
    std::string why;
    const ParamReader reader = [&](const std::string& name) { return Find(query, name); };
    if (Find(query, "key") != options.appId) why = "unknown application";
    else if (CheckSignedRequest(path, reader, options.appKey, Base(), &why)) Fresh(path, query, &why);
    (void)body;
    if (!why.empty()) {
      Line("refused /init: " + why);
      res.status = 403;
      res.set_content("<Error Message=\"" + XmlEscape(why) + "\"/>", kXml);
      return;
    }
    const std::string token = RandomHex(16);
    sessions[token] = Session{*Find(query, "sign"), {}};
    Line("init: device " + Find(query, "deviceid").value_or("") + " has a new token");
    res.set_content("<QNSDK><Payment Url=\"" + Base() + "/store/page\"/><Token Id=\"" + token + "\"/></QNSDK>", kXml);
  }

  void NewAccount(const std::string&, const Params&, const Params&, httplib::Response& res) {
    std::string name;
    do name = "guest_" + std::to_string(nextGuest++);
    while (accounts.count(name) || offered.count(name));
    offered.insert(name);
    Line("new account " + name + " offered");
    res.set_content("<User><Account>" + name + "</Account><Password>" + RandomPassword() + "</Password></User>", kXml);
  }

  void SignUp(const std::string& path, const Params& query, const Params& body, httplib::Response& res) {
    if (!SessionOf(query, res) || !Signed(path, query, body, res)) return;
    const std::string name = *Find(query, "account");
    if (name.empty()) {
      res.set_content("<Error Message=\"the account name is empty\"/>", kXml);
      return;
    }
    if (accounts.count(name)) {
      Line("sign-up of " + name + " refused: the name is taken");
      res.set_content("<Error Message=\"the account exists\"/>", kXml);
      return;
    }
    Account a;
    a.id = std::to_string(nextAccountId++);
    a.salt = RandomHex(16);
    a.digest = SaltedDigest(*Find(body, "password"), a.salt);
    offered.erase(name);
    auto& stored = accounts[name] = a;
    Line("sign-up " + name);
    res.set_content(UserReply(name, stored), kXml);
  }

  void SignIn(const std::string& path, const Params& query, const Params& body, httplib::Response& res) {
    Session* s = SessionOf(query, res);
    if (!s || !Signed(path, query, body, res)) return;
    const std::string name = *Find(query, "account");
    const double now = engine::Clock::Get().Monotonic();
    if (const double locked = attempts.LockedFor(name, now); locked > 0) {
      // Answered before the password is looked at: a lock-out costs no digest.
      // A lock just made is its length give or take the last bit of the
      // clock's reading (until - now), which must not round up to a second
      // more.
      const long long seconds = static_cast<long long>(std::ceil(locked - 1e-6));
      Line("sign-in of " + name + " refused: locked for " + std::to_string(seconds) + " s more");
      res.status = 429;
      res.set_header("Retry-After", std::to_string(seconds));
      res.set_content("<Error Message=\"too many wrong passwords: the account is locked for " +
                          std::to_string(seconds) + " more seconds\"/>",
                      kXml);
      return;
    }
    auto it = accounts.find(name);
    if (it == accounts.end() ||
        !SameSecret(it->second.digest, SaltedDigest(*Find(body, "password"), it->second.salt))) {
      const bool locks = attempts.Failed(name, now);
      Line("sign-in of " + name + " refused" +
           (locks ? "; after " + std::to_string(options.signInAttempts) + " wrong passwords the name is locked" : ""));
      res.set_content("<Error Message=\"wrong account or password\"/>", kXml);
      return;
    }
    attempts.Succeeded(name);
    s->account = name;
    Line("sign-in " + name);
    res.set_content(UserReply(name, it->second), kXml);
  }

  void SignOut(const std::string& path, const Params& query, const Params& body, httplib::Response& res) {
    Session* s = SessionOf(query, res);
    if (!s || !Signed(path, query, body, res)) return;
    Line("sign-out" + (s->account.empty() ? std::string() : " " + s->account));
    s->account.clear();
    res.set_content("<User/>", kXml);
  }

  void BindEmail(const std::string&, const Params& query, const Params&, httplib::Response& res) {
    const auto token = Find(query, "token");
    auto it = token ? sessions.find(*token) : sessions.end();
    const auto email = Find(query, "email").value_or("");
    const auto sign = Find(query, "sign").value_or("");
    if (it == sessions.end() || !SameSecret(sign, it->second.initSign) || it->second.account.empty() ||
        email.empty()) {
      Line("e-mail request refused");
      res.set_content("{\"stu\":3}", "application/json");
      return;
    }
    if (Find(query, "flag") == "1") {
      std::string code = options.emailCode;
      if (code.empty()) code = std::to_string(100000 + std::stoul(RandomHex(3), nullptr, 16) % 900000);
      codes[{*token, email}] = code;
      mailbox[email] = code;
      Line("mail to " + email + ": code sent");
      res.set_content("{\"stu\":2}", "application/json");
      return;
    }
    auto c = codes.find({*token, email});
    if (c == codes.end() || Find(query, "code") != c->second) {
      Line("e-mail binding of " + email + " refused: wrong code");
      res.set_content("{\"stu\":3}", "application/json");
      return;
    }
    codes.erase(c);
    accounts[it->second.account].email = email;
    Line("e-mail " + email + " bound to " + it->second.account);
    res.set_content("{\"stu\":1}", "application/json");
  }

  void Mailbox(const std::string&, const Params& query, const Params&, httplib::Response& res) {
    auto it = mailbox.find(Find(query, "email").value_or(""));
    res.set_content(it == mailbox.end() ? std::string() : it->second, "text/plain");
  }

  void Rating(const std::string& path, const Params& query, const Params& body, httplib::Response& res) {
    if (!Signed(path, query, body, res)) return;
    Line((path == "/user/ratingReview" ? "rating review from customer " : "rating question from customer ") +
         Find(query, "customerkey").value_or(""));
    res.set_content("<Rating Review=\"True\"/>", kXml);
  }

  void GoodsPay(const std::string& path, const Params& query, const Params&, httplib::Response& res) {
    const std::string token = path.substr(std::string("/store/getGoodsPay/").size());
    const std::string goods = Find(query, "goodskey").value_or("");
    if (!sessions.count(token) || goods.empty()) {
      res.status = 403;
      res.set_content("<Error Message=\"unknown token or goods\"/>", kXml);
      return;
    }
    res.set_content("<ROOT><Goods Id=\"1\" Key=\"" + XmlEscape(goods) + "\"><Price>" + options.price + " " +
                        options.currency + "</Price></Goods><List>" +
                        "<Method Name=\"应用商店\" Icon=\"" + Base() +
                        "/icons/store.png\" PaymentType=\"S\" PaymentCode=\"store\" PaymentCountry=\"CN\"/>" +
                        "<Method Name=\"QN支付\" Icon=\"" + Base() +
                        "/icons/qn.png\" PaymentType=\"W\" PaymentCode=\"qn\" PaymentCountry=\"CN\"/>" +
                        "</List><OtherPayment Id=\"\" Num=\"6\"/></ROOT>",
                    kXml);
  }

  const OrderEntry& NewOrder(const std::string& goods, int count, const std::string& type, const std::string& code) {
    OrderEntry e;
    e.order.key = "order-" + std::to_string(nextOrder++);
    e.order.goodsKey = goods;
    e.order.paymentType = type;
    e.order.paymentCode = code;
    e.order.count = count;
    // A count may have nine digits: the amount is worked out wider than an int.
    e.order.amount = std::to_string(static_cast<std::int64_t>(std::atoi(options.price.c_str())) * count);
    e.order.currency = options.currency;
    e.order.description = "Goods " + goods + " x" + std::to_string(count);
    e.order.state = "open";
    e.secret = RandomHex(16);
    orders.push_back(e);
    Line("order " + e.order.key + ": goods " + goods + ", count " + std::to_string(count) + ", pay " +
         e.order.paymentCode);
    return orders.back();
  }

  void StorePage(const std::string&, const Params& query, const Params&, httplib::Response& res) {
    const auto token = Find(query, "token");
    if (!token || !sessions.count(*token)) {
      res.set_content("<store><xmlResult>fail</xmlResult><xmlErrorMsg>unknown token</xmlErrorMsg></store>", kXml);
      return;
    }
    const std::string type = Find(query, "paymenttype").value_or("");
    const std::string goods = Find(query, "goodskey").value_or("");
    int count = 0;
    if (goods.empty() || !ParseCount(Find(query, "goodsnum").value_or(""), count) || count < 1) {
      res.set_content("<store><xmlResult>fail</xmlResult><xmlErrorMsg>no goods</xmlErrorMsg></store>", kXml);
      return;
    }
    const OrderEntry e = NewOrder(goods, count, type, Find(query, "paymentcode").value_or(""));
    if (type != "S") {
      res.set_content("<html><body>Pay for " + XmlEscape(e.order.description) + "</body></html>", "text/html");
      return;
    }
    res.set_content("<store><xmlResult>success</xmlResult><productId>" + XmlEscape(goods) + "</productId><orderKey>" +
                        e.order.key + "</orderKey><amount>" + e.order.amount + "</amount><currencyCode>" +
                        e.order.currency + "</currencyCode><description>" + XmlEscape(e.order.description) +
                        "</description><notifyUrl>" + Base() + "/store/notify</notifyUrl><returnUrl>" + Base() +
                        "/store/return?orderkey=" + e.order.key + "</returnUrl><secretKey>" + e.secret +
                        "</secretKey></store>",
                    kXml);
  }

  void Notify(const std::string&, const Params& query, const Params&, httplib::Response& res) {
    auto fail = [&](const std::string& why) {
      Line("fulfilment report refused: " + why);
      res.set_content("<notify><xmlResult>fail</xmlResult><xmlErrorMsg>" + XmlEscape(why) +
                          "</xmlErrorMsg></notify>",
                      kXml);
    };
    const std::string key = Find(query, "orderkey").value_or("");
    OrderEntry* e = nullptr;
    for (auto& o : orders)
      if (o.order.key == key) e = &o;
    if (!e) return fail("no order " + key);
    const std::string amount = Find(query, "amount").value_or("");
    const std::string currency = Find(query, "currencycode").value_or("");
    const std::string product = Find(query, "transactionid").value_or("");
    const std::string countText = Find(query, "count").value_or("");
    const std::string expected = Md5HexLower(ReportText(amount, currency, product, e->secret));
    if (!SameSecret(Find(query, "sign").value_or(""), expected)) return fail("the signature does not match");
    int count = 0;
    if (Find(query, "status") != "Succeeded" || amount != e->order.amount || currency != e->order.currency ||
        !ParseCount(countText, count) || count != e->order.count)
      return fail("the report does not match order " + key);
    if (e->order.state == "credited") {
      Line("fulfilment report for " + key + " again: credited once already");
    } else {
      e->order.state = "credited";
      reports.push_back(Report{key, e->order.goodsKey, product, count});
      Line("fulfilment report: order " + key + ", goods " + e->order.goodsKey + ", count " + countText +
           ", product " + product);
    }
    res.set_content("<notify><xmlResult>success</xmlResult></notify>", kXml);
  }

  void Return(const std::string&, const Params& query, const Params&, httplib::Response& res) {
    const std::string key = Find(query, "orderkey").value_or("");
    for (auto& o : orders)
      if (o.order.key == key && o.order.state == "open") {
        o.order.state = "cancelled";
        Line("order " + key + " cancelled");
      }
    res.set_content("<store><xmlResult>success</xmlResult></store>", kXml);
  }

  void Icon(const std::string& path, const Params&, const Params&, httplib::Response& res) {
    auto it = icons.find(path);
    if (it == icons.end()) {
      res.status = 404;
      return;
    }
    res.set_content(it->second, "image/png");
  }

  void Page(const std::string& path, const Params&, const Params&, httplib::Response& res) {
    res.set_content("<html><body>" + XmlEscape(path) + "</body></html>", "text/html");
  }
};

PublisherServer::PublisherServer(PublisherOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  const PublisherOptions& o = impl_->options;
  impl_->freshness = RequestFreshness(o.freshnessSeconds, o.keptSignatures);
  impl_->attempts = SignInAttempts(o.signInAttempts, o.lockoutSeconds, 4096);
}

PublisherServer::~PublisherServer() {
  Stop();
  if (!impl_->tempDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(impl_->tempDir, ec);
  }
}

bool PublisherServer::Start(std::string* error) {
  Impl& m = *impl_;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (m.server) return fail("already started");
  std::string cert = m.options.certFile, key = m.options.keyFile;
  if (cert.empty() != key.empty()) return fail("give both a certificate and its key, or neither");
  if (cert.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zq_publisher_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return fail("cannot make a folder for the certificate");
    m.tempDir = pattern;
    cert = m.tempDir + "/cert.pem";
    key = m.tempDir + "/key.pem";
    if (!MakeLocalCertificate(cert, key)) return fail("cannot make a certificate");
  }
  m.certFile = cert;
  m.server = std::make_unique<BoundedHttpsServer>(cert.c_str(), key.c_str());
  if (!m.server->is_valid()) return fail("cannot read the certificate " + cert + " or its key " + key);
  m.refuseHandshakes = m.options.refuseHandshakes;
  SSL_CTX_set_client_hello_cb(m.server->ssl_context(), &CheckHello, &m.refuseHandshakes);
  // One request per connection: a stop never waits on an idle connection.
  m.server->set_keep_alive_max_count(1);
  using Handler = Impl::Handler;
  auto route = [&m](Handler h) {
    return [&m, h](const httplib::Request& req, httplib::Response& res) { m.Route(req, res, h); };
  };
  httplib::SSLServer& s = *m.server;
  s.set_pre_routing_handler([&m](const httplib::Request&, httplib::Response&) {
    std::unique_lock lock(m.mu);
    if (m.options.answerDelaySeconds > 0)
      m.stallCv.wait_for(lock, std::chrono::duration<double>(m.options.answerDelaySeconds), [&m] { return m.stopping; });
    return httplib::Server::HandlerResponse::Unhandled;
  });
  s.Get("/init", route(&Impl::Init));
  s.Get("/user/getNewAccount", route(&Impl::NewAccount));
  s.Post("/user/normalsignup", route(&Impl::SignUp));
  s.Post("/user/signin", route(&Impl::SignIn));
  s.Get("/user/signout", route(&Impl::SignOut));
  s.Get("/user/sendIdentiEmail/bindEmailSave", route(&Impl::BindEmail));
  s.Get("/user/isRatingReview", route(&Impl::Rating));
  s.Get("/user/ratingReview", route(&Impl::Rating));
  s.Get(R"(/user/module/[^/]*)", route(&Impl::Page));
  s.Get(R"(/store/getGoodsPay/[^/]*)", route(&Impl::GoodsPay));
  s.Get("/store/page", route(&Impl::StorePage));
  s.Get("/store/notify", route(&Impl::Notify));
  s.Get("/store/return", route(&Impl::Return));
  s.Get("/dev/mailbox", route(&Impl::Mailbox));
  // The icons the goods-pay reply names (unless set before the start).
  for (const PayIcon& icon : kPayIcons)
    m.icons.try_emplace(icon.path, reinterpret_cast<const char*>(icon.bytes), icon.size);
  s.Get(R"(/icons/[a-z]+\.png)", route(&Impl::Icon));
  // A request the API does not know: still logged.
  s.set_error_handler([&m](const httplib::Request& req, httplib::Response& res) {
    if (res.status != 404) return;
    std::lock_guard lock(m.mu);
    m.requestLines.Add(req.method + " " + req.target);
    m.Line(req.method + " " + req.target + " -> 404");
  });
  s.set_socket_options(&ReuseAddressOnly);
  errno = 0;
  const int port = m.options.port == 0 ? s.bind_to_any_port("127.0.0.1")
                                       : (s.bind_to_port("127.0.0.1", m.options.port) ? m.options.port : -1);
  if (port <= 0) {
    // The socket calls leave their reason in errno (a port in use, no
    // permission for a low port).
    const std::string why = errno != 0 ? std::strerror(errno) : "the address cannot be bound";
    m.server.reset();
    return fail("cannot listen on 127.0.0.1:" + std::to_string(m.options.port) + ": " + why);
  }
  m.port = port;
  {
    std::lock_guard lock(m.mu);
    m.stopping = false;
  }
  m.thread = std::thread([&s] { s.listen_after_bind(); });
  while (!s.is_running()) std::this_thread::yield();
  return true;
}

void PublisherServer::Stop() {
  Impl& m = *impl_;
  if (!m.server) return;
  {
    std::lock_guard lock(m.mu);
    m.stopping = true;
  }
  m.stallCv.notify_all();
  m.server->stop();
  if (m.thread.joinable()) m.thread.join();
  m.server.reset();
}

int PublisherServer::port() const { return impl_->port; }
std::string PublisherServer::BaseUrl() const { return impl_->Base(); }
std::string PublisherServer::CertificateFile() const { return impl_->certFile; }

void PublisherServer::SetRule(const std::string& path, Misbehaviour how, int times) {
  std::lock_guard lock(impl_->mu);
  impl_->rules[path] = Impl::Rule{how, times, 200, {}};
}

void PublisherServer::SetAnswer(const std::string& path, int status, std::string body, int times) {
  std::lock_guard lock(impl_->mu);
  impl_->rules[path] = Impl::Rule{std::nullopt, times, status, std::move(body)};
}

void PublisherServer::ClearRules() {
  std::lock_guard lock(impl_->mu);
  impl_->rules.clear();
}

void PublisherServer::ReleaseStalls() {
  {
    std::lock_guard lock(impl_->mu);
    ++impl_->stallEpoch;
  }
  impl_->stallCv.notify_all();
}

void PublisherServer::RefuseHandshakes(int count) { impl_->refuseHandshakes = count; }

void PublisherServer::SetIcon(const std::string& path, std::string bytes) {
  std::lock_guard lock(impl_->mu);
  impl_->icons[path] = std::move(bytes);
}

void PublisherServer::AddAccount(const std::string& name, const std::string& password) {
  std::lock_guard lock(impl_->mu);
  Impl::Account a;
  a.id = std::to_string(impl_->nextAccountId++);
  a.salt = RandomHex(16);
  a.digest = SaltedDigest(Md5Base64(password), a.salt);
  impl_->accounts[name] = a;
}

bool PublisherServer::HasAccount(const std::string& name) const {
  std::lock_guard lock(impl_->mu);
  return impl_->accounts.count(name) != 0;
}

std::optional<std::string> PublisherServer::EmailOf(const std::string& name) const {
  std::lock_guard lock(impl_->mu);
  auto it = impl_->accounts.find(name);
  if (it == impl_->accounts.end() || it->second.email.empty()) return std::nullopt;
  return it->second.email;
}

std::vector<std::string> PublisherServer::Log() const {
  std::lock_guard lock(impl_->mu);
  return impl_->log.All();
}

void PublisherServer::SetRequestWatch(std::function<void(const std::string& path)> watch) {
  std::lock_guard lock(impl_->mu);
  impl_->requestWatch = std::move(watch);
}

std::vector<std::string> PublisherServer::RequestLines() const {
  std::lock_guard lock(impl_->mu);
  return impl_->requestLines.All();
}

std::vector<PublisherServer::Order> PublisherServer::Orders() const {
  std::lock_guard lock(impl_->mu);
  std::vector<Order> out;
  for (const auto& e : impl_->orders) out.push_back(e.order);
  return out;
}

std::vector<PublisherServer::Report> PublisherServer::Reports() const {
  std::lock_guard lock(impl_->mu);
  return impl_->reports;
}

PublisherServer::OpenedOrder PublisherServer::OpenStoreOrder(const std::string& goodsKey, int count) {
  std::lock_guard lock(impl_->mu);
  const Impl::OrderEntry& e = impl_->NewOrder(goodsKey, count, "S", "store");
  const std::string base = impl_->Base();
  return OpenedOrder{e.order, base + "/store/notify", base + "/store/return?orderkey=" + e.order.key, e.secret};
}

std::size_t PublisherServer::KeptSignatures() const {
  std::lock_guard lock(impl_->mu);
  return impl_->freshness.kept();
}

std::optional<std::string> PublisherServer::MailedCode(const std::string& email) const {
  std::lock_guard lock(impl_->mu);
  auto it = impl_->mailbox.find(email);
  if (it == impl_->mailbox.end()) return std::nullopt;
  return it->second;
}

}  // namespace devtools
