/*
 * Stores a material's properties in four tables by name, for floats, vectors, textures and
 * matrices, and the smaller id-keyed overrides of a property block. Calls by id translate the id
 * to its name and go on to the calls by name, so both reach the same entry. Property writes
 * advance a counter in the material and one shared by all materials. Reading a missing property
 * gives a default and adds nothing. Copying is arranged to reuse storage, as materials and blocks
 * may be copied often.
 */
#include "engine/render/material.h"

#include <algorithm>

namespace engine {
namespace {

// Looks the name up as a view first, so a std::string is built only when the property is new.
template <class Map, class V>
void Put(Map& m, std::string_view name, V&& v) {
  if (auto it = m.find(name); it != m.end()) {
    it->second = std::forward<V>(v);
  } else {
    m.emplace(std::string(name), std::forward<V>(v));
  }
}

// A copy of one property table over another. Where both hold the same names
// in the same order (a copy taken again of a material whose set of
// properties stays, as the frame's record of each draw is), the values are
// assigned in place: the names are not made again, and neither are texture
// names that fit in what their entries hold.
template <class Map>
void CopyTable(Map& to, const Map& from) {
  // The size test comes first: std::equal is given no end for `from` and would run past it if that
  // table were shorter.
  if (to.size() == from.size() &&
      std::equal(to.begin(), to.end(), from.begin(), [](const auto& a, const auto& b) { return a.first == b.first; })) {
    auto at = to.begin();
    // Walking both tables in step is sound because the test above showed the same names in the
    // same order.
    for (const auto& entry : from) (at++)->second = entry.second;
    return;
  }
  // Replaces the whole table, so names that `from` lacks disappear from `to`.
  to = from;
}

}  // namespace

Material::Material(std::string name, std::string shader) : Asset(std::move(name)), shader_(std::move(shader)) {}

// A copy of "Stone" is named "Stone (Instance)". Shader and render queue are carried over here
// because CopyPropertiesFromMaterial leaves them out.
std::shared_ptr<Material> Material::Instance(const Material& source) {
  auto m = std::make_shared<Material>(source.name() + " (Instance)", source.shader_);
  m->render_queue_ = source.render_queue_;
  m->CopyPropertiesFromMaterial(source);
  // The copy above counted as a write; a new instance starts from zero. The shared counter is not
  // taken back.
  m->writes_ = 0;
  ++detail::drawnWrites;
  return m;
}

void Material::SetFloat(std::string_view name, float v) {
  Put(floats_, name, v);
  // Counted even when the new value equals the old one, as in the other property setters.
  ++writes_;
  ++detail::drawnWrites;
}

float Material::GetFloat(std::string_view name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

void Material::SetVector(std::string_view name, const Vector4& v) {
  Put(vectors_, name, v);
  ++writes_;
  ++detail::drawnWrites;
}

Vector4 Material::GetVector(std::string_view name) const {
  auto it = vectors_.find(name);
  return it == vectors_.end() ? Vector4(0.0f) : it->second;
}

void Material::SetTexture(std::string_view name, std::string_view texture) {
  // Assigning into the existing string can reuse its storage, with no temporary string made from
  // the view.
  if (auto it = textures_.find(name); it != textures_.end()) {
    it->second.assign(texture);
  } else {
    textures_.emplace(std::string(name), std::string(texture));
  }
  ++writes_;
  ++detail::drawnWrites;
}

const std::string& Material::GetTexture(std::string_view name) const {
  // Static, so the reference returned for a missing name stays valid after the call.
  static const std::string kNone;
  auto it = textures_.find(name);
  return it == textures_.end() ? kNone : it->second;
}

void Material::SetMatrix(std::string_view name, const Matrix4x4& m) {
  Put(matrices_, name, m);
  ++writes_;
  ++detail::drawnWrites;
}

Matrix4x4 Material::GetMatrix(std::string_view name) const {
  auto it = matrices_.find(name);
  // A missing matrix reads as the identity, where missing floats and vectors read as zero.
  return it == matrices_.end() ? Matrix4x4(1.0f) : it->second;
}

bool Material::HasProperty(std::string_view name) const {
  return floats_.find(name) != floats_.end() || vectors_.find(name) != vectors_.end() ||
         textures_.find(name) != textures_.end() || matrices_.find(name) != matrices_.end();
}

// Makes the properties and keywords match the other material's, dropping those it lacks. Name,
// shader and render queue stay. The whole copy counts as one write.
void Material::CopyPropertiesFromMaterial(const Material& other) {
  CopyTable(floats_, other.floats_);
  CopyTable(vectors_, other.vectors_);
  CopyTable(textures_, other.textures_);
  CopyTable(matrices_, other.matrices_);
  keywords_ = other.keywords_;
  ++writes_;
  ++detail::drawnWrites;
}

void Material::EnableKeyword(std::string_view kw) {
  // Keeps each keyword in the list once.
  if (!IsKeywordEnabled(kw)) keywords_.emplace_back(kw);
}

void Material::DisableKeyword(std::string_view kw) {
  std::erase_if(keywords_, [&](const std::string& k) { return k == kw; });
}

bool Material::IsKeywordEnabled(std::string_view kw) const {
  return std::find(keywords_.begin(), keywords_.end(), kw) != keywords_.end();
}

// ---- by property id ------------------------------------------------------

void Material::SetFloat(int id, float v) {
  // An id with no name is ignored, so no property is stored under an empty name this way. The
  // other setters by id do the same.
  if (const std::string& n = Shader::PropertyName(id); !n.empty()) SetFloat(n, v);
}

float Material::GetFloat(int id) const { return GetFloat(Shader::PropertyName(id)); }
void Material::SetVector(int id, const Vector4& v) {
  if (const std::string& n = Shader::PropertyName(id); !n.empty()) SetVector(n, v);
}
Vector4 Material::GetVector(int id) const { return GetVector(Shader::PropertyName(id)); }
void Material::SetTexture(int id, std::string_view texture) {
  if (const std::string& n = Shader::PropertyName(id); !n.empty()) SetTexture(n, texture);
}
const std::string& Material::GetTexture(int id) const { return GetTexture(Shader::PropertyName(id)); }
void Material::SetMatrix(int id, const Matrix4x4& m) {
  if (const std::string& n = Shader::PropertyName(id); !n.empty()) SetMatrix(n, m);
}
Matrix4x4 Material::GetMatrix(int id) const { return GetMatrix(Shader::PropertyName(id)); }
bool Material::HasProperty(int id) const {
  const std::string& n = Shader::PropertyName(id);
  return !n.empty() && HasProperty(n);
}

// ---- property blocks -------------------------------------------------------

MaterialPropertyBlock& MaterialPropertyBlock::operator=(const MaterialPropertyBlock& other) {
  if (this == &other) return *this;
  // The storage only grows; `count_` says how much is in use. Assigning a block of 2 entries to
  // one with 5 keeps 5 slots and sets the count to 2.
  if (entries_.size() < other.count_) entries_.resize(other.count_);
  // Element-wise assignment keeps each entry's string storage.
  for (std::size_t i = 0; i < other.count_; ++i) {
    Entry& e = entries_[i];
    const Entry& o = other.entries_[i];
    e.id = o.id;
    e.kind = o.kind;
    e.value = o.value;
    e.texture.assign(o.texture);
  }
  count_ = other.count_;
  return *this;
}

// Searches the entries in use and skips leftovers beyond `count_`. Both id and kind must match, so
// one id can hold a float and a vector side by side.
MaterialPropertyBlock::Entry* MaterialPropertyBlock::Find(int id, Kind kind) {
  for (std::size_t i = 0; i < count_; ++i)
    if (entries_[i].id == id && entries_[i].kind == kind) return &entries_[i];
  return nullptr;
}

const MaterialPropertyBlock::Entry* MaterialPropertyBlock::Find(int id, Kind kind) const {
  return const_cast<MaterialPropertyBlock*>(this)->Find(id, kind);
}

// Finds the entry or takes the next free one, growing when there is none. The reference holds
// until the next growth, so callers write through it at once.
MaterialPropertyBlock::Entry& MaterialPropertyBlock::Slot(int id, Kind kind) {
  if (Entry* e = Find(id, kind)) return *e;
  if (count_ == entries_.size()) entries_.emplace_back();
  Entry& e = entries_[count_++];
  e.id = id;
  e.kind = kind;
  // A reused slot may still carry an older entry's value and texture, so both are cleared.
  e.value = Vector4(0.0f);
  e.texture.clear();
  return e;
}

void MaterialPropertyBlock::SetFloat(int id, float v) {
  // A float is kept in the x of the entry's vector; GetFloat reads it back from there.
  if (!Shader::PropertyName(id).empty()) Slot(id, Kind::Float).value.x = v;
}
void MaterialPropertyBlock::SetVector(int id, const Vector4& v) {
  if (!Shader::PropertyName(id).empty()) Slot(id, Kind::Vector).value = v;
}
void MaterialPropertyBlock::SetTexture(int id, std::string_view texture) {
  if (!Shader::PropertyName(id).empty()) Slot(id, Kind::Texture).texture.assign(texture);
}

float MaterialPropertyBlock::GetFloat(int id) const {
  const Entry* e = Find(id, Kind::Float);
  return e ? e->value.x : 0.0f;
}
Vector4 MaterialPropertyBlock::GetVector(int id) const {
  const Entry* e = Find(id, Kind::Vector);
  return e ? e->value : Vector4(0.0f);
}
const std::string& MaterialPropertyBlock::GetTexture(int id) const {
  static const std::string kNone;
  const Entry* e = Find(id, Kind::Texture);
  return e ? e->texture : kNone;
}
bool MaterialPropertyBlock::Has(int id, Kind kind) const { return Find(id, kind) != nullptr; }

}  // namespace engine
