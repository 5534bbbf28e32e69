// Data-table parsing, row lookups and the language service's full load,
// each beside the bare JSON parse of the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/json_manager.h"
#include "config/language_service.h"
#include "config/sources.h"
#include "engine/core/debug.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

// Inputs are built as JSON text in memory from fixed seeds or plain counters, so paired benchmarks
// work on equal data and no file is read. The builders keep their text in function statics, and
// the benchmarks fetch it before their timed loops. Each loop then parses, looks up or loads, and
// feeds a sum or result to the benchmark library so the work is not optimised away. The language
// benchmark also installs a process-wide config reader and clears it afterwards. Main silences the
// log before anything runs.
constexpr int kRows = 10000;
constexpr int kCols = 20;

// A column-wise table of kRows rows: the id column and 19 others of ints,
// doubles, texts, booleans and small arrays.
const std::string& TableBytes() {
  // Built on the first call only. Later callers get a reference to the same string, which lives
  // until the program exits.
  static const std::string bytes = [] {
    std::mt19937 rng(7);
    std::string s = "{\"id\":[";
    // The ids run without gaps from 100000 to 109999, so id 100007 sits in row 7. The lookup
    // benchmarks draw their ids from this range and rely on each one being found.
    for (int r = 0; r < kRows; ++r) s += (r ? "," : "") + std::to_string(100000 + r);
    s += "]";
    for (int c = 1; c < kCols; ++c) {
      s += ",\"col" + std::to_string(c) + "\":[";
      for (int r = 0; r < kRows; ++r) {
        if (r) s += ',';
        // The column number picks the cell type: col5, col10 and col15 hold ints, col1 doubles,
        // col2 texts, col3 booleans and col4 two-element arrays. The lookups read col5 as an int,
        // so a new order of cases must keep it one.
        switch (c % 5) {
          case 0: s += std::to_string(rng() % 100000); break;
          case 1: s += std::to_string((rng() % 100000) / 7.0); break;
          case 2: s += "\"text_" + std::to_string(rng() % 100000) + "_value\""; break;
          case 3: s += (rng() & 1) ? "true" : "false"; break;
          default: s += "[" + std::to_string(rng() % 10) + "," + std::to_string(rng() % 10) + "]"; break;
        }
      }
      s += "]";
    }
    s += "}";
    return s;
  }();
  return bytes;
}

