#pragma once
// A doll: the invisible anchor object of a character, creature, monster,
// treasure or NPC in a scene, or of a model shown inside the UI. The visible
// model is a pooled actor loaded through the resource manager's actor
// loaders; it stands under its pool's root, not under the doll object, and
// follows the doll object's transform every frame (unless someone else moves
// it: custom control). The doll also puts UI models on the UI layers, owns
// the render texture of a render-texture doll and binds it to an image,
// plays the actor's death and releases what it holds.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/routine.h"
#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace engine {
class Animation;
class GameObject;
class Material;
class NavMeshAgent;
class RawImage;
class Renderer;
class RenderTexture;
class Transform;
}  // namespace engine
namespace core {
class PoolCtrl;
}

namespace characters {

class ActorCtrlBase;

enum class DollTypeEnum : std::int32_t {
  None = 0,
  Player = 1,
  Pet = 2,
  Monster = 3,
  Treasure = 4,
  ExploreArea = 5,
  OtherPlayer = 6,
  OtherTarget = 7,
  UIShow = 8,
  UIShowRt = 9,
  Npc = 10,
};

class DollControl : public engine::Behaviour {
 public:
  using LoadedCallback = std::function<void(DollControl*)>;

  // A new doll object under the parent (none: the scene root) at the local
  // placement, scaled by modelScale / 100; the model loads asynchronously
  // and the callback (may be empty) runs once it has arrived (also when
  // none came), unless the doll was released meanwhile.
  static DollControl* CreateDollAsync(const std::string& modelName, int modelScale, const std::string& objName,
                                      engine::Transform* parent, const engine::Vector3& localPos,
                                      const engine::Vector3& localEuler, DollTypeEnum dollType, bool addNavAgent,
                                      bool isUIShow, bool addCollider, LoadedCallback loaded,
                                      bool useRTCamera = false, int rtWidth = 500, int rtHeight = 500);
  // The same, loaded before it returns (the model's pool must exist).
  static DollControl* CreateDoll(const std::string& modelName, int modelScale, const std::string& objName,
                                 engine::Transform* parent, DollTypeEnum dollType, bool addNavAgent, bool isUIShow,
                                 bool addCollider);

  // Gives the model back and loads another in its place.
  void TryReCreateDoll(const std::string& modelName, int modelScale, LoadedCallback loaded);
  // Gives the model back, or closes its load when it has not arrived, and
  // destroys the doll object; a model that arrives later goes back too.
  void Release();
  void DeleteModel();
  void Die(bool goldBox);
  // An action run once, when the doll is released (by Release, Die or its
  // object's destruction with a parent or screen): who keeps the doll by an
  // id forgets it then.
  void SetOnReleased(std::function<void()> action) { m_OnReleased = std::move(action); }

  void SetPosRot(const engine::Vector3& pos, const engine::Quaternion& localRot, bool stopAgent);
  void SetPosRotScale(const engine::Vector3& pos, const engine::Quaternion& localRot,
                      const engine::Vector3& localScale);
  void SetRot(const engine::Vector3& localEuler);
  void SetBornPos(const engine::Vector3& pos, float yaw);
  void SetPosOffset(const engine::Vector3& offset);
  void SetCustomCtrlModel(bool custom, bool copy);
  void SetLayerID(const std::string& layerName);
  void SetLayerID(int layer);
  void SetImageRT(engine::RawImage* image, bool mask);
  // A model's scale as a doll keeps it, in hundredths as an int; none for a
  // scale of no number or one past what an int of hundredths holds.
  static std::optional<int> ScaleHundredths(float scale);
  // Each side of a render texture is 1 to kMaxRTSide pixels; another size
  // is refused (std::invalid_argument naming `who`) before it is kept.
  static constexpr int kMaxRTSide = 8192;
  static void CheckRTSize(int width, int height, const std::string& who);
  void SetRTWidthAndHeight(int width, int height);
  void SetModelActive(bool active);
  void SetActorCtrl(ActorCtrlBase* actor);
  void SyncModelTransform();

  // The model's actor (looked up on the model object when not held yet);
  // none until the model has arrived.
  ActorCtrlBase* ActorCtrl();
  engine::Animation* AniCtrl() const;
  engine::GameObject* ModelObj() const;
  engine::GameObject* DollObj() const;
  engine::NavMeshAgent* NavAgent() const;
  engine::GameObject* TextureRTObj() const;

