#pragma once
// Pixels in memory for the headless engine: textures that hold their pixels
// (RGB24 or RGBA32), the pixel surfaces of the screen and of render
// textures, the active render target that ReadPixels reads, and a camera
// render that only clears. Rows run bottom-up: (0, 0) is the lower-left
// pixel, as screen points are.
//
// Nothing draws geometry. What a surface holds is what cameras cleared it
// to (RenderCamera) or what code wrote into it, so captures are exact and
// deterministic.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/resources/asset.h"
#include "engine/render/camera.h"
#include "engine/math/math.h"

namespace engine {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  // Each channel clamped to 0..1 and rounded to 0..255.
  static Color32 FromColor(const Color& c);
  friend bool operator==(const Color32&, const Color32&) = default;
};

enum class TextureFormat { RGB24, RGBA32 };

// The pixels of one render target (screen or render texture).
class PixelSurface {
 public:
  int width() const { return w_; }
  int height() const { return h_; }
  // Resizes and clears to transparent black.
  void Resize(int width, int height);
  // Transparent black outside the surface.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 c);
  // Fills the part of the rectangle that lies inside the surface.
  void Fill(int x, int y, int width, int height, Color32 c);

 private:
  int w_ = 0, h_ = 0;
  std::vector<Color32> px_;
};

class RenderTargets {
 public:
  // The render texture that reads and renders go to; null means the screen.
  static std::shared_ptr<RenderTexture> active();
  static void SetActive(std::shared_ptr<RenderTexture> rt);
  // The screen's pixels at Screen::width() x Screen::height(); a change of
  // resolution resizes (and clears) them at the next use.
  static PixelSurface& Screen();
  // A render texture's pixels, made at its size on first use; dropped once
  // the texture has been destroyed.
  static PixelSurface& Of(const RenderTexture& rt);
  // Drops a render texture's pixels now (the texture is being released).
  static void Release(const RenderTexture& rt);
  // The surface of the active target.
  static PixelSurface& Active();
  // Screen cleared, no active target, no render texture pixels (tests).
  static void ResetForTests();
};

// One headless render of a camera into its target (its target texture, else
// the screen): a camera that clears to a solid colour fills its pixel rect
// with its background colour; with any other clear mode the pixels stay as
// they are, since no geometry is drawn.
void RenderCamera(const Camera& camera);

// A texture that holds its pixels. Pixels start transparent black (black
// for RGB24).
class Texture2D : public Texture {
 public:
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true,
            std::string name = "Texture2D");

  TextureFormat format() const { return format_; }
  bool mipChain() const { return mipChain_; }
  // Alpha reads 255 for RGB24; pixels outside the texture read transparent black.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 c);
  // Copies the source rectangle (pixels of the active render target, or of
  // the screen when none is active; its fractions dropped) to (destX, destY)
  // of this texture. Parts that fall outside the source or the texture are
  // skipped.
  void ReadPixels(const Rect& source, int destX, int destY);
  // Marks the pixels as uploaded (nothing is drawn; tests read the count).
  void Apply() { ++applied_; }
  int applyCount() const { return applied_; }
  // The pixels as PNG bytes (RGB or RGBA as the format is); empty for a
  // texture without pixels or when the encoder fails.
  std::vector<std::uint8_t> EncodeToPNG() const;

 private:
  int Channels() const { return format_ == TextureFormat::RGB24 ? 3 : 4; }
  TextureFormat format_;
  bool mipChain_;
  int applied_ = 0;
  std::vector<std::uint8_t> bytes_;  // bottom-up rows, Channels() bytes per pixel
};

}  // namespace engine
