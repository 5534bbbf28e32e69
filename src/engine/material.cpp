/*
 * Stores a material's properties in three separate maps, so one name can hold a float, a vector
 * and a texture at once. Setters go through one insert-or-overwrite helper and raise the write
 * count; getters fall back to zero or an empty string for an unset name. Keywords live in a list
 * without duplicates and leave the count alone.
 */
#include "engine/material.h"

#include <algorithm>

namespace engine {
namespace {

template <class Map, class V>
void Put(Map& m, std::string_view name, V&& v) {
  // The maps' transparent comparator lets find take the view itself; a std::string key is built
  // only on the first write of a name.
  if (auto it = m.find(name); it != m.end()) {
    it->second = std::forward<V>(v);
  } else {
    m.emplace(std::string(name), std::forward<V>(v));
  }
}

}  // namespace

Material::Material(std::string name, std::string shader) : Asset(std::move(name)), shader_(std::move(shader)) {}

std::shared_ptr<Material> Material::Instance(const Material& source) {
  auto m = std::make_shared<Material>(source.name() + " (Instance)", source.shader_);
  m->render_queue_ = source.render_queue_;
  m->CopyPropertiesFromMaterial(source);
  // The copy above counted as one write; an instance starts again from 0.
  m->writes_ = 0;
  return m;
}

void Material::SetFloat(std::string_view name, float v) {
  Put(floats_, name, v);
  ++writes_;
}

float Material::GetFloat(std::string_view name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

void Material::SetVector(std::string_view name, const Vector4& v) {
  Put(vectors_, name, v);
  ++writes_;
}

Vector4 Material::GetVector(std::string_view name) const {
  auto it = vectors_.find(name);
  return it == vectors_.end() ? Vector4(0.0f) : it->second;
}

void Material::SetTexture(std::string_view name, std::string texture) {
  Put(textures_, name, std::move(texture));
  ++writes_;
}

// The reference points into the map, so a later SetTexture on that name changes what it reads.
const std::string& Material::GetTexture(std::string_view name) const {
  static const std::string kNone;
  auto it = textures_.find(name);
  return it == textures_.end() ? kNone : it->second;
}

bool Material::HasProperty(std::string_view name) const {
  return floats_.find(name) != floats_.end() || vectors_.find(name) != vectors_.end() ||
         textures_.find(name) != textures_.end();
}

// Replaces all properties and keywords, dropping those the other material lacks; shader name and
// render queue stay.
void Material::CopyPropertiesFromMaterial(const Material& other) {
  floats_ = other.floats_;
  vectors_ = other.vectors_;
  textures_ = other.textures_;
  keywords_ = other.keywords_;
  ++writes_;
}

void Material::EnableKeyword(std::string_view kw) {
  if (!IsKeywordEnabled(kw)) keywords_.emplace_back(kw);
}

void Material::DisableKeyword(std::string_view kw) {
  std::erase_if(keywords_, [&](const std::string& k) { return k == kw; });
}

bool Material::IsKeywordEnabled(std::string_view kw) const {
  return std::find(keywords_.begin(), keywords_.end(), kw) != keywords_.end();
}

}  // namespace engine
