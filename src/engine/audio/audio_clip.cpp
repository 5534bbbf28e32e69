#include "engine/audio/audio_clip.h"

#include <AL/al.h>
#include <AL/alext.h>
#include <ogg/ogg.h>
#include <sndfile.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>

#include "engine/audio/audio_device.h"
#include "engine/core/debug.h"

namespace engine {

// ---- reading sound files from memory ----------------------------------------------

struct SoundFileReader::Io {
  const std::string* bytes = nullptr;
  sf_count_t at = 0;

  static sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<Io*>(user)->bytes->size()); }
  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    Io* io = static_cast<Io*>(user);
    const auto size = static_cast<sf_count_t>(io->bytes->size());
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? io->at + offset : size + offset;
    io->at = std::clamp<sf_count_t>(to, 0, size);
    return io->at;
  }
  static sf_count_t Read(void* out, sf_count_t count, void* user) {
    Io* io = static_cast<Io*>(user);
    const auto size = static_cast<sf_count_t>(io->bytes->size());
    const sf_count_t n = std::clamp<sf_count_t>(size - io->at, 0, count);
    std::memcpy(out, io->bytes->data() + io->at, static_cast<std::size_t>(n));
    io->at += n;
    return n;
  }
  static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t Append(const void* in, sf_count_t count, void* user) {
    Io* io = static_cast<Io*>(user);
    auto* out = const_cast<std::string*>(io->bytes);
    if (static_cast<sf_count_t>(out->size()) < io->at + count) out->resize(static_cast<std::size_t>(io->at + count));
    std::memcpy(out->data() + io->at, in, static_cast<std::size_t>(count));
    io->at += count;
    return count;
  }
  static sf_count_t Tell(void* user) { return static_cast<Io*>(user)->at; }
};

namespace {

// Whether the bytes open as one of the clips' file kinds: a RIFF WAVE, an
// Ogg or a FLAC stream. libsndfile reads many more kinds (MPEG audio through
// libmpg123 among them); none of those is a clip, and their decoders never
// see a clip's bytes.
bool OfAClipKind(const std::string& b) {
  return (b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "WAVE") == 0) ||
         (b.size() >= 4 && (b.compare(0, 4, "OggS") == 0 || b.compare(0, 4, "fLaC") == 0));
}

// Whether an Ogg stream's first logical stream opens with the three Vorbis
// headers, as libvorbis reads them. libsndfile keeps what it set up for a
// Vorbis stream whose headers it cannot read (some kilobytes each time such a
// clip is opened), so such a stream never reaches it.
bool VorbisHeadersRead(const std::string& b) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  ogg_stream_state stream;
  bool streamBegun = false;
  vorbis_info info;
  vorbis_comment comment;
  vorbis_info_init(&info);
  vorbis_comment_init(&comment);
  constexpr std::size_t kFeed = 4096;
  std::size_t fed = 0;
  int headers = 0;
  bool broken = false;
  while (headers < 3 && !broken) {
    ogg_packet packet;
    const int got = streamBegun ? ogg_stream_packetout(&stream, &packet) : 0;
    if (got < 0) {
      broken = true;  // a hole among the headers
    } else if (got == 1) {
      if (vorbis_synthesis_headerin(&info, &comment, &packet) < 0) broken = true;
      else ++headers;
    } else if (ogg_page page; ogg_sync_pageout(&sync, &page) == 1) {
      if (!streamBegun) {
        ogg_stream_init(&stream, ogg_page_serialno(&page));
        streamBegun = true;
      }
      ogg_stream_pagein(&stream, &page);  // another stream's page is passed over
    } else if (fed < b.size()) {
      const std::size_t n = std::min(kFeed, b.size() - fed);
      char* room = ogg_sync_buffer(&sync, static_cast<long>(n));
      if (!room) break;
      std::memcpy(room, b.data() + fed, n);
      ogg_sync_wrote(&sync, static_cast<long>(n));
      fed += n;
    } else {
      break;  // the bytes end before the headers do
    }
  }
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  if (streamBegun) ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  return headers == 3 && !broken;
}

// The same of what libsndfile made of them: WAV, Ogg Vorbis or FLAC.
bool OfAClipKind(int format) {
  const int major = format & SF_FORMAT_TYPEMASK;
  return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_FLAC ||
         (major == SF_FORMAT_OGG && (format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS);
}

constexpr const char* kNotAClipKind = "not a WAV, Ogg Vorbis or FLAC file";

}  // namespace

