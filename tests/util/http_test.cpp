// The shared libcurl set-up against a local HTTP server on 127.0.0.1 with a
// port the system picks: options as the callers set them, and one transfer
// stepped on its own multi handle.
#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "util/http.h"

namespace {

// Sends real requests to an in-process server and checks what the libcurl helpers report back. The
// fixture registers its routes before the server starts; a test then fills an HttpOptions, passes
// it to NewHttpRequest and either runs the handle to its end with Perform or steps it in a
// MultiTransfer. Handlers run on server threads, so what they share with the test is guarded by
// lock_ or is atomic. TearDown has to free a waiting /held handler before it stops the server. The
// tests declared with plain TEST use no server.
class HttpSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server answers HEAD requests with this handler too.
    server_.Get("/hello", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> l(lock_);
        methods_.push_back(req.method);
      }
      res.set_content("hello there", "text/plain");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such page", "text/plain");
    });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      // The refusal is expected from the scheme alone, so the result does not depend on this file
      // existing.
      res.set_redirect("file:///etc/hostname");
    });
    server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    // A body of the asked size, with its length declared.
    server_.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // matches[1] is the digits of the path: /bytes/65537 answers with 65537 bytes.
      res.set_content(std::string(std::stoul(req.matches[1]), 'b'), "text/plain");
    });
    // A body without end, sent in chunks until the client goes.
    server_.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/xml", [this](std::size_t, httplib::DataSink& sink) {
        static const std::string chunk(16 * 1024, 'e');
        // Counted before the write, so a chunk that the departing client no longer takes is in the
        // sum too. A false return from the write ends the stream.
        endlessSent_ += chunk.size();
        return sink.write(chunk.data(), chunk.size());
      });
    });
    // A length far past any limit declared, and a few bytes sent.
    server_.Get("/declared", [](const httplib::Request&, httplib::Response& res) {
      // The shift needs the std::size_t operand, since 40 places would overflow an int. The
      // result, 1 TiB, is only declared; the provider hands out four bytes per call.
      res.set_content_provider(std::size_t{1} << 40, "text/plain",
                               [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 return sink.write("dddd", 4);
                               });
    });
    // Holds the answer until the test lets it go (or the server stops).
    server_.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> l(lock_);
      // Counted under the lock before waiting, so a test that sees held_ above 0 knows that the
      // request has reached the server. The wait below gives lock_ up while it sleeps, which lets
      // Release take it.
      ++held_;
      wake_.notify_all();
      wake_.wait(l, [this] { return released_; });
      res.set_content("late", "text/plain");
    });
    port_ = test_support::ServeOnAnyPort(server_, thread_);
    ASSERT_GT(port_, 0);
  }
  void TearDown() override {
    // Must come before StopServing: a /held handler still waiting for released_ would keep its
    // server thread busy during the shutdown.
    Release();
    test_support::StopServing(server_, thread_);
  }
  void Release() {
    std::lock_guard<std::mutex> l(lock_);
    // Stays true for the rest of the test, so a /held request that arrives later is answered at
    // once.
    released_ = true;
    wake_.notify_all();
  }
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> l(lock_);
    wake_.wait(l, [this] { return held_ > 0; });
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Runs the request to its end on the calling thread.
  static CURLcode Perform(const util::CurlEasy& easy, long* status = nullptr) {
    const CURLcode rc = curl_easy_perform(easy.get());
    // Read after a failed transfer as well, which is how a case can expect
    // CURLE_HTTP_RETURNED_ERROR together with status 404.
    if (status) curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, status);
    return rc;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::vector<std::string> methods_;  // of the requests for /hello
  // Guards methods_, held_ and released_, and is the mutex that waits on wake_ use.
  std::mutex lock_;
  std::condition_variable wake_;
  // Requests for /held that have arrived so far; it is not lowered when one is answered.
  int held_ = 0;
  bool released_ = false;
  // Atomic because the /endless provider adds to it without taking lock_.
  std::atomic<std::size_t> endlessSent_{0};
};

TEST(CurlGlobalInit, OnceFromManyThreads) {
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  // The threads start together to race for the first initialisation. Capturing ok by reference is
  // fine because all of them are joined before it goes out of scope.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { ok += util::CurlGlobalInit() ? 1 : 0; });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 8);
  // A call long after the first one must report success as well, not just the call that did the
  // work.
  EXPECT_TRUE(util::CurlGlobalInit());
}

