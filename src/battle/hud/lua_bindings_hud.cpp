// The scripts' names for the battle's geometry and head-up pieces.
#include "battle/actors/kyrel_battle_formation.h"
#include "battle/hud/install_hud.h"
#include "lua/bind.h"
#include "lua/state.h"

namespace battle {

namespace {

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

}  // namespace

void BindBattleHud(lua::State& s) { BindFormation(s); }

}  // namespace battle
