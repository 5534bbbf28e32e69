#pragma once
// The scene objects of a timeline's actors as the commands that move and
// turn them reach them: through the command's controller, at the moment of
// the call.
namespace engine {
class Transform;
}

namespace battle {

class KyrelCmtBase;

// The transform of the controller's owner (or target) actor; throws, naming
// the command, when the timeline has none, so that the controller logs the
// failed step.
engine::Transform& OwnerTransformOf(const KyrelCmtBase& cmd);
engine::Transform& TargetTransformOf(const KyrelCmtBase& cmd);
// The same, or none without throwing (for the per-frame steps and stops).
engine::Transform* FindOwnerTransform(const KyrelCmtBase& cmd);

}  // namespace battle
