#include "engine/render/texture2d.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/render/draw_queue.h"

namespace engine {
namespace {

std::uint8_t Channel(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

// Textures with pixels by the name they were made with, in the order they
// were made (a texture renamed later is still found under its first name,
// and leaves from there).
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct TextureNames {
  std::unordered_map<std::string, std::vector<Texture*>, NameHash, std::equal_to<>> byName;
  std::unordered_map<const Texture*, std::string> nameOf;
  void Add(Texture* t) {
    byName[t->name()].push_back(t);
    nameOf[t] = t->name();
  }
  void Remove(Texture* t) {
    auto n = nameOf.find(t);
    if (n == nameOf.end()) return;
    auto it = byName.find(n->second);
    nameOf.erase(n);
    if (it == byName.end()) return;
    std::erase(it->second, t);
    if (it->second.empty()) byName.erase(it);
  }
};
TextureNames& Names() {
  static TextureNames n;
  return n;
}

struct TargetState {
  std::shared_ptr<RenderTexture> active;
  std::string failure;
};
TargetState& T() {
  static TargetState s;
  return s;
}

const PixelSurface& NoPixels() {
  static const PixelSurface none;
  return none;
}

const PixelSurface& Read(const gpu::SurfaceRef& s) {
  TargetState& t = T();
  const PixelSurface* p = gpu::Queue::Read(*s);
  if (!p) {
    t.failure = gpu::Queue::failure();
    return NoPixels();
  }
  t.failure.clear();
  return *p;
}

}  // namespace

Color32 Color32::FromColor(const Color& c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

Texture* FindTexture(std::string_view name) {
  auto& map = Names().byName;
  auto it = map.find(name);
  return it == map.end() || it->second.empty() ? nullptr : it->second.back();
}

// ---- surfaces ----------------------------------------------------------------

void PixelSurface::Resize(int width, int height) {
  w_ = std::max(width, 0);
  h_ = std::max(height, 0);
  px_.assign(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_), Color32{});
}

Color32 PixelSurface::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return {};
  return px_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)];
}

void PixelSurface::SetPixel(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  px_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)] = c;
}

void PixelSurface::Fill(int x, int y, int width, int height, Color32 c) {
  const long x1 = std::min(static_cast<long>(x) + width, static_cast<long>(w_));
  const long y1 = std::min(static_cast<long>(y) + height, static_cast<long>(h_));
  for (long row = std::max(y, 0); row < y1; ++row)
    std::fill(Row(static_cast<int>(row)) + std::max(x, 0), Row(static_cast<int>(row)) + x1, c);
}

void PixelSurface::FillOver(const PixelBox& box, Color32 c) {
  if (c.a == 0) return;
  const PixelBox b = box.Intersect(bounds());
  for (int y = b.y0; y < b.y1; ++y) {
    Color32* row = Row(y);
    for (int x = b.x0; x < b.x1; ++x) row[x] = BlendOver(c, row[x]);
  }
}

Color32* PixelSurface::Row(int y) {
  if (y < 0 || y >= h_) return nullptr;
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

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format, std::string name)
    : Texture(std::move(name), width, height), depth_(depth), format_(format) {
  Names().Add(this);
}

RenderTexture::~RenderTexture() {
  Names().Remove(this);
  gpu::Queue::ForgetTarget(*this);
}

bool RenderTexture::Create() {
  gpu::Queue::TargetSurface(*this);
  return true;
}

void RenderTexture::Release() { RenderTargets::Release(*this); }

std::shared_ptr<RenderTexture> RenderTargets::active() { return T().active; }
void RenderTargets::SetActive(std::shared_ptr<RenderTexture> rt) { T().active = std::move(rt); }

const PixelSurface& RenderTargets::Screen() { return Read(gpu::Queue::ScreenSurface()); }

const PixelSurface& RenderTargets::Of(const RenderTexture& rt) { return Read(gpu::Queue::TargetSurface(rt)); }

const PixelSurface& RenderTargets::Active() {
  const auto& rt = T().active;
  return rt ? Of(*rt) : Screen();
}

void RenderTargets::Fill(const std::shared_ptr<RenderTexture>& target, const PixelBox& box, Color32 c) {
  gpu::SurfaceRef s = target ? gpu::Queue::TargetSurface(*target) : gpu::Queue::ScreenSurface();
  const PixelBox b = box.Intersect({0, 0, s->width, s->height});
  if (b.empty() || !gpu::Queue::Recording()) return;
  gpu::Command& cmd = gpu::Queue::Append(gpu::Command::Kind::Fill, std::move(s));
  cmd.box = b;
  cmd.fill = c;
}

