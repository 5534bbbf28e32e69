#include "assets/background_write.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <utility>

#include "engine/core/debug.h"
#include "util/files.h"

namespace assets {

namespace {

// How long a frame's look waits for file work under way: a frame is never
// held longer, and a run whose frames are not paced by the clock (a fixed
// step) does not race through thousands of frames while the disk flushes.
constexpr std::chrono::milliseconds kFrameLookWait{2};

// The file work off the frame that has not ended yet. Never destroyed: a
// work's thread may end after the process's statics are gone.
struct WorkUnderWay {
  std::mutex mu;
  std::condition_variable ended;
  int count = 0;
};
WorkUnderWay& UnderWay() {
  static auto* w = new WorkUnderWay();
  return *w;
}

void WorkEnded() {
  WorkUnderWay& w = UnderWay();
  std::lock_guard<std::mutex> lock(w.mu);
  --w.count;
  w.ended.notify_all();
}

// `work` started on a thread of its own, counted as under way from now
// until it has ended, however it ends.
std::future<BackgroundWriteResult> StartCounted(std::function<BackgroundWriteResult()> work) {
  {
    std::lock_guard<std::mutex> lock(UnderWay().mu);
    ++UnderWay().count;
  }
  try {
    return std::async(std::launch::async, [work = std::move(work)] {
      struct Ends {
        ~Ends() { WorkEnded(); }
      } ends;
      return work();
    });
  } catch (...) {
    WorkEnded();  // no thread: nothing is under way
    throw;
  }
}

}  // namespace

bool WaitForFileWorkOffFrame(std::chrono::steady_clock::time_point deadline) {
  WorkUnderWay& w = UnderWay();
  std::unique_lock<std::mutex> lock(w.mu);
  return w.ended.wait_until(lock, deadline, [&w] { return w.count == 0; });
}

void FileWorkOffFrame::Start(std::function<BackgroundWriteResult()> work) {
  job_ = StartCounted(std::move(work));
}

bool FileWorkOffFrame::Done() const {
  return job_.valid() && job_.wait_for(kFrameLookWait) == std::future_status::ready;
}

BackgroundWriteResult FileWorkOffFrame::Take() { return job_.valid() ? job_.get() : BackgroundWriteResult{}; }

engine::Routine RunFileWorkOffFrame(std::function<BackgroundWriteResult()> work,
                                    std::shared_ptr<BackgroundWriteResult> result) {
  // The future lives in the routine's frame: a routine destroyed while the
  // work runs joins it there.
  std::future<BackgroundWriteResult> job = StartCounted(std::move(work));
  // Each frame's look waits a while for the end.
  auto done = [&job] { return job.wait_for(kFrameLookWait) == std::future_status::ready; };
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

engine::DurableWriter::Ticket WriteFileAtomicLater(std::filesystem::path path, std::string bytes, FileAccess access,
                                                   std::function<void(const std::string& why)> failed) {
  return engine::DurableWriter::Get().Write(
      std::move(path), std::move(bytes),
      [access](const std::filesystem::path& file, const std::string& content, std::string& why) {
        return TryWriteFileAtomic(file, content, why, access);
      },
      [failed = std::move(failed)](bool ok, const std::string& why) {
        if (ok) return;
        engine::Debug::LogError("[WriteFile]" + why);
        if (failed) failed(why);
      });
}

bool WriteFileAtomicThroughWriter(std::filesystem::path path, std::string bytes, FileAccess access,
                                  std::function<void(const std::string& why)> failed) {
  auto ok = std::make_shared<std::atomic<bool>>(true);
  const auto ticket = WriteFileAtomicLater(std::move(path), std::move(bytes), access,
                                           [ok, failed = std::move(failed)](const std::string& why) {
                                             ok->store(false);
                                             if (failed) failed(why);
                                           });
  engine::DurableWriter::Get().Wait(ticket);
  return ok->load();
}

std::optional<std::string> ReadLatestFileBytes(const std::filesystem::path& path, std::uint64_t maxBytes,
                                               std::string& why, bool* tooLarge) {
  if (tooLarge) *tooLarge = false;
  if (auto pending = engine::DurableWriter::Get().Latest(path)) return pending;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  return util::ReadFileWithin(path, maxBytes, why, tooLarge);
}

}  // namespace assets
