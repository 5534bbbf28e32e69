#pragma once
// A material as data: a shader name and named properties (floats, vectors,
// colours and texture names) that client code sets and tests read. Colours
// and vectors share one store, as a shader sees them; integers are kept as
// floats. Looking up an existing property by name allocates nothing.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset.h"
#include "engine/math.h"

namespace engine {

class Material : public Asset {
 public:
  explicit Material(std::string name = "New Material", std::string shader = "Standard");
  // A copy of another material's shader and properties, under "<name> (Instance)".
  static std::shared_ptr<Material> Instance(const Material& source);

  const std::string& shaderName() const { return shader_; }
  void set_shaderName(std::string s) { shader_ = std::move(s); }
  // -1 means "from the shader"; the default queue for "Standard" is 2000.
  int renderQueue() const { return render_queue_; }
  void set_renderQueue(int q) { render_queue_ = q; }

  void SetFloat(std::string_view name, float v);
  float GetFloat(std::string_view name) const;
  void SetInt(std::string_view name, int v) { SetFloat(name, static_cast<float>(v)); }
  int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
  void SetVector(std::string_view name, const Vector4& v);
  Vector4 GetVector(std::string_view name) const;
  void SetColor(std::string_view name, const Color& c) { SetVector(name, c); }
  Color GetColor(std::string_view name) const { return GetVector(name); }
  void SetTexture(std::string_view name, std::string texture);
  const std::string& GetTexture(std::string_view name) const;
  // The main colour and texture ("_Color", "_MainTex").
  Color color() const { return GetColor("_Color"); }
  void set_color(const Color& c) { SetColor("_Color", c); }
  const std::string& mainTexture() const { return GetTexture("_MainTex"); }
  void set_mainTexture(std::string t) { SetTexture("_MainTex", std::move(t)); }

  // True once a property of any kind has been set under the name.
  bool HasProperty(std::string_view name) const;
  void CopyPropertiesFromMaterial(const Material& other);

  void EnableKeyword(std::string_view kw);
  void DisableKeyword(std::string_view kw);
  bool IsKeywordEnabled(std::string_view kw) const;

  // How many property writes this material has seen (tests of who wrote).
  std::uint64_t writeCount() const { return writes_; }

 private:
  std::string shader_;
  int render_queue_ = -1;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Vector4, std::less<>> vectors_;
  std::map<std::string, std::string, std::less<>> textures_;
  std::vector<std::string> keywords_;
  std::uint64_t writes_ = 0;
};

}  // namespace engine
