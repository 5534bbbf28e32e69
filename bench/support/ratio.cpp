#include "support/ratio.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

namespace {

std::vector<std::pair<std::string, std::string>>& Pairs() {
  static std::vector<std::pair<std::string, std::string>> p;
  return p;
}

// The console's report, keeping each run's time per iteration by name: the
// median of repetitions when there is one, else the single run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const std::string name = r.run_name.str();
      const Times t{r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") median_[name] = t;
      } else {
        single_[name] = t;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (Pairs().empty()) return;
    std::printf("\nratios (client / raw):%44s real    cpu\n", "");
    for (const auto& [client, raw] : Pairs()) {
      const Times c = Time(client), w = Time(raw);
      if (c.real <= 0 || w.real <= 0) continue;  // filtered out of this run
      std::printf("  %-60s %6.2fx %6.2fx  (%s)\n", client.c_str(), c.real / w.real,
                  w.cpu > 0 ? c.cpu / w.cpu : 0.0, raw.c_str());
    }
  }

 private:
  struct Times {
    double real = 0, cpu = 0;
  };
  Times Time(const std::string& name) const {
    if (auto it = median_.find(name); it != median_.end()) return it->second;
    if (auto it = single_.find(name); it != single_.end()) return it->second;
    return {};
  }
  std::map<std::string, Times> median_, single_;
};

// The machine's load, which a figure of a shared machine is read against.
void PrintLoad(const char* when) {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) != 3) return;
  std::printf("load average %s the run: %.2f, %.2f, %.2f on %ld cores\n", when, load[0], load[1], load[2],
              sysconf(_SC_NPROCESSORS_ONLN));
  std::fflush(stdout);
}

}  // namespace

bool AddRatio(const char* client, const char* raw) {
  Pairs().emplace_back(client, raw);
  return true;
}

bool AddRatios(const char* client, const char* raw, std::initializer_list<const char*> args) {
  for (const char* a : args) Pairs().emplace_back(std::string(client) + "/" + a, std::string(raw) + "/" + a);
  return true;
}

int RunWithRatios(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Colours only on a terminal, as the library's own reporter does.
  RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                : benchmark::ConsoleReporter::OO_Tabular);
  PrintLoad("before");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintLoad("after");
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
