// Registration of the rendering component kinds with the component
// registry: cameras, lights, projectors, the renderers, particle systems and
// the evolution material, with the fields their templates carry
// (engine/objects/component_fields.h).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/objects/component_registry.h"
#include "engine/render/camera.h"
#include "engine/render/evolution_material.h"
#include "engine/render/light.h"
#include "engine/render/mesh_field.h"
#include "engine/render/projector.h"
#include "engine/render/renderer.h"
#include "engine/render/skybox.h"
#include "engine/resources/resources.h"
#include "engine/ui/graphics.h"

namespace engine {

namespace {

using nlohmann::json;

// A material named in a template, with its shader under `shaderKey`
// ("Standard" when absent); a material of the same name is kept. A name
// that is a resource path ("Material/Demo_Hero_Body") names the built-in
// material there, which the renderer then shares, as it would an asset.
template <class M>
struct MaterialByNameField {
  static constexpr bool kFieldAdapter = true;
  M& m;
  const char* shaderKey;
  void Save(FieldSaver& f, const char* key) const {
    if (!m) return;
    f.out()[key] = m->name();
    f.out()[shaderKey] = m->shaderName();
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const json* it = f.Find(key);
    if (!it || !it->is_string()) return false;
    const json* shaderName = f.Find(shaderKey);
    const std::string shader = shaderName ? shaderName->template get<std::string>() : std::string("Standard");
    const std::string name = it->template get<std::string>();
    if (m && m->name() == name) return false;
    if (name.find('/') != std::string::npos && Resources::IsSafePath(name))
      if (auto shared = Resources::Load<Material>(name)) {
        m = std::move(shared);
        return true;
      }
    m = std::make_shared<Material>(name, shader);
    return true;
  }
};
template <class M>
MaterialByNameField<M> MaterialByName(M& m, const char* shaderKey) {
  return {m, shaderKey};
}

// An ordered list of materials by name (one shader for all, under "shader"):
// the slots a model's mesh draws with. Written when there is more than one.
template <class R>
struct MaterialListField {
  static constexpr bool kFieldAdapter = true;
  R& r;
  void Save(FieldSaver& f, const char* key) const {
    if (r.sharedMaterials().size() <= 1) return;
    json names = json::array();
    for (const auto& m : r.sharedMaterials()) names.push_back(m ? m->name() : std::string());
    f.out()[key] = names;
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const json* it = f.Find(key);
    if (!it || !it->is_array()) return false;
    const json* shaderName = f.Find("shader");
    const std::string shader = shaderName ? shaderName->template get<std::string>() : std::string("Standard");
    std::vector<std::shared_ptr<Material>> ms;
    for (const auto& n : *it)
      ms.push_back(n.is_string() ? std::make_shared<Material>(n.template get<std::string>(), shader) : nullptr);
    r.set_sharedMaterials(std::move(ms));
    return true;
  }
};
template <class R>
MaterialListField<R> MaterialList(R& r) {
  return {r};
}

// A renderer's "bounds": {"center", "size"}, kept unless every number is
// finite. Only a box set on the renderer is written: one that follows the
// renderer's mesh is the mesh's, and a template that gave it would hold it
// fast.
template <class R>
struct RendererBoundsField {
  static constexpr bool kFieldAdapter = true;
  R& r;
  void Save(FieldSaver& f, const char* key) const {
    if (!r.hasSetBounds()) return;
    const Bounds b = r.localBounds();
    f.out()[key] = {{"center", FieldJson(b.center)}, {"size", FieldJson(b.size())}};
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const json* it = f.Find(key);
    if (!it || !it->is_object()) return false;
    const Bounds now = r.localBounds();
    Vector3 c = now.center, size = now.size();
    L box(f.owner(), *it);
    box("center", c);
    box("size", size);
    if (!std::isfinite(c.x + c.y + c.z + size.x + size.y + size.z)) return false;
    Bounds b;
    b.center = c;
    b.extents = glm::abs(size) * 0.5f;
    r.set_localBounds(b);
    return true;
  }
};
template <class R>
RendererBoundsField<R> BoundsOf(R& r) {
  return {r};
}

// A renderer's fields (every renderer kind).
template <class F, class R>
void RendererFields(F& f, R& r) {
  f("enabled", PropIfGiven(r, &Renderer::enabled, &Renderer::SetEnabled));
  f("sortingLayerName", r.sortingLayerName);
  f("sortingOrder", IntegerOnly(r.sortingOrder));
  f("material", PropIfGiven(r, &Renderer::sharedMaterial, &Renderer::set_sharedMaterial,
                            [](auto& m) { return MaterialByName(m, "shader"); }));
  f("materials", MaterialList(r));
  f("bounds", BoundsOf(r));
}

template <class T>
void RegisterRenderer(const char* name) {
  ComponentRegistry::Register<T>(name, [](auto& f, auto& r) { RendererFields(f, r); });
}

// A sprite renderer's sprite by name: what the layers that hold sprites
// give for it (a name they do not know leaves the sprite as it was).
template <class S>
struct SpriteField {
  static constexpr bool kFieldAdapter = true;
  S& sprite;
  void Save(FieldSaver& f, const char* key) const {
    if (sprite) f.out()[key] = sprite->name();
  }
  template <class L>
  bool Load(L& f, const char* key) {
    std::string name;
    if (!f.Read(key, name)) return false;
    auto found = Image::TemplateSprite(name);
    if (!found) return false;
    sprite = std::move(found);
    return true;
  }
};
template <class S>
SpriteField<S> SpriteOf(S& s) {
  return {s};
}

// A material loaded from a resource path (empty for none), with a warning
// when the path names nothing.
template <class P, class M>
struct MaterialPathField {
  static constexpr bool kFieldAdapter = true;
  P& path;
  M& material;
  void Save(FieldSaver& f, const char* key) const { f(key, path); }
  template <class L>
  bool Load(L& f, const char* key) {
    if (!f.Read(key, path)) return false;
    material = path.empty() ? nullptr : Resources::Load<Material>(path);
    if (!path.empty() && !material) Debug::LogWarning("EvolutionMaterial: no material \"" + path + "\" for " + key);
    return true;
  }
};
template <class P, class M>
MaterialPathField<P, M> MaterialPath(P& path, M& material) {
  return {path, material};
}

}  // namespace

void RegisterRenderComponents() {
  ComponentRegistry::Register<Camera>("Camera", [](auto& f, auto& c) {
    f("fieldOfView", c.fieldOfView);
    f("nearClipPlane", c.nearClipPlane);
    f("farClipPlane", c.farClipPlane);
    f("orthographic", c.orthographic);
    f("orthographicSize", c.orthographicSize);
    f("cullingMask", c.cullingMask);
    f("depth", c.depth);
    f("clearFlags", c.clearFlags);
    f("depthTextureMode", c.depthTextureMode);
    f("rect", c.rect);
    f("backgroundColor", c.backgroundColor);
  });
  // The light's kind goes under "lightType": "type" is the component's own
  // key in a template, so a light's "type" could never be read from one.
  ComponentRegistry::Register<Light>("Light", [](auto& f, auto& l) {
    f("lightType", l.type);
    f("intensity", l.intensity);
    f("range", l.range);
    f("spotAngle", l.spotAngle);
    f("cullingMask", l.cullingMask);
    f("shadows", l.shadows);
    f("shadowStrength", l.shadowStrength);
    f("color", l.color);
  });
  ComponentRegistry::Register<Projector>("Projector", [](auto& f, auto& p) {
    f("nearClipPlane", p.nearClipPlane);
    f("farClipPlane", p.farClipPlane);
    f("fieldOfView", p.fieldOfView);
    f("aspectRatio", p.aspectRatio);
    f("orthographic", p.orthographic);
    f("orthographicSize", p.orthographicSize);
    f("ignoreLayers", p.ignoreLayers);
    f("material", MaterialByName(p.material, "shader"));
  });
  RegisterRenderer<MeshRenderer>("MeshRenderer");
  ComponentRegistry::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer", [](auto& f, auto& s) {
    f("mesh", MeshByName(s, "SkinnedMeshRenderer", true));
    RendererFields(f, s);
  });
  ComponentRegistry::Register<SpriteRenderer>("SpriteRenderer", [](auto& f, auto& s) {
    f("sprite", SpriteOf(s.sprite));
    f("color", s.color);
    f("flipX", s.flipX);
    f("flipY", s.flipY);
    RendererFields(f, s);
  });
  ComponentRegistry::Register<LineRenderer>("LineRenderer", [](auto& f, auto& l) {
    f("positions", l.positions);
    f("startWidth", l.startWidth);
    f("endWidth", l.endWidth);
    f("startColor", l.startColor);
    f("endColor", l.endColor);
    f("useWorldSpace", l.useWorldSpace);
    f("loop", l.loop);
    RendererFields(f, l);
  });
  ComponentRegistry::Register<TrailRenderer>("TrailRenderer", [](auto& f, auto& t) {
    f("time", t.time);
    f("minVertexDistance", t.minVertexDistance);
    f("emitting", t.emitting);
    f("startWidth", t.startWidth);
    f("endWidth", t.endWidth);
    f("startColor", t.startColor);
    f("endColor", t.endColor);
    RendererFields(f, t);
  });
  RegisterRenderer<ParticleSystemRenderer>("ParticleSystemRenderer");
  ComponentRegistry::Register<ParticleSystem>("ParticleSystem", [](auto& f, auto& p) {
    f("duration", p.duration);
    f("loop", p.loop);
    f("playOnAwake", p.playOnAwake);
    f("startDelay", p.startDelay);
    f("startLifetime", p.startLifetime);
    f("simulationSpeed", p.simulationSpeed);
    f("useUnscaledTime", p.useUnscaledTime);
    f("maxParticles", p.maxParticles);
    f("emissionRate", p.emissionRate);
    f("bursts", p.bursts);
    f("startSpeed", p.startSpeed);
    f("startSize", p.startSize);
    f("startColor", p.startColor);
    f("startRotation", p.startRotation);
    f("gravityModifier", p.gravityModifier);
    f("simulationSpace", p.simulationSpace);
    f("shapeEnabled", p.shapeEnabled);
    f("shapeType", p.shapeType);
    f("shapeAngle", p.shapeAngle);
    f("shapeRadius", p.shapeRadius);
    f("colorOverLifetimeEnabled", p.colorOverLifetimeEnabled);
    f("colorOverLifetimeStart", p.colorOverLifetimeStart);
    f("colorOverLifetimeEnd", p.colorOverLifetimeEnd);
    f("sizeOverLifetimeEnabled", p.sizeOverLifetimeEnabled);
    f("sizeOverLifetimeStart", p.sizeOverLifetimeStart);
    f("sizeOverLifetimeEnd", p.sizeOverLifetimeEnd);
    f("rotationOverLifetime", p.rotationOverLifetime);
    f("randomSeed", p.randomSeed);
  });
  ComponentRegistry::Register<Skybox>("Skybox", [](auto& f, auto& s) { f("material", MaterialByName(s.material, "shader")); });
  ComponentRegistry::Register<FlareLayer>("FlareLayer", [](auto&, auto&) {});
  ComponentRegistry::Register<EvolutionMaterial>("EvolutionMaterial", [](auto& f, auto& e) {
    f("Normal", MaterialPath(e.normalPath, e.Normal));
    f("Evolution", MaterialPath(e.evolutionPath, e.Evolution));
  });
}

}  // namespace engine
