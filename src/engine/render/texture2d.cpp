#include "engine/render/texture2d.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/render/ui_painter.h"

namespace engine {
namespace {

struct SurfaceEntry {
  std::weak_ptr<Lifetime> life;
  PixelSurface pixels;
};

struct TargetState {
  std::shared_ptr<RenderTexture> active;
  PixelSurface screen;
  std::unordered_map<std::int64_t, SurfaceEntry> textures;  // by the texture's instance id
};

TargetState& T() {
  static TargetState s;
  return s;
}

std::uint8_t Channel(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

}  // namespace

Color32 Color32::FromColor(const Color& c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// ---- surfaces ----------------------------------------------------------------

void PixelSurface::Resize(int width, int height) {
  w_ = std::max(width, 0);
  h_ = std::max(height, 0);
  pending_.clear();
  px_.assign(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_), Color32{});
}

Color32 PixelSurface::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return {};
  Resolve();
  return px_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)];
}

void PixelSurface::SetPixel(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  Resolve();
  px_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)] = c;
}

void PixelSurface::Fill(int x, int y, int width, int height, Color32 c) {
  const long x1 = std::min(static_cast<long>(x) + width, static_cast<long>(w_));
  const long y1 = std::min(static_cast<long>(y) + height, static_cast<long>(h_));
  Queue({std::max(x, 0), std::max(y, 0), static_cast<int>(x1), static_cast<int>(y1)}, c, false);
}

void PixelSurface::FillOver(const PixelBox& box, Color32 c) {
  if (c.a == 0) return;
  Queue(box.Intersect(bounds()), c, c.a != 255);
}

void PixelSurface::Queue(const PixelBox& box, Color32 c, bool blend) {
  if (box.empty()) return;
  // An opaque fill of everything hides what waits before it.
  const bool covers = !blend && c.a == 255 && box.x0 == 0 && box.y0 == 0 && box.x1 == w_ && box.y1 == h_;
  if (covers) pending_.clear();
  pending_.push_back({box, c, blend});
  // A surface that no opaque fill covers is resolved now and then, so
  // that what waits stays bounded.
  if (pending_.size() >= 1024) Resolve();
}

void PixelSurface::Resolve() const {
  if (pending_.empty()) return;
  Color32* const px = px_.data();
  const std::size_t w = static_cast<std::size_t>(w_);
  for (const PendingFill& f : pending_) {
    // Copied out: the pixels written are of the colour's type, and a
    // reference into the list would be read again after every write.
    const PixelBox b = f.box;
    const Color32 c = f.color;
    for (int y = b.y0; y < b.y1; ++y) {
      Color32* row = px + static_cast<std::size_t>(y) * w;
      if (!f.blend) {
        std::fill(row + b.x0, row + b.x1, c);
        continue;
      }
      for (int x = b.x0; x < b.x1; ++x) row[x] = BlendOver(c, row[x]);
    }
  }
  pending_.clear();
}

Color32* PixelSurface::Row(int y) {
  if (y < 0 || y >= h_) return nullptr;
  Resolve();
  return px_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w_);
}

const Color32* PixelSurface::Row(int y) const { return const_cast<PixelSurface*>(this)->Row(y); }

