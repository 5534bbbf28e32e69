// A PNG picture as the resources read it (a sprite's or a texture's bytes):
// decoded, encoded again, decoded again, and the pixels of both decodes
// compared. The chunks' checksums are made right first, so that the fuzzer
// reaches what lies behind them (a wrong one is refused at once).
#include <zlib.h>

#include <vector>

#include "engine/render/texture2d.h"
#include "fuzz_target.h"

namespace {

void MendChecksums(std::vector<std::uint8_t>& png) {
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                               (std::size_t{png[at + 2]} << 8) | std::size_t{png[at + 3]};
    if (length > png.size() - at - 12) return;
    const std::uint8_t* typeAndData = png.data() + at + 4;
    const uLong crc = crc32(0, typeAndData, static_cast<uInt>(length + 4));
    std::uint8_t* out = png.data() + at + 8 + length;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += length + 12;
  }
}

}  // namespace

ZQ_FUZZ_TARGET(png) {
  std::vector<std::uint8_t> bytes(data, data + size);
  MendChecksums(bytes);
  const auto first = engine::Texture2D::DecodePNG(bytes, "fuzz");
  if (!first) return 0;
  const std::vector<std::uint8_t> again = first->EncodeToPNG();
  zq_fuzz::Expect(!again.empty(), "a decoded picture encodes");
  const auto second = engine::Texture2D::DecodePNG(again, "fuzz");
  zq_fuzz::Expect(second != nullptr, "an encoded picture decodes");
  zq_fuzz::Expect(second->width() == first->width() && second->height() == first->height(),
                  "the picture keeps its size");
  for (int y = 0; y < first->height(); ++y)
    for (int x = 0; x < first->width(); ++x)
      zq_fuzz::Expect(first->GetPixel(x, y) == second->GetPixel(x, y), "the picture keeps its pixels");
  return 0;
}
