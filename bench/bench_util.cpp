// The client utilities against plain work of the same kind in the same run:
// the bad-word filter over 1 MB of chat text with 10,000 words beside one
// Aho-Corasick pass over the same text, and log records to a file beside
// fwrite and fflush of the same lines.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <queue>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/application.h"
#include "support/ratio.h"
#include "util/debug_log.h"
#include "util/strings.h"
#include "util/wordfilter/fast_filter.h"
#include "support/alloc_counter.h"

namespace {

namespace fs = std::filesystem;

// 10,000 words of 2 to 6 characters over a small alphabet of Latin letters
// and ideographs, and 1 MB (UTF-8) of chat text that holds some of them.
struct Corpus {
  std::vector<std::u16string> words;
  std::u16string text;
  std::size_t bytes = 0;
};

const Corpus& GetCorpus() {
  static const Corpus c = [] {
    Corpus c;
    std::mt19937 rng(42);
    const std::u16string alphabet = u"abcdefghijklmnopqrstuvwxyz你我他她好坏蛋国家说话爱龙万";
    auto word = [&](int n) {
      std::u16string w;
      for (int k = 0; k < n; ++k) w += alphabet[rng() % alphabet.size()];
      return w;
    };
    for (int i = 0; i < 10000; ++i) c.words.push_back(word(2 + static_cast<int>(rng() % 5)));
    std::string utf8;
    while (utf8.size() < (1u << 20)) {
      // A chat line: filler words, now and then a listed one.
      std::u16string line;
      for (int k = 0; k < 8; ++k) {
        line += rng() % 16 == 0 ? c.words[rng() % c.words.size()] : word(1 + static_cast<int>(rng() % 6));
        line += u' ';
      }
      utf8 += util::ToUtf8(line) + "\n";
    }
    utf8.resize(1u << 20);
    c.text = util::ToUtf16(utf8);
    c.bytes = utf8.size();
    return c;
  }();
  return c;
}

void BM_Filter_FastFilterReplace(benchmark::State& state) {
  const Corpus& c = GetCorpus();
  util::FastFilter f;
  for (const auto& w : c.words) f.AddKey(w);
  std::u16string text;
  for (auto _ : bench::Counted(state)) {
    text = c.text;
    benchmark::DoNotOptimize(f.ReplaceInPlace(text, u'*'));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
}
BENCHMARK(BM_Filter_FastFilterReplace)->Unit(benchmark::kMillisecond);

// A plain Aho-Corasick automaton: goto edges in hash maps, failure links,
// the length of the longest word ending at each node; one pass masks every
// occurrence.
class AhoCorasick {
 public:
  explicit AhoCorasick(const std::vector<std::u16string>& words) {
    nodes_.emplace_back();
    for (const auto& w : words) {
      int n = 0;
      for (char16_t c : w) {
        auto it = nodes_[n].next.find(c);
        if (it == nodes_[n].next.end()) {
          nodes_.emplace_back();
          it = nodes_[n].next.emplace(c, static_cast<int>(nodes_.size()) - 1).first;
        }
        n = it->second;
      }
      nodes_[n].out = std::max<int>(nodes_[n].out, static_cast<int>(w.size()));
    }
    std::queue<int> q;
    for (auto& [c, child] : nodes_[0].next) q.push(child);
    while (!q.empty()) {
      const int n = q.front();
      q.pop();
      for (auto& [c, child] : nodes_[n].next) {
        int f = nodes_[n].fail;
        while (f && !nodes_[f].next.count(c)) f = nodes_[f].fail;
        auto it = nodes_[f].next.find(c);
        nodes_[child].fail = it != nodes_[f].next.end() && it->second != child ? it->second : 0;
        nodes_[child].out = std::max(nodes_[child].out, nodes_[nodes_[child].fail].out);
        q.push(child);
      }
    }
  }
  bool Mask(std::u16string& text, char16_t mask) const {
    bool any = false;
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      for (;;) {
        auto it = nodes_[n].next.find(c);
        if (it != nodes_[n].next.end()) {
          n = it->second;
          break;
        }
        if (n == 0) break;
        n = nodes_[n].fail;
      }
      if (const int len = nodes_[n].out) {
        for (int k = 0; k < len; ++k) text[i - k] = mask;
        any = true;
      }
    }
    return any;
  }

 private:
  struct Node {
    std::unordered_map<char16_t, int> next;
    int fail = 0;
    int out = 0;
  };
  std::vector<Node> nodes_;
};

void BM_Filter_RawAhoCorasick(benchmark::State& state) {
  const Corpus& c = GetCorpus();
  const AhoCorasick ac(c.words);
  std::u16string text;
  for (auto _ : bench::Counted(state)) {
    text = c.text;
    benchmark::DoNotOptimize(ac.Mask(text, u'*'));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
}
BENCHMARK(BM_Filter_RawAhoCorasick)->Unit(benchmark::kMillisecond);

const std::string kLine = "[Net] sent message 1203 seq 4711 ack 4710 body 128 bytes to 127.0.0.1:9001";

fs::path BenchFolder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("zq_bench_util_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// One record a call, each written and flushed at once, as the library does.
void BM_Log_FileLogRecord(benchmark::State& state) {
  engine::Application::SetPersistentDataPath(BenchFolder().string());
  util::FileLogDebug::SetIsEditorState(false, true);
  for (auto _ : bench::Counted(state)) util::DebugLog::FileLog(util::FLTEnum::NetLog, kLine);
  state.SetItemsProcessed(state.iterations());
  util::FileLogDebug::Shutdown();
}
BENCHMARK(BM_Log_FileLogRecord);

void BM_Log_RawFwrite(benchmark::State& state) {
  std::FILE* f = std::fopen((BenchFolder() / "raw.log").c_str(), "wb");
  const std::string line = kLine + "\n";
  for (auto _ : bench::Counted(state)) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fflush(f);
  }
  std::fclose(f);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Log_RawFwrite);

}  // namespace

ZQ_BENCH_RATIO(BM_Filter_FastFilterReplace, BM_Filter_RawAhoCorasick);
ZQ_BENCH_RATIO(BM_Log_FileLogRecord, BM_Log_RawFwrite);

int main(int argc, char** argv) {
  const int rc = ::bench::RunWithRatios(argc, argv);
  std::error_code ec;
  fs::remove_all(BenchFolder(), ec);
  return rc;
}
