#include "engine/render/texture2d.h"

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/render/draw_queue.h"
#include "engine/render/gpu_context.h"

namespace engine {
namespace {

// The RGB bytes of `n` RGBA pixels, each pixel's alpha dropped. `out` may be
// `rgba` itself: pixel i's bytes go to 3i from 4i, in order, so that no byte
// is written before it has been read.
void DropAlpha(const std::uint8_t* rgba, std::uint8_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i, rgba += 4, out += 3) {
    out[0] = rgba[0];
    out[1] = rgba[1];
    out[2] = rgba[2];
  }
}

static_assert(sizeof(Color32) == 4, "a surface's row is RGBA bytes");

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
  std::uint64_t changes = 0;
  void Add(Texture* t) {
    ++changes;
    ++detail::drawnWrites;
    byName[t->name()].push_back(t);
    nameOf[t] = t->name();
  }
  void Remove(Texture* t) {
    auto n = nameOf.find(t);
    if (n == nameOf.end()) return;
    ++changes;
    ++detail::drawnWrites;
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

std::uint64_t TextureNamesChange() { return Names().changes; }

// ---- surfaces ----------------------------------------------------------------

void PixelSurface::Resize(int width, int height) {
  w_ = std::max(width, 0);
  h_ = std::max(height, 0);
  px_.assign(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_) * sizeof(Color32), std::uint8_t{0});
}

std::vector<std::uint8_t> PixelSurface::TakeBytes() && {
  std::vector<std::uint8_t> out = std::move(px_);
  px_ = {};
  w_ = h_ = 0;
  return out;
}

Color32 PixelSurface::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return {};
  return Row(y)[x];
}

void PixelSurface::SetPixel(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  Row(y)[x] = c;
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
  return reinterpret_cast<Color32*>(px_.data()) + static_cast<std::size_t>(y) * static_cast<std::size_t>(w_);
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
  const gpu::SurfaceRef s = gpu::Queue::TargetSurface(*this);
  // Without a device the texture is made when one draws into it (a create
  // does not start the device); with one, a size past what it takes is no
  // texture.
  if (!GpuContext::available() || gpu::TargetFits(*s)) return true;
  created_ = false;
  return false;
}

void RenderTexture::Release() { RenderTargets::Release(*this); }

std::shared_ptr<RenderTexture> RenderTargets::active() { return T().active; }
void RenderTargets::SetActive(std::shared_ptr<RenderTexture> rt) { T().active = std::move(rt); }

const PixelSurface& RenderTargets::Screen() { return Read(gpu::Queue::ScreenSurface()); }

PixelSurface RenderTargets::TakeScreen() {
  const gpu::SurfaceRef s = gpu::Queue::ScreenSurface();
  if (&Read(s) != &s->readBack) return {};
  PixelSurface taken = std::move(s->readBack);
  s->readBack = PixelSurface{};
  s->readAt = ~std::uint64_t{0};
  return taken;
}

ScreenRead::ScreenRead() : read_(std::make_unique<gpu::AsyncRead>()) {}
ScreenRead::~ScreenRead() {
  if (read_) gpu::Queue::DropRead(*read_);
}

bool ScreenRead::Poll() {
  if (done_) return true;
  if (!gpu::Queue::FinishRead(*read_)) return false;
  if (read_->taken) {
    pixels_ = std::move(read_->pixels);
  } else {
    failure_ = gpu::Queue::failure();
    pixels_.Resize(0, 0);
  }
  read_.reset();
  done_ = true;
  return true;
}

std::unique_ptr<ScreenRead> RenderTargets::ReadScreenLater() {
  std::unique_ptr<ScreenRead> r(new ScreenRead());
  if (!gpu::Queue::StartRead(gpu::Queue::ScreenSurface(), *r->read_)) {
    r->failure_ = gpu::Queue::failure();
    r->read_.reset();
    r->done_ = true;
  }
  return r;
}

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
  bytes_ = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(this->width()) *
                                                        static_cast<std::size_t>(this->height()) *
                                                        static_cast<std::size_t>(Channels()),
                                                    std::uint8_t{0});
  Names().Add(this);
}

