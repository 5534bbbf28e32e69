#pragma once
// Pixels in memory: textures that hold their pixels (RGB24 or RGBA32),
// pictures read back from the device (the screen's, a render texture's), the
// active render target that ReadPixels reads, and the 8-bit colour arithmetic
// they share. Rows run bottom-up: (0, 0) is the lower-left pixel, as screen
// points are.
//
// The screen and render textures live on the device (engine/render/gpu_device.h):
// their pixels come back only when something reads them (a capture,
// ReadPixels, a shot), once per change, and each such read-back is counted.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// 8-bit colour arithmetic, each result rounded to the nearest whole value:
// a tint multiplies channel by channel (t * c / 255); `src` over `dst`
// blends each colour channel as (s * a + d * (255 - a)) / 255 and the alpha
// as a + d.a * (255 - a) / 255, with a = src.a.
inline std::uint8_t MulChannel(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127u) / 255u); }
inline Color32 Tint(Color32 t, Color32 c) {
  return {MulChannel(t.r, c.r), MulChannel(t.g, c.g), MulChannel(t.b, c.b), MulChannel(t.a, c.a)};
}
inline Color32 BlendOver(Color32 src, Color32 dst) {
  const unsigned a = src.a, k = 255u - a;
  auto mix = [a, k](unsigned s, unsigned d) { return static_cast<std::uint8_t>((s * a + d * k + 127u) / 255u); };
  return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b),
          static_cast<std::uint8_t>(a + MulChannel(dst.a, k))};
}

// A box of whole pixels: columns x0..x1-1, rows y0..y1-1.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
  PixelBox Intersect(const PixelBox& o) const;
  // The pixels whose centres lie inside the rectangle (x0 <= px + 0.5 < x1).
  static PixelBox Covering(float xMin, float yMin, float xMax, float yMax);
};

enum class TextureFormat { RGB24, RGBA32 };

// A picture in memory: what a read-back gives, or an image code fills
// itself.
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
  // Blends `c` over the part of the box that lies inside the surface (BlendOver).
  void FillOver(const PixelBox& box, Color32 c);
  // The width() pixels of row y (null outside the surface), for loops that
  // touch many pixels.
  Color32* Row(int y);
  const Color32* Row(int y) const;
  PixelBox bounds() const { return {0, 0, w_, h_}; }
  // The pixels' memory given away (RGBA rows, bottom row first), the surface
  // left empty: a texture made of a read-back takes it without a copy.
  std::vector<std::uint8_t> TakeBytes() &&;

 private:
  int w_ = 0, h_ = 0;
  // Four bytes a pixel, read and written as Color32 (a struct of four bytes).
  std::vector<std::uint8_t> px_;
};

namespace gpu {
struct AsyncRead;
struct Surface;
}

// Where a PNG's bytes go as the encoder makes them, piece after piece in
// the file's order; false stops the encoding (a write that failed).
using PngSink = std::function<bool(const std::uint8_t* bytes, std::size_t size)>;

// A read of the screen's pixels that does not stall the frame on the device
// (RenderTargets::ReadScreenLater): the drawing still waiting runs when it
// starts, and the pixels come back once the device has finished them, in a
// later frame.
class ScreenRead {
 public:
  ~ScreenRead();
  ScreenRead(const ScreenRead&) = delete;
  ScreenRead& operator=(const ScreenRead&) = delete;
  // Whether the read has ended (its pixels came, or it failed); looks at the
  // device without waiting.
  bool Poll();
  bool done() const { return done_; }
  // The pixels once done, at the screen's size when it started; empty (0 x 0)
  // when the read failed (failure() says why).
  const PixelSurface& pixels() const { return pixels_; }
  const std::string& failure() const { return failure_; }

 private:
  friend class RenderTargets;
  ScreenRead();
  std::unique_ptr<gpu::AsyncRead> read_;
  PixelSurface pixels_;
  std::string failure_;
  bool done_ = false;
};