SoundFileReader::SoundFileReader(std::shared_ptr<const std::string> bytes)
    : bytes_(std::move(bytes)), io_(std::make_unique<Io>()) {
  io_->bytes = bytes_.get();
  if (bytes_ && !OfAClipKind(*bytes_)) {
    error_ = kNotAClipKind;
    return;
  }
  if (bytes_ && bytes_->compare(0, 4, "OggS") == 0 && !VorbisHeadersRead(*bytes_)) {
    error_ = "not an Ogg Vorbis stream (its Vorbis headers do not read)";
    return;
  }
  SF_VIRTUAL_IO v{&Io::Length, &Io::Seek, &Io::Read, &Io::Write, &Io::Tell};
  SF_INFO info{};
  SNDFILE* f = bytes_ ? sf_open_virtual(&v, SFM_READ, &info, io_.get()) : nullptr;
  if (!f) {
    error_ = bytes_ ? sf_strerror(nullptr) : "no bytes";
    return;
  }
  if (!OfAClipKind(info.format)) {
    error_ = kNotAClipKind;
    sf_close(f);
    return;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    error_ = "no channels or no sample rate";
    sf_close(f);
    return;
  }
  file_ = f;
  channels_ = info.channels;
  frequency_ = info.samplerate;
  frames_ = info.frames;
}

SoundFileReader::~SoundFileReader() {
  if (file_) sf_close(static_cast<SNDFILE*>(file_));
}

std::int64_t SoundFileReader::Read(float* out, std::int64_t frames) {
  if (!file_ || frames <= 0) return 0;
  return sf_readf_float(static_cast<SNDFILE*>(file_), out, frames);
}

bool SoundFileReader::Seek(std::int64_t frame) {
  return file_ && sf_seek(static_cast<SNDFILE*>(file_), frame, SEEK_SET) >= 0;
}

std::string EncodeSoundFile(const std::vector<float>& interleaved, int channels, int frequency, SoundFileFormat format) {
  std::string out;
  SoundFileReader::Io io;
  io.bytes = &out;
  SF_VIRTUAL_IO v{&SoundFileReader::Io::Length, &SoundFileReader::Io::Seek, &SoundFileReader::Io::Read,
                  &SoundFileReader::Io::Append, &SoundFileReader::Io::Tell};
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = frequency;
  info.format = format == SoundFileFormat::Wav         ? SF_FORMAT_WAV | SF_FORMAT_PCM_16
                : format == SoundFileFormat::OggVorbis ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                                                       : SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  if (channels < 1 || frequency < 1 || !sf_format_check(&info)) return {};
  SNDFILE* f = sf_open_virtual(&v, SFM_WRITE, &info, &io);
  if (!f) return {};
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
  const bool ok = sf_writef_float(f, interleaved.data(), frames) == frames;
  sf_close(f);
  return ok ? out : std::string();
}

// ---- clips --------------------------------------------------------------------------

namespace {
AudioClip::Resolver& ClipResolver() {
  static AudioClip::Resolver r;
  return r;
}
}  // namespace

AudioClip::AudioClip(std::string name, EncodedSound sound) : Asset(std::move(name)), length(0.0f), frequency(44100), channels(2) {
  auto bytes = std::make_shared<const std::string>(std::move(sound.bytes));
  SoundFileReader reader(bytes);
  if (!reader.ok() || reader.frames() <= 0 || reader.channels() > 2) {
    const std::string why = !reader.ok() ? reader.error()
                            : reader.frames() <= 0 ? std::string("no samples")
                                                   : std::to_string(reader.channels()) + " channels (at most 2)";
    Debug::LogError("[Audio] the clip " + this->name() + (sound.where.empty() ? "" : " in " + sound.where) +
                    " does not decode: " + why);
    loadFailed_ = true;
    return;
  }
  channels = reader.channels();
  frequency = reader.frequency();
  length = static_cast<float>(static_cast<double>(reader.frames()) / frequency);
  if (length > kStreamAbove) {
    encoded_ = std::move(bytes);
    return;
  }
  // The frame count is the file's own say (a FLAC stream's header, an Ogg
  // stream's last page), and a few bytes may claim millions of frames: the
  // samples are read in blocks as they come, up to the count and no
  // further, and the clip keeps room for what was read alone.
  // Samples past kMaxDecodedBytes are refused, counted as they are read (a
  // count that claims more than the file holds costs nothing).
  constexpr std::int64_t kBlockFrames = 1 << 15;
  const auto ch = static_cast<std::size_t>(channels);
  const auto maxFrames = static_cast<std::int64_t>(kMaxDecodedBytes / (sizeof(float) * ch));
  std::int64_t got = 0;
  while (got < reader.frames()) {
    if (got > maxFrames) {
      Debug::LogError("[Audio] the clip " + this->name() + (sound.where.empty() ? "" : " in " + sound.where) +
                      " does not decode: its samples pass " + std::to_string(kMaxDecodedBytes) + " bytes (" +
                      std::to_string(frequency) + " Hz)");
      std::vector<float>().swap(pcm_);
      channels = 2;
      frequency = 44100;
      length = 0.0f;
      loadFailed_ = true;
      return;
    }
    const std::int64_t want = std::min({kBlockFrames, reader.frames() - got, maxFrames - got + 1});
    pcm_.resize(static_cast<std::size_t>(got + want) * ch);
    const std::int64_t n = reader.Read(pcm_.data() + static_cast<std::size_t>(got) * ch, want);
    got += std::clamp<std::int64_t>(n, 0, want);
    if (n < want) break;
  }
  pcm_.resize(static_cast<std::size_t>(got) * ch);
  pcm_.shrink_to_fit();
  length = static_cast<float>(static_cast<double>(got) / frequency);
}