Texture2D::Texture2D(int width, int height, TextureFormat format, std::vector<std::uint8_t>&& bytes, std::string name)
    : Texture(std::move(name), std::max(width, 0), std::max(height, 0)), format_(format), mipChain_(false) {
  bytes_ = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
  ++version_;
  ++detail::drawnWrites;
  Names().Add(this);
}

std::vector<std::uint8_t> Texture2D::PackRGB(PixelSurface&& surface) {
  const std::size_t n = static_cast<std::size_t>(surface.width()) * static_cast<std::size_t>(surface.height());
  std::vector<std::uint8_t> bytes = std::move(surface).TakeBytes();
  DropAlpha(bytes.data(), bytes.data(), n);
  // Its room is kept (a smaller copy would be the second copy this avoids).
  bytes.resize(n * 3);
  return bytes;
}

Texture2D::~Texture2D() { Names().Remove(this); }

const std::vector<std::uint8_t>& Texture2D::Bytes() const {
  if (!bytes_) {
    auto back = std::make_shared<std::vector<std::uint8_t>>();
    const std::size_t want = static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()) *
                             static_cast<std::size_t>(Channels());
    if (!gpu::Queue::PicturePixels(*this, *back) || back->size() != want) {
      Debug::LogError("Texture2D '" + name() + "': its pixels cannot be read back from the device");
      back->assign(want, 0);
    }
    bytes_ = std::move(back);
  }
  return *bytes_;
}

std::vector<std::uint8_t>& Texture2D::Own() {
  Bytes();
  if (bytes_.use_count() > 1) bytes_ = std::make_shared<std::vector<std::uint8_t>>(*bytes_);
  return *bytes_;
}

std::shared_ptr<const std::vector<std::uint8_t>> Texture2D::PixelBytes() const {
  Bytes();
  std::shared_ptr<const std::vector<std::uint8_t>> out = bytes_;
  // The draw's surface holds them until the upload, the device after it.
  if (onDevice_) bytes_.reset();
  return out;
}

Color32 Texture2D::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return {};
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) + static_cast<std::size_t>(x)) *
      static_cast<std::size_t>(Channels());
  const std::vector<std::uint8_t>& b = Bytes();
  return {b[i], b[i + 1], b[i + 2], Channels() == 4 ? b[i + 3] : std::uint8_t{255}};
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) + static_cast<std::size_t>(x)) *
      static_cast<std::size_t>(Channels());
  std::vector<std::uint8_t>& b = Own();
  b[i] = c.r;
  b[i + 1] = c.g;
  b[i + 2] = c.b;
  if (Channels() == 4) b[i + 3] = c.a;
  ++version_;
  ++detail::drawnWrites;
}

void Texture2D::GetPixels32(std::vector<Color32>& out) const {
  const std::size_t n = static_cast<std::size_t>(width()) * static_cast<std::size_t>(height());
  out.resize(n);
  const std::uint8_t* b = Bytes().data();
  if (Channels() == 4) {
    for (std::size_t i = 0; i < n; ++i, b += 4) out[i] = {b[0], b[1], b[2], b[3]};
  } else {
    for (std::size_t i = 0; i < n; ++i, b += 3) out[i] = {b[0], b[1], b[2], 255};
  }
}

namespace {

// The columns and rows of a ReadPixels rectangle (its fractions dropped)
// that lie inside both the source and the texture, counted from the
// rectangle's corner.
struct ReadSpan {
  long sx = 0, sy = 0, col0 = 0, col1 = 0, row0 = 0, row1 = 0;
  bool empty() const { return col1 <= col0 || row1 <= row0; }
};

ReadSpan SpanOf(const Rect& source, int fromWidth, int fromHeight, int toWidth, int toHeight, int destX, int destY) {
  ReadSpan r;
  r.sx = static_cast<long>(source.x);
  r.sy = static_cast<long>(source.y);
  const long w = static_cast<long>(source.width), h = static_cast<long>(source.height);
  r.col0 = std::max({0L, -r.sx, -static_cast<long>(destX)});
  r.col1 = std::min({w, static_cast<long>(fromWidth) - r.sx, static_cast<long>(toWidth) - destX});
  r.row0 = std::max({0L, -r.sy, -static_cast<long>(destY)});
  r.row1 = std::min({h, static_cast<long>(fromHeight) - r.sy, static_cast<long>(toHeight) - destY});
  return r;
}

}  // namespace

void Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
  if (gpu::Queue::Recording() && gpu::Ready()) {
    const std::shared_ptr<RenderTexture>& rt = T().active;
    ReadPixelsOnDevice(rt ? gpu::Queue::TargetSurface(*rt) : gpu::Queue::ScreenSurface(), source, destX, destY);
    return;
  }
  const PixelSurface& from = RenderTargets::Active();
  if (from.width() == 0 && !RenderTargets::failure().empty()) {
    Debug::LogError("Texture2D.ReadPixels: no pixels to read: " + RenderTargets::failure());
    return;
  }
  ReadPixels(from, source, destX, destY);
}

void Texture2D::ReadPixelsOnDevice(gpu::SurfaceRef from, const Rect& source, int destX, int destY) {
  const ReadSpan r = SpanOf(source, from->width, from->height, width(), height(), destX, destY);
  if (r.empty()) return;
  const PixelBox box{static_cast<int>(r.sx + r.col0), static_cast<int>(r.sy + r.row0), static_cast<int>(r.sx + r.col1),
                     static_cast<int>(r.sy + r.row1)};
  const int toX = static_cast<int>(destX + r.col0), toY = static_cast<int>(destY + r.row0);
  const bool whole = toX == 0 && toY == 0 && box.x1 - box.x0 == width() && box.y1 - box.y0 == height();
  // What the copy leaves of the earlier pixels: those in memory as they
  // are, else the earlier version's surface on the device.
  std::shared_ptr<const std::vector<std::uint8_t>> earlier;
  gpu::SurfaceRef base;
  if (!whole) {
    if (bytes_) earlier = bytes_;
    else base = gpu::Queue::TextureSurface(*this);
  }
  ++version_;
  ++detail::drawnWrites;
  // The pixels are the device's now: read back only when asked for.
  bytes_.reset();
  gpu::Queue::CopyToPicture(*this, std::move(earlier), std::move(base), std::move(from), box, toX, toY);
}

