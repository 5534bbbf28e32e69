// The scripts' names for the battle's geometry and head-up pieces.
#include "battle/actors/kyrel_battle_formation.h"
#include "battle/hud/battle_count_down.h"
#include "battle/hud/install_hud.h"
#include "battle/hud/text_hp_value_ctrl.h"
#include "engine/objects/gameobject.h"
#include "lua/bind.h"
#include "lua/state.h"

namespace battle {

namespace {

// Scripts get static calls and two read-only properties: PlayerForce and DefaultDis have a getter
// alone, so a script changes the force through SetPlayerForce.
void BindFormation(lua::State& s) {
  using F = KyrelBattleFormation;
  // The id lists travel as fresh script tables (1-based), so a script may
  // keep one across calls.
  s.BindClass<F>("KyrelBattleFormation")
      .Constructor<>()
      .Static("SetSceneCenter", [](const engine::Vector3& c) { F::SetSceneCenter(c); })
      .Static("SetFormationSize", &F::SetFormationSize)
      .Static("SetPlayerForce", &F::SetPlayerForce)
      .Static("SetFormationPos", &F::SetFormationPos)
      .Static("GetFormationCenterPos", &F::GetFormationCenterPos)
      .Static("GetColumnFrontPos", &F::GetColumnFrontPos)
      .Static("GetRowCenter", &F::GetRowCenter)
      .Static("GetSameRowIds", [](int id) { return F::GetSameRowIds(id); })
      .Static("GetSameColIds", [](int id) { return F::GetSameColIds(id); })
      .StaticProperty("PlayerForce", [] { return F::PlayerForce(); })
      .StaticProperty("DefaultDis", [] { return F::DefaultDis(); });
}

// Both counters are bound as plain members, so scripts read and write the same fields that
// InstallBattleHud registers for the component.
void BindCountDown(lua::State& s) {
  using C = BattleCountDown;
  s.BindClass<C>("BattleCountDown")
      .Base<engine::Behaviour>()
      .Method("SetStartTime", &C::SetStartTime)
      .Property("m_currentTime", &C::m_currentTime)
      .Property("m_countNumber", &C::m_countNumber);
}

// The Display lambdas fix the argument types a script passes: an int or a std::string for the
// content, then the anchor object.
void BindTexts(lua::State& s) {
  using T = TextHPValueCtrl;
  using engine::GameObject;
  // The class builder is kept in a variable because the loop below adds one property per kind to
  // it.
  auto c = s.BindClass<T>("TextHPValueCtrl");
  c.Base<engine::Behaviour>()
      .Method("SetPoolItemData", &T::SetPoolItemData)
      .Method("ResetDamageOffset", &T::ResetDamageOffset)
      .Method("DisplayTextDamage", [](T& t, int v, GameObject* at) { t.DisplayTextDamage(v, at); })
      .Method("DisplayTextRecover", [](T& t, int v, GameObject* at) { t.DisplayTextRecover(v, at); })
      .Method("DisplayTexCritical", [](T& t, int v, GameObject* at) { t.DisplayTexCritical(v, at); })
      .Method("DisplayTexAbsorb", [](T& t, const std::string& v, GameObject* at) { t.DisplayTexAbsorb(v, at); })
      .Method("DisplayImgDefense", [](T& t, int v, GameObject* at) { t.DisplayImgDefense(v, at); })
      .Method("DisplayTexSkillDescribe",
              [](T& t, const std::string& v, GameObject* at) { t.DisplayTexSkillDescribe(v, at); })
      .Method("DisplayTexBuffBenefit", [](T& t, int v, GameObject* at) { t.DisplayTexBuffBenefit(v, at); })
      .Method("DisplayTexBuffHarmful", [](T& t, int v, GameObject* at) { t.DisplayTexBuffHarmful(v, at); })
      .Method("OnDestroy", [](T& t) { t.OnDestroy(); });
  // For k = 0 the property is m_kTextDamage and reads or writes TemplateOf(kDamage). kFieldNames
  // must keep the order of the enum, or a script would set another kind's template. A template set
  // while its pool is already held doesn't reach that pool, since SetPoolItemData skips held
  // pools.
  for (int k = 0; k < T::kKindCount; ++k) {
    // Captured by value below, as both lambdas are called long after this turn of the loop.
    const auto kind = static_cast<T::Kind>(k);
    c.Property(
        T::kFieldNames[k], [kind](T& t) { return t.TemplateOf(kind).get(); },
        [kind](T& t, GameObject* go) { t.TemplateOf(kind) = engine::Ref<GameObject>(go); });
  }
}

}  // namespace

void BindBattleHud(lua::State& s) {
  BindFormation(s);
  BindCountDown(s);
  BindTexts(s);
}

}  // namespace battle
