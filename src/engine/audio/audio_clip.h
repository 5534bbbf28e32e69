#pragma once
// An audio clip: a sound's samples, decoded by libsndfile from a WAV, Ogg
// Vorbis or FLAC file (a bundle's clip asset), or set by code. A long clip
// (music) keeps its encoded bytes and is streamed to the mixer in chunks. A
// clip known only by name and length (a template's reference) is silent
// until the clip resolver finds the loaded clip of that name.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/asset.h"

namespace engine {

// The bytes of a sound file, as a bundle holds them.
struct EncodedSound {
  std::string bytes;
  std::string where;  // named in the error when the bytes do not decode ("bundle audiose")
};

class AudioClip : public Asset {
 public:
  // A clip longer than this (seconds) is streamed rather than decoded whole.
  static constexpr float kStreamAbove = 12.0f;
  // The most a clip decoded whole holds (bytes of samples): 12 seconds of
  // 192 kHz stereo fit. The file's own rate sets how many samples 12 seconds
  // are, and a rate of millions over packets that compress to nothing would
  // otherwise decode to gigabytes.
  static constexpr std::size_t kMaxDecodedBytes = std::size_t{24} << 20;

  // A named clip of that length without samples.
  AudioClip(std::string name, float length, int frequency = 44100, int channels = 2)
      : Asset(std::move(name)), length(length), frequency(frequency), channels(channels) {}
  // Decodes the sound file; bytes that do not decode log an error naming the
  // clip and leave a silent clip of length 0 (loadFailed()).
  AudioClip(std::string name, EncodedSound sound);
  ~AudioClip() override;

  float length;
  int frequency;
  int channels;
  int samples() const { return static_cast<int>(length * static_cast<float>(frequency)); }

  // Replaces the samples: interleaved frames of `channels` floats in -1..1.
  void SetData(std::vector<float> interleaved, int channels, int frequency);
  // The decoded samples until the mixer has them (AlBuffer), which then
  // holds them alone; empty for a streamed or silent clip.
  const std::vector<float>& data() const { return pcm_; }
  bool streamed() const { return encoded_ != nullptr; }
  // The encoded file of a streamed clip.
  const std::shared_ptr<const std::string>& encoded() const { return encoded_; }
  bool hasSamples() const { return !pcm_.empty() || alBuffer_ || encoded_; }
  bool loadFailed() const { return loadFailed_; }
  // Whether a sample of its own decodes: a file may hold its header and not
  // one sample after it (a download cut short), which decodes to a clip that
  // sounds nothing. A streamed clip reads its first frames once to know.
  bool holdsSound() const;

  // The clip that sounds for this one: itself when it has samples, else the
  // loaded clip of its name that the resolver finds (asked until found),
  // else null (silent).
  const AudioClip* Audible() const;
  // The same, held: whoever sounds it keeps it (and its mixer buffer) while
  // the voice has it, though its bundle or the name's clip let it go.
  static std::shared_ptr<const AudioClip> AudibleOf(const std::shared_ptr<AudioClip>& clip);
  // Finds a loaded clip by name for clips that carry only a name (the
  // client's wiring looks in the loaded bundles).
  using Resolver = std::function<std::shared_ptr<AudioClip>(const std::string& name)>;
  static void SetResolver(Resolver resolver);

  // The mixer's buffer of a decoded clip (0 for a streamed or silent clip);
  // made on first use, from the samples, which the clip then lets go.
  unsigned AlBuffer() const;

 private:
  mutable std::vector<float> pcm_;
  std::shared_ptr<const std::string> encoded_;
  bool loadFailed_ = false;
  mutable unsigned alBuffer_ = 0;
  mutable std::shared_ptr<AudioClip> resolvedClip_;
  mutable signed char streamHoldsSound_ = -1;  // unknown until asked
};

// The sound file kinds that clips are read from and written as.
enum class SoundFileFormat { Wav, OggVorbis, Flac };
// Encodes interleaved samples (-1..1) as a sound file; empty when libsndfile
// refuses them.
std::string EncodeSoundFile(const std::vector<float>& interleaved, int channels, int frequency, SoundFileFormat format);

// Reads a sound file from memory frame by frame (libsndfile over the bytes):
// a WAV, Ogg Vorbis or FLAC file; any other kind is refused (not ok()).
class SoundFileReader {
 public:
  explicit SoundFileReader(std::shared_ptr<const std::string> bytes);
  ~SoundFileReader();
  SoundFileReader(const SoundFileReader&) = delete;
  SoundFileReader& operator=(const SoundFileReader&) = delete;

  bool ok() const { return file_ != nullptr; }
  const std::string& error() const { return error_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  std::int64_t frames() const { return frames_; }
  // Reads up to `frames` interleaved frames into out; the count read.
  std::int64_t Read(float* out, std::int64_t frames);
  bool Seek(std::int64_t frame);

 // libsndfile's view of bytes in memory (reading, and writing for EncodeSoundFile).
  struct Io;

 private:
  std::shared_ptr<const std::string> bytes_;
  std::unique_ptr<Io> io_;
  void* file_ = nullptr;
  std::string error_;
  int channels_ = 0;
  int frequency_ = 0;
  std::int64_t frames_ = 0;
};

}  // namespace engine