void RenderTargets::Release(const RenderTexture& rt) {
  gpu::Queue::ForgetTarget(rt);
  rt.created_ = false;
}

int RenderTargets::readBacks() { return gpu::Queue::readBacks(); }
const std::string& RenderTargets::failure() { return T().failure; }

void RenderTargets::ResetForTests() {
  T().active.reset();
  T().failure.clear();
  gpu::Queue::ResetForTests();
}

// ---- textures ------------------------------------------------------------------

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, std::string name)
    : Texture(std::move(name), std::max(width, 0), std::max(height, 0)), format_(format), mipChain_(mipChain) {
  bytes_.assign(static_cast<std::size_t>(this->width()) * static_cast<std::size_t>(this->height()) *
                    static_cast<std::size_t>(Channels()),
                0);
  Names().Add(this);
}

Texture2D::~Texture2D() { Names().Remove(this); }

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
  ++version_;
}

void Texture2D::GetPixels32(std::vector<Color32>& out) const {
  const std::size_t n = static_cast<std::size_t>(width()) * static_cast<std::size_t>(height());
  out.resize(n);
  const std::uint8_t* b = bytes_.data();
  if (Channels() == 4) {
    for (std::size_t i = 0; i < n; ++i, b += 4) out[i] = {b[0], b[1], b[2], b[3]};
  } else {
    for (std::size_t i = 0; i < n; ++i, b += 3) out[i] = {b[0], b[1], b[2], 255};
  }
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
  const PixelSurface& from = RenderTargets::Active();
  if (from.width() == 0 && !RenderTargets::failure().empty()) {
    Debug::LogError("Texture2D.ReadPixels: no pixels to read: " + RenderTargets::failure());
    return;
  }
  ReadPixels(from, source, destX, destY);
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
  return EncodePixelsToPNG(bytes_.data(), width(), height(), Channels(), /*bottomUp=*/true);
}

std::vector<std::uint8_t> Texture2D::EncodePixelsToPNG(const std::uint8_t* pixels, int width, int height,
                                                       int channels, bool bottomUp) {
  if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return {};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  // A negative stride tells the encoder that the rows are stored bottom-up.
  const png_int_32 row = static_cast<png_int_32>(width * channels);
  const png_int_32 stride = bottomUp ? -row : row;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, stride, nullptr)) {
    png_image_free(&image);
    return {};
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, stride, nullptr)) {
    png_image_free(&image);
    return {};
  }
  out.resize(size);
  return out;
}

std::shared_ptr<Texture2D> Texture2D::DecodePNG(const std::vector<std::uint8_t>& png, std::string name,
                                                std::string* error, std::size_t maxPixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  auto refuse = [&](const std::string& why) -> std::shared_ptr<Texture2D> {
    if (error) *error = why;
    png_image_free(&image);
    return nullptr;
  };
  auto notPng = [&] {
    const std::string detail = image.message;
    return refuse("it is not a PNG picture" + (detail.empty() ? std::string() : " (" + detail + ")"));
  };
  if (png.empty() || !png_image_begin_read_from_memory(&image, png.data(), png.size())) return notPng();
  image.format = PNG_FORMAT_RGBA;
  // Both sides are below 2^31 (libpng's own limit), so their product fits;
  // a side past kMaxSide is no texture of ours whatever the limit.
  constexpr png_uint_32 kMaxSide = 8192;
  const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
  if (image.width == 0 || image.height == 0) return notPng();
  if (pixels > maxPixels || image.width > kMaxSide || image.height > kMaxSide)
    return refuse("it has " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                  " pixels, more than it may have (" + std::to_string(maxPixels) + ", at most " +
                  std::to_string(kMaxSide) + " a side)");
  auto tex = std::make_shared<Texture2D>(static_cast<int>(image.width), static_cast<int>(image.height),
                                         TextureFormat::RGBA32, false, std::move(name));
  // Rows are kept bottom-up: a negative stride has the decoder write them so.
  const png_int_32 stride = -static_cast<png_int_32>(image.width * 4);
  if (!png_image_finish_read(&image, nullptr, tex->bytes_.data(), stride, nullptr)) return notPng();
  ++tex->version_;
  return tex;
}

namespace {
// Render targets and captures.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "engine::RenderTargets", engine::reset_rank::kEngine + 3, [] { RenderTargets::ResetForTests(); }};
}  // namespace

}  // namespace engine
