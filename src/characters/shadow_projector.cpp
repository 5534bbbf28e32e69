#include "characters/shadow_projector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "characters/shadow_utils.h"
#include "characters/upper_layers.h"
#include "engine/objects/component_fields.h"
#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/core/system_info.h"
#include "engine/objects/transform.h"
#include "script/util.h"

namespace characters {

namespace {

using engine::GameObject;
using engine::LayerMask;
using engine::Ref;

Ref<ShadowProjector>& Instance() {
  static Ref<ShadowProjector> s_Instance;
  return s_Instance;
}

// The layers of an object and of everything below it (inactive ones too),
// parents before children.
void RecordLayers(GameObject* go, std::vector<std::pair<Ref<GameObject>, int>>& out) {
  out.emplace_back(Ref<GameObject>(go), go->layer());
  const engine::Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) RecordLayers(t->GetChild(i)->gameObject(), out);
}

bool IsFinite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool ValidTextureSize(int v) { return v == 16 || v == 32 || v == 64 || v == 128 || v == 256 || v == 512; }

void LogNotATextureSize(const std::string& shown, const char* what) {
  engine::Debug::LogError(std::string("ShadowProjector.") + what + ": " + shown +
                          " is not a texture size (16, 32, 64, 128, 256 or 512)");
}

bool CheckedTextureSize(int v, const char* what) {
  if (ValidTextureSize(v)) return true;
  LogNotATextureSize(std::to_string(v), what);
  return false;
}

// A texture size; one that is not a texture size is logged and refused.
template <class E>
struct TextureSizeField {
  static constexpr bool kFieldAdapter = true;
  E& e;
  void Save(engine::FieldSaver& f, const char* key) const { f(key, e); }
  template <class L>
  bool Load(L& f, const char* key) {
    const nlohmann::json* it = f.Find(key);
    if (!it || !it->is_number_integer()) return false;
    // Past an int is refused as it is written, not wrapped into another size.
    if (!engine::field_detail::Fits<int>(*it)) {
      LogNotATextureSize(it->dump(), key);
      return false;
    }
    const int v = it->template get<int>();
    if (!CheckedTextureSize(v, key)) return false;
    e = static_cast<E>(v);
    return true;
  }
};
template <class E>
TextureSizeField<E> TextureSize(E& e) {
  return {e};
}

}  // namespace

ShadowProjector* ShadowProjector::GetInstance(bool refind) {
  Ref<ShadowProjector>& inst = Instance();
  if (!inst || refind) {
    IScenesLayer* scenes = GetUpperLayers().scenes;
    GameObject* go = scenes ? scenes->Find(kObjectName) : GameObject::Find(kObjectName);
    if (go) inst = go->GetComponent<ShadowProjector>();
  }
  return inst.get();
}

bool ShadowProjector::AddShadowCasterList(GameObject* casterObject, bool hideShadowChild, bool refind) {
  ShadowProjector* inst = GetInstance(refind);
  if (!inst) return false;
  inst->SetShadowCasterList(casterObject, hideShadowChild);
  auto& list = inst->m_ShadowProjectorList;
  if (std::find(list.begin(), list.end(), Ref<ShadowProjector>(inst)) == list.end()) list.emplace_back(inst);
  return true;
}

void ShadowProjector::RemoveAllShadowCasterList() {
  if (!Instance()) return;
  ShadowProjector* inst = GetInstance(false);
  if (!inst) return;
  // Removal touches no projector list, but a copy keeps the walk safe all the same.
  const std::vector<Ref<ShadowProjector>> projectors = inst->m_ShadowProjectorList;
  for (const auto& p : projectors)
    if (p) p->RemoveShadowCasterList();
  inst->m_ShadowProjectorList.clear();
  for (const auto& t : inst->m_ShadowObjList)
    if (t && t->gameObject()) t->gameObject()->SetActive(true);
  inst->m_ShadowObjList.clear();
}

void ShadowProjector::SetLightObject(GameObject* lightObject) {
  if (ShadowProjector* inst = GetInstance(true)) inst->_SetLightObject(lightObject);
}

void ShadowProjector::_SetLightObject(GameObject* lightObject) {
  m_LightObject = lightObject;
  if (lightObject && lightObject->IsAlive()) transform()->SetRotation(lightObject->transform()->rotation());
}