  // Inspection.
  int LoadRequestID() const { return m_LoadRequestID; }
  // A model load is under way (it has neither arrived nor failed).
  bool IsLoadingModel() const { return !m_LoadingModel.empty(); }
  // Released before its model arrived.
  bool ReleasePending() const { return m_ReleasePending; }
  int LayerID() const { return m_LayerID; }
  int CullingMask() const { return m_CullingMask; }
  int RTWidth() const { return m_RTWidth; }
  int RTHeight() const { return m_RTHeight; }
  engine::RenderTexture* RenderTexture() const { return m_RenderTexture.get(); }
  // The owner id of this doll's render-texture camera.
  std::int32_t OwnerId() const { return static_cast<std::int32_t>(GetInstanceID()); }
  // The material of the images that show render textures (shared).
  static std::shared_ptr<engine::Material> SharedImageMaterial();

  // Public settings.
  std::string ModelName;
  DollTypeEnum DollType = DollTypeEnum::None;
  bool IsUpdate = true;
  std::int32_t ModelScale = 100;
  std::int32_t HPOffsetY = 100;
  bool IsUIShow = false;
  bool IsCustomCtrlModel = false;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void InitDollAsync(engine::GameObject* dollObj, const std::string& modelName, DollTypeEnum dollType,
                     int modelScale, bool isUIShow, LoadedCallback loaded);
  void InitDoll(engine::GameObject* dollObj, const std::string& modelName, DollTypeEnum dollType, int modelScale,
                bool isUIShow);
  void AddAgentAndCollider(bool addNavAgent, bool addCollider);
  void LoadModelAsync(bool syncTransform, std::function<void()> then);
  // Closes a pending load and drops the use of the asset it counted.
  void CancelLoad();
  void LoadModelSync(bool syncTransform);
  void OnActorLoaded(core::PoolCtrl* loaded, bool syncTransform, const std::function<void()>& then);
  // Hands a model that arrived inside the load call over in the next frame.
  engine::Routine DeliverArrival(bool syncTransform, std::function<void()> then);
  void TakeModel();
  void OnDollLoaded(bool isUIShow, const LoadedCallback& loaded);
  void OnDollReloaded(const LoadedCallback& loaded);
  // The model's "Character" layer, ground shadow and hit box, as a model
  // stands in its pool, when the doll showed it in the UI or with a
  // projected shadow.
  void RestoreModelForPool();
  static void RestoreModelForPool(engine::GameObject* model, bool shownInUI);
  // The material lists of the model's renderers as the pool gave the model:
  // what scenes and scripts lend a model (a hologram, a tint) while a doll
  // wears it goes with that doll, not with the model to its next user.
  using MaterialLists =
      std::vector<std::pair<engine::Ref<engine::Renderer>, std::vector<std::shared_ptr<engine::Material>>>>;
  static MaterialLists MaterialListsOf(engine::GameObject* model);
  static void PutBackMaterialLists(engine::GameObject* model, const MaterialLists& lists);
  void MakeRenderTexture();
  void UpdateRenderTexture();

  engine::Ref<ActorCtrlBase> m_ActorCtrl;
  bool m_ReleasePending = false;
  engine::Ref<engine::Animation> m_Animation;
  engine::Ref<engine::GameObject> m_ModelObj;
  MaterialLists m_ModelMaterials;  // the model's renderers as it came from its pool
  engine::Ref<engine::GameObject> m_DollObj;
  engine::Ref<engine::NavMeshAgent> m_NavAgent;
  bool m_EnableMask = true;
  std::shared_ptr<engine::RenderTexture> m_RenderTexture;
  std::int32_t m_LayerID = 0;
  std::int32_t m_CullingMask = 0;
  std::int32_t m_RTWidth = 500;
  std::int32_t m_RTHeight = 500;
  engine::Ref<engine::RawImage> m_imageRT;
  bool m_HasRTCamera = false;  // took its render-texture camera at creation
  std::int32_t m_LoadRequestID = 0;
  std::string m_LoadingModel;  // the asset of the pending load
  bool m_InLoadCall = false;   // inside the loader's call (an answer now waits a frame)
  engine::Ref<ActorCtrlBase> m_ArrivedActor;  // what came inside the call, until its frame
  engine::RoutineHandle m_Arrival;
  std::function<void()> m_OnReleased;
  // Not the behaviour's own routines: a doll object that is inactive still
  // gets its model.
  engine::RoutineRunner m_Routines{"DollControl"};
};

}  // namespace characters
