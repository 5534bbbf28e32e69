#pragma once
// An atomic file write whose flushes run off the frame: the file is written
// to a temporary name, flushed, renamed over the target and its folder
// flushed on a thread of its own, while the routine that asked for it waits
// in the frames. The routine goes on only once the file is durable (or the
// write failed), so whatever it records next never comes before the file it
// stands on.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "assets/file_util.h"
#include "engine/core/routine.h"
#include "engine/resources/durable_writer.h"

namespace assets {

// What a write ended with: ok, or the reason it failed.
struct BackgroundWriteResult {
  bool ok = false;
  std::string why;
};

// File work on a thread of its own for a caller that is not a routine (a
// frame's step looks at it): Done never waits. Destroying it, or starting
// the next work, waits for the work under way.
class FileWorkOffFrame {
 public:
  void Start(std::function<BackgroundWriteResult()> work);
  // Work was started and its result not taken yet.
  bool Started() const { return job_.valid(); }
  // Started and ended: Take gives its result. A look at work under way waits
  // up to 2 ms for its end, as a frame's look of RunFileWorkOffFrame does.
  bool Done() const;
  BackgroundWriteResult Take();

 private:
  std::future<BackgroundWriteResult> job_;
};

// Runs `work` (file-system work only: it touches nothing the frame uses) on
// a thread of its own; the routine ends in the first frame after it ended,
// with `result` filled from what it returned. Stopping the routine early
// waits for the work under way.
engine::Routine RunFileWorkOffFrame(std::function<BackgroundWriteResult()> work,
                                    std::shared_ptr<BackgroundWriteResult> result);
// Writes `bytes` as the whole file at `path` as TryWriteFileAtomic does, on a
// thread of its own; the routine ends in the first frame after the write
// ended, with `result` filled. Each frame waits up to 2 ms for it. Stopping the routine early waits for the write
// under way (it is never left half-done under the target's name).
engine::Routine WriteFileAtomicOffFrame(std::filesystem::path path, std::string bytes,
                                        std::shared_ptr<BackgroundWriteResult> result,
                                        FileAccess access = FileAccess::Default);

// Waits until the file work started off the frame (by FileWorkOffFrame,
// RunFileWorkOffFrame and WriteFileAtomicOffFrame) has ended, at most until
// `deadline`: true when none is left. The process's end calls it, so that no
// write is cut off half-done with its temporary file left beside its target.
bool WaitForFileWorkOffFrame(std::chrono::steady_clock::time_point deadline);

// Hands `bytes` to the engine's background writer as the whole file at
// `path`, written there as TryWriteFileAtomic writes it; the caller goes on
// at once. A failure is logged as WriteFileAtomic logs it, then told to
// `failed` on the writer's thread.
engine::DurableWriter::Ticket WriteFileAtomicLater(std::filesystem::path path, std::string bytes,
                                                   FileAccess access = FileAccess::Default,
                                                   std::function<void(const std::string& why)> failed = {});
// The same, waiting until the file is on the disk: false (logged) when the
// write failed.
bool WriteFileAtomicThroughWriter(std::filesystem::path path, std::string bytes,
                                  FileAccess access = FileAccess::Default,
                                  std::function<void(const std::string& why)> failed = {});
// The newest content handed to the writer for `path`, else the file's when
// it holds at most `maxBytes` (read as util::ReadFileWithin reads it, no
// further than the bound). None when there is neither, or the file cannot
// be read or is larger, with the reason in `why` (and `*tooLarge` set for a
// larger one, when given).
std::optional<std::string> ReadLatestFileBytes(const std::filesystem::path& path, std::uint64_t maxBytes,
                                               std::string& why, bool* tooLarge = nullptr);

}  // namespace assets