void ShadowProjector::SetShadowCasterList(GameObject* casterObject, bool hideShadowChild) {
  if (!casterObject || !casterObject->IsAlive()) return;
  const int layer = LayerMask::NameToLayer(m_CasterLayerName);
  CasterObject entry;
  entry.object = casterObject;
  RecordLayers(casterObject, entry.layers);
  m_CasterObjList.push_back(std::move(entry));
  // A project without that layer leaves the object where it is.
  if (layer >= 0) script::Util::SetLayer(casterObject, layer);
  if (hideShadowChild) {
    engine::Transform* t = casterObject->transform();
    for (int i = 0; i < t->childCount(); ++i) {
      engine::Transform* child = t->GetChild(i);
      if (child->gameObject()->name() != kShadowChildName) continue;
      m_ShadowObjList.emplace_back(child);
      child->gameObject()->SetActive(false);
      break;
    }
  }
  if (layer < 0 || casterObject->layer() != layer) return;
  scratch_.clear();
  // Only renderers on active objects cast.
  if (casterObject->activeInHierarchy()) casterObject->GetComponentsInChildren<engine::Renderer>(false).swap(scratch_);
  for (engine::Renderer* r : scratch_) {
    const Ref<engine::Renderer> ref(r);
    if (std::find(m_shadowCasterList.begin(), m_shadowCasterList.end(), ref) != m_shadowCasterList.end()) continue;
    m_shadowCasterList.push_back(ref);
    if (m_shadowCasterList.size() == 1) m_TextureDirty = true;
  }
}

void ShadowProjector::RemoveShadowCasterList() {
  m_shadowCasterList.clear();
  DropShadowTexture();
  // Latest first, so that an object registered twice ends with the layers it
  // had before its first registration.
  // An object no longer on the caster layer was taken by someone else
  // meanwhile (a model given back to its pool and shown again, in the UI
  // say): its layers are theirs now.
  const int casterLayer = LayerMask::NameToLayer(m_CasterLayerName);
  for (auto it = m_CasterObjList.rbegin(); it != m_CasterObjList.rend(); ++it) {
    if (!it->object) continue;
    if (casterLayer >= 0 && it->object->layer() != casterLayer) continue;
    for (const auto& [go, layer] : it->layers)
      if (go) go->SetLayer(layer);
  }
  m_CasterObjList.clear();
}

std::vector<GameObject*> ShadowProjector::casterObjects() const {
  std::vector<GameObject*> out;
  out.reserve(m_CasterObjList.size());
  for (const auto& c : m_CasterObjList) out.push_back(c.object.get());
  return out;
}

void ShadowProjector::SetTextureWidth(int v) {
  if (!CheckedTextureSize(v, "TextureWidth")) return;
  if (v != TextureWidth()) m_TextureDirty = true;
  m_TextureWidth = static_cast<TextureWidthEnum>(v);
}

void ShadowProjector::SetTextureHeight(int v) {
  if (!CheckedTextureSize(v, "TextureHeight")) return;
  if (v != TextureHeight()) m_TextureDirty = true;
  m_TextureHeight = static_cast<TextureWidthEnum>(v);
}

void ShadowProjector::SetBulerWidth(float v) {
  if (v != m_BulerWidth) m_TextureDirty = true;
  m_BulerWidth = v;
}

void ShadowProjector::SetShadowFactor(float v) {
  if (v != m_ShadowFactor) m_TextureDirty = true;
  m_ShadowFactor = v;
}

void ShadowProjector::Start() {
  m_Projector = GetComponent<engine::Projector>();
  if (!m_ShadowCamera) {
    engine::Camera* cam = gameObject()->AddComponent<engine::Camera>();
    cam->orthographic = true;
    const int layer = LayerMask::NameToLayer(m_CasterLayerName);
    cam->cullingMask = layer >= 0 ? (1 << layer) : 0;
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    cam->SetReplacementShader(shadowReplaceShader, kReplacementTag);
    cam->SetEnabled(false);
    cam->orthographicSize = 1.0f;
    cam->nearClipPlane = 0.0f;
    cam->farClipPlane = 0.1f;
    m_ShadowCamera = cam;
    if (m_Projector) m_Projector->ignoreLayers = ~LayerMask::GetMask({kReceiveLayerName});
  }
  if (!m_LightObject) {
    if (engine::Transform* parent = transform()->parent()) {
      for (int i = 0; i < parent->childCount(); ++i) {
        engine::Transform* child = parent->GetChild(i);
        if (child->gameObject()->name() == s_LightObjectName) {
          m_LightObject = child->gameObject();
          break;
        }
      }
    }
  }
  if (m_LightObject) transform()->SetRotation(m_LightObject->transform()->rotation());
}

