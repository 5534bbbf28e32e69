#include "assets/background_write.h"

#include <chrono>
#include <future>
#include <utility>

namespace assets {

void FileWorkOffFrame::Start(std::function<BackgroundWriteResult()> work) {
  job_ = std::async(std::launch::async, std::move(work));
}

bool FileWorkOffFrame::Done() const {
  return job_.valid() && job_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

BackgroundWriteResult FileWorkOffFrame::Take() { return job_.valid() ? job_.get() : BackgroundWriteResult{}; }

engine::Routine RunFileWorkOffFrame(std::function<BackgroundWriteResult()> work,
                                    std::shared_ptr<BackgroundWriteResult> result) {
  // The future lives in the routine's frame: a routine destroyed while the
  // work runs joins it there.
  std::future<BackgroundWriteResult> job = std::async(std::launch::async, std::move(work));
  // Each frame's look waits up to 2 ms for the end: a frame is never held
  // longer, and a run whose frames are not paced by the clock (a fixed step)
  // does not race through thousands of frames while the disk flushes.
  auto done = [&job] { return job.wait_for(std::chrono::milliseconds(2)) == std::future_status::ready; };
  co_await engine::WaitUntil{std::move(done)};
  BackgroundWriteResult r = job.get();
  if (result) *result = std::move(r);
}

engine::Routine WriteFileAtomicOffFrame(std::filesystem::path path, std::string bytes,
                                        std::shared_ptr<BackgroundWriteResult> result, FileAccess access) {
  auto write = [path = std::move(path), bytes = std::move(bytes), access] {
    BackgroundWriteResult r;
    r.ok = TryWriteFileAtomic(path, bytes, r.why, access);
    return r;
  };
  engine::Routine run = RunFileWorkOffFrame(std::move(write), std::move(result));
  co_await run;
}

}  // namespace assets
