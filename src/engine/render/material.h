#pragma once
// A material as data: a shader name and named properties (floats, vectors,
// colours and texture names) that client code sets and tests read. Colours
// and vectors share one store, as a shader sees them; integers are kept as
// floats. Looking up an existing property by name or by id
// (Shader::PropertyToID) allocates nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/asset.h"
#include "engine/math/math.h"
#include "engine/render/shader.h"

namespace engine {

class Material : public Asset, public std::enable_shared_from_this<Material> {
 public:
  explicit Material(std::string name = "New Material", std::string shader = "Standard");
  // A copy of another material's shader and properties, under "<name> (Instance)".
  static std::shared_ptr<Material> Instance(const Material& source);

  const std::string& shaderName() const { return shader_; }
  void set_shaderName(std::string s) {
    shader_ = std::move(s);
    ++settings_;
    ++detail::drawnWrites;
  }
  // -1 means "from the shader"; the default queue for "Standard" is 2000.
  int renderQueue() const { return render_queue_; }
  void set_renderQueue(int q) {
    render_queue_ = q;
    ++settings_;
    ++detail::drawnWrites;
  }

  void SetFloat(std::string_view name, float v);
  float GetFloat(std::string_view name) const;
  // An int is kept as its float: one read back past an int's range (2^31
  // is where INT_MAX lands) gives the nearer end, and no number gives 0.
  void SetInt(std::string_view name, int v) { SetFloat(name, static_cast<float>(v)); }
  int GetInt(std::string_view name) const { return SaturatedInt(GetFloat(name)); }
  void SetVector(std::string_view name, const Vector4& v);
  Vector4 GetVector(std::string_view name) const;
  void SetColor(std::string_view name, const Color& c) { SetVector(name, c); }
  Color GetColor(std::string_view name) const { return GetVector(name); }
  // The texture name is copied into the kept one in place, so setting a
  // name again every frame allocates nothing once its room has grown.
  void SetTexture(std::string_view name, std::string_view texture);
  const std::string& GetTexture(std::string_view name) const;
  // The identity while none is set.
  void SetMatrix(std::string_view name, const Matrix4x4& m);
  Matrix4x4 GetMatrix(std::string_view name) const;
  // The same by property id (Shader::PropertyToID); an id it never handed
  // out names no property: writes are dropped, reads give the defaults.
  void SetFloat(int id, float v);
  float GetFloat(int id) const;
  void SetInt(int id, int v) { SetFloat(id, static_cast<float>(v)); }
  int GetInt(int id) const { return SaturatedInt(GetFloat(id)); }
  void SetVector(int id, const Vector4& v);
  Vector4 GetVector(int id) const;
  void SetColor(int id, const Color& c) { SetVector(id, c); }
  Color GetColor(int id) const { return GetVector(id); }
  void SetTexture(int id, std::string_view texture);
  const std::string& GetTexture(int id) const;
  void SetMatrix(int id, const Matrix4x4& m);
  Matrix4x4 GetMatrix(int id) const;
  bool HasProperty(int id) const;

  // The main colour and texture ("_Color", "_MainTex").
  Color color() const { return GetColor("_Color"); }
  void set_color(const Color& c) { SetColor("_Color", c); }
  const std::string& mainTexture() const { return GetTexture("_MainTex"); }
  void set_mainTexture(std::string_view t) { SetTexture("_MainTex", t); }

  // True once a property of any kind has been set under the name.
  bool HasProperty(std::string_view name) const;
  void CopyPropertiesFromMaterial(const Material& other);

  void EnableKeyword(std::string_view kw);
  const std::vector<std::string>& shaderKeywords() const { return keywords_; }
  void DisableKeyword(std::string_view kw);
  bool IsKeywordEnabled(std::string_view kw) const;

  // Makes this material's pass the one that immediate-mode drawing (GL)
  // uses; false for a negative pass.
  bool SetPass(int pass);

  // How many property writes this material has seen (tests of who wrote).
  std::uint64_t writeCount() const { return writes_; }
  // Goes up with every change of what the material draws with: a property
  // written, its shader or its queue set.
  std::uint64_t changeCount() const { return writes_ + settings_; }

 private:
  std::string shader_;
  int render_queue_ = -1;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Vector4, std::less<>> vectors_;
  std::map<std::string, std::string, std::less<>> textures_;
  std::map<std::string, Matrix4x4, std::less<>> matrices_;
  std::vector<std::string> keywords_;
  std::uint64_t writes_ = 0;
  std::uint64_t settings_ = 0;
};

// Per-renderer overrides of material properties (Renderer::SetPropertyBlock):
// the renderer draws with these values over its materials' without a
// material copy. Keyed by property id; setting a property it holds, and
// copying a block into one of at least its size, allocate nothing.
class MaterialPropertyBlock {
 public:
  enum class Kind { Float, Vector, Texture };

  void SetFloat(int id, float v);
  void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
  void SetVector(int id, const Vector4& v);
  void SetVector(std::string_view name, const Vector4& v) { SetVector(Shader::PropertyToID(name), v); }
  void SetColor(int id, const Color& c) { SetVector(id, c); }
  void SetColor(std::string_view name, const Color& c) { SetVector(name, c); }
  void SetTexture(int id, std::string_view texture);
  void SetTexture(std::string_view name, std::string_view texture) { SetTexture(Shader::PropertyToID(name), texture); }

  // 0 / the zero vector / "" when the block does not hold the property.
  float GetFloat(int id) const;
  float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
  Vector4 GetVector(int id) const;
  Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
  Color GetColor(int id) const { return GetVector(id); }
  Color GetColor(std::string_view name) const { return GetVector(name); }
  const std::string& GetTexture(int id) const;
  const std::string& GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }

  // Whether the block holds the property as that kind.
  bool Has(int id, Kind kind) const;
  bool isEmpty() const { return count_ == 0; }
  // Forgets every value; the storage stays for the next frame's writes.
  void Clear() { count_ = 0; }

  MaterialPropertyBlock() = default;
  MaterialPropertyBlock(const MaterialPropertyBlock& other) { *this = other; }
  MaterialPropertyBlock& operator=(const MaterialPropertyBlock& other);

 private:
  struct Entry {
    int id = 0;
    Kind kind = Kind::Float;
    Vector4 value{0.0f};
    std::string texture;
  };
  Entry* Find(int id, Kind kind);
  const Entry* Find(int id, Kind kind) const;
  Entry& Slot(int id, Kind kind);
  std::vector<Entry> entries_;  // the first count_ are live
  std::size_t count_ = 0;
};

}  // namespace engine