TEST_F(HttpSetup, OptionsAsTheCallersSetThem) {
  struct Case {
    const char* name;
    const char* path;
    util::HttpOptions options;
    CURLcode result;
    long status;
    std::string body;
  };
  util::HttpOptions plain;
  util::HttpOptions failing;
  failing.failOnHttpError = true;
  util::HttpOptions following;
  following.followRedirects = true;
  // /loop always points back to itself, so it uses up the five redirects and ends with the 302 of
  // the last answer, while /moved needs just one.
  following.maxRedirects = 5;
  util::HttpOptions head;
  head.headOnly = true;
  const Case cases[] = {
      {"a body is collected", "/hello", plain, CURLE_OK, 200, "hello there"},
      {"an error page is a page by default", "/missing", plain, CURLE_OK, 404, "no such page"},
      {"an error status fails when asked", "/missing", failing, CURLE_HTTP_RETURNED_ERROR, 404, ""},
      {"a redirect is not followed by default", "/moved", plain, CURLE_OK, 302, ""},
      {"a redirect is followed when asked", "/moved", following, CURLE_OK, 200, "hello there"},
      {"a redirect leaves the web schemes", "/to-file", following, CURLE_UNSUPPORTED_PROTOCOL, 302, ""},
      {"redirects are limited", "/loop", following, CURLE_TOO_MANY_REDIRECTS, 302, ""},
      {"a HEAD request has no body", "/hello", head, CURLE_OK, 200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    util::HttpBody body(util::kApiReplyMaxBytes);
    // libcurl keeps a pointer to this buffer, so it is declared before the handle and outlives it.
    // It is left unset here, so the check for an empty text also shows that the request prepared
    // it.
    char error[CURL_ERROR_SIZE];
    util::HttpOptions o = c.options;
    o.body = &body;
    o.errorBuffer = error;
    util::CurlEasy easy = util::NewHttpRequest(Url(c.path), o);
    ASSERT_TRUE(easy);
    long status = 0;
    EXPECT_EQ(Perform(easy, &status), c.result);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(body.text, c.body);
    // The error text follows the transfer result, not the HTTP status: the plain 404 case is
    // CURLE_OK and must leave the text empty.
    if (c.result == CURLE_OK) {
      EXPECT_STREQ(error, "");
    }
    else EXPECT_STRNE(error, "");
  }
  std::lock_guard<std::mutex> l(lock_);
  // Three cases reach /hello, in table order: the plain GET, the GET after the /moved redirect,
  // and the HEAD.
  EXPECT_EQ(methods_, (std::vector<std::string>{"GET", "GET", "HEAD"}));
}

TEST_F(HttpSetup, OnlyTheNamedSchemes) {
  test_support::TempDir dir("zq_util_http_");
  dir.Write("local.txt", "on disk");
  const std::string url = "file://" + dir.str("local.txt");
  util::HttpBody body(util::kApiReplyMaxBytes);
  util::HttpOptions web;
  web.body = &body;
  // The temporary handle lives until the end of the full expression, so it is still valid while
  // Perform runs.
  EXPECT_EQ(Perform(util::NewHttpRequest(url, web)), CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_EQ(body.text, "");
  // The copy keeps the pointer to the same body. The check above that it is still empty makes the
  // final comparison exact.
  util::HttpOptions withFiles = web;
  withFiles.protocols = "http,https,file";
  EXPECT_EQ(Perform(util::NewHttpRequest(url, withFiles)), CURLE_OK);
  EXPECT_EQ(body.text, "on disk");
}

TEST_F(HttpSetup, TheTimeOutEndsAHeldRequest) {
  util::HttpOptions o;
  // Nothing sets released_ before TearDown, so this one second is the only thing that can end the
  // request.
  o.timeoutSeconds = 1;
  util::CurlEasy easy = util::NewHttpRequest(Url("/held"), o);
  EXPECT_EQ(Perform(easy), CURLE_OPERATION_TIMEDOUT);
}

TEST_F(HttpSetup, AMultiTransferIsSteppedToItsEnd) {
  util::HttpBody body(util::kApiReplyMaxBytes);
  util::HttpOptions o;
  o.body = &body;
  // The transfer takes over the handle, while the body stays with the test and is declared first
  // so that it outlives the transfer writing to it.
  util::MultiTransfer t(util::NewHttpRequest(Url("/hello"), o));
  int steps = 0;
  while (!t.Finished()) {
    t.Wait(100);
    t.Perform();
    // Turns a transfer that never finishes into a test failure instead of an endless loop.
    ASSERT_LT(++steps, 10000);
  }
  EXPECT_EQ(t.result(), CURLE_OK);
  EXPECT_EQ(body.text, "hello there");
  long status = 0;
  // The handle must still be readable after the end, as the status is fetched from it only now.
  curl_easy_getinfo(t.easy(), CURLINFO_RESPONSE_CODE, &status);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(t.Finished());  // stays finished
}

TEST_F(HttpSetup, AMultiTransferEndsWithAFailure) {
  util::HttpOptions o;
  o.failOnHttpError = true;
  util::MultiTransfer t(util::NewHttpRequest(Url("/missing"), o));
  while (!t.Finished()) {
    t.Wait(100);
    t.Perform();
  }
  // A failed transfer leaves the loop just as a good one does; only result() tells them apart.
  EXPECT_EQ(t.result(), CURLE_HTTP_RETURNED_ERROR);
}

TEST_F(HttpSetup, DestroyingARunningTransferAbortsIt) {
  util::HttpBody body(util::kApiReplyMaxBytes);
  util::HttpOptions o;
  o.body = &body;
  {
    util::MultiTransfer t(util::NewHttpRequest(Url("/held"), o));
    // Polls held_ instead of blocking on wake_, because the request advances only when this thread
    // calls Perform. The lock is dropped at the end of each round so that the handler can take it.
    for (;;) {
      t.Wait(10);
      EXPECT_TRUE(t.Perform());
      std::lock_guard<std::mutex> l(lock_);
      if (held_ > 0) break;
    }
    EXPECT_FALSE(t.Finished());
  }
  // Comes after the block has destroyed the transfer, so the "late" answer is freed with no
  // transfer left to write it to the body.
  Release();
  EXPECT_EQ(body.text, "");
}

// Every body kept in memory has the limit of its kind: up to it a body is
// whole, one byte past it (declared or streamed) the transfer fails with
// the one text that names the limit, and no part of it is kept.
TEST_F(HttpSetup, ABodyPastItsLimitIsRefusedWithOneClearError) {
  // 64 * 1024 is the 65536 named in the expected text; the cases sit one byte below, at and one
  // byte above it.
  constexpr std::size_t kLimit = 64 * 1024;
  const std::string refused = "the reply is larger than 65536 bytes, the limit of its kind";
  struct Case {
    std::string path;
    bool refused;
    std::size_t kept;
  };
  const Case cases[] = {
      {"/bytes/0", false, 0},
      {"/bytes/65535", false, 65535},
      {"/bytes/65536", false, 65536},
      {"/bytes/65537", true, 0},  // declared past the limit
      {"/bytes/10000000", true, 0},
      {"/declared", true, 0},
      {"/endless", true, 0},  // no length: stopped as it passes the limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    util::HttpBody body(kLimit);
    char error[CURL_ERROR_SIZE];
    util::HttpOptions o;
    o.body = &body;
    o.errorBuffer = error;
    o.timeoutSeconds = 20;  // a safety bound: the limit ends the endless body long before
    const CURLcode rc = Perform(util::NewHttpRequest(Url(c.path.c_str()), o));
    EXPECT_EQ(body.text.size(), c.kept);
    if (!c.refused) {
      EXPECT_EQ(rc, CURLE_OK);
      continue;
    }
    // libcurl has one code for a declared size that is too large and another for a write callback
    // that refuses data. Either is accepted, as long as the text below is the same.
    EXPECT_TRUE(rc == CURLE_WRITE_ERROR || rc == CURLE_FILESIZE_EXCEEDED) << curl_easy_strerror(rc);
    // Compares the capacity, since a string that was merely cleared could still hold its buffer.
    EXPECT_EQ(body.text.capacity(), std::string().capacity());  // nothing of it is held
    EXPECT_EQ(util::TransferError(rc, error, &body), refused);
  }
  // Other failures keep libcurl's text; without a body there is no limit to name.
  EXPECT_EQ(util::TransferError(CURLE_COULDNT_CONNECT, "Connection refused", nullptr), "Connection refused");
  // An empty error text falls back to the general text of the code, and so does a null one below,
  // where a body within its limit does not change the message.
  EXPECT_EQ(util::TransferError(CURLE_COULDNT_CONNECT, "", nullptr), curl_easy_strerror(CURLE_COULDNT_CONNECT));
  util::HttpBody fine(kLimit);
  EXPECT_EQ(util::TransferError(CURLE_OPERATION_TIMEDOUT, nullptr, &fine),
            curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
}

// An endless body on a transfer stepped frame by frame ends soon after the
// limit, with the server still sending: what is read stays near the limit.
TEST_F(HttpSetup, AnEndlessBodyEndsAMultiTransferAtItsLimit) {
  util::HttpBody body(util::kApiReplyMaxBytes);
  util::HttpOptions o;
  o.body = &body;
  o.timeoutSeconds = 20;
  util::MultiTransfer t(util::NewHttpRequest(Url("/endless"), o));
  std::size_t peak = 0;
  while (!t.Finished()) {
    t.Wait(100);
    t.Perform();
    // Sampled after every step, because the body may be dropped on failure and its final size
    // would hide how far it had grown.
    peak = std::max(peak, body.text.capacity());
  }
  EXPECT_NE(t.result(), CURLE_OK);
  // Twice the limit leaves room for a string that grows its buffer by doubling.
  EXPECT_LE(peak, 2 * util::kApiReplyMaxBytes);
  EXPECT_GT(endlessSent_.load(), util::kApiReplyMaxBytes);
  EXPECT_EQ(util::TransferError(t.result(), nullptr, &body),
            "the reply is larger than 1048576 bytes, the limit of its kind");
  curl_off_t read = 0;
  curl_easy_getinfo(t.easy(), CURLINFO_SIZE_DOWNLOAD_T, &read);
  // The slack covers data libcurl had already read when the limit struck: 1048576 + 524288 =
  // 1572864 bytes at most.
  EXPECT_LE(static_cast<std::size_t>(read), util::kApiReplyMaxBytes + 512 * 1024);
}

TEST(SplitUrl, PartsAsARequestWouldReadThem) {
  struct Case {
    const char* url;
    std::optional<util::UrlParts> parts;
  };
  using P = util::UrlParts;
  // Scheme and host come back in lower case, a missing path becomes "/", and user data, query and
  // fragment are dropped. The port is empty unless the address spells it out, so ":443" is kept
  // even for https.
  const Case cases[] = {
      {"https://pay.example.com/check?u=1", P{"https", "pay.example.com", "/check", ""}},
      {"HTTPS://Pay.Example.COM:8443", P{"https", "pay.example.com", "/", "8443"}},
      {"http://user:pw@127.0.0.1:9/a/b#frag", P{"http", "127.0.0.1", "/a/b", "9"}},
      {"https://[::1]:443/x", P{"https", "[::1]", "/x", "443"}},
      {"ftp://127.0.0.1:2121/chat.txt", P{"ftp", "127.0.0.1", "/chat.txt", "2121"}},
      {"https://pay.example.com.evil.test/", P{"https", "pay.example.com.evil.test", "/", ""}},
      {"https://evil.test/?https://pay.example.com", P{"https", "evil.test", "/", ""}},
      {"pay.example.com/check", std::nullopt},  // no scheme
      {"https://", std::nullopt},
      {"", std::nullopt},
      {"not an address", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const auto got = util::SplitUrl(c.url);
    // Stops the test on a mismatch, so past the next line both optionals hold a value and can be
    // read.
    ASSERT_EQ(got.has_value(), c.parts.has_value());
    if (!got) continue;
    EXPECT_EQ(got->scheme, c.parts->scheme);
    EXPECT_EQ(got->host, c.parts->host);
    EXPECT_EQ(got->path, c.parts->path);
    EXPECT_EQ(got->port, c.parts->port);
  }
}

TEST(MultiTransfer, WithoutAHandleItEndsAsAFailure) {
  util::MultiTransfer t{util::CurlEasy{}};
  // Without a handle Perform reports at once that nothing is running, so the usual loop on
  // Finished() ends instead of spinning.
  EXPECT_FALSE(t.Perform());
  EXPECT_TRUE(t.Finished());
  EXPECT_EQ(t.result(), CURLE_FAILED_INIT);
}

}  // namespace
