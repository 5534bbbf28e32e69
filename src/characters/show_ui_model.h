#pragma once
// Models shown inside the UI, for the screen scripts: a UI doll stands under
// a UI element, scaled to the UI camera and drawn on the layer of its
// screen side ("UI2" for side 2, "UI" for every other), lit by the one
// directional light of its side; a render-texture doll stands before its
// own render-texture camera, which draws it into a texture that an image of
// the screen shows, and may have a light of its own. Scripts know each model
// by its doll id (the instance id of its DollControl) and turn, move,
// animate, hide and remove it through that id.
//
// One shared instance (GetInst), never destroyed; scripts may make more
// (New), each with its own dolls and lights, which go with the instance
// once the scripts let go of it. Lights are kept by key: 1 and
// 2 for the sides' UI lights, side + 100 for a side's render-texture light;
// every doll that uses a light is registered on it, and a light goes with
// the last doll registered on it.
//
// A render-texture doll is known by its id from creation: until its model
// has loaded it waits among the loading dolls, whose removal cancels the
// load; per-doll calls other than the removal act on loaded dolls only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "characters/animation_ctrl.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace engine {
class GameObject;
class Light;
class RawImage;
class Transform;
}  // namespace engine

namespace characters {

class DollControl;

struct ModelLightInfo {
  ModelLightInfo(int side, int firstId, engine::Light* light);
  int m_Side;
  std::vector<int> m_IDList;
  engine::Ref<engine::Light> m_Light;
  int m_UseCount;
};

class ShowUIModel {
 public:
  static constexpr float kFadeTime = 0.12f;
  using ObjectCallback = std::function<void(engine::GameObject*)>;

  ShowUIModel();
  ~ShowUIModel();
  ShowUIModel(const ShowUIModel&) = delete;
  ShowUIModel& operator=(const ShowUIModel&) = delete;

  static ShowUIModel* GetInst();

  float ModelScaleSize = 4.0f;
  const int m_RTKeyOffset = 100;

  // Without a rotation: (0, 133, 0) for side 1, (0, -133, 0) for side 2,
  // zero for any other side.
  int CreateUIModel(int side, const std::string& modelName, int size, int offsetX, int offsetY,
                    engine::Transform* parent, std::optional<engine::Vector3> rotation = std::nullopt);
  int CreateUIModelRT(int side, const std::string& modelName, bool withLight, int scale, const engine::Vector3& pos,
                      const engine::Vector3& rotation, engine::Transform* parent, int width, int height,
                      engine::RawImage* image, bool mask, ObjectCallback loaded);
  void RemoveModelDoll(int id);
  void ClearAllModeDoll();

  void SetRot(int id, float yaw);
  void SetPosAndRot(int id, const engine::Vector3& pos, const engine::Quaternion& rot, const engine::Vector3& scale);
  void SetModelActive(int id, bool active);
  void IsSetCustomCtrlModel(int id, bool flag);
  engine::GameObject* GetModelObj(int id);
  engine::GameObject* GetTextureRTObj(int id);
  void ModelPlayAnimation(int id, AnimType type);
  void DollControlPlayAnimation(engine::GameObject* carrier, AnimType type);
  float GetModelAnimationLength(int id, AnimType type);

  void SetLightOn(int key, bool on);
  void ModifyLight(int key, float intensity, float bounceIntensity);
  void ModifyLightTrans(int key, const engine::Transform* reference);
  void ModifyLightRotation(int key, const engine::Vector3& euler);

  // Inspection: the dolls by id (loaded ones), the loading render-texture
  // dolls, and the lights by key.
  const std::vector<std::pair<int, engine::Ref<DollControl>>>& m_DollDic() const { return dolls_; }
  const std::vector<std::pair<int, engine::Ref<DollControl>>>& LoadingDolls() const { return loading_; }
  const std::map<int, ModelLightInfo>& m_LightDic() const { return lights_; }
  DollControl* Doll(int id) const;

 private:
  void RegisterUILight(int key, int id);
  void RegisterRTLight(int key, int id);
  // Takes the id off the first light that holds it; the light goes with its last user.
  void UnregisterLight(int id);
  // A doll that went by itself (its screen closed, its object destroyed)
  // leaves the tables and gives its light use back.
  void ForgetWhenReleased(DollControl* doll, int id);
  void ForgetDoll(int id);
  void DelayCall(float delay, std::function<void()> action);
  void OnRTDollLoaded(DollControl* doll, int side, const ObjectCallback& loaded);
  engine::Light* LightOf(int key) const;

  std::vector<std::pair<int, engine::Ref<DollControl>>> dolls_;
  std::vector<std::pair<int, engine::Ref<DollControl>>> loading_;
  std::map<int, ModelLightInfo> lights_;
  // Per doll id, the number of its latest ModelPlayAnimation: a return to
  // idle scheduled by an earlier play finds a later number and does nothing.
  std::map<int, std::uint64_t> lastPlay_;
  std::uint64_t playCount_ = 0;
  // Delayed actions hold this only weakly: an instance the scripts made may
  // be gone when one fires.
  std::shared_ptr<ShowUIModel*> self_;
};

}  // namespace characters
