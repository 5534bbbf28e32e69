/*
 * Registers a preview component kind and hands the script manager a binder, which describes that
 * component and two curve point classes once it is given a Lua state.
 */
#include "scenes/adventure/install_preview.h"

#include <string>

#include "engine/core/resets.h"
#include "lua/bind.h"
#include "lua/state.h"
#include "scenes/adventure/adventure_scene_test.h"
#include "scenes/adventure/my_spline_vector.h"
#include "script/lua_manager.h"

namespace scenes {

void BindAdventurePreview(lua::State& s) {
  using A = AdventureSceneTest;
  // UnitIndex and AutoPlayed are bound through a getter lambda alone, while the other properties
  // bind the member itself.
  s.BindClass<A>("AdventureSceneTest")
      .Base<engine::Behaviour>()
      .Property("AreaID", &A::AreaID)
      .Property("CloneID", &A::CloneID)
      .Property("ActorID", &A::ActorID)
      .Property("ActorIDMin", &A::ActorIDMin)
      .Property("ActorIDMax", &A::ActorIDMax)
      .Property("YOffset", &A::YOffset)
      .Property("NeedMask", &A::NeedMask)
      .Property("BossShow", &A::BossShow)
      .Property("ModelMove", &A::ModelMove)
      .Property("UnitIndex", [](A& a) { return a.UnitIndex(); })
      .Property("AutoPlayed", [](A& a) { return a.AutoPlayed(); });
  s.BindClass<SplinePoint>("SplinePoint").Method("Position", [](SplinePoint& p) { return p.Position(); });
  // Position is bound on the base class only; each New call allocates a separate object from the
  // given vector.
  s.BindClass<MySplineVector>("MySplineVector")
      .Base<SplinePoint>()
      .Static("New", [](const engine::Vector3& v) { return lua::Owned<MySplineVector>{new MySplineVector(v)}; });
}

void InstallAdventurePreview() {
  // Static, so repeated calls share one guard.
  static engine::OncePerWorld once;
  once([] {
    PreviewScene::RegisterKind<AdventureSceneTest>("AdventureSceneTest");
    script::LuaManager::AddBinder(&BindAdventurePreview);
  });
}

}  // namespace scenes
