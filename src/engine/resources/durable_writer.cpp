#include "engine/resources/durable_writer.h"

#include <pthread.h>

#include <new>
#include <utility>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"

namespace engine {

DurableWriter& DurableWriter::Get() {
  // Never destroyed: a thread left writing at the quit's deadline may still
  // wait on it while the process ends. The guard below lands what is left
  // at a plain exit (a tool, a test binary).
  static DurableWriter& w = *new DurableWriter;
  static struct ExitGuard {
    ~ExitGuard() {
      DurableWriter& writer = Get();
      bool givenUp = false;
      {
        // What a quit gave up on and named is left to the process's end: a
        // write that never ends (a disk that stopped answering) must not
        // hold the exit for ever.
        std::lock_guard<std::mutex> lock(writer.mu_);
        givenUp = writer.abandoned_ > writer.doneThrough_ && !writer.queue_.empty();
      }
      writer.Stop(givenUp ? std::chrono::steady_clock::now() : Deadline::max());
    }
  } exitGuard;
  static const bool forks = [] {
    // A child of fork has no writer thread: it starts its own, with the
    // queue as the parent left it (a content in flight is written again).
    ::pthread_atfork([] { Get().mu_.lock(); }, [] { Get().mu_.unlock(); },
                     [] {
                       DurableWriter& c = Get();
                       (void)c.thread_.release();  // the parent's thread is not the child's to join
                       c.running_ = false;
                       // The conditions still count the parent's waiting thread:
                       // a signal would wait for it for ever. Fresh ones, the old
                       // ones left as they are.
                       new (&c.wake_) std::condition_variable;
                       new (&c.ended_) std::condition_variable;
                       for (Item& item : c.queue_) item.inFlight = false;
                       c.mu_.unlock();
                     });
    return true;
  }();
  (void)forks;
  return w;
}

void DurableWriter::EnsureThreadLocked() {
  stop_ = false;
  // A thread that a quit's deadline left writing goes on with the queue:
  // a second one would take the content it is writing too.
  if (running_) return;
  running_ = true;
  thread_ = std::make_unique<std::thread>([this] { Run(); });
}

DurableWriter::Ticket DurableWriter::Write(std::filesystem::path file, std::string bytes, WriteFn write,
                                           DoneFn done) {
  bool hook = false;
  Ticket ticket = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ticket = ++next_;
    if (!queue_.empty() && !queue_.back().inFlight && queue_.back().file == file) {
      Item& tail = queue_.back();
      tail.bytes = std::move(bytes);
      tail.write = std::move(write);
      if (done) tail.done.push_back(std::move(done));
      tail.ticket = ticket;
      tail.released = false;
    } else {
      Item item;
      item.file = std::move(file);
      item.bytes = std::move(bytes);
      item.write = std::move(write);
      if (done) item.done.push_back(std::move(done));
      item.ticket = ticket;
      queue_.push_back(std::move(item));
    }
    EnsureThreadLocked();
    hook = !hooked_;
    hooked_ = true;
  }
  if (hook) {
    // The frame's writes go once the frame has made its last change.
    Engine::Get().AddFrameHook(FramePhase::EndOfFrame, [this] {
      std::lock_guard<std::mutex> lock(mu_);
      if (queue_.empty()) return;
      ReleaseLocked(next_);
      wake_.notify_one();
    });
  }
  return ticket;
}

void DurableWriter::ReleaseLocked(Ticket upTo) {
  // A ticket whose content a newer one replaced is done with the newer one.
  for (Item& item : queue_) {
    item.released = true;
    if (item.ticket >= upTo) break;
  }
}

std::optional<std::string> DurableWriter::Latest(const std::filesystem::path& file) const {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto it = queue_.rbegin(); it != queue_.rend(); ++it)
    if (it->file == file) return it->bytes;
  return std::nullopt;
}

DurableWriter::Ticket DurableWriter::LastTicket() const {
  std::lock_guard<std::mutex> lock(mu_);
  return next_;
}

bool DurableWriter::IsDone(Ticket ticket) const {
  std::lock_guard<std::mutex> lock(mu_);
  return ticket <= doneThrough_ || queue_.empty();
}

void DurableWriter::Wait(Ticket ticket) {
  std::unique_lock<std::mutex> lock(mu_);
  if (ticket <= doneThrough_ || queue_.empty()) return;
  ReleaseLocked(ticket);
  EnsureThreadLocked();
  wake_.notify_one();
  ended_.wait(lock, [&] { return ticket <= doneThrough_ || queue_.empty(); });
}

bool DurableWriter::Flush(Deadline deadline) {
  std::unique_lock<std::mutex> lock(mu_);
  if (queue_.empty()) return true;
  ReleaseLocked(next_);
  EnsureThreadLocked();
  wake_.notify_one();
  return ended_.wait_until(lock, deadline, [&] { return queue_.empty(); });
}

void DurableWriter::Stop(Deadline deadline) {
  const bool flushed = Flush(deadline);
  std::unique_lock<std::mutex> lock(mu_);
  if (!thread_) {
    // One left writing by an earlier quit ends once nothing is left.
    if (running_) {
      stop_ = true;
      wake_.notify_one();
    }
    return;
  }
  stop_ = true;
  wake_.notify_one();
  if (!flushed) {
    // The process ends without it: a file keeps its last complete content.
    const std::string first = queue_.empty() ? std::string() : queue_.front().file.string();
    const std::size_t left = queue_.size();
    abandoned_ = next_;
    thread_->detach();
    thread_.reset();
    lock.unlock();
    Debug::LogError("DurableWriter: " + std::to_string(left) + " file writes not ended at the quit's deadline, " +
                    "the first of " + first);
    return;
  }
  std::unique_ptr<std::thread> t = std::move(thread_);
  lock.unlock();
  t->join();
}

std::uint64_t DurableWriter::WritesMade() const {
  std::lock_guard<std::mutex> lock(mu_);
  return writes_;
}

void DurableWriter::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    wake_.wait(lock, [&] { return (!queue_.empty() && queue_.front().released) || (stop_ && queue_.empty()); });
    if (queue_.empty()) {  // stopped with nothing left
      running_ = false;
      return;
    }
    Item& item = queue_.front();
    item.inFlight = true;
    // The item stays first and unchanged while it is written: a newer
    // content of its file goes behind it, and Latest still finds it.
    lock.unlock();
    std::string why;
    const bool ok = item.write(item.file, item.bytes, why);
    for (const DoneFn& done : item.done) done(ok, why);
    lock.lock();
    doneThrough_ = item.ticket;
    ++writes_;
    queue_.pop_front();
    ended_.notify_all();
  }
}

namespace {
// Every write handed over lands before a test's files go.
[[maybe_unused]] const ResetRegistration kReset{"engine::DurableWriter", reset_rank::kEngine,
                                                [] { DurableWriter::Get().Flush(); }};
}  // namespace

}  // namespace engine
