#include "engine/resources/picture_decoder.h"

#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/render/texture2d.h"

namespace engine {
namespace {

struct Job {
  std::filesystem::path file;  // empty: nothing to decode
  std::string name;
  PictureDecoder::Done done;
  std::uint64_t generation = 0;
  std::optional<DecodedPicture> picture;
  std::string error;
  std::thread::id decodedOn;
};

struct DecoderState {
  std::mutex mu;
  std::condition_variable wake;
  std::deque<Job> queued;      // waiting for the worker
  std::deque<Job> decoded;     // waiting for a frame to hand them on
  std::vector<Job> handing;    // the frame's, taken out of `decoded`
  std::uint64_t generation = 0;
  int pending = 0;
  bool working = false;        // the worker holds a job out of `queued`
  bool stop = false;
  std::thread worker;
  int hook = 0;

  ~DecoderState() {
    {
      std::lock_guard<std::mutex> lock(mu);
      stop = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mu);
    for (;;) {
      wake.wait(lock, [this] { return stop || !queued.empty(); });
      if (stop) return;
      Job job = std::move(queued.front());
      queued.pop_front();
      working = true;
      lock.unlock();
      if (!job.file.empty()) {
        // A file that cannot be read gives no picture and no error, as a
        // load on the frame does.
        if (std::ifstream in(job.file, std::ios::binary); in) {
          const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
          job.picture = Texture2D::DecodePNGPixels(bytes.data(), bytes.size(), &job.error);
          job.decodedOn = std::this_thread::get_id();
        }
      }
      lock.lock();
      working = false;
      decoded.push_back(std::move(job));
    }
  }
};

DecoderState& D() {
  static DecoderState d;
  return d;
}

// At the start of each frame: the textures made, the callers told, in the
// order they asked.
void HandOn() {
  DecoderState& d = D();
  std::uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(d.mu);
    if (d.decoded.empty()) return;
    for (Job& j : d.decoded) d.handing.push_back(std::move(j));
    d.decoded.clear();
    generation = d.generation;
  }
  // Taken out first: a callback may queue another picture.
  std::vector<Job> jobs = std::move(d.handing);
  d.handing.clear();
  for (Job& j : jobs) {
    if (j.generation != generation) continue;
    {
      std::lock_guard<std::mutex> lock(d.mu);
      --d.pending;
    }
    PictureDecoder::Result r;
    if (j.picture) r.texture = std::make_shared<Texture2D>(std::move(*j.picture), std::move(j.name));
    r.error = std::move(j.error);
    r.decodedOn = j.decodedOn;
    if (j.done) j.done(r);
  }
}

void Queue(Job job) {
  DecoderState& d = D();
  if (!d.hook) d.hook = Engine::Get().AddFrameHook(FramePhase::BeforeUpdate, HandOn);
  {
    std::lock_guard<std::mutex> lock(d.mu);
    job.generation = d.generation;
    ++d.pending;
    if (job.file.empty()) {
      // Nothing to decode: it waits only for the pictures asked for before
      // it, the one the worker is on among them.
      if (d.queued.empty() && !d.working) {
        d.decoded.push_back(std::move(job));
        return;
      }
    }
    d.queued.push_back(std::move(job));
    if (!d.worker.joinable()) d.worker = std::thread([&d] { d.Work(); });
  }
  d.wake.notify_one();
}

}  // namespace

void PictureDecoder::DecodeFile(std::filesystem::path file, std::string name, Done done) {
  Job job;
  job.file = std::move(file);
  job.name = std::move(name);
  job.done = std::move(done);
  Queue(std::move(job));
}

void PictureDecoder::Later(Done done) {
  Job job;
  job.done = std::move(done);
  Queue(std::move(job));
}

int PictureDecoder::pending() {
  DecoderState& d = D();
  std::lock_guard<std::mutex> lock(d.mu);
  return d.pending;
}

namespace {
// What a world asked for goes with it; the worker finishes the picture it
// is on and drops it.
[[maybe_unused]] const ResetRegistration kReset{"engine::PictureDecoder", reset_rank::kEngine + 3, [] {
  DecoderState& d = D();
  std::lock_guard<std::mutex> lock(d.mu);
  ++d.generation;
  d.queued.clear();
  d.decoded.clear();
  d.pending = 0;
}};
}  // namespace

}  // namespace engine
