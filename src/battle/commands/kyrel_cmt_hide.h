#pragma once
// Timeline commands that clear the stage for their span:
//  - KyrelCmtHideZorviks hides creatures (a side, a side but one actor, the
//    target's row or column, or one actor) and shows them again at its stop.
//    Single actors are sunk and raised through KyrelActorCtrl::Show; sides,
//    rows and columns are left to the battle scripts' Battle.ShowZorvik.
//  - KyrelCmtHideScene blacks out the battle scene behind the actors: the
//    camera module's black camera goes on, the black plane under the main
//    camera fades in to fully opaque, and then the active scene's root
//    objects are switched off; the stop (or a battle pause) undoes all
//    three.
//
// Hide-creatures commands that overlap (in one timeline or in two) leave
// hidden at one's stop what the others still playing hide: those hide it
// again right after the show.
//
// Hide-scene commands share one hold of the scene: while several overlap
// (in one timeline or in two), the scene comes back only when the last of
// them lets go, and the roots switched off by any of them are switched on
// again together then. The plane shows the most opaque of the holders'
// fades.
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/timeline/kyrel_cmt_base.h"
#include "engine/render/material.h"
#include "engine/objects/object.h"

namespace engine {
class MeshRenderer;
}

namespace camera {
class CameraModule;
}

namespace battle {

class KyrelCmtHideZorviks : public KyrelCmtBase {
 public:
  enum class HideZorvikType : std::int32_t {
    SELF_OTHER = 0,
    TARGET_FORCE = 1,
    BOTH = 2,
    TARGET_OTHER = 3,
    SELF = 4,
    TARGET = 5,
    TARGET_OTHER_ROW = 6,
    TARGET_OTHER_COL = 7,
  };

  HideZorvikType HideType = HideZorvikType::SELF_OTHER;

  void Play() override;
  void Stop(bool immediate) override;
  void OnPause(bool pause) override;
  void OnDestroy() override;

 private:
  // A skipped camera animation leaves the owner's side on stage.
  bool Gated() const;
  // Whether the actors its type names are still there.
  bool HasActors() const;
  void ApplyHide(bool hide);
  // Hides what it names, listed among the commands hiding now.
  void BeginHiding();
  // Leaves the list; with show, shows what it names again and has the
  // others still hiding hide theirs again.
  void EndHiding(bool show);
};

class KyrelCmtHideScene : public KyrelCmtBase {
 public:
  static constexpr const char* kPlanePath = "BlackCamera/Screen_Black/Plane001";
  static constexpr const char* kTintColor = "_TintColor";

  // Seconds over which the black plane fades in.
  float FadeTime = 0.0f;

  void Init(KyrelCmtTimeLineCtrl* ctrl) override;
  void Play() override;
  void Stop(bool immediate) override;
  void OnPause(bool pause) override;
  void Update() override;
  void OnDestroy() override;

  float ElapsedTime() const { return m_fElapsedTime; }
  // The plane's alpha this command asks for (0 while it holds nothing).
  float Alpha() const { return m_fAlpha; }
  bool Holds() const { return m_bHolding; }
  // How many hide-scene commands hold the scene hidden now.
  static int HolderCount();

 private:
  void SetSceneHidden(bool hide);
  // Writes the most opaque of the holders' alphas to the plane.
  void ApplyPlaneAlpha();
  void SetPlaneAlpha(float alpha);

  std::weak_ptr<camera::CameraModule> CamModule;
  float m_fElapsedTime = 0.0f;
  engine::MaterialPropertyBlock PlaneBlock;
  engine::Ref<engine::MeshRenderer> PlaneRenderer;
  bool RootsHidden = false;
  bool m_bHolding = false;
  float m_fAlpha = 0.0f;
};

}  // namespace battle
