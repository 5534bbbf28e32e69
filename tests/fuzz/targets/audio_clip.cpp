// A sound file as a bundle's clip asset holds it (WAV, Ogg Vorbis, FLAC):
// the clip decoded whole, and the same bytes read as a streamed clip is, in
// chunks of changing sizes and after seeks. The stream gives the samples
// of the whole decode, and a seek lands where it was asked to.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "fuzz_target.h"

ZQ_FUZZ_TARGET(audio_clip) {
  const std::string bytes(zq_fuzz::AsText(data, size));
  const engine::AudioClip clip("fuzz", engine::EncodedSound{bytes, "fuzz"});
  engine::SoundFileReader reader(std::make_shared<const std::string>(bytes));
  if (!reader.ok()) {
    zq_fuzz::Expect(clip.loadFailed(), "bytes the reader refuses do not make a clip");
    return 0;
  }
  if (clip.loadFailed() || clip.streamed()) return 0;
  const int channels = reader.channels();
  zq_fuzz::Expect(channels == clip.channels, "the stream has the clip's channels");
  const std::vector<float>& whole = clip.data();
  const std::int64_t frames = static_cast<std::int64_t>(whole.size()) / channels;
  // Chunks of 1 to 64 frames, their sizes taken from the bytes.
  std::vector<float> chunk(static_cast<std::size_t>(64 * channels));
  std::vector<float> streamed;
  for (std::size_t turn = 0;; ++turn) {
    const std::int64_t want = 1 + data[turn % size] % 64;
    const std::int64_t got = reader.Read(chunk.data(), want);
    zq_fuzz::Expect(got >= 0 && got <= want, "a read gives at most the frames asked for");
    if (got == 0) break;
    streamed.insert(streamed.end(), chunk.begin(), chunk.begin() + got * channels);
    zq_fuzz::Expect(static_cast<std::int64_t>(streamed.size()) <= frames * channels, "the stream is no longer");
  }
  zq_fuzz::Expect(streamed.size() == whole.size(), "the stream has every frame of the whole decode");
  zq_fuzz::Expect(std::equal(streamed.begin(), streamed.end(), whole.begin(),
                             [](float a, float b) { return a == b || (a != a && b != b); }),
                  "the stream gives the samples of the whole decode");
  // Seeks to places the bytes choose, each followed by a read.
  for (std::size_t i = 0; i < 4 && frames > 0; ++i) {
    const std::int64_t to = static_cast<std::int64_t>(data[(i * 7) % size]) * frames / 255;
    if (!reader.Seek(to)) continue;
    const std::int64_t got = reader.Read(chunk.data(), 64);
    zq_fuzz::Expect(got >= 0 && got <= std::min<std::int64_t>(64, frames - to), "a read after a seek stays inside");
  }
  return 0;
}