class RenderTargets {
 public:
  // The render texture that reads and renders go to; null means the screen.
  static std::shared_ptr<RenderTexture> active();
  static void SetActive(std::shared_ptr<RenderTexture> rt);
  // The screen's pixels as the frames and the code drew them, at
  // Screen::width() x Screen::height(): the drawing still waiting runs and
  // the pixels are read back, unless nothing was drawn into the screen since
  // the last read. Empty (0 x 0) when the device cannot give pixels
  // (failure() says why).
  static const PixelSurface& Screen();
  // The same pixels given to the caller, who may use up their memory (a
  // capture's file): the next read of the screen reads them back again.
  static PixelSurface TakeScreen();
  // The screen's pixels as an RGB PNG handed to `sink`, the same bytes
  // Texture2D::WriteSurfaceToPNGAndDrop makes of TakeScreen's: read from the
  // device a strip of rows at a time, each strip's rows filtered and
  // compressed and the file's chunks handed on as they fill before the next
  // strip is read, so that neither the screen's pixels nor its file are
  // held (a read-back still standing is used up). False when the device
  // gives no pixels (failure() says why; "" for any other reason: too large
  // to encode, no memory, the sink refused a piece, which ends the read).
  static bool WriteScreenToPNG(const PngSink& sink);
  // The same without waiting for the device (ScreenRead above); never null.
  static std::unique_ptr<ScreenRead> ReadScreenLater();
  // The same for a render texture (made at its size on first use).
  static const PixelSurface& Of(const RenderTexture& rt);
  // The same for the active target.
  static const PixelSurface& Active();
  // Fills a box of a target (null: the screen) with one colour, in its
  // place among the draws.
  static void Fill(const std::shared_ptr<RenderTexture>& target, const PixelBox& box, Color32 c);
  // Drops a render texture's pixels now (the texture is being released).
  static void Release(const RenderTexture& rt);
  // How many times pixels came back from the device since the last reset.
  static int readBacks();
  // Why the last read gave no pixels ("" when it gave them).
  static const std::string& failure();
  // No active target, nothing waiting to be drawn, no read-backs (tests).
  static void ResetForTests();
};

// One render of a camera into its target (its target texture, else the
// screen), as the frame's draw makes it (engine/render/frame_draw.h), without
// an entry in the render log.
void RenderCamera(const Camera& camera);

// A PNG's pixels decoded, before any texture holds them: RGBA rows, bottom
// row first.
struct DecodedPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};


