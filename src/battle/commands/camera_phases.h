#pragma once
// The camera maths of the battle timeline's camera commands, kept apart from
// the commands so each rule can be checked on its own: the three phases of a
// span (approach, hold, return) for a moved point and for a turned camera,
// the camera animation's approach toward the target, the turn toward an
// actor, the orbit around a node and the near/far goal.
//
// All times are seconds of a command's own elapsed time, compared with the
// authored span EndTime - StartTime (not with whole timeline frames).
#include <optional>

#include "engine/math/math.h"

namespace battle {

struct CameraPhases {
  float first = 0.0f;  // FirstTime: length of the approach (or turn)
  float third = 0.0f;  // ThirdTime: length of the return at the end of the span
  float span = 0.0f;   // EndTime - StartTime
};

// Where a point moved from `origin` to `dest` and back stands at elapsed t:
// approach while first != 0 and t <= first, hold while first < t < span -
// third, return while third != 0 and t > span - third; empty (leave the
// point where it is) in between, as at t == span - third after the approach.
std::optional<engine::Vector3> PhasePosition(const CameraPhases& p, float t, const engine::Vector3& origin,
                                             const engine::Vector3& dest);

// The rotation at elapsed t of a camera turned from `start` to `target` and
// back: the return from span - third on (wins over the turn; with third 0
// it is `start`), the hold from first on, the turn before. Blends take the
// shorter way round.
engine::Quaternion PhaseRotation(const CameraPhases& p, float t, const engine::Quaternion& start,
                                 const engine::Quaternion& target);

// The camera animation's approach: the fraction (t - first) / (window -
// first) strictly inside first < t < window, empty outside it.
std::optional<float> ApproachFraction(float t, float first, float window);

// The move that brings the owner to `defaultDis` from the target along the
// line between them; zero when they are no farther apart than that.
engine::Vector3 ApproachOffset(const engine::Vector3& owner, const engine::Vector3& target, float defaultDis);

// The camera's rotation turned about the world vertical axis toward a point:
// the y angle of the turn from the camera's forward direction onto the
// direction from the camera to the point, put in front of `cameraRot`.
engine::Quaternion TurnToward(const engine::Vector3& cameraForward, const engine::Vector3& cameraPos,
                              const engine::Vector3& point, const engine::Quaternion& cameraRot);

// Where an orbiting camera stands: `radius` behind the pivot along the
// viewing direction that `rot` gives.
engine::Vector3 OrbitPosition(const engine::Vector3& pivot, const engine::Quaternion& rot, float radius);

// The near/far goal: the camera position moved along its own axes, sideways
// by the mean of the two actors' sideways offsets (x in the camera's space),
// up by offsetY and forward by distance.
engine::Vector3 NearFarGoal(const engine::Vector3& cameraPos, const engine::Quaternion& cameraRot, float ownerSide,
                            float targetSide, float offsetY, float distance);

// 1, or -1 when a clip is mirrored: an owner off the player's side, in the
// default play mode, with mirroring asked for.
float MirrorFactor(bool dungeonMode, bool ownerOnPlayerSide, bool mirrorCamera);

}  // namespace battle