PixelBox PixelBox::Intersect(const PixelBox& o) const {
  return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

PixelBox PixelBox::Covering(float xMin, float yMin, float xMax, float yMax) {
  // Pixel i is covered when xMin <= i + 0.5 < xMax; far-off values are held
  // where ints can take them.
  auto first = [](float v) { return static_cast<int>(std::clamp(std::ceil(v - 0.5f), -1.0e9f, 1.0e9f)); };
  if (!(xMin <= xMax) || !(yMin <= yMax)) return {};  // also NaN
  return {first(xMin), first(yMin), first(xMax), first(yMax)};
}

// ---- render targets ------------------------------------------------------------

std::shared_ptr<RenderTexture> RenderTargets::active() { return T().active; }
void RenderTargets::SetActive(std::shared_ptr<RenderTexture> rt) { T().active = std::move(rt); }

PixelSurface& RenderTargets::Screen() {
  PixelSurface& s = T().screen;
  if (s.width() != engine::Screen::width() || s.height() != engine::Screen::height())
    s.Resize(engine::Screen::width(), engine::Screen::height());
  return s;
}

PixelSurface& RenderTargets::Of(const RenderTexture& rt) {
  auto& map = T().textures;
  // Pixels of textures that are gone are dropped on the way.
  std::erase_if(map, [](const auto& kv) {
    auto life = kv.second.life.lock();
    return !life || !life->alive;
  });
  auto [it, added] = map.try_emplace(rt.GetInstanceID());
  if (added) {
    it->second.life = rt.lifetime();
    it->second.pixels.Resize(rt.width(), rt.height());
  }
  rt.created_ = true;
  return it->second.pixels;
}

void RenderTargets::Release(const RenderTexture& rt) {
  T().textures.erase(rt.GetInstanceID());
  rt.created_ = false;
}

bool RenderTexture::Create() {
  RenderTargets::Of(*this);
  return true;
}

void RenderTexture::Release() { RenderTargets::Release(*this); }

PixelSurface& RenderTargets::Active() {
  const auto& rt = T().active;
  return rt ? Of(*rt) : Screen();
}

void RenderTargets::ResetForTests() {
  T().active.reset();
  T().textures.clear();
  T().screen.Resize(0, 0);
}

void RenderCamera(const Camera& camera) {
  if (camera.clearFlags == CameraClearFlags::SolidColor) {
    const auto target = camera.targetTexture();
    PixelSurface& surface = target ? RenderTargets::Of(*target) : RenderTargets::Screen();
    const Vector4 r = camera.pixelRect();
    const int x = static_cast<int>(std::floor(r.x)), y = static_cast<int>(std::floor(r.y));
    surface.Fill(x, y, static_cast<int>(std::lround(r.z)), static_cast<int>(std::lround(r.w)),
                 Color32::FromColor(camera.backgroundColor));
  }
  UiPainter::PaintCamera(camera);
}

// ---- textures ------------------------------------------------------------------

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, std::string name)
    : Texture(std::move(name), std::max(width, 0), std::max(height, 0)), format_(format), mipChain_(mipChain) {
  bytes_.assign(static_cast<std::size_t>(this->width()) * static_cast<std::size_t>(this->height()) *
                    static_cast<std::size_t>(Channels()),
                0);
}

Color32 Texture2D::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return {};
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) + static_cast<std::size_t>(x)) *
      static_cast<std::size_t>(Channels());
  return {bytes_[i], bytes_[i + 1], bytes_[i + 2], Channels() == 4 ? bytes_[i + 3] : std::uint8_t{255}};
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) + static_cast<std::size_t>(x)) *
      static_cast<std::size_t>(Channels());
  bytes_[i] = c.r;
  bytes_[i + 1] = c.g;
  bytes_[i + 2] = c.b;
  if (Channels() == 4) bytes_[i + 3] = c.a;
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
  ReadPixels(RenderTargets::Active(), source, destX, destY);
}

void Texture2D::ReadPixels(const PixelSurface& from, const Rect& source, int destX, int destY) {
  const int sx = static_cast<int>(source.x), sy = static_cast<int>(source.y);
  const int w = static_cast<int>(source.width), h = static_cast<int>(source.height);
  for (int row = 0; row < h; ++row) {
    const int fy = sy + row, ty = destY + row;
    if (fy < 0 || fy >= from.height() || ty < 0 || ty >= height()) continue;
    for (int col = 0; col < w; ++col) {
      const int fx = sx + col, tx = destX + col;
      if (fx < 0 || fx >= from.width() || tx < 0 || tx >= width()) continue;
      SetPixel(tx, ty, from.GetPixel(fx, fy));
    }
  }
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
  if (width() <= 0 || height() <= 0) return {};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width());
  image.height = static_cast<png_uint_32>(height());
  image.format = Channels() == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  // A negative stride tells the encoder that the rows are stored bottom-up.
  const png_int_32 stride = -static_cast<png_int_32>(width() * Channels());
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, bytes_.data(), stride, nullptr)) {
    png_image_free(&image);
    return {};
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, bytes_.data(), stride, nullptr)) {
    png_image_free(&image);
    return {};
  }
  out.resize(size);
  return out;
}

std::shared_ptr<Texture2D> Texture2D::DecodePNG(const std::vector<std::uint8_t>& png, std::string name) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png.empty() || !png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    png_image_free(&image);
    return nullptr;
  }
  image.format = PNG_FORMAT_RGBA;
  // A picture this large is not one of ours; refuse it rather than allocate.
  constexpr png_uint_32 kMaxSide = 8192;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return nullptr;
  }
  auto tex = std::make_shared<Texture2D>(static_cast<int>(image.width), static_cast<int>(image.height),
                                         TextureFormat::RGBA32, false, std::move(name));
  // Rows are kept bottom-up: a negative stride has the decoder write them so.
  const png_int_32 stride = -static_cast<png_int_32>(image.width * 4);
  if (!png_image_finish_read(&image, nullptr, tex->bytes_.data(), stride, nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  return tex;
}

namespace {
// Render targets and captures.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "engine::RenderTargets", engine::reset_rank::kEngine + 3, [] { RenderTargets::ResetForTests(); }};
}  // namespace

}  // namespace engine