// A texture that holds its pixels. Pixels start transparent black (black
// for RGB24). Draws take its pixels as they are when the draw is made:
// SetPixel needs no Apply to show.
class Texture2D : public Texture {
 public:
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true,
            std::string name = "Texture2D");
  // A texture of a decoded picture's pixels (RGBA32, no mip chain; pixels of
  // the wrong count read transparent black), kept on the device once drawn
  // (KeepPixelsOnDevice): a bundle's, a file's or a download's picture is
  // drawn, and its pixels come back from the device when read.
  Texture2D(DecodedPicture&& picture, std::string name);
  ~Texture2D() override;
  // A read-back's pixels as RGB24 bytes (bottom row first) made in its own
  // memory: each pixel's alpha is dropped where it lies, so that the pixels
  // are held once, not as a read and a copy. Touches nothing but its
  // argument, so any thread may call it.
  static std::vector<std::uint8_t> PackRGB(PixelSurface&& surface);

  // A texture (no mip chain) of the lower-left width x height pixels of the
  // active render target (or of the screen), as ReadPixels of that
  // rectangle into a new texture gives them; when the target covers it,
  // the copy is made on the device without the new texture's blank pixels
  // made in memory first.
  static std::shared_ptr<Texture2D> FromTarget(int width, int height, TextureFormat format, std::string name);

  TextureFormat format() const { return format_; }
  bool mipChain() const { return mipChain_; }
  // Alpha reads 255 for RGB24; pixels outside the texture read transparent black.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 c);
  // Every pixel into `out`, bottom row first (its room kept).
  void GetPixels32(std::vector<Color32>& out) const;
  // Copies the source rectangle (pixels of the active render target, or of
  // the screen when none is active; its fractions dropped) to (destX, destY)
  // of this texture. Parts that fall outside the source or the texture are
  // skipped. The copy is made on the device, in its place among the draws:
  // the texture then holds no pixels in memory until something reads or
  // changes them, which reads them back from the device (the target as it
  // was at the call, whatever is drawn into it later).
  void ReadPixels(const Rect& source, int destX, int destY);
  // The same from a given surface (the screen's, whatever target is active).
  void ReadPixels(const PixelSurface& from, const Rect& source, int destX, int destY);
  // Marks the pixels as uploaded (draws take them anyway; tests read the count).
  void Apply() { ++applied_; }
  int applyCount() const { return applied_; }
  // Goes up with every change of the pixels.
  std::uint64_t version() const { return version_; }
  // The pixels as they are now (bottom-up rows, 3 bytes a pixel for RGB24,
  // else 4), for a draw to upload: they stay as they are whatever the
  // texture does next.
  std::shared_ptr<const std::vector<std::uint8_t>> PixelBytes() const;
  // A picture that is mostly drawn (a captured screen, a decoded picture): once a draw has
  // taken its pixels to the device it lets its own copy go, and reading or
  // changing them later reads them back from the device first (transparent
  // black, with an error line, when the device cannot give them).
  void KeepPixelsOnDevice() { onDevice_ = true; }
  // Whether the texture holds its pixels in memory now.
  bool pixelsHeld() const { return bytes_ != nullptr; }
  // The pixels as PNG bytes (RGB or RGBA as the format is); empty for a
  // texture without pixels or when the encoder fails.
  std::vector<std::uint8_t> EncodeToPNG() const;
  // PNG bytes of pixels in memory (3 or 4 channels a pixel, rows top-down
  // unless bottomUp, as a texture keeps them); touches no texture, so any
  // thread may call it. Empty when the pixels cannot be encoded.
  static std::vector<std::uint8_t> EncodePixelsToPNG(const std::uint8_t* pixels, int width, int height,
                                                     int channels, bool bottomUp);
  // The texture's PNG (as EncodeToPNG makes it) handed to `sink` as it is
  // made, without the whole file in memory; false when it cannot be
  // encoded or the sink refused a piece.
  bool WriteToPNG(const PngSink& sink) const;
  // The PNG of a surface's pixels (a read-back), RGB with its alpha dropped
  // unless `alpha`, as a texture of them would encode them, handed to
  // `sink` without a copy of the pixels; any thread may call it. False when
  // they cannot be encoded (none, or too large) or the sink refused a piece.
  static bool WriteSurfaceToPNG(const PixelSurface& surface, bool alpha, const PngSink& sink);
  // The same RGB PNG of a surface the caller gives up (its pixels go once
  // the file is written), compressed by zlib as its rows are filtered and
  // handed to `sink` a data chunk at a time: a screen's file then takes no
  // memory beyond the surface and a few rows. Not the bytes the calls above
  // make (another compressor), the same pixels.
  static bool WriteSurfaceToPNGAndDrop(PixelSurface&& surface, const PngSink& sink);
  // The most pixels a decoded picture may have (16 MiB of RGBA): twice the
  // largest of the shipped pictures' sides (1334 x 750) and more, and far
  // from the gigabyte a hostile header may ask for.
  static constexpr std::size_t kMaxDecodedPixels = std::size_t{2048} * 2048;
  // A texture of the PNG's pixels (RGBA32, no mip chain); null when the
  // bytes are not a PNG that decodes or its header gives more than maxPixels
  // pixels (refused before any pixel is allocated), with the reason in
  // *error when given ("it is not a PNG picture ...", "it has W x H pixels,
  // more than it may have ...").
  static std::shared_ptr<Texture2D> DecodePNG(const std::vector<std::uint8_t>& png, std::string name,
                                              std::string* error = nullptr,
                                              std::size_t maxPixels = kMaxDecodedPixels);
  // The same pixels without a texture: touches nothing but its arguments, so
  // any thread may call it (pictures decoded off the frame).
  static std::optional<DecodedPicture> DecodePNGPixels(const std::uint8_t* png, std::size_t size,
                                                       std::string* error = nullptr,
                                                       std::size_t maxPixels = kMaxDecodedPixels);

 private:
  // Takes `bytes` as its pixels (width x height x the format's channels).
  Texture2D(int width, int height, TextureFormat format, std::vector<std::uint8_t>&& bytes, std::string name);
  int Channels() const { return format_ == TextureFormat::RGB24 ? 3 : 4; }
  void ReadPixelsOnDevice(std::shared_ptr<gpu::Surface> from, const Rect& source, int destX, int destY);
  TextureFormat format_;
  bool mipChain_;
  int applied_ = 0;
  std::uint64_t version_ = 0;
  // Bottom-up rows, Channels() bytes per pixel. A draw's surface shares
  // them until the device has them (draws take the pixels as they were):
  // a change while it does changes a copy of its own.
  // Null while the pixels are on the device only (a KeepPixelsOnDevice
  // texture's once drawn, a ReadPixels copy's).
  mutable std::shared_ptr<std::vector<std::uint8_t>> bytes_;
  bool onDevice_ = false;
  const std::vector<std::uint8_t>& Bytes() const;
  std::vector<std::uint8_t>& Own();
};

// The live textures with pixels by name (Texture2D and RenderTexture), so
// that a material's texture names reach their pixels: the one made last
// under a name, or null.
Texture* FindTexture(std::string_view name);
// Goes up whenever a texture joins those names or leaves them: what
// FindTexture gave holds while this stays the same.
std::uint64_t TextureNamesChange();

}  // namespace engine
