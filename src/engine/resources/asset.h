#pragma once
// Assets that are data only: text and byte assets, textures and sprites as
// descriptors (nothing is decoded or drawn). Loaded from the built-in
// resources folder or from bundles, shared by everyone who loads them.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/drawn.h"
#include "engine/objects/object.h"

namespace engine {

class Asset : public Object {
 public:
  explicit Asset(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  void set_name(std::string n) {
    name_ = std::move(n);
    ++detail::nameEpoch;
  }

 private:
  std::string name_;
};

// A text or byte asset: the file's content as it stands; `text` and `bytes`
// are the same bytes.
class TextAsset : public Asset {
 public:
  TextAsset(std::string name, std::string content) : Asset(std::move(name)), content_(std::move(content)) {}
  const std::string& text() const { return content_; }
  std::string_view bytes() const { return content_; }

 private:
  std::string content_;
};

// How a texture is sampled between its pixels.
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };

// A texture known by name and size only.
class Texture : public Asset {
 public:
  explicit Texture(std::string name, int width = 0, int height = 0)
      : Asset(std::move(name)), width_(width), height_(height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  Drawn<FilterMode> filterMode = FilterMode::Bilinear;

 private:
  int width_;
  int height_;
};

// A sprite: a region of a texture with a pivot and nine-slice border.
class Sprite : public Asset {
 public:
  explicit Sprite(std::string name) : Asset(std::move(name)) {}
  Drawn<std::string> texture;  // the texture's name
  // The texture itself when one with pixels is at hand (a Texture2D or a
  // render texture): the UI renderer draws from it. Null: known by name only
  // (a texture of that name with pixels is looked up when it is drawn).
  Drawn<std::shared_ptr<Texture>> textureAsset;
  Drawn<glm::vec4> rect{0.0f, 0.0f, 0.0f, 0.0f};  // x, y, width, height in pixels
  Drawn<glm::vec2> pivot{0.5f, 0.5f};              // normalised
  Drawn<glm::vec4> border{0.0f};                   // left, bottom, right, top
  Drawn<float> pixelsPerUnit = 100.0f;
};

}  // namespace engine
