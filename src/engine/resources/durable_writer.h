#pragma once
// The one background writer of the small files that must survive a crash
// (the preferences, the credential store, the store's orders): the frame
// hands over a copy of a file's whole content and goes on, and a thread of
// its own writes it atomically with the caller's own write (a temporary
// name, fsync, rename), one file after the other in the order they came.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class DurableWriter {
 public:
  // Writes `bytes` as the whole of `file`; false with the reason in `why`.
  using WriteFn = std::function<bool(const std::filesystem::path& file, const std::string& bytes, std::string& why)>;
  // Told on the writer's thread once the write it was handed with (or a
  // newer one of the same file that took its place) has ended.
  using DoneFn = std::function<void(bool ok, const std::string& why)>;
  // Grows with every write handed over; a ticket is done once its write,
  // and every write handed over before it, has ended.
  using Ticket = std::uint64_t;
  using Deadline = std::chrono::steady_clock::time_point;

  static DurableWriter& Get();

  // Hands over a file's content. What is handed over in a frame is written
  // after the frame's end (or at once by a wait below), so that a file saved
  // many times in a frame is written once, with its newest content; a
  // content takes the place of the one before it only while nothing of
  // another file was handed over in between, so that the files reach the
  // disk in the order they were handed over. Starts the thread when it is
  // not running.
  Ticket Write(std::filesystem::path file, std::string bytes, WriteFn write, DoneFn done = {});
  // The newest content handed over for `file` that may not be on the disk
  // yet; none when the file holds what was last handed over (or its write
  // failed and the file holds what it held).
  std::optional<std::string> Latest(const std::filesystem::path& file) const;
  // The ticket of the newest write handed over (0 before any).
  Ticket LastTicket() const;
  bool IsDone(Ticket ticket) const;
  // Writes what waits up to `ticket` now and waits for it.
  void Wait(Ticket ticket);
  // Writes everything handed over; false when `deadline` came first.
  bool Flush(Deadline deadline = Deadline::max());
  // Flushes, then ends the thread (the quit). A write that has not ended by
  // the deadline is named in the log and left to the process's end, which
  // does not wait for it again.
  void Stop(Deadline deadline = Deadline::max());
  // File writes made since the start (a coalesced content counts once).
  std::uint64_t WritesMade() const;

 private:
  DurableWriter() = default;
  struct Item {
    std::filesystem::path file;
    std::string bytes;
    WriteFn write;
    std::vector<DoneFn> done;
    Ticket ticket = 0;
    bool released = false;  // its frame has ended (or someone waits for it)
    bool inFlight = false;
  };
  void Run();
  void ReleaseLocked(Ticket upTo);
  void EnsureThreadLocked();

  mutable std::mutex mu_;
  std::condition_variable wake_;   // the thread: work released, or stop
  std::condition_variable ended_;  // waiters: a write ended
  std::deque<Item> queue_;
  std::unique_ptr<std::thread> thread_;
  Ticket next_ = 0;
  Ticket doneThrough_ = 0;
  std::uint64_t writes_ = 0;
  bool stop_ = false;
  // The newest ticket a stop's deadline gave up on (0: none): the
  // process's end does not wait for it again.
  Ticket abandoned_ = 0;
  // A thread runs Run: the one in thread_, or one a quit's deadline left
  // writing. There is never more than one, so a content is written once.
  bool running_ = false;
  bool hooked_ = false;
};

}  // namespace engine
