/*
 * Looks up an actor's transform through the command's controller on each call and keeps nothing
 * between calls. One lookup returns null for a missing link; the throwing variants turn that null
 * into an error naming the role and the command.
 */
#include "battle/commands/command_actors.h"

#include <stdexcept>
#include <string>

#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace battle {

namespace {

engine::Transform* Find(const KyrelCmtBase& cmd, bool target) {
  KyrelCmtTimeLineCtrl* ctrl = cmd.Ctrl();
  engine::GameObject* go = nullptr;
  // A command without a controller ends up like one whose actor is gone: go stays null.
  if (ctrl) go = target ? ctrl->TargetActor.get() : ctrl->OwnerActor.get();
  return go ? go->transform() : nullptr;
}

engine::Transform& Get(const KyrelCmtBase& cmd, bool target) {
  if (engine::Transform* t = Find(cmd, target)) return *t;
  throw std::runtime_error(std::string("[KyrelCmtBase]no ") + (target ? "TargetActor" : "OwnerActor") +
                           " on the timeline of the command on " + cmd.name());
}

}  // namespace

engine::Transform& OwnerTransformOf(const KyrelCmtBase& cmd) { return Get(cmd, false); }
engine::Transform& TargetTransformOf(const KyrelCmtBase& cmd) { return Get(cmd, true); }
engine::Transform* FindOwnerTransform(const KyrelCmtBase& cmd) { return Find(cmd, false); }

}  // namespace battle
