#pragma once
// The development publisher server: the publisher's account and store API
// over HTTPS on 127.0.0.1 (cpp-httplib with OpenSSL), with a certificate
// made at start unless one is given. It checks every signed request with
// its own code (request_signature.h), keeps accounts with salted password
// digests, hands out guest accounts, mails e-mail codes to a mailbox that
// its /dev/mailbox page shows, serves the store's pay methods and orders,
// and records the orders and the fulfilment reports, crediting each order
// once. A time-stamped signed request is taken only when fresh and once
// (request_freshness.h), and wrong passwords lock an account name for a
// while (sign_in_attempts.h). Any endpoint can be told to refuse, fail,
// stall, answer with a body that never ends, lose its reply, or answer with
// a given status and body.
//
// Its log (Log(), printed with printLog) has one line per request, the
// request line as it arrived ("GET /user/signin?... -> 200"; a request body,
// where the password digest travels, is never logged) and one line per
// event ("sign-up guest_1001", "fulfilment report: order ...").
#include <cstddef>
#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace devtools {

struct PublisherOptions {
  int port = 0;                      // 0: the OS picks one
  std::string appId = "zq-demo";     // the application's public id ("key", "appkey")
  std::string appKey;                // its signing key, which no request carries
  std::string certFile, keyFile;     // both empty: a certificate made at start
  bool printLog = false;             // every log line also on standard output
  std::string emailCode;             // the code of every verification mail; empty: a fresh one each
  double stallSeconds = 60;          // longest hold of a stalled request
  double answerDelaySeconds = 0;     // every request answered that late (a slow server)
  std::string price = "6";           // the price of one unit of any goods
  std::string currency = "CNY";
  int refuseHandshakes = 0;          // the first N TLS handshakes fail (a broken connection)
  // A time-stamped signed request (/init, sign-in, sign-up, sign-out) is
  // taken only with a stamp this close to the server's clock, and only once.
  double freshnessSeconds = 300;
  std::size_t keptSignatures = 4096;  // the most signatures the replay record keeps
  // This many wrong passwords in a row lock an account name for lockoutSeconds.
  int signInAttempts = 5;
  double lockoutSeconds = 300;
};

// Lose: the endpoint does its work, then its reply is lost on the way (the
// client gets a body that never ends in its place).
enum class Misbehaviour { Refuse, Fail, Stall, Endless, Lose };

class PublisherServer {
 public:
  struct Order {
    std::string key;
    std::string goodsKey;
    std::string paymentType;
    std::string paymentCode;
    int count = 0;
    std::string amount;
    std::string currency;
    std::string description;
    std::string state;  // "open", "credited", "cancelled"
  };
  struct Report {
    std::string orderKey;
    std::string goodsKey;
    std::string product;  // the store's product id the client reported
    int count = 0;
  };

  explicit PublisherServer(PublisherOptions options = {});
  ~PublisherServer();
  PublisherServer(const PublisherServer&) = delete;
  PublisherServer& operator=(const PublisherServer&) = delete;

  // Listens on 127.0.0.1; false with a reason when it cannot.
  bool Start(std::string* error = nullptr);
  void Stop();
  int port() const;
  // "https://127.0.0.1:PORT": the base the clients sign against.
  std::string BaseUrl() const;
  // The certificate a client trusts for this server.
  std::string CertificateFile() const;

  // The next `times` requests to the endpoint (a path below the base, for
  // example "/store/notify"; -1: every request) refuse, fail with status
  // 500, are held until the stall ends, are answered with status 200 and
  // an XML body sent in chunks without end (until the client goes), or are
  // served and then answered so (their reply lost).
  void SetRule(const std::string& path, Misbehaviour how, int times = -1);
  // The next `times` requests to the endpoint are answered with this status
  // and body, whatever they ask (a reply the endpoint would not give itself).
  void SetAnswer(const std::string& path, int status, std::string body, int times = -1);
  void ClearRules();
  // Answers the requests held by a stall (with status 504).
  void ReleaseStalls();
  // The next `count` TLS handshakes fail with a handshake alert, before any
  // request is read (nothing of them reaches the log of requests).
  void RefuseHandshakes(int count);

  // The bytes served as the icon at `path` ("/icons/qn.png", one of the two
  // the goods-pay reply names) from now on, in place of its own picture.
  void SetIcon(const std::string& path, std::string bytes);

  void AddAccount(const std::string& name, const std::string& password);
  // An app store order as the store page opens one for a client, with what
  // its reply gives the client: the addresses of its report and its
  // cancellation and the secret key the report signs with (tests plant the
  // record a stopped client would have kept).
  struct OpenedOrder {
    Order order;
    std::string notifyUrl;
    std::string returnUrl;
    std::string secretKey;
  };
  OpenedOrder OpenStoreOrder(const std::string& goodsKey, int count);
  bool HasAccount(const std::string& name) const;
  std::optional<std::string> EmailOf(const std::string& name) const;

  // Called on the server's thread with the path of each request of the API
  // as it arrives, before it is served: what the client had done by then
  // can be looked at from there.
  void SetRequestWatch(std::function<void(const std::string& path)> watch);

  // The log's newest lines, and below the newest request lines (method,
  // path and query as they arrived): each keeps its newest 4096 lines within
  // 2 MiB.
  std::vector<std::string> Log() const;
  std::vector<std::string> RequestLines() const;
  std::vector<Order> Orders() const;
  // Each credited fulfilment report, once per order.
  std::vector<Report> Reports() const;
  // The last code mailed to the address.
  std::optional<std::string> MailedCode(const std::string& email) const;
  // Signatures the replay record keeps.
  std::size_t KeptSignatures() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devtools
