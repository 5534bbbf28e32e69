#pragma once
// What the battle layer asks of the layers above it: the audio layer's
// background music, which a timeline lowers while it plays. Registered at
// start-up by whoever provides it; while missing, the music is left alone.
namespace battle {

class IAudioLayer {
 public:
  virtual ~IAudioLayer() = default;
  // Brings the current music to `factor` of its volume (`fade`: over the
  // music's fade time rather than at once).
  virtual void FadeBGMTo(float factor, bool fade) = 0;
};

struct UpperLayers {
  IAudioLayer* audio = nullptr;
};

UpperLayers& GetUpperLayers();

}  // namespace battle