void ShadowProjector::RebuildShadowTexture() {
  if (!m_Projector) return;
  const bool gles3 = engine::SystemInfo::graphicsDeviceType() == engine::GraphicsDeviceType::OpenGLES3;
  DropShadowTexture();
  auto tex = std::make_shared<engine::RenderTexture>(
      TextureWidth(), TextureHeight(), 0,
      gles3 ? engine::RenderTextureFormat::ARGB4444 : engine::RenderTextureFormat::ARGB32, "ShadowTexture");
  tex->sRGB = false;
  tex->antiAliasing = 1;
  tex->useMipMap = false;
  tex->filterMode = engine::FilterMode::Bilinear;
  tex->clampWrap = true;
  tex->Create();
  m_ShadowTexture = tex;
  if (const auto& mat = m_Projector->material) {
    mat->SetTexture("_ShadowTex", tex->name());
    mat->SetFloat("_bulerWidth", m_BulerWidth);
    mat->SetFloat("_shadowfactor", m_ShadowFactor);
  }
  if (m_ShadowCamera) {
    m_ShadowCamera->set_targetTexture(tex);
    m_ShadowCamera->SetEnabled(true);
  }
  m_TextureDirty = false;
}

void ShadowProjector::DropShadowTexture() {
  if (!m_ShadowTexture) return;
  if (m_ShadowCamera) {
    m_ShadowCamera->set_targetTexture(nullptr);
    m_ShadowCamera->SetEnabled(false);
  }
  m_ShadowTexture->Release();
  m_ShadowTexture.reset();
}

void ShadowProjector::LateUpdate() {
  if (!m_ShadowCamera || !m_ShadowCamera->gameObject()->activeInHierarchy() || m_shadowCasterList.empty()) return;
  if (m_TextureDirty) RebuildShadowTexture();
  // The box starts at the first caster still there: a destroyed first entry
  // must not pull the origin into the view. Only what the camera draws
  // counts: a model given back to its pool (hidden, on its pool layer) or
  // shown elsewhere since stays listed until the removal, but casts nothing
  // and would stretch the view to where it now stands. A caster that stands
  // nowhere (its box no number or without end, after a script put it at
  // such a position or scale) has nothing the view could take in: it would
  // send the camera, and every other caster's shadow, away with it.
  engine::Bounds box;
  bool any = false;
  const auto drawn = static_cast<std::uint32_t>(m_ShadowCamera->cullingMask);
  for (const auto& r : m_shadowCasterList) {
    if (!r || !r->isVisible()) continue;
    const int layer = r->gameObject()->layer();
    if (layer < 0 || layer > 31 || !((drawn >> layer) & 1u)) continue;
    const engine::Bounds b = r->bounds();
    if (!IsFinite(b.center) || !IsFinite(b.extents)) continue;
    if (!any) {
      box = b;
      any = true;
    } else {
      box.Encapsulate(b);
    }
  }
  if (!any) return;
  box.extents += engine::Vector3(boundsOffset);
  engine::Camera& cam = *m_ShadowCamera;
  ShadowUtils::SetLightCamera(box, cam);
  if (m_Projector) {
    m_Projector->aspectRatio = cam.aspect();
    m_Projector->orthographicSize = cam.orthographicSize;
    m_Projector->nearClipPlane = cam.nearClipPlane;
    m_Projector->farClipPlane = cam.farClipPlane;
  }
}

// The texture is this behaviour's own.
void ShadowProjector::OnDestroy() { DropShadowTexture(); }

void RegisterShadowComponents() {
  engine::ComponentRegistry::Register<ShadowProjector>("ShadowProjector", [](auto& f, auto& p) {
    f("shadowReplaceShader", p.shadowReplaceShader);
    f("m_TextureWidth", TextureSize(p.m_TextureWidth));
    f("m_TextureHeight", TextureSize(p.m_TextureHeight));
    f("m_ShadowFactor", p.m_ShadowFactor);
    f("m_BulerWidth", p.m_BulerWidth);
    f("boundsOffset", p.boundsOffset);
    f("m_CasterLayerName", p.m_CasterLayerName);
    ShadowProjector::SceneFields(f, p);
  });
}

}  // namespace characters