std::shared_ptr<Texture2D> Texture2D::FromTarget(int width, int height, TextureFormat format, std::string name) {
  const int w = std::max(width, 0), h = std::max(height, 0);
  const Rect all{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
  if (w > 0 && h > 0 && gpu::Queue::Recording() && gpu::Ready()) {
    const std::shared_ptr<RenderTexture>& rt = T().active;
    gpu::SurfaceRef from = rt ? gpu::Queue::TargetSurface(*rt) : gpu::Queue::ScreenSurface();
    if (from->width >= w && from->height >= h) {
      std::shared_ptr<Texture2D> tex(new Texture2D(w, h, format, std::vector<std::uint8_t>{}, std::move(name)));
      // Covered whole: the copy keeps nothing of the (empty) bytes.
      tex->ReadPixelsOnDevice(std::move(from), all, 0, 0);
      return tex;
    }
  }
  auto tex = std::make_shared<Texture2D>(w, h, format, false, std::move(name));
  tex->ReadPixels(all, 0, 0);
  return tex;
}

void Texture2D::ReadPixels(const PixelSurface& from, const Rect& source, int destX, int destY) {
  const ReadSpan r = SpanOf(source, from.width(), from.height(), width(), height(), destX, destY);
  if (r.empty()) return;
  const std::size_t channels = static_cast<std::size_t>(Channels());
  std::uint8_t* bytes = Own().data();
  for (long row = r.row0; row < r.row1; ++row) {
    const Color32* in = from.Row(static_cast<int>(r.sy + row)) + r.sx + r.col0;
    std::uint8_t* out = bytes + (static_cast<std::size_t>(destY + row) * static_cast<std::size_t>(width()) +
                                 static_cast<std::size_t>(destX + r.col0)) *
                                    channels;
    const long n = r.col1 - r.col0;
    if (channels == 4) {
      std::copy_n(reinterpret_cast<const std::uint8_t*>(in), static_cast<std::size_t>(n) * 4, out);
    } else {
      DropAlpha(reinterpret_cast<const std::uint8_t*>(in), out, static_cast<std::size_t>(n));
    }
  }
  ++version_;
  ++detail::drawnWrites;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
  return EncodePixelsToPNG(Bytes().data(), width(), height(), Channels(), /*bottomUp=*/true);
}

namespace {

void PutBigEndian(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v >> 24);
  at[1] = static_cast<std::uint8_t>(v >> 16);
  at[2] = static_cast<std::uint8_t>(v >> 8);
  at[3] = static_cast<std::uint8_t>(v);
}

// A PNG's signature and its header's chunk: kPngHead bytes at `at`.
constexpr std::size_t kPngHead = 8 + 25;
void PutPngHead(std::uint8_t* at, int width, int height, int channels) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::memcpy(at, kSignature, sizeof kSignature);
  std::uint8_t* ihdr = at + 8;
  PutBigEndian(ihdr, 13);
  std::memcpy(ihdr + 4, "IHDR", 4);
  PutBigEndian(ihdr + 8, static_cast<std::uint32_t>(width));
  PutBigEndian(ihdr + 12, static_cast<std::uint32_t>(height));
  ihdr[16] = 8;                      // bits a channel
  ihdr[17] = channels == 3 ? 2 : 6;  // colour type: RGB or RGBA
  // Compression, filter method and interlace are 0: deflate, adaptive, none.
  ihdr[18] = ihdr[19] = ihdr[20] = 0;
  PutBigEndian(ihdr + 21, libdeflate_crc32(0, ihdr + 4, 4 + 13));
}

// out[i] = a[i] - b[i] (mod 256) for n bytes, eight at a time in a 64-bit
// word (no byte borrows from its neighbour).
void SubtractBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t n) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    const std::uint64_t d = ((x | kHigh) - (y & ~kHigh)) ^ ((x ^ ~y) & kHigh);
    std::memcpy(out + i, &d, 8);
  }
  for (; i < n; ++i) out[i] = static_cast<std::uint8_t>(a[i] - b[i]);
}

// The filtered bytes' size as signed values, from every fourth byte: what
// the choice of filter needs.
std::uint32_t FilteredCost(const std::uint8_t* bytes, std::size_t n) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < n; i += 4) sum += static_cast<std::uint32_t>(std::abs(static_cast<std::int8_t>(bytes[i])));
  return sum;
}

// One row with PNG's filter 1 (Sub: each byte less the byte of the pixel to
// its left) or 2 (Up: less the byte above), whichever leaves the smaller sum
// of the bytes read as signed values: a fast stand-in for the best filter
// that keeps flat screens and gradients small. The Up row is made in
// `scratch`. Neither `row` nor `above` may lie in `out`.
void FilterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, int channels,
               std::uint8_t* out, std::uint8_t* scratch) {
  const std::size_t c = std::min(static_cast<std::size_t>(channels), bytes);
  std::uint8_t* s = out + 1;
  std::copy_n(row, c, s);
  SubtractBytes(row + c, row, s + c, bytes - c);
  out[0] = 1;
  if (!above) return;
  SubtractBytes(row, above, scratch, bytes);
  if (FilteredCost(scratch, bytes) < FilteredCost(s, bytes)) {
    out[0] = 2;
    std::copy_n(scratch, bytes, s);
  }
}

// Filters a picture's rows top-down, one at a time, each against the row
// above as it was: this row and the one above (when the caller makes them,
// in room()) and the Up filter's candidate are kept in a scratch of three.
class RowFilter {
 public:
  RowFilter(std::size_t rowBytes, int channels)
      : rowBytes_(rowBytes), channels_(channels), scratch_(new (std::nothrow) std::uint8_t[rowBytes * 3]) {}
  bool ok() const { return scratch_ != nullptr; }
  // Room for the next row's bytes, kept until the row after it is filtered.
  std::uint8_t* room() { return scratch_.get() + rowBytes_ * (1 + rows_ % 2); }
  // The next row (in room(), or elsewhere left as it is until the next row
  // is done) filtered into `out`, which it may not overlap.
  void Put(const std::uint8_t* row, std::uint8_t* out) {
    FilterRow(row, above_, rowBytes_, channels_, out, scratch_.get());
    above_ = row;
    ++rows_;
  }
  void Release() { scratch_.reset(); }

