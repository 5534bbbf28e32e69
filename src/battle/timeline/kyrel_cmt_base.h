#pragma once
// The base of every battle timeline command: a component on a timeline
// template's object tree with a span in seconds (StartTime, EndTime). The
// timeline controller binds it to itself and to the owner and target actors
// (Init), plays it when its span begins, stops it on its end frame, and
// passes the battle's pause and the hidden start on to it while it plays.
//
// Commands that spawn objects of their own get a private pool per command
// (named after their template and this component's instance id), its
// clearing, and the freezing and resuming of everything that animates
// under an object they spawned.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/pools/pool_module.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"

namespace engine {
class GameObject;
}

namespace battle {

class KyrelActorCtrl;
class KyrelCmtTimeLineCtrl;

using core::PoolRootType;

class KyrelCmtBase : public engine::Behaviour {
 public:
  KyrelCmtBase();

  // Span on the timeline, in seconds (authored as "Start" and "End"; the
  // names here leave Behaviour::Start visible).
  float StartTime = 0.0f;
  float EndTime = 1.0f;

  virtual void Show(bool show);
  // The command's own template, or empty for none.
  virtual std::string GetTemplateName();
  virtual void PreloadSync();
  virtual void Stop(bool immediate);
  virtual void OnPause(bool pause);
  virtual void Play();
  virtual void Init(KyrelCmtTimeLineCtrl* ctrl);

  bool IsPlaying() const { return Playing; }
  bool IsPause() const { return Paused; }

  // The pool "<name><instance id>" under the actor root (ACTOR) or the
  // skill root (any other), made or taken with the template.
  core::GameObjectPool* CreateCommandPool(const std::string& name, PoolRootType root, engine::GameObject* prototype);
  // Destroys the pool's objects at once and removes it; none is ignored.
  void ClearCommandPool(core::GameObjectPool* pool);
  // Freezes (true) or resumes (false) the animations, animators, particle
  // systems and trails under the object and its active descendants.
  void PauseObject(engine::GameObject* go, bool pause);

  KyrelActorCtrl* Owner() const { return OwnerCtrl.get(); }
  KyrelActorCtrl* Target() const { return TargetCtrl.get(); }
  KyrelCmtTimeLineCtrl* Ctrl() const { return TimeLineCtrl.get(); }

 protected:
  engine::Ref<KyrelActorCtrl> OwnerCtrl;
  engine::Ref<KyrelActorCtrl> TargetCtrl;
  engine::Ref<KyrelCmtTimeLineCtrl> TimeLineCtrl;
  bool Playing = false;
  bool Paused = false;
  // Trail time of each paused trail, by the renderer's instance id.
  std::map<std::int64_t, float> TrailTimes;

  // The actor a command acts on; throws (naming the command) when absent,
  // so that the controller logs and skips the command.
  KyrelActorCtrl& Require(const engine::Ref<KyrelActorCtrl>& actor, const char* which) const;

  // Listens for the owner's next release, after which OwnerReleased() holds
  // for this run: an owner gone back to its pool (fallen) is left alone,
  // since the pool may hand its object out again as another actor.
  void WatchOwnerRelease();
  bool OwnerReleased() const { return ownerReleased_; }

 private:
  // Speeds in force when PauseObject froze them, given back on resume.
  struct SavedSpeed {
    engine::Ref<engine::Component> owner;
    std::string state;  // the animation state's name; empty for animators and particles
    float speed = 1.0f;
  };
  std::vector<SavedSpeed> savedSpeeds_;
  bool ownerReleased_ = false;
};

}  // namespace battle
