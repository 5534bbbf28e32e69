// Materials, renderers, property blocks, lights and the fog as the scripts
// see them. Properties are named by their text or by the number
// Shader.PropertyToID gave; colours and vectors travel as separate numbers
// in calls (r, g, b, a) and as {r, g, b, a} tables in properties.
#include <cmath>
#include <stdexcept>
#include <tuple>

#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "lua/enum_check.h"
#include "script/lua_bindings_parts.h"

namespace script::bindings {

namespace {

using engine::Color;
using engine::Light;
using engine::Material;
using engine::MaterialPropertyBlock;
using engine::Renderer;
using engine::RenderSettings;
using engine::Vector4;

// A property key as the scripts pass it: a name or an id.
int IdOf(const Value& key, const char* where) {
  // Turns either form of key into the integer id that the material and block calls take. A 64-bit
  // integer value is a kind of its own and falls to the default, so it is refused even when its
  // number would fit. The where text opens the error message, so a script's author sees which call
  // was wrong, as in "Material.SetFloat: no property id".
  switch (key.kind()) {
    case Value::Kind::Number: {
      const double n = key.AsNumber();
      // Rejects fractions, NaN (never equal to its own floor), zero, negatives and infinities
      // before the cast. The upper bound of 1e9 lies inside the range of a 32-bit int, so the
      // conversion stays defined: 12 passes, 2.5 and 0 throw.
      if (n != std::floor(n) || n < 1 || n > 1e9) throw std::invalid_argument(std::string(where) + ": no property id");
      return static_cast<int>(n);
    }
    // The same lookup that Shader.PropertyToID offers to scripts, so a name and its id reach the
    // same property. A script that sets a property often can keep the id and spare the lookup.
    case Value::Kind::String: return engine::Shader::PropertyToID(key.AsString());
    default: throw std::invalid_argument(std::string(where) + ": a property is named by text or id");
  }
}

using Four = std::tuple<float, float, float, float>;
// The tuple reaches the script as four separate results, not as a table. It serves GetColor and
// GetVector alike.
Four Split(const Vector4& v) { return {v.x, v.y, v.z, v.w}; }
// Fills in the parts a script left out: z becomes 0 and w becomes wDefault, for which the callers
// here pass 0. Join(1, 2, nullopt, nullopt, 0) gives (1, 2, 0, 0).
Vector4 Join(float x, float y, std::optional<float> z, std::optional<float> w, float wDefault) {
  return {x, y, z.value_or(0.0f), w.value_or(wDefault)};
}

// Gives four numbers with alpha last, a form ColorOf accepts, so a colour read from one property
// can be assigned to another.
std::vector<float> ColorList(const Color& c) { return {c.r, c.g, c.b, c.a}; }
Color ColorOf(const std::vector<float>& v, const char* where) {
  // The size is checked before any element is read, as v[2] would otherwise run past the end of a
  // short list. The values themselves are not limited here, so components above 1 are passed on.
  if (v.size() < 3 || v.size() > 4) throw std::invalid_argument(std::string(where) + ": a colour is {r, g, b[, a]}");
  // Without a fourth number the colour is opaque: {1, 0.5, 0} becomes (1, 0.5, 0, 1).
  return {v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f};
}

// A material that a renderer can hold: one the engine keeps by shared owner.
std::shared_ptr<Material> Held(Material* m, const char* where) {
  // Null is a valid answer, not an error: it lets a script assign nil to a material property or
  // leave a gap in a list.
  if (!m) return nullptr;
  // Joins the ownership that already exists. A new shared_ptr made from the raw pointer would
  // count separately and delete the material a second time. If no shared owner exists, lock()
  // gives null and the call throws.
  auto held = m->weak_from_this().lock();
  if (!held) throw std::invalid_argument(std::string(where) + ": that material is not held");
  return held;
}

// Keeps length and order, with null for an empty slot, so an index in the script's list matches
// the renderer's slot. The pointers own nothing; the shared owners must outlive their use.
std::vector<Material*> Raw(const std::vector<std::shared_ptr<Material>>& ms) {
  std::vector<Material*> out;
  out.reserve(ms.size());
  for (const auto& m : ms) out.push_back(m.get());
  return out;
}

using lua::Checked;

template <class R>
void BindRendererKind(lua::State& s, const char* name) {
  // Adds no members of its own: what a script can do with the kind comes from Renderer through
  // Base. The word template is required because the type of the expression depends on R.
  s.BindClass<R>(name).template Base<Renderer>();
}

}  // namespace

// Keys, colours and materials are converted while the arguments of the native call are being
// built. A bad one therefore throws before the setter runs, and the object keeps its former value.
void BindRendering(lua::State& s) {
  // Find returns its argument unchanged and checks nothing, so a result does not prove that the
  // shader exists. The global setters take the property's name and do not go through IdOf, unlike
  // the calls on a material.
  s.BindClass<engine::Shader>("Shader")
      .Static("PropertyToID", [](const std::string& n) { return engine::Shader::PropertyToID(n); })
      // Shaders are known by name: Find gives the name a material's shader takes.
      .Static("Find", [](const std::string& n) { return n; })
      .Static("SetGlobalFloat", [](const std::string& n, float v) { engine::Shader::SetGlobalFloat(n, v); })
      .Static("SetGlobalVector",
              [](const std::string& n, float x, float y, std::optional<float> z, std::optional<float> w) {
                engine::Shader::SetGlobalVector(n, Join(x, y, z, w, 0.0f));
              });

  // No constructor is bound here, unlike MaterialPropertyBlock, so scripts work on materials they
  // are given, for example by a renderer's properties. The shader property reads and writes a
  // name, the same text Shader.Find returns.
  s.BindClass<Material>("Material")
      .Property("name", [](Material& m) { return m.name(); }, [](Material& m, std::string n) { m.set_name(std::move(n)); })
      .Property("shader", [](Material& m) { return m.shaderName(); },
                [](Material& m, std::string n) { m.set_shaderName(std::move(n)); })
      .Property("renderQueue", [](Material& m) { return m.renderQueue(); }, [](Material& m, int q) { m.set_renderQueue(q); })
      .Method("SetFloat", [](Material& m, const Value& k, float v) { m.SetFloat(IdOf(k, "Material.SetFloat"), v); })
      .Method("GetFloat", [](Material& m, const Value& k) { return m.GetFloat(IdOf(k, "Material.GetFloat")); })
      .Method("SetInt", [](Material& m, const Value& k, int v) { m.SetInt(IdOf(k, "Material.SetInt"), v); })
      .Method("GetInt", [](Material& m, const Value& k) { return m.GetInt(IdOf(k, "Material.GetInt")); })
      .Method("SetColor",
              [](Material& m, const Value& k, float r, float g, float b, std::optional<float> a) {
                // A missing alpha means 1, whereas SetVector fills a missing w with 0. For the
                // arguments 1, 0, 0 SetColor stores (1, 0, 0, 1) and SetVector (1, 0, 0, 0), so
                // the two are not interchangeable.
                m.SetColor(IdOf(k, "Material.SetColor"), Color(r, g, b, a.value_or(1.0f)));
              })
      .Method("GetColor", [](Material& m, const Value& k) { return Split(m.GetColor(IdOf(k, "Material.GetColor"))); })
      .Method("SetVector",
              [](Material& m, const Value& k, float x, float y, std::optional<float> z, std::optional<float> w) {
                m.SetVector(IdOf(k, "Material.SetVector"), Join(x, y, z, w, 0.0f));
              })
      .Method("GetVector", [](Material& m, const Value& k) { return Split(m.GetVector(IdOf(k, "Material.GetVector"))); })
      .Method("SetTexture",
              [](Material& m, const Value& k, std::string t) { m.SetTexture(IdOf(k, "Material.SetTexture"), std::move(t)); })
      .Method("GetTexture", [](Material& m, const Value& k) { return m.GetTexture(IdOf(k, "Material.GetTexture")); })
      .Method("HasProperty", [](Material& m, const Value& k) { return m.HasProperty(IdOf(k, "Material.HasProperty")); })
      .Method("EnableKeyword", [](Material& m, const std::string& kw) { m.EnableKeyword(kw); })
      .Method("DisableKeyword", [](Material& m, const std::string& kw) { m.DisableKeyword(kw); })
      .Method("IsKeywordEnabled", [](Material& m, const std::string& kw) { return m.IsKeywordEnabled(kw); })
      .Method("CopyPropertiesFromMaterial", [](Material& m, Material* o) {
        // The copy takes a reference, so nil has to be refused before the pointer is dereferenced.
        if (!o) throw std::invalid_argument("Material.CopyPropertiesFromMaterial: no material");
        m.CopyPropertiesFromMaterial(*o);
      });

  // Scripts create a block themselves, fill it under the same key rules as a material, and give it
  // to Renderer.SetPropertyBlock. The getters return separate numbers for colours and vectors, as
  // the material's do.
  s.BindClass<MaterialPropertyBlock>("MaterialPropertyBlock")
      .Constructor<>()
      .Method("SetFloat",
              [](MaterialPropertyBlock& b, const Value& k, float v) { b.SetFloat(IdOf(k, "MaterialPropertyBlock.SetFloat"), v); })
      .Method("GetFloat",
              [](MaterialPropertyBlock& b, const Value& k) { return b.GetFloat(IdOf(k, "MaterialPropertyBlock.GetFloat")); })
      .Method("SetColor",
              [](MaterialPropertyBlock& b, const Value& k, float r, float g, float bl, std::optional<float> a) {
                // Blue is called bl here because b already names the block.
                b.SetColor(IdOf(k, "MaterialPropertyBlock.SetColor"), Color(r, g, bl, a.value_or(1.0f)));
              })
      .Method("GetColor",
              [](MaterialPropertyBlock& b, const Value& k) { return Split(b.GetColor(IdOf(k, "MaterialPropertyBlock.GetColor"))); })
      .Method("SetVector",
              [](MaterialPropertyBlock& b, const Value& k, float x, float y, std::optional<float> z, std::optional<float> w) {
                b.SetVector(IdOf(k, "MaterialPropertyBlock.SetVector"), Join(x, y, z, w, 0.0f));
              })
      .Method("GetVector",
              [](MaterialPropertyBlock& b, const Value& k) { return Split(b.GetVector(IdOf(k, "MaterialPropertyBlock.GetVector"))); })
      .Method("SetTexture",
              [](MaterialPropertyBlock& b, const Value& k, const std::string& t) {
                b.SetTexture(IdOf(k, "MaterialPropertyBlock.SetTexture"), t);
              })
      .Method("GetTexture",
              [](MaterialPropertyBlock& b, const Value& k) { return b.GetTexture(IdOf(k, "MaterialPropertyBlock.GetTexture")); })
      .Method("Clear", &MaterialPropertyBlock::Clear)
      .Property("isEmpty", [](MaterialPropertyBlock& b) { return b.isEmpty(); });

  // Materials go out as raw pointers and come back through Held, so a renderer never receives one
  // without a shared owner. The materials list and isVisible have no setter and are read-only for
  // scripts; a whole list is replaced through sharedMaterials.
  s.BindClass<Renderer>("Renderer")
      .Base<engine::Component>()
      .Property("enabled", [](Renderer& r) { return r.enabled(); }, [](Renderer& r, bool on) { r.SetEnabled(on); })
      .Property("isVisible", [](Renderer& r) { return r.isVisible(); })
      .Property("sharedMaterial", [](Renderer& r) { return r.sharedMaterial().get(); },
                [](Renderer& r, Material* m) { r.set_sharedMaterial(Held(m, "Renderer.sharedMaterial")); })
      .Property("material", [](Renderer& r) { return r.material().get(); },
                [](Renderer& r, Material* m) { r.set_material(Held(m, "Renderer.material")); })
      .Property("sharedMaterials", [](Renderer& r) { return Raw(r.sharedMaterials()); },
                [](Renderer& r, const std::vector<Material*>& ms) {
                  std::vector<std::shared_ptr<Material>> held;
                  held.reserve(ms.size());
                  // The new list is completed before the renderer is touched. If the third of four
                  // materials is not held, the throw leaves the renderer with its old list. Nil
                  // entries stay as empty slots.
                  for (Material* m : ms) held.push_back(Held(m, "Renderer.sharedMaterials"));
                  r.set_sharedMaterials(std::move(held));
                })
      .Property("materials", [](Renderer& r) { return Raw(r.materials()); })
      .Property("sortingOrder", &Renderer::sortingOrder)
      .Property("sortingLayerName", &Renderer::sortingLayerName)
      .Property("receiveShadows", &Renderer::receiveShadows)
      .Property("shadowCastingMode", [](Renderer& r) { return r.shadowCastingMode; },
                [](Renderer& r, int m) { r.shadowCastingMode = Checked<int>(m, 0, 3, "Renderer.shadowCastingMode"); })
      .Method("SetPropertyBlock",
              [](Renderer& r, MaterialPropertyBlock* b) {
                // nil clears the overrides, as an empty block does
                static const MaterialPropertyBlock kEmpty;
                // Both branches are lvalues, so the conditional yields a const reference and
                // copies no block. The empty block is built once and shared by the calls that pass
                // nil; being const, it stays empty.
                r.SetPropertyBlock(b ? *b : kEmpty);
              })
      .Method("GetPropertyBlock", [](Renderer& r, MaterialPropertyBlock* b) {
        // The script's own block is filled in place and nothing is returned, so nil is an error
        // here although SetPropertyBlock accepts it.
        if (!b) throw std::invalid_argument("Renderer.GetPropertyBlock: no block to fill");
        r.GetPropertyBlock(*b);
      })
      .Method("HasPropertyBlock", &Renderer::HasPropertyBlock);
  // A further kind of renderer needs its own line here, with its type and the name scripts use for
  // it.
  BindRendererKind<engine::MeshRenderer>(s, "MeshRenderer");
  BindRendererKind<engine::SkinnedMeshRenderer>(s, "SkinnedMeshRenderer");
  BindRendererKind<engine::SpriteRenderer>(s, "SpriteRenderer");
  BindRendererKind<engine::LineRenderer>(s, "LineRenderer");
  BindRendererKind<engine::TrailRenderer>(s, "TrailRenderer");

  // Reading color builds a new table, so writing to one of its elements does not reach the light;
  // the script must assign the whole table back. The bounds given to Checked match the Enum tables
  // below, 0 to 3 for the type and 0 to 2 for the shadows, and a new enum value has to be added in
  // both places.
  s.BindClass<Light>("Light")
      .Base<engine::Behaviour>()
      .Property("type", [](Light& l) { return static_cast<int>(l.type); },
                [](Light& l, int t) { l.type = Checked<engine::LightType>(t, 0, 3, "Light.type"); })
      .Property("color", [](Light& l) { return ColorList(l.color); },
                [](Light& l, const std::vector<float>& c) { l.color = ColorOf(c, "Light.color"); })
      .Property("intensity", &Light::intensity)
      .Property("range", &Light::range)
      .Property("spotAngle", &Light::spotAngle)
      .Property("cullingMask", &Light::cullingMask)
      .Property("shadows", [](Light& l) { return static_cast<int>(l.shadows); },
                [](Light& l, int v) { l.shadows = Checked<engine::LightShadows>(v, 0, 2, "Light.shadows"); })
      .Property("shadowStrength", &Light::shadowStrength)
      .Enum("LightType", {{"Spot", 0}, {"Directional", 1}, {"Point", 2}, {"Area", 3}})
      .Enum("LightShadows", {{"None", 0}, {"Hard", 1}, {"Soft", 2}});

  // These are static properties over shared settings, so a change made by one script is seen by
  // the others. Fog modes are numbered from 1, which is why the lower bound for fogMode is 1 and
  // not 0 as for the light enums. The two colours are tables with the same rule as Light.color:
  // change a copy, then assign it.
  s.BindClass<RenderSettings>("RenderSettings")
      .StaticProperty("fog", [] { return RenderSettings::fog(); }, [](bool on) { RenderSettings::set_fog(on); })
      .StaticProperty("fogColor", [] { return ColorList(RenderSettings::fogColor()); },
                      [](const std::vector<float>& c) { RenderSettings::set_fogColor(ColorOf(c, "RenderSettings.fogColor")); })
      .StaticProperty("fogMode", [] { return static_cast<int>(RenderSettings::fogMode()); },
                      [](int m) { RenderSettings::set_fogMode(Checked<engine::FogMode>(m, 1, 3, "RenderSettings.fogMode")); })
      .StaticProperty("fogDensity", [] { return RenderSettings::fogDensity(); },
                      [](float d) { RenderSettings::set_fogDensity(d); })
      .StaticProperty("fogStartDistance", [] { return RenderSettings::fogStartDistance(); },
                      [](float d) { RenderSettings::set_fogStartDistance(d); })
      .StaticProperty("fogEndDistance", [] { return RenderSettings::fogEndDistance(); },
                      [](float d) { RenderSettings::set_fogEndDistance(d); })
      .StaticProperty("ambientLight", [] { return ColorList(RenderSettings::ambientLight()); },
                      [](const std::vector<float>& c) {
                        // A table of the wrong length throws in ColorOf, and the ambient light
                        // stays as it was.
                        RenderSettings::set_ambientLight(ColorOf(c, "RenderSettings.ambientLight"));
                      })
      .Enum("FogMode", {{"Linear", 1}, {"Exponential", 2}, {"ExponentialSquared", 3}});
}

}  // namespace script::bindings