void BM_BareParse_Table(benchmark::State& state) {
  const std::string& bytes = TableBytes();
  for (auto _ : bench::Counted(state)) {
    // The parsed value goes out of scope in each iteration, so the time covers freeing the tree as
    // well as building it.
    auto j = nlohmann::json::parse(bytes);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareParse_Table)->Unit(benchmark::kMillisecond);

void BM_Parse2Table(benchmark::State& state) {
  const std::string& bytes = TableBytes();
  for (auto _ : bench::Counted(state)) {
    auto t = config::JsonManager::Parse2Table(bytes);
    benchmark::DoNotOptimize(t);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Parse2Table)->Unit(benchmark::kMillisecond);

void BM_ParseConfigRows(benchmark::State& state) {
  // The parser takes shared ownership of the text, so the copy into a shared string is made once
  // here, outside the timing.
  const auto bytes = std::make_shared<const std::string>(TableBytes());
  // One pass over the ids adds 1,049,995,000, which would overflow a 32-bit sum in the third
  // iteration.
  std::int64_t sum = 0;
  for (auto _ : bench::Counted(state)) {
    for (config::ConfigRow& row : config::JsonManager::ParseConfigRows(bytes)) sum += row.GetInt("id");
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes->size()));
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseConfigRows)->Unit(benchmark::kMillisecond);

// 10,000 lookups by id through the shared row, reading two cells each.
void BM_UseRow_10k(benchmark::State& state) {
  auto table = config::JsonManager::Parse2Table(TableBytes());
  std::mt19937 rng(11);
  std::vector<std::int32_t> ids(10000);
  // The seed and the formula match those of BM_RawIndexedLookup_10k, so both sides of the ratio
  // look up the same ids in the same order. The row pointer below is used without a null check,
  // which holds because the remainder keeps each id inside the table.
  for (auto& id : ids) id = 100000 + static_cast<std::int32_t>(rng() % kRows);
  table->UseRow(ids[0]);  // the shared row reaches its size once
  std::int64_t sum = 0;
  for (auto _ : bench::Counted(state)) {
    for (std::int32_t id : ids) {
      config::ConfigRow* row = table->UseRow(id);
      sum += row->GetInt("col5") + row->GetInt("id");
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["lookups/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 10000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UseRow_10k)->Unit(benchmark::kMillisecond);

// The same work on the bare parse: a hash map from id to row built once;
// per lookup the row's 20 (name, cell) pairs gathered into a reused list,
// then the two cells found by name in it and read.
void BM_RawIndexedLookup_10k(benchmark::State& state) {
  const auto j = nlohmann::json::parse(TableBytes());
  // The list points at the column arrays inside the parsed document, so that document must outlive
  // it and stay unchanged.
  std::vector<std::pair<std::string, const nlohmann::json*>> columns;
  for (const auto& [name, col] : j.items()) columns.emplace_back(name, &col);
  const auto& idCol = j["id"];
  std::unordered_map<std::int32_t, std::int32_t> rowOf;
  for (std::size_t r = 0; r < idCol.size(); ++r) rowOf[idCol[r].get<std::int32_t>()] = static_cast<std::int32_t>(r);
  std::mt19937 rng(11);
  std::vector<std::int32_t> ids(10000);
  for (auto& id : ids) id = 100000 + static_cast<std::int32_t>(rng() % kRows);
  std::vector<std::pair<const std::string*, const nlohmann::json*>> row;
  row.reserve(columns.size());
  // The scan is linear in the order of the JSON object's keys, which are sorted as text: col1,
  // col10 to col19, col2 and so on, with id last. Finding col5 takes 15 comparisons and id takes
  // 20, so one lookup costs 35.
  auto cell = [&row](std::string_view name) -> const nlohmann::json& {
    for (const auto& [n, v] : row)
      if (*n == name) return *v;
    // The function returns a reference, so a missing name needs an object that outlives the call.
    // Reading that null as an int would throw, but both names asked for here exist.
    static const nlohmann::json none;
    return none;
  };
  std::int64_t sum = 0;
  for (auto _ : bench::Counted(state)) {
    for (std::int32_t id : ids) {
      const auto r = static_cast<std::size_t>(rowOf.find(id)->second);
      // Clearing keeps the reserved capacity, so refilling the 20 pairs does not allocate.
      row.clear();
      for (const auto& [name, col] : columns) row.emplace_back(&name, &(*col)[r]);
      sum += cell("col5").get<std::int32_t>() + cell("id").get<std::int32_t>();
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["lookups/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 10000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawIndexedLookup_10k)->Unit(benchmark::kMillisecond);

// One IndexOf on tables of N rows (ids in a shuffled order), looking up ids
// spread over the table: how a lookup grows with the table.
void BM_IndexOf(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::vector<int> order(static_cast<std::size_t>(rows));
  // Ids are 3, 10, 17 and so on, spaced by 7, so an id is not its own row number. With 10 rows the
  // largest is 66.
  for (int r = 0; r < rows; ++r) order[static_cast<std::size_t>(r)] = 7 * r + 3;
  std::mt19937 rng(5);
  std::shuffle(order.begin(), order.end(), rng);
  std::string bytes = "{\"id\":[";
  for (int r = 0; r < rows; ++r) bytes += (r ? "," : "") + std::to_string(order[static_cast<std::size_t>(r)]);
  bytes += "]}";
  auto table = config::JsonManager::Parse2Table(bytes);
  std::vector<std::int32_t> ids(256);
  // The same formula with a remainder below the row count yields only ids that are in the table,
  // so misses are not measured. Ids may repeat, and with 10 rows they must.
  for (auto& id : ids) id = 7 * static_cast<std::int32_t>(rng() % static_cast<unsigned>(rows)) + 3;
  // One lookup before the loop keeps any work done only on a first call out of the timing.
  table->IndexOf(ids[0]);
  std::size_t k = 0;
  std::int64_t sum = 0;
  // The mask wraps the counter from 255 back to 0. It works because the list holds 256 ids, a
  // power of two, so the size and the mask must change together.
  for (auto _ : bench::Counted(state)) sum += table->IndexOf(ids[k++ & 255]);
  benchmark::DoNotOptimize(sum);
  state.counters["rows"] = rows;
}
BENCHMARK(BM_IndexOf)->Arg(10)->Arg(1000)->Arg(10000);

// Nine text tables of about 50,000 texts in all, served from memory.
const std::vector<std::pair<std::string, std::string>>& TextFiles() {
  static const std::vector<std::pair<std::string, std::string>> files = [] {
    const char* names[] = {"StringConfig_Hint", "StringConfig_Interface", "StringConfig_Dialogue",
                           "StringConfig_Task", "StringConfig_Item",      "StringConfig_Unit",
                           "StringConfig_Skill", "StringConfig_Activity", "StringConfig_Name"};
    std::vector<std::pair<std::string, std::string>> out;
    // Integer division gives 5555, plus one makes 5556 texts per file and 50,004 over the nine.
    const int per = 50000 / 9 + 1;
    for (const char* n : names) {
      // Both columns grow in one loop as separate strings. The second begins by closing the id
      // array, so joining them gives one object with an id list and a string list of equal length.
      std::string ids = "{\"id\":[", texts = "],\"string\":[";
      for (int i = 0; i < per; ++i) {
        if (i) ids += ',', texts += ',';
        ids += std::to_string(i + 1);
        texts += "\"这是第" + std::to_string(i + 1) + "条文本 text number " + std::to_string(i + 1) + " {0}\"";
      }
      // The stored name carries the string/ prefix because the reader in
      // BM_LanguageService_FullLoad compares whole names.
      out.emplace_back(std::string("string/") + n, ids + texts + "]}");
    }
    return out;
  }();
  return files;
}

void BM_BareParse_LanguageFiles(benchmark::State& state) {
  std::int64_t bytes = 0;
  for (const auto& f : TextFiles()) bytes += static_cast<std::int64_t>(f.second.size());
  for (auto _ : bench::Counted(state)) {
    for (const auto& f : TextFiles()) {
      auto j = nlohmann::json::parse(f.second);
      benchmark::DoNotOptimize(j);
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_BareParse_LanguageFiles)->Unit(benchmark::kMillisecond);

void BM_LanguageService_FullLoad(benchmark::State& state) {
  // The reader returns a copy of the file text, so the service's time includes that copy, while
  // the bare parse reads the stored text in place. Names outside the list yield no value.
  config::ConfigSources::SetConfigReader([](std::string_view name) -> std::optional<std::string> {
    for (const auto& f : TextFiles())
      if (f.first == name) return f.second;
    return std::nullopt;
  });
  std::int64_t bytes = 0;
  for (const auto& f : TextFiles()) bytes += static_cast<std::int64_t>(f.second.size());
  std::size_t texts = 0;
  for (auto _ : bench::Counted(state)) {
    // A new service in each iteration means no load can reuse tables held by the previous object.
    config::LanguageService service;
    // Reset per iteration, so the counter reports the texts of one load and not a running total.
    texts = 0;
    for (const auto& [type, table] : service.StringsByFile()) texts += table.size();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["texts"] = static_cast<double>(texts);
  // The reader is global state, so it is replaced with an empty one before other benchmarks run.
  config::ConfigSources::SetConfigReader({});
}
BENCHMARK(BM_LanguageService_FullLoad)->Unit(benchmark::kMillisecond);

}  // namespace

// Each pair names the measured benchmark first and its baseline second. The names must match the
// registered functions, and both sides must keep the same input for the ratio to mean anything.
ZQ_BENCH_RATIO(BM_Parse2Table, BM_BareParse_Table);
ZQ_BENCH_RATIO(BM_UseRow_10k, BM_RawIndexedLookup_10k);
ZQ_BENCH_RATIO(BM_LanguageService_FullLoad, BM_BareParse_LanguageFiles);

// Written out by hand because the log sink has to be in place before the benchmarks start.
int main(int argc, char** argv) {
  // The language service logs its missing review table and so on; keep the
  // console quiet while measuring.
  engine::Debug::SetSink([](engine::LogType, std::string_view) {});
  return bench::RunWithRatios(argc, argv);
}