 private:
  std::size_t rowBytes_;
  int channels_;
  std::unique_ptr<std::uint8_t[]> scratch_;
  const std::uint8_t* above_ = nullptr;
  std::size_t rows_ = 0;
};

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// PNG's own limit on a side; a filtered picture of it still fits in memory.
constexpr int kMaxSide = 1 << 16;

bool Encodable(int width, int height, int channels) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && (channels == 3 || channels == 4);
}

// A PNG of `filtered` (its rows top-down, each after its filter byte) handed
// to `sink` chunk by chunk. The compressed stream is made in `room` when it
// fits there (the rest of a buffer the rows were filtered in), else in a
// buffer of its own; either way only the bytes written become resident.
bool WriteFilteredPNG(int width, int height, int channels, const std::uint8_t* filtered, std::size_t filteredSize,
                      std::uint8_t* room, std::size_t roomSize, const PngSink& sink) {
  // Level 2 keeps a 1920 x 1080 screen within a few tens of milliseconds,
  // its file about the size zlib's default level makes.
  constexpr int kLevel = 2;
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(kLevel));
  if (!compressor) return false;
  std::size_t packedSize = 0;
  const std::uint8_t* packed = nullptr;
  if (room && roomSize > 0) {
    packedSize = libdeflate_zlib_compress(compressor.get(), filtered, filteredSize, room, roomSize);
    packed = room;
  }
  std::unique_ptr<std::uint8_t[]> own;
  if (packedSize == 0) {
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredSize);
    own.reset(new (std::nothrow) std::uint8_t[bound]);
    if (!own) return false;
    packedSize = libdeflate_zlib_compress(compressor.get(), filtered, filteredSize, own.get(), bound);
    packed = own.get();
  }
  compressor.reset();
  // A chunk's length is 31 bits at most.
  if (packedSize == 0 || packedSize > 0x7fffffffu) return false;
  // The signature, the header's chunk and the data chunk's length and type.
  std::uint8_t head[kPngHead + 8];
  PutPngHead(head, width, height, channels);
  std::uint8_t* idat = head + kPngHead;
  PutBigEndian(idat, static_cast<std::uint32_t>(packedSize));
  std::memcpy(idat + 4, "IDAT", 4);
  // The data chunk's CRC, then the closing chunk (its CRC that of "IEND" alone).
  std::uint8_t tail[4 + 12] = {0, 0, 0, 0, 0, 0, 0, 0, 'I', 'E', 'N', 'D'};
  PutBigEndian(tail, libdeflate_crc32(libdeflate_crc32(0, idat + 4, 4), packed, packedSize));
  PutBigEndian(tail + 12, libdeflate_crc32(0, tail + 8, 4));
  return sink(head, sizeof head) && sink(packed, packedSize) && sink(tail, sizeof tail);
}

