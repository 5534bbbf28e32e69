#pragma once
// The process's audio output on OpenAL Soft, opened on first use. The
// client asks for the output device when it runs in real time; without one
// (and always in tests and fixed-step runs) the mix goes to OpenAL Soft's
// loopback device, which renders it on the frame clock: each frame renders
// exactly the frame's time, so the output follows --dt and is the same on
// every run. What the loopback renders can be kept for reading (tests) and
// written to a WAV file (--audio-wav) for a person to listen to.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class AudioDevice {
 public:
  static constexpr int kFrequency = 48000;
  static constexpr int kChannels = 2;
  // The most one frame's mix renders (seconds): a frame longer than that
  // (a device asleep, the clock set forward) sounds its first minute only.
  static constexpr int kMostSecondsPerRender = 60;

  // Whether the next open tries the output device first (default: the
  // loopback device only). Has no effect once the device is open.
  static void PreferOutputDevice(bool on);
  // The device, opened on first use (the output device, or the loopback one
  // with one log line when none opens); never fails.
  static AudioDevice& Get();
  static bool IsOpen();

  bool loopback() const { return loopback_; }
  // What OpenAL calls the opened device.
  const std::string& name() const { return name_; }

  // Loopback: renders `seconds` more of the mix, in whole frames (the part
  // of a frame left over is rendered with the next call). Nothing on the
  // output device, which mixes in real time by itself.
  void Render(double seconds);
  std::int64_t renderedFrames() const { return renderedFrames_; }

  // Keeps the rendered frames (interleaved left/right floats) until cleared.
  void SetCapture(bool on);
  const std::vector<float>& captured() const { return captured_; }
  void ClearCaptured() { captured_.clear(); }

  // Writes every frame rendered from now on to a 16-bit stereo WAV file,
  // which CloseWav completes (its header counts what it holds meanwhile, up
  // to the last second). False with the reason when it cannot be made.
  // A write that fails (a full disk), or a file that would pass the 4 GiB
  // a WAV file holds, logs one error naming the file and why, completes the
  // file with what it holds, and writes no more.
  bool OpenWav(const std::string& path, std::string& error);
  void CloseWav();
  bool writingWav() const { return wav_ != nullptr; }
  // Why the file could not be written to its end ("" while it could).
  const std::string& wavFailure() const { return wavFailure_; }

  // A mixer voice; 0 when OpenAL has none left (the sound stays silent).
  unsigned NewSource();
  void FreeSource(unsigned source);
  // The number of mixer voices in use.
  int sourcesInUse() const { return sourcesInUse_; }

  // True once the process is shutting the device down: the AL objects that
  // are still alive are left to it.
  static bool Closed();

 private:
  AudioDevice();
  void OpenLoopback();
  void FailWav(const std::string& why);

  void* device_ = nullptr;
  void* context_ = nullptr;
  bool loopback_ = true;
  std::string name_;
  bool capture_ = false;
  std::vector<float> captured_;
  std::vector<float> block_;
  double pending_ = 0.0;
  std::int64_t renderedFrames_ = 0;
  void* wav_ = nullptr;
  std::string wavPath_;
  std::int64_t wavFrames_ = 0;
  std::int64_t wavCounted_ = 0;  // the frames its header counts
  std::string wavFailure_;
  int sourcesInUse_ = 0;
  bool warnedNoSource_ = false;
};

}  // namespace engine
