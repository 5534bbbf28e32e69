/*
 * Stores the values shaders share by name, one map per value type, beside the detail limit and the
 * culling flag. The setters and getters of these go through one state object made on first use,
 * which a reset swaps for a fresh one. Property ids live in a second table that the reset leaves
 * alone, so a number handed out earlier still finds its name.
 */
#include "engine/core/resets.h"
#include "engine/render/shader.h"

#include <limits>
#include <map>

namespace engine {

namespace {

struct Globals {
  int maximumLOD = std::numeric_limits<int>::max();
  bool invertCulling = false;
  std::map<std::string, Matrix4x4, std::less<>> matrices;
  std::map<std::string, std::vector<float>, std::less<>> floatArrays;
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, Vector4, std::less<>> vectors;
};

Globals& G() {
  static Globals g;
  return g;
}

// Looks up by view first, so overwriting a known name builds no key string; only a new name pays
// for one.
template <class Map, class V>
void Put(Map& m, std::string_view name, const V& v) {
  auto it = m.find(name);
  if (it != m.end()) {
    it->second = v;
    return;
  }
  m.emplace(std::string(name), v);
}

template <class Map, class V>
V Read(const Map& m, std::string_view name, const V& fallback) {
  auto it = m.find(name);
  return it == m.end() ? fallback : it->second;
}

}  // namespace

void Shader::SetGlobalMatrix(std::string_view name, const Matrix4x4& value) { Put(G().matrices, name, value); }
void Shader::SetGlobalFloatArray(std::string_view name, const std::vector<float>& values) {
  Put(G().floatArrays, name, values);
}
void Shader::SetGlobalFloat(std::string_view name, float value) { Put(G().floats, name, value); }
void Shader::SetGlobalVector(std::string_view name, const Vector4& value) { Put(G().vectors, name, value); }

Matrix4x4 Shader::GetGlobalMatrix(std::string_view name) { return Read(G().matrices, name, Matrix4x4(1.0f)); }
std::vector<float> Shader::GetGlobalFloatArray(std::string_view name) {
  return Read(G().floatArrays, name, std::vector<float>{});
}
float Shader::GetGlobalFloat(std::string_view name) { return Read(G().floats, name, 0.0f); }
Vector4 Shader::GetGlobalVector(std::string_view name) { return Read(G().vectors, name, Vector4(0.0f)); }

// A name may sit in several maps at once, since each type has its own; one hit is enough.
bool Shader::HasGlobal(std::string_view name) {
  const Globals& g = G();
  return g.matrices.find(name) != g.matrices.end() || g.floatArrays.find(name) != g.floatArrays.end() ||
         g.floats.find(name) != g.floats.end() || g.vectors.find(name) != g.vectors.end();
}

// Also puts the detail limit back to the largest int and the culling flag to false.
void Shader::ResetGlobalsForTests() { G() = Globals{}; }

int Shader::globalMaximumLOD() { return G().maximumLOD; }
void Shader::set_globalMaximumLOD(int lod) { G().maximumLOD = lod; }
bool GL::invertCulling() { return G().invertCulling; }
void GL::set_invertCulling(bool on) { G().invertCulling = on; }

// Negating the y row negates clip y: a point at 0.5 comes out at -0.5, x, z and w unchanged.
Matrix4x4 GL::GetGPUProjectionMatrix(const Matrix4x4& projection, bool renderIntoTexture) {
  if (!renderIntoTexture) return projection;
  Matrix4x4 m = projection;
  // Row 1 (y) of every column: glm stores columns, m[column][row].
  for (int c = 0; c < 4; ++c) m[c][1] = -m[c][1];
  return m;
}

namespace {
// Global shader properties.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "engine::Shader", engine::reset_rank::kEngine + 3, [] { Shader::ResetGlobalsForTests(); }};
}  // namespace

}  // namespace engine

namespace engine {
namespace {

// Ids outlive the test resets, as they outlive scenes: code keeps them in statics.
struct PropertyIds {
  std::map<std::string, int, std::less<>> byName;
  std::vector<const std::string*> names{nullptr};  // index = id; map nodes never move
};

PropertyIds& Ids() {
  static PropertyIds ids;
  return ids;
}

}  // namespace

// The next id is the list's size: 1 for the first name, as slot 0 is taken, then 2. The list
// points at the key inside the map, so entries must never be erased.
int Shader::PropertyToID(std::string_view name) {
  PropertyIds& p = Ids();
  if (auto it = p.byName.find(name); it != p.byName.end()) return it->second;
  const int id = static_cast<int>(p.names.size());
  const auto it = p.byName.emplace(std::string(name), id).first;
  p.names.push_back(&it->first);
  return id;
}

// Id 0 must fail the test, as its slot holds a null pointer. With two names the size is 3, so 1
// and 2 resolve and 3 gives the empty string.
const std::string& Shader::PropertyName(int id) {
  static const std::string kNone;
  const PropertyIds& p = Ids();
  return id > 0 && static_cast<std::size_t>(id) < p.names.size() ? *p.names[static_cast<std::size_t>(id)] : kNone;
}

}  // namespace engine
