#pragma once
// Frame times of a measured loop, kept in storage made before it, reported
// as the mean and the 99th percentile of a frame in nanoseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench_support {

class FrameTimes {
 public:
  FrameTimes() { ns_.reserve(1 << 20); }
  template <class Fn>
  void Time(Fn&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const auto t1 = std::chrono::steady_clock::now();
    if (ns_.size() < ns_.capacity()) ns_.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
  }
  void Report(benchmark::State& state) {
    if (ns_.empty()) return;
    double sum = 0.0;
    for (double v : ns_) sum += v;
    std::sort(ns_.begin(), ns_.end());
    state.counters["mean_ns"] = sum / static_cast<double>(ns_.size());
    state.counters["p99_ns"] = ns_[std::min(ns_.size() - 1, ns_.size() * 99 / 100)];
  }

 private:
  std::vector<double> ns_;
};

}  // namespace bench_support
