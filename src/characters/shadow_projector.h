#pragma once
// The projected shadow of character models. One object of a scene, named
// "ShadowProjector", carries this behaviour and a projector. The models the
// scenes register are moved to the caster layer; a shadow camera on the same
// object draws that layer with the replacement shader into a render texture,
// and the projector throws the texture onto the ground on "ShadowReceive".
// After every frame's updates the camera and the projector are fitted
// around the casters' renderers that the camera draws (shown, on the
// caster layer).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/camera.h"
#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "engine/render/projector.h"
#include "engine/render/renderer.h"
#include "engine/objects/scene_ref.h"

namespace characters {

class ShadowProjector : public engine::Behaviour {
 public:
  enum class TextureWidthEnum { _16 = 16, _32 = 32, _64 = 64, _128 = 128, _256 = 256, _512 = 512 };
  enum class TextureMultiSample { x1 = 1, x2 = 2, x4 = 4, x8 = 8 };
  enum class TextureSuperSample { x1 = 1, x4 = 2, x16 = 4 };
  enum class MipmapFalloff { None = 0, Linear = 1, Custom = 2 };
  enum class BlurFilter { Uniform = 0, Gaussian = 1 };

  static constexpr const char* kObjectName = "ShadowProjector";
  static constexpr const char* s_LightObjectName = "Parkour_light_Cha";
  static constexpr const char* kShadowChildName = "Shadow";
  static constexpr const char* kReceiveLayerName = "ShadowReceive";
  static constexpr const char* kCharacterLayerName = "Character";
  static constexpr const char* kReplacementTag = "RenderType";

  // The scene's projector, looked up by object name through the scene
  // scheduler (loaded scenes' roots first, inactive ones too, then every
  // active object) when none is known (or the known one is gone) or when
  // `refind`; when nothing is found the known one stays.
  static ShadowProjector* GetInstance(bool refind);
  // Registers the object's renderers as casters on the scene's projector;
  // false when the scene has none.
  static bool AddShadowCasterList(engine::GameObject* casterObject, bool hideShadowChild, bool refind);
  // Takes every caster away from the projectors that hold some, gives the
  // objects back their layers and shows the hidden "Shadow" children again.
  static void RemoveAllShadowCasterList();
  static void SetLightObject(engine::GameObject* lightObject);

  void SetShadowCasterList(engine::GameObject* casterObject, bool hideShadowChild);
  void RemoveShadowCasterList();
  void _SetLightObject(engine::GameObject* lightObject);

  int TextureWidth() const { return static_cast<int>(m_TextureWidth); }
  void SetTextureWidth(int v);
  int TextureHeight() const { return static_cast<int>(m_TextureHeight); }
  void SetTextureHeight(int v);
  float BulerWidth() const { return m_BulerWidth; }
  void SetBulerWidth(float v);
  float ShadowFactor() const { return m_ShadowFactor; }
  void SetShadowFactor(float v);

  // Set in the scene asset.
  engine::Ref<engine::GameObject> m_LightObject;
  // The light and the renderers the scene names.
  template <class F, class P>
  static void SceneFields(F& f, P& p) {
    f("m_LightObject", engine::SceneRef(p.m_LightObject));
    f("m_shadowCasterList", engine::SceneRefList(p.m_shadowCasterList));
  }
  std::string shadowReplaceShader;
  TextureWidthEnum m_TextureWidth = TextureWidthEnum::_256;
  TextureWidthEnum m_TextureHeight = TextureWidthEnum::_256;
  float m_ShadowFactor = 0.338f;
  TextureMultiSample m_MultiSample = TextureMultiSample::x4;
  TextureSuperSample m_SuperSample = TextureSuperSample::x1;
  int m_BlurIterations = 0;
  int m_DownSample = 1;
  float m_BulerWidth = 1.0f;
  float boundsOffset = 0.0f;
  std::string m_CasterLayerName = "ShadowCaster";

  // State, read by tests and tools.
  bool textureDirty() const { return m_TextureDirty; }
  engine::Projector* projector() const { return m_Projector.get(); }
  engine::Camera* shadowCamera() const { return m_ShadowCamera.get(); }
  const std::shared_ptr<engine::RenderTexture>& shadowTexture() const { return m_ShadowTexture; }
  const std::vector<engine::Ref<engine::Renderer>>& casterRenderers() const { return m_shadowCasterList; }
  std::size_t casterObjectCount() const { return m_CasterObjList.size(); }
  // The registered objects in the order of registration (null for one gone since).
  std::vector<engine::GameObject*> casterObjects() const;
  const std::vector<engine::Ref<ShadowProjector>>& projectorList() const { return m_ShadowProjectorList; }
  const std::vector<engine::Ref<engine::Transform>>& hiddenShadowChildren() const { return m_ShadowObjList; }

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  // A registered object and the layers it and its descendants had before it
  // was moved to the caster layer, to be given back on removal.
  struct CasterObject {
    engine::Ref<engine::GameObject> object;
    std::vector<std::pair<engine::Ref<engine::GameObject>, int>> layers;
  };

  void RebuildShadowTexture();
  void DropShadowTexture();

  bool m_TextureDirty = false;
  engine::Ref<engine::Projector> m_Projector;
  engine::Ref<engine::Camera> m_ShadowCamera;
  std::shared_ptr<engine::RenderTexture> m_ShadowTexture;
  std::vector<engine::Ref<engine::Renderer>> m_shadowCasterList;
  std::vector<engine::Ref<ShadowProjector>> m_ShadowProjectorList;
  std::vector<CasterObject> m_CasterObjList;
  std::vector<engine::Ref<engine::Transform>> m_ShadowObjList;
  std::vector<engine::Renderer*> scratch_;  // renderers of one added object
};

// The component kind for scene templates ("ShadowProjector").
void RegisterShadowComponents();

}  // namespace characters