AudioClip::~AudioClip() {
  if (alBuffer_ && AudioDevice::IsOpen()) {
    ALuint b = alBuffer_;
    alDeleteBuffers(1, &b);
  }
}

void AudioClip::SetData(std::vector<float> interleaved, int ch, int freq) {
  if (alBuffer_ && AudioDevice::IsOpen()) {
    ALuint b = alBuffer_;
    alDeleteBuffers(1, &b);
  }
  alBuffer_ = 0;
  channels = std::clamp(ch, 1, 2);
  frequency = std::max(freq, 1);
  pcm_ = std::move(interleaved);
  pcm_.resize(pcm_.size() - pcm_.size() % static_cast<std::size_t>(channels));
  encoded_.reset();
  loadFailed_ = false;
  length = static_cast<float>(static_cast<double>(pcm_.size() / static_cast<std::size_t>(channels)) / frequency);
}

const AudioClip* AudioClip::Audible() const {
  if (hasSamples()) return this;
  // Asked again until found: the bundle holding the clip may load later.
  if ((!resolvedClip_ || !resolvedClip_->IsAlive()) && ClipResolver()) {
    resolvedClip_.reset();
    std::shared_ptr<AudioClip> found = ClipResolver()(name());
    if (found && found.get() != this && found->hasSamples()) resolvedClip_ = std::move(found);
  }
  // A clip its bundle has unloaded no longer sounds.
  return resolvedClip_ && resolvedClip_->IsAlive() ? resolvedClip_.get() : nullptr;
}

std::shared_ptr<const AudioClip> AudioClip::AudibleOf(const std::shared_ptr<AudioClip>& clip) {
  const AudioClip* a = clip ? clip->Audible() : nullptr;
  if (!a) return nullptr;
  if (a == clip.get()) return clip;
  return clip->resolvedClip_;
}

bool AudioClip::holdsSound() const {
  if (loadFailed_) return false;
  if (!pcm_.empty() || alBuffer_) return true;
  if (!encoded_) return false;
  if (streamHoldsSound_ < 0) {
    SoundFileReader reader(encoded_);
    float first[2 * 64];
    streamHoldsSound_ = reader.ok() && reader.channels() <= 2 && reader.Read(first, 64) > 0 ? 1 : 0;
  }
  return streamHoldsSound_ > 0;
}

void AudioClip::SetResolver(Resolver resolver) { ClipResolver() = std::move(resolver); }

unsigned AudioClip::AlBuffer() const {
  if (alBuffer_) return alBuffer_;
  if (pcm_.empty()) return 0;
  AudioDevice::Get();
  if (!AudioDevice::IsOpen()) return 0;
  alGetError();
  ALuint b = 0;
  alGenBuffers(1, &b);
  if (alGetError() != AL_NO_ERROR) return 0;
  const ALenum format = channels == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32;
  alBufferData(b, format, pcm_.data(), static_cast<ALsizei>(pcm_.size() * sizeof(float)), frequency);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &b);
    return 0;
  }
  alBuffer_ = b;
  // The mixer keeps a copy of its own; nothing reads these again.
  std::vector<float>().swap(pcm_);
  return alBuffer_;
}

}  // namespace engine
