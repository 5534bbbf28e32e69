#include "engine/text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H
#include <fcntl.h>
#include <hb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {
namespace {

// One FreeType library for the process's faces (main thread only).
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// FreeType's reads of a face's file: a read of `count` bytes at `offset` into
// `buffer` gives the bytes read; a count of 0 is a seek, 0 when it lands in
// the file.
unsigned long ReadFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  if (count == 0) return offset <= stream->size ? 0 : 1;
  unsigned long done = 0;
  while (done < count) {
    const ssize_t n = ::pread(static_cast<int>(stream->descriptor.value), buffer + done, count - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<unsigned long>(n);
  }
  return done;
}

void CloseFontFile(FT_Stream stream) {
  if (stream->descriptor.value >= 0) ::close(static_cast<int>(stream->descriptor.value));
  stream->descriptor.value = -1;
}

}  // namespace

std::unique_ptr<Font> Font::Open(const std::string& path, int faceIndex, std::string& error) {
  FT_Library lib = Library();
  if (!lib) {
    error = "FreeType could not start";
    return nullptr;
  }
  // FreeType reads the file instead of mapping it: on a mapped file every
  // glyph loaded brings the pages around it into the process (3 MiB of the
  // CJK font in the played demo), where a read takes the glyph's bytes and
  // the tables FreeType keeps (a few hundred KiB).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    error = "font file " + path + " cannot be read as a font";
    return nullptr;
  }
  auto stream = std::make_unique<FT_StreamRec>();
  std::memset(stream.get(), 0, sizeof(FT_StreamRec));
  stream->descriptor.value = fd;
  stream->size = static_cast<unsigned long>(info.st_size);
  stream->read = &ReadFontFile;
  stream->close = &CloseFontFile;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = stream.get();
  // FreeType closes the stream when the face goes, or when it fails to open.
  FT_Face face = nullptr;
  if (FT_Open_Face(lib, &args, faceIndex, &face) != 0 || !face) {
    error = "font file " + path + " cannot be read as a font";
    return nullptr;
  }
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    error = "font file " + path + " holds no outline font";
    return nullptr;
  }
  std::unique_ptr<Font> f(new Font());
  f->stream_ = std::move(stream);
  f->path_ = path;
  f->family_ = face->family_name ? face->family_name : "";
  f->face_ = face;
  f->unitsPerEm_ = static_cast<float>(face->units_per_EM);
  f->ascender_ = static_cast<float>(face->ascender);
  f->descender_ = static_cast<float>(face->descender);
  f->lineHeight_ = static_cast<float>(face->height);
  if (f->lineHeight_ <= 0.0f) f->lineHeight_ = f->ascender_ - f->descender_;
  // HarfBuzz reads the same face of the file with its own tables; shaping
  // is done in font units (its default scale is the em), so its positions
  // scale linearly to any size.
  hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
  hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned int>(faceIndex));
  hb_blob_destroy(blob);
  f->shaper_ = hb_font_create(hbFace);
  hb_face_destroy(hbFace);
  f->buffer_ = hb_buffer_create();
  return f;
}

Font::~Font() {
  for (const Plan& p : plans_) hb_shape_plan_destroy(p.plan);
  if (buffer_) hb_buffer_destroy(buffer_);
  if (shaper_) hb_font_destroy(shaper_);
  if (face_) FT_Done_Face(face_);
}

bool Font::HasGlyph(char32_t cp) const { return FT_Get_Char_Index(face_, static_cast<FT_ULong>(cp)) != 0; }

Font::RunOrder Font::Shape(const char32_t* run, std::size_t length, ShapedGlyphs& out, std::uint32_t first,
                           float* advance) const {
  RunOrder order;
  if (length == 0) return order;
  hb_buffer_clear_contents(buffer_);
  // The layout's code points are Unicode scalar values already (its decoder
  // turns broken bytes, surrogates and values past U+10FFFF into U+FFFD), so
  // HarfBuzz need not check them again.
  hb_buffer_add_codepoints(buffer_, reinterpret_cast<const hb_codepoint_t*>(run), static_cast<int>(length), 0,
                           static_cast<int>(length));
  hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buffer_);
  hb_segment_properties_t props;
  hb_buffer_get_segment_properties(buffer_, &props);
  hb_shape_plan_t* plan = nullptr;
  for (const Plan& p : plans_)
    if (p.direction == props.direction && p.script == props.script && p.language == props.language) plan = p.plan;
  if (!plan) {
    // The plan hb_shape would take for these properties (no features, no
    // variations, the default shapers).
    plan = hb_shape_plan_create_cached(hb_font_get_face(shaper_), &props, nullptr, 0, nullptr);
    plans_.push_back({static_cast<std::uint32_t>(props.direction), static_cast<std::uint32_t>(props.script),
                      props.language, plan});
  }
  hb_shape_plan_execute(plan, shaper_, buffer_, nullptr, 0);
  unsigned int n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &n);
  order.oneEach = n == length;
  // Written through a pointer into the room made for them: a push_back per
  // glyph tests the room and stores the size each time.
  const std::size_t at = out.size();
  out.resize(at + n);
  ShapedGlyph* g = out.data() + at;
  std::uint32_t last = first;
  for (unsigned int i = 0; i < n; ++i, ++g) {
    const std::uint32_t cluster = first + info[i].cluster;
    g->glyph = info[i].codepoint;
    g->cluster = cluster;
    g->advance = static_cast<float>(pos[i].x_advance);
    g->xOffset = static_cast<float>(pos[i].x_offset);
    g->yOffset = static_cast<float>(pos[i].y_offset);
    if (advance) advance[cluster] += g->advance;
    order.inOrder = order.inOrder && cluster >= last;
    order.oneEach = order.oneEach && cluster == first + i;
    last = cluster;
  }
  return order;
}

void Font::DrawGlyph(std::uint32_t glyph, int pixelSize, GlyphBitmap& out) {
  out.width = out.height = out.left = out.top = 0;
  out.coverage.clear();
  if (pixelSize <= 0) return;
  if (facePixelSize_ != pixelSize) {
    if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize)) != 0) return;
    facePixelSize_ = pixelSize;
  }
  // Unhinted, as the layout places glyphs by their linear advances.
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) return;
  const FT_GlyphSlot slot = face_->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width),
                bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, static_cast<std::size_t>(out.width));
}

}  // namespace engine