// A PNG handed to `sink` as its rows come, top-down: each row is filtered as
// RowFilter does and fed to one zlib stream, whose bytes go out in data
// chunks of at most kChunk bytes as they are made. It holds three rows, one
// filtered row, a chunk and zlib's state (about 350 KiB at 1920 pixels a
// row), never the picture nor its file.
class PngStream {
 public:
  PngStream(int width, int height, int channels, const PngSink& sink)
      : width_(width), height_(height), channels_(channels), sink_(sink),
        rowBytes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(channels)),
        filter_(rowBytes_, channels) {}
  ~PngStream() {
    if (begun_) deflateEnd(&z_);
  }
  PngStream(const PngStream&) = delete;
  PngStream& operator=(const PngStream&) = delete;

  bool begun() const { return begun_; }
  // The signature and the header's chunk, and the stream opened; false when
  // the picture cannot be encoded, there is no memory or the sink refused.
  bool Begin() {
    if (!Encodable(width_, height_, channels_) || !filter_.ok()) return false;
    filtered_.reset(new (std::nothrow) std::uint8_t[rowBytes_ + 1]);
    chunk_.reset(new (std::nothrow) std::uint8_t[kChunk + 12]);
    if (!filtered_ || !chunk_) return false;
    // Level 4 is the first of zlib's lazy levels: on the client's screens
    // its file is within a few percent of libdeflate's level 2 (levels 1 to
    // 3 and run-length alone give files a third larger), in about 13 ms of
    // one core at 1920 x 1080.
    constexpr int kLevel = 4;
    if (deflateInit2(&z_, kLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    begun_ = true;
    std::uint8_t head[kPngHead];
    PutPngHead(head, width_, height_, channels_);
    if (!sink_(head, sizeof head)) return false;
    Open();
    return true;
  }
  // Room for the next row's bytes (see RowFilter::room).
  std::uint8_t* room() { return filter_.room(); }
  // The next row (in room(), or elsewhere left as it is until the next row
  // is put) filtered and compressed; false when the sink refused a chunk.
  bool Put(const std::uint8_t* row) {
    if (rows_ >= static_cast<std::size_t>(height_)) return false;
    filter_.Put(row, filtered_.get());
    ++rows_;
    return Deflate(filtered_.get(), rowBytes_ + 1, Z_NO_FLUSH);
  }
  // `count` rows of RGBA pixels, bottom row first as a read-back holds
  // them, put top-down as the RGB picture's rows; false when the sink
  // refused a chunk (or the picture is not RGB).
  bool PutBottomUp(const Color32* pixels, int count) {
    if (channels_ != 3) return false;
    const std::size_t w = static_cast<std::size_t>(width_);
    for (int r = count - 1; r >= 0; --r) {
      std::uint8_t* row = room();
      DropAlpha(reinterpret_cast<const std::uint8_t*>(pixels + static_cast<std::size_t>(r) * w), row, w);
      if (!Put(row)) return false;
    }
    return true;
  }
  // The stream's end, the last data chunk and the closing chunk; false
  // unless every row was put and the sink took every piece.
  bool Finish() {
    if (!begun_ || rows_ != static_cast<std::size_t>(height_)) return false;
    if (!Deflate(nullptr, 0, Z_FINISH) || !Emit()) return false;
    // The closing chunk: its CRC is that of "IEND" alone.
    std::uint8_t tail[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D'};
    PutBigEndian(tail + 8, static_cast<std::uint32_t>(crc32(0, tail + 4, 4)));
    return sink_(tail, sizeof tail);
  }

 private:
  static constexpr std::size_t kChunk = std::size_t{64} << 10;

  // The next chunk's stream bytes go after its length and type.
  void Open() {
    z_.next_out = chunk_.get() + 8;
    z_.avail_out = static_cast<uInt>(kChunk);
  }
  bool Deflate(const std::uint8_t* bytes, std::size_t n, int flush) {
    z_.next_in = const_cast<Bytef*>(bytes);
    z_.avail_in = static_cast<uInt>(n);
    for (;;) {
      const int r = deflate(&z_, flush);
      if (r == Z_STREAM_END) return true;
      if (r != Z_OK && r != Z_BUF_ERROR) return false;
      if (z_.avail_out == 0) {
        if (!Emit()) return false;
        continue;
      }
      // Room left over: every byte was taken (the stream's end has room
      // whenever it is not yet written whole, so it never stops here).
      return flush == Z_NO_FLUSH && z_.avail_in == 0;
    }
  }
  // The chunk made so far handed to the sink (none when it is empty).
  bool Emit() {
    const std::size_t n = kChunk - z_.avail_out;
    if (n == 0) return true;
    std::uint8_t* c = chunk_.get();
    PutBigEndian(c, static_cast<std::uint32_t>(n));
    std::memcpy(c + 4, "IDAT", 4);
    PutBigEndian(c + 8 + n, static_cast<std::uint32_t>(crc32(0, c + 4, static_cast<uInt>(4 + n))));
    Open();
    return sink_(c, 8 + n + 4);
  }

  int width_, height_, channels_;
  const PngSink& sink_;
  std::size_t rowBytes_;
  RowFilter filter_;
  std::unique_ptr<std::uint8_t[]> filtered_, chunk_;
  z_stream z_{};
  bool begun_ = false;
  std::size_t rows_ = 0;
};

// A PNG of `height` rows of `width` pixels, `channels` bytes each, handed to
// `sink`; rowAt(y, room) gives row y top-down (in `room`, one row's bytes,
// when it must be made).
template <class RowAt>
bool WriteRowsToPNG(int width, int height, int channels, RowAt rowAt, const PngSink& sink) {
  if (!Encodable(width, height, channels)) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  const std::size_t h = static_cast<std::size_t>(height);
  // The rows top-down, each after its filter byte.
  // Room the encoder writes whole before reading it, left uninitialised.
  const std::size_t filteredSize = h * (rowBytes + 1);
  std::unique_ptr<std::uint8_t[]> filtered(new (std::nothrow) std::uint8_t[filteredSize]);
  RowFilter filter(rowBytes, channels);
  if (!filtered || !filter.ok()) return false;
  for (std::size_t y = 0; y < h; ++y) filter.Put(rowAt(y, filter.room()), filtered.get() + y * (rowBytes + 1));
  filter.Release();
  return WriteFilteredPNG(width, height, channels, filtered.get(), filteredSize, nullptr, 0, sink);
}

// The PNG's bytes in memory, for the callers that keep them there.
template <class RowAt>
std::vector<std::uint8_t> EncodeRowsToPNG(int width, int height, int channels, RowAt rowAt) {
  std::vector<std::uint8_t> out;
  const bool ok = WriteRowsToPNG(width, height, channels, rowAt, [&out](const std::uint8_t* bytes, std::size_t n) {
    // The data chunk comes with its closing bytes still to follow.
    if (out.capacity() < out.size() + n) out.reserve(out.size() + n + 16);
    out.insert(out.end(), bytes, bytes + n);
    return true;
  });
  if (!ok) return {};
  return out;
}

}  // namespace

std::vector<std::uint8_t> Texture2D::EncodePixelsToPNG(const std::uint8_t* pixels, int width, int height,
                                                       int channels, bool bottomUp) {
  if (!pixels) return {};
  const std::size_t rowBytes = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(channels);
  const std::size_t h = static_cast<std::size_t>(std::max(height, 0));
  return EncodeRowsToPNG(width, height, channels, [&](std::size_t y, std::uint8_t*) {
    return pixels + (bottomUp ? h - 1 - y : y) * rowBytes;
  });
}

bool Texture2D::WriteToPNG(const PngSink& sink) const {
  const std::vector<std::uint8_t>& bytes = Bytes();
  const int channels = Channels();
  const std::size_t rowBytes = static_cast<std::size_t>(width()) * static_cast<std::size_t>(channels);
  const std::size_t h = static_cast<std::size_t>(height());
  if (bytes.size() < rowBytes * h) return false;
  return WriteRowsToPNG(
      width(), height(), channels,
      [&](std::size_t y, std::uint8_t*) { return bytes.data() + (h - 1 - y) * rowBytes; }, sink);
}

bool Texture2D::WriteSurfaceToPNG(const PixelSurface& surface, bool alpha, const PngSink& sink) {
  const int w = surface.width(), h = surface.height();
  auto rowOf = [&](std::size_t y) { return surface.Row(h - 1 - static_cast<int>(y)); };
  if (alpha)
    return WriteRowsToPNG(
        w, h, 4, [&](std::size_t y, std::uint8_t*) { return reinterpret_cast<const std::uint8_t*>(rowOf(y)); }, sink);
  return WriteRowsToPNG(
      w, h, 3,
      [&](std::size_t y, std::uint8_t* room) {
        DropAlpha(reinterpret_cast<const std::uint8_t*>(rowOf(y)), room, static_cast<std::size_t>(w));
        return const_cast<const std::uint8_t*>(room);
      },
      sink);
}

bool Texture2D::WriteSurfaceToPNGAndDrop(PixelSurface&& surface, const PngSink& sink) {
  // Held here, so that its pixels go when the file is written whatever the caller keeps.
  PixelSurface s = std::move(surface);
  const int w = s.width(), height = s.height();
  PngStream png(w, height, 3, sink);
  return png.Begin() && png.PutBottomUp(s.Row(0), height) && png.Finish();
}

bool RenderTargets::WriteScreenToPNG(const PngSink& sink) {
  TargetState& t = T();
  const gpu::SurfaceRef s = gpu::Queue::ScreenSurface();
  if (s->readAt == s->writes && s->width > 0 && s->readBack.width() == s->width &&
      s->readBack.height() == s->height) {
    t.failure.clear();
    return Texture2D::WriteSurfaceToPNGAndDrop(TakeScreen(), sink);
  }
  const int w = s->width, height = s->height;
  t.failure.clear();
  if (!Encodable(w, height, 3)) return false;
  PngStream png(w, height, 3, sink);
  // Set when the encoder or the sink ended the read, not the device.
  bool refused = false;
  // 32 rows of 1920 pixels are 240 KiB; each strip's rows are in the file
  // (or on their way in zlib's window) before the next is read.
  constexpr int kStripRows = 32;
  const bool read = gpu::Queue::ReadInStrips(*s, kStripRows, [&](int, int count, const Color32* pixels) {
    if ((!png.begun() && !png.Begin()) || !png.PutBottomUp(pixels, count)) return !(refused = true);
    return true;
  });
  if (!read) {
    if (!refused) t.failure = gpu::Queue::failure();
    return false;
  }
  return png.Finish();
}

std::optional<DecodedPicture> Texture2D::DecodePNGPixels(const std::uint8_t* png, std::size_t size,
                                                         std::string* error, std::size_t maxPixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  auto refuse = [&](const std::string& why) -> std::optional<DecodedPicture> {
    if (error) *error = why;
    png_image_free(&image);
    return std::nullopt;
  };
  auto notPng = [&] {
    const std::string detail = image.message;
    return refuse("it is not a PNG picture" + (detail.empty() ? std::string() : " (" + detail + ")"));
  };
  if (!png || size == 0 || !png_image_begin_read_from_memory(&image, png, size)) return notPng();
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
  DecodedPicture out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.assign(static_cast<std::size_t>(pixels) * 4, 0);
  // Rows are kept bottom-up: a negative stride has the decoder write them so.
  const png_int_32 stride = -static_cast<png_int_32>(image.width * 4);
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), stride, nullptr)) return notPng();
  return out;
}

