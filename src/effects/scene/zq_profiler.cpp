#include "effects/scene/zq_profiler.h"

#include <cstdint>

#include "engine/core/profiler.h"
#include "engine/core/time.h"

namespace effects {

namespace {
constexpr double kMegabyte = 1048576.0;
// The whole count: a heap past 4 GB read as 32 bits would show what is left
// over 4 GB alone.
float Megabytes(std::int64_t bytes) { return static_cast<float>(static_cast<double>(bytes) / kMegabyte); }
}  // namespace

float ZQProfiler::TotalUsedMemory() { return Megabytes(engine::Profiler::GetTotalAllocatedMemoryLong()); }
float ZQProfiler::TotalAllocMemory() { return Megabytes(engine::Profiler::GetTotalReservedMemoryLong()); }
float ZQProfiler::ManagedUsedMemory() { return Megabytes(engine::Profiler::GetMonoUsedSizeLong()); }
float ZQProfiler::ManagedAllocMemory() { return Megabytes(engine::Profiler::GetMonoHeapSizeLong()); }

void ZQProfiler::OnEnable() { engine::Profiler::set_enabled(true); }
void ZQProfiler::OnDisable() { engine::Profiler::set_enabled(false); }
void ZQProfiler::Update() { Step(engine::Time::unscaledDeltaTime()); }

void ZQProfiler::Step(float dt) {
  // An interval of no number counts nothing: each frame gives its own rate,
  // so that no sum takes it in and stays no number once it is set right.
  if (!(dt <= RefreshInterval)) {
    fps_ = 1.0f / dt;
  } else {
    ++frames_;
    elapsed_ += dt;
    if (elapsed_ < RefreshInterval) return;
    fps_ = static_cast<float>(frames_) / elapsed_;
    frames_ = 0;
    elapsed_ -= RefreshInterval;
    // What is left of a longer interval that a script has just shortened is
    // no part of the next one: counted down an interval a frame, it would
    // refresh at every frame with a rate of a fraction of a frame a second.
    if (!(elapsed_ < RefreshInterval)) elapsed_ = 0.0f;
  }
  if (RefreshAction) RefreshAction();
}

}  // namespace effects
