// The publisher SDK's hot texts, each beside the raw library doing the
// same work: a sign-in request's signature (CreateSign::Sign vs nettle's
// bare HMAC-SHA1 and Base64), the escaping of query values (URLEncoder vs
// curl_easy_escape on the same strings), and the streaming MD5 over 64 MB
// in 64 KiB pieces (Md5HashAlgorithm vs nettle's md5_update).
#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <nettle/base64.h>
#include <nettle/hmac.h>
#include <nettle/md5.h>

#include <string>
#include <vector>

#include "sdk/publisher/create_sign.h"
#include "sdk/publisher/url_encoder.h"
#include "sdk/store/md5_hash_algorithm.h"
#include "support/ratio.h"
#include "support/alloc_counter.h"

namespace {

const std::string kKey = "demo-app-signing-key-0123456789https://127.0.0.1:44321/user/signin";
const std::string kText =
    "account=guest_1001&password=Xr3iwEcK8GOQv6kT6hwscZ==&token=5f1e2d3c4b5a69788796a5b4c3d2e1f0&appkey=zq-demo&_="
    "639031234567890123";
// For curl, the first and last values hold only unreserved characters and come back unchanged. The
// others need escapes, and in the multibyte one each UTF-8 byte outside ASCII grows to three
// characters.
const std::vector<std::string> kValues = {"guest_1001", "Xr3iwEcK8GOQv6kT6hwscZ==", "me+x@mail.test",
                                          "a b&c=d", "宝石礼包 x2", "5f1e2d3c4b5a69788796a5b4c3d2e1f0"};
constexpr std::size_t kStreamBytes = std::size_t{64} << 20;
// Must divide kStreamBytes evenly: 64 MiB / 64 KiB = 1024 pieces. The MD5 loops pass a full kPiece
// at each step with no check for a shorter tail, so a remainder would run past the buffer.
constexpr std::size_t kPiece = std::size_t{64} << 10;

void BM_Sign_Client(benchmark::State& state) {
  for (auto _ : bench::Counted(state)) benchmark::DoNotOptimize(sdk::CreateSign::Sign(kText, kKey));
}
void BM_Sign_Raw(benchmark::State& state) {
  for (auto _ : bench::Counted(state)) {
    hmac_sha1_ctx ctx;
    // The key is 66 bytes, longer than SHA-1's 64-byte block, so HMAC hashes it down first.
    // Setting it inside the loop keeps that cost in each timed signature.
    hmac_sha1_set_key(&ctx, kKey.size(), reinterpret_cast<const std::uint8_t*>(kKey.data()));
    hmac_sha1_update(&ctx, kText.size(), reinterpret_cast<const std::uint8_t*>(kText.data()));
    std::uint8_t mac[SHA1_DIGEST_SIZE];
    hmac_sha1_digest(&ctx, sizeof mac, mac);
    // A 20-byte digest encodes to (20 + 2) / 3 * 4 = 28 characters, padding included.
    // base64_encode_raw writes no terminating zero, so the string is sized exactly.
    std::string out(BASE64_ENCODE_RAW_LENGTH(sizeof mac), '\0');
    base64_encode_raw(out.data(), sizeof mac, mac);
    benchmark::DoNotOptimize(out);
  }
}

void BM_Escape_Client(benchmark::State& state) {
  for (auto _ : bench::Counted(state))
    for (const auto& v : kValues) benchmark::DoNotOptimize(sdk::URLEncoder::Encode(v));
}
void BM_Escape_Raw(benchmark::State& state) {
  // One handle serves the whole run, which keeps its creation and cleanup out of the timing.
  CURL* easy = curl_easy_init();
  for (auto _ : bench::Counted(state))
    for (const auto& v : kValues) {
      char* e = curl_easy_escape(easy, v.data(), static_cast<int>(v.size()));
      // The copy has to come before curl_free, which releases the buffer e points to.
      std::string s(e);
      curl_free(e);
      benchmark::DoNotOptimize(s);
    }
  curl_easy_cleanup(easy);
}

const std::vector<std::uint8_t>& StreamBytes() {
  // Filled once, on the first call. Both MD5 benchmarks call this before their loops, so the fill
  // is not timed and they hash the same bytes.
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(kStreamBytes);
    // Keeps bits 13 to 20 of the product, a repeatable pattern: i = 0, 1, 2 give 0, 187, 119.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    return b;
  }();
  return bytes;
}

void BM_Md5Stream_Client(benchmark::State& state) {
  const auto& bytes = StreamBytes();
  sdk::Md5HashAlgorithm h;
  for (auto _ : bench::Counted(state)) {
    for (std::size_t at = 0; at < bytes.size(); at += kPiece)
      h.HashCore(bytes, static_cast<std::int32_t>(at), static_cast<std::int32_t>(kPiece));
    benchmark::DoNotOptimize(h.HashFinal());
    // h outlives the iteration, so it is reset for the next pass to start a new message; the raw
    // loop gets this from md5_init.
    h.Initialize();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamBytes));
}
void BM_Md5Stream_Raw(benchmark::State& state) {
  const auto& bytes = StreamBytes();
  for (auto _ : bench::Counted(state)) {
    md5_ctx ctx;
    md5_init(&ctx);
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) md5_update(&ctx, kPiece, bytes.data() + at);
    std::uint8_t d[MD5_DIGEST_SIZE];
    md5_digest(&ctx, sizeof d, d);
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamBytes));
}

}  // namespace

BENCHMARK(BM_Sign_Client);
BENCHMARK(BM_Sign_Raw);
BENCHMARK(BM_Escape_Client);
BENCHMARK(BM_Escape_Raw);
BENCHMARK(BM_Md5Stream_Client)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5Stream_Raw)->Unit(benchmark::kMillisecond);
ZQ_BENCH_RATIO(BM_Sign_Client, BM_Sign_Raw);
ZQ_BENCH_RATIO(BM_Escape_Client, BM_Escape_Raw);
ZQ_BENCH_RATIO(BM_Md5Stream_Client, BM_Md5Stream_Raw);
ZQ_BENCH_MAIN();
