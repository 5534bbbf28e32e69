#pragma once
// The battle's floating texts: damage, healing and critical numbers, absorb
// texts, the defence picture, skill descriptions and buff names. One object
// pool per kind, under fixed names shared client-wide (another user asking
// the pool module for "Text_Damage" gets this pool); each display takes an
// instance from its kind's pool, places it at the anchor the caller names
// and gives it its content through its BattleTextPoolCtrl, which brings it
// back after its display time.
//
// Damage numbers on one anchor stack, m_damageOffset apart, until
// ResetDamageOffset.
//
// The pools are held by use: SetPoolItemData counts one use of each, and
// the destruction (or the scripts' OnDestroy) gives those uses back, so a
// pool goes only when its last user lets it go.
//
// The templates are named by paths below this object (their prototypes are
// kept there, inactive) in the scene's description, or set by the scripts.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/pools/game_object_pool.h"
#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace core {
class PoolModule;
}

namespace battle {

class TextHPValueCtrl : public engine::Behaviour {
 public:
  // The kinds, in the order their pools are made.
  enum Kind : int {
    kDamage = 0,
    kRecover,
    kCritical,
    kAbsorb,
    kDefense,
    kSkillDescribe,
    kBuffBenefit,
    kBuffHarmful,
    kBuffIcon,
    kKindCount
  };
  // The pool names of the kinds.
  static constexpr std::array<const char*, kKindCount> kPoolNames = {
      "Text_Damage",      "Text_Recover",     "Text_Critical",    "Text_Absorb",   "Img_Defense",
      "Text_SkillDescribe", "Text_BuffBenefit", "Text_BuffHarmful", "Image_BuffIcon"};

  // The template fields' names (scene description and scripts), in kind order.
  static constexpr std::array<const char*, kKindCount> kFieldNames = {
      "m_kTextDamage",        "m_kTextRecover",     "m_kTextCritical",    "m_kTextAbsorb",  "m_kImgDefense",
      "m_kTextSkillDescribe", "m_kTextBuffBenefit", "m_kTextBuffHarmful", "m_kImageBuffIcon"};

  TextHPValueCtrl();

  engine::Ref<engine::GameObject> m_kTextDamage;
  engine::Ref<engine::GameObject> m_kTextRecover;
  engine::Ref<engine::GameObject> m_kTextCritical;
  engine::Ref<engine::GameObject> m_kTextAbsorb;
  engine::Ref<engine::GameObject> m_kImgDefense;
  engine::Ref<engine::GameObject> m_kTextSkillDescribe;
  engine::Ref<engine::GameObject> m_kTextBuffBenefit;
  engine::Ref<engine::GameObject> m_kTextBuffHarmful;
  engine::Ref<engine::GameObject> m_kImageBuffIcon;
  engine::Vector3 m_damageOffset{0.0f, 0.0f, 0.0f};

  // The template field of a kind, and its path below this object.
  engine::Ref<engine::GameObject>& TemplateOf(Kind kind);
  std::array<std::optional<std::string>, kKindCount> templatePaths;

  // Makes (or finds) the pools, one instance each, under this object.
  void SetPoolItemData();
  // Template fields still unset take the objects at their paths.
  void ResolveTemplates();
  void Awake() override { ResolveTemplates(); }
  void ResetDamageOffset() { m_kDamageCounts.clear(); }

  void DisplayTextDamage(std::int32_t value, engine::GameObject* anchor);
  void DisplayTextRecover(std::int32_t value, engine::GameObject* anchor);
  void DisplayTexCritical(std::int32_t value, engine::GameObject* anchor);
  void DisplayTexAbsorb(std::string_view text, engine::GameObject* anchor);
  void DisplayImgDefense(std::int32_t spriteId, engine::GameObject* anchor);
  void DisplayTexSkillDescribe(std::string_view text, engine::GameObject* anchor);
  void DisplayTexBuffBenefit(std::int32_t textId, engine::GameObject* anchor);
  void DisplayTexBuffHarmful(std::int32_t textId, engine::GameObject* anchor);

  // Gives back this object's use of every pool it holds (once; again does
  // nothing until the next SetPoolItemData).
  void OnDestroy() override;

  // The pool this object holds for the kind, or null.
  core::GameObjectPool* PoolOf(Kind kind) const { return pools_[kind].lock().get(); }
  // Damage numbers shown on the anchor since the last reset.
  int DamageCount(const engine::GameObject* anchor) const;

  static void Register();

 private:
  class BattleTextPoolCtrl* Spawn(Kind kind, engine::GameObject* anchor, const engine::Vector3& offset,
                                  bool childOfAnchor);
  std::string_view SkillText(std::int32_t id);
  static core::PoolModule* Pools();

  std::array<std::weak_ptr<core::GameObjectPool>, kKindCount> pools_;
  // Anchor instance id -> damage numbers shown on it since the last reset;
  // a few anchors at a time, so a list that keeps its room across resets.
  std::vector<std::pair<std::int64_t, std::int32_t>> m_kDamageCounts;
  std::string skillText_;  // reused for the buff names
};

}  // namespace battle
