#include "support/ratio.h"

#include <unistd.h>

#include <cstdio>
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
      const double t = r.GetAdjustedRealTime();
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
    std::printf("\nratios (client / raw, real time):\n");
    for (const auto& [client, raw] : Pairs()) {
      const double c = Time(client), w = Time(raw);
      if (c <= 0 || w <= 0) continue;  // filtered out of this run
      std::printf("  %-52s %6.2fx  (%s)\n", client.c_str(), c / w, raw.c_str());
    }
  }

 private:
  double Time(const std::string& name) const {
    if (auto it = median_.find(name); it != median_.end()) return it->second;
    if (auto it = single_.find(name); it != single_.end()) return it->second;
    return 0;
  }
  std::map<std::string, double> median_, single_;
};

}  // namespace

bool AddRatio(const char* client, const char* raw) {
  Pairs().emplace_back(client, raw);
  return true;
}

int RunWithRatios(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Colours only on a terminal, as the library's own reporter does.
  RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
