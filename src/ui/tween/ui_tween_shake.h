#pragma once
// Shakes the position, rotation or scale of its object by random offsets
// within `limit` whose amplitude dies away with the eased factor (1 - f);
// at the end the object is back on its base. The base is taken when the
// shake is begun, so a shake begun again after the object moved shakes
// around where it now stands.
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "ui/tween/ui_tweener.h"

namespace engine {
class RectTransform;
class Transform;
}  // namespace engine

namespace ui {

class UiTweenShake : public UiTweener {
 public:
  static constexpr const char* kTypeName = "UiTweenShake";
  enum class eShake { Position = 0, Rotation = 1, Scale = 2 };

  engine::Vector3 limit{0.0f};
  int space = 1;  // 0 world, 1 self (local)
  eShake shakeType = eShake::Position;

  static UiTweenShake* Begin(engine::GameObject* go, const engine::Vector3& limit, float duration = 1.0f,
                             float delay = 0.0f);
  void SetShakeType(int type) { shakeType = static_cast<eShake>(type); }

  engine::Transform* target();
  engine::Vector3 value() const { return offset_; }
  void set_value(const engine::Vector3& v);

  // The captured base (tests and the scripts' inspection).
  const engine::Vector3& baseLocalPosition() const { return baseLocalPosition_; }
  const engine::Vector3& basePosition() const { return basePosition_; }

 protected:
  void ApplyFactor(float factor, bool isFinished) override;

 private:
  void CaptureBase();
  void ApplyOffset();
  engine::Ref<engine::Transform> target_;
  engine::RectTransform* rect_ = nullptr;  // the target when it is a UI rectangle
  engine::Vector3 baseLocalPosition_{0.0f}, basePosition_{0.0f}, baseLocalScale_{0.0f};
  engine::Vector3 baseLocalEulerAngles_{0.0f}, baseEulerAngles_{0.0f};
  engine::Vector3 offset_{0.0f};
  engine::Vector3 lastPosition_{1.0f};
};

}  // namespace ui