Texture2D::Texture2D(DecodedPicture&& picture, std::string name)
    : Texture(std::move(name), std::max(picture.width, 0), std::max(picture.height, 0)),
      format_(TextureFormat::RGBA32),
      mipChain_(false) {
  const std::size_t want = static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()) * 4;
  if (picture.rgba.size() == want)
    bytes_ = std::make_shared<std::vector<std::uint8_t>>(std::move(picture.rgba));
  else
    bytes_ = std::make_shared<std::vector<std::uint8_t>>(want, std::uint8_t{0});
  // A picture of a file is drawn, hardly ever read: once the device has its
  // pixels they are held there alone.
  onDevice_ = true;
  ++version_;
  ++detail::drawnWrites;
  Names().Add(this);
}

std::shared_ptr<Texture2D> Texture2D::DecodePNG(const std::vector<std::uint8_t>& png, std::string name,
                                                std::string* error, std::size_t maxPixels) {
  std::optional<DecodedPicture> picture = DecodePNGPixels(png.data(), png.size(), error, maxPixels);
  if (!picture) return nullptr;
  return std::make_shared<Texture2D>(std::move(*picture), std::move(name));
}

namespace {
// Render targets and captures.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "engine::RenderTargets", engine::reset_rank::kEngine + 3, [] { RenderTargets::ResetForTests(); }};
}  // namespace

}  // namespace engine
