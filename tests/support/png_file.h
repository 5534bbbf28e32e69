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

// Width and height 0 when the file is missing or is not a PNG.
inline Png ReadPng(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Png p;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (bytes.empty() || !png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return p;
  img.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, p.rgb.data(), 0, nullptr)) return p;
  p.width = static_cast<int>(img.width);
  p.height = static_cast<int>(img.height);
  return p;
}

}  // namespace test_support
