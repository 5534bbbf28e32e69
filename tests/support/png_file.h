#pragma once
// A PNG file's pixels as tests read captures and pictures: RGB rows top
// down, read through libpng's simplified reader, with pixel access by
// screen point (y from the bottom, as screen points are).
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "engine/render/texture2d.h"

namespace test_support {

struct Png {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // top-down rows
  // (x, y) with y from the bottom; transparent black outside the picture.
  engine::Color32 At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2], 255};
  }
  std::set<std::uint32_t> Colours() const {
    std::set<std::uint32_t> out;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
      out.insert(static_cast<std::uint32_t>(rgb[i]) << 16 | static_cast<std::uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2]);
    return out;
  }
};

// A PNG file's pixels with their alpha: RGBA rows top down, (x, y) with y
// from the bottom, as the sprites' rects count.
struct PngRgba {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // top-down rows
  // Transparent black outside the picture.
  engine::Color32 At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

namespace detail {
// Decodes the file into `pixels` in libpng's `format`; width and height 0
// when the file is missing or is not a PNG.
inline bool ReadPngAs(const std::filesystem::path& file, std::uint32_t format, int& width, int& height,
                      std::vector<std::uint8_t>& pixels) {
  width = height = 0;
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (bytes.empty() || !png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return false;
  img.format = format;
  pixels.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) return false;
  width = static_cast<int>(img.width);
  height = static_cast<int>(img.height);
  return true;
}
}  // namespace detail

// Width and height 0 when the file is missing or is not a PNG.
inline Png ReadPng(const std::filesystem::path& file) {
  Png p;
  detail::ReadPngAs(file, PNG_FORMAT_RGB, p.width, p.height, p.rgb);
  return p;
}
inline PngRgba ReadPngRgba(const std::filesystem::path& file) {
  PngRgba p;
  detail::ReadPngAs(file, PNG_FORMAT_RGBA, p.width, p.height, p.rgba);
  return p;
}

}  // namespace test_support
