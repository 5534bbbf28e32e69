// The camera commands' maths on its own: the phase boundaries of a moved
// point and of a turned camera (approach or turn, hold, return; zero
// lengths; phases that overlap; time beyond the span), the camera
// animation's approach window and offset, the turn toward a point, the
// orbit, the near/far goal and the mirror factor.
#include "battle/commands/camera_phases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <optional>
#include <string>
#include <vector>

namespace {

using battle::CameraPhases;
using engine::Quaternion;
using engine::Vector3;

testing::AssertionResult Near(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  if (glm::length(a - b) <= eps) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                     << ", " << b.z << ")";
}

testing::AssertionResult Near(const Quaternion& a, const Quaternion& b, float eps = 1e-4f) {
  if (std::abs(glm::dot(a, b)) >= 1.0f - eps) return testing::AssertionSuccess();
  const Vector3 ea = engine::ToEuler(a), eb = engine::ToEuler(b);
  return testing::AssertionFailure() << "euler (" << ea.x << ", " << ea.y << ", " << ea.z << ") vs (" << eb.x << ", "
                                     << eb.y << ", " << eb.z << ")";
}

// ---- a moved point: focus and near/far ------------------------------------

struct PositionRow {
  std::string what;
  CameraPhases phases;
  float t;
  std::optional<float> x;  // the point's x between origin 0 and destination 10; empty: not moved
};

class PhasePositionTable : public testing::TestWithParam<PositionRow> {};

TEST_P(PhasePositionTable, StandsWhereThePhaseSays) {
  const PositionRow& r = GetParam();
  const auto p = battle::PhasePosition(r.phases, r.t, Vector3(0, 0, 0), Vector3(10, 0, 0));
  ASSERT_EQ(p.has_value(), r.x.has_value()) << r.what;
  if (r.x) {
    EXPECT_TRUE(Near(*p, Vector3(*r.x, 0, 0))) << r.what;
  }
}

const CameraPhases kSpan{0.5f, 0.5f, 2.0f};

INSTANTIATE_TEST_SUITE_P(
    Rows, PhasePositionTable,
    testing::Values(
        PositionRow{"approach begins at the origin", kSpan, 0.0f, 0.0f},
        PositionRow{"half the approach", kSpan, 0.25f, 5.0f},
        PositionRow{"the approach's last moment is the destination (t <= first)", kSpan, 0.5f, 10.0f},
        PositionRow{"hold", kSpan, 1.0f, 10.0f},
        PositionRow{"exactly at the return's start nothing moves", kSpan, 1.5f, std::nullopt},
        PositionRow{"half the return", kSpan, 1.75f, 5.0f},
        PositionRow{"the span's end is the origin", kSpan, 2.0f, 0.0f},
        PositionRow{"beyond the span the return is clamped", kSpan, 2.6f, 0.0f},
        PositionRow{"no approach: the first frame leaves the point", {0.0f, 0.5f, 2.0f}, 0.0f, std::nullopt},
        PositionRow{"no approach: the next frame jumps to the destination", {0.0f, 0.5f, 2.0f}, 1.0f / 60, 10.0f},
        PositionRow{"no return: held up to the span's end", {0.5f, 0.0f, 2.0f}, 1.99f, 10.0f},
        PositionRow{"no return: at the span's end nothing moves", {0.5f, 0.0f, 2.0f}, 2.0f, std::nullopt},
        PositionRow{"no return: beyond the span nothing moves", {0.5f, 0.0f, 2.0f}, 3.0f, std::nullopt},
        PositionRow{"approach longer than the hold allows: approach first", {1.5f, 1.0f, 2.0f}, 1.5f, 10.0f},
        PositionRow{"then part way back at once, no hold", {1.5f, 1.0f, 2.0f}, 1.6f, 4.0f},
        PositionRow{"return as long as the span: part way back from the start", {0.0f, 3.0f, 2.0f}, 0.0f,
                    10.0f * 2.0f / 3.0f},
        PositionRow{"zero span, zero lengths: nothing moves", {0.0f, 0.0f, 0.0f}, 0.0f, std::nullopt}));

// ---- a turned camera ---------------------------------------------------------

struct RotationRow {
  std::string what;
  CameraPhases phases;
  float t;
  float along;  // how far along the blend from the start (0) to the target (1)
};

// The yaw of the normalised linear blend from no turn to a quarter turn
// about the vertical, at fraction f (a blend is not of constant speed).
float BlendYaw(float f) {
  const float h = glm::radians(45.0f);
  return glm::degrees(2.0f * std::atan2(f * std::sin(h), (1.0f - f) + f * std::cos(h)));
}

class PhaseRotationTable : public testing::TestWithParam<RotationRow> {};

TEST_P(PhaseRotationTable, TurnsWhereThePhaseSays) {
  const RotationRow& r = GetParam();
  const Quaternion q = battle::PhaseRotation(r.phases, r.t, engine::kIdentity, engine::Euler(0, 90, 0));
  EXPECT_TRUE(Near(q, engine::Euler(0, BlendYaw(r.along), 0))) << r.what;
}

// The rotate example: to (0, 90, 0), turn 0.5 s, return 0.5 s, span 0 to 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, PhaseRotationTable,
    testing::Values(RotationRow{"the turn starts on the start rotation", kSpan, 0.0f, 0.0f},
                    RotationRow{"half the turn", kSpan, 0.25f, 0.5f},
                    RotationRow{"at the turn's length the hold applies", kSpan, 0.5f, 1.0f},
                    RotationRow{"hold", kSpan, 1.0f, 1.0f},
                    RotationRow{"the return starts on the target, no jump", kSpan, 1.5f, 1.0f},
                    RotationRow{"half the return", kSpan, 1.75f, 0.5f},
                    RotationRow{"back on the start at the span's end", kSpan, 2.0f, 0.0f},
                    RotationRow{"beyond the span the start rotation stays", kSpan, 2.5f, 0.0f},
                    RotationRow{"no turn: the first frame shows the target", {0.0f, 0.5f, 2.0f}, 0.0f, 1.0f},
                    RotationRow{"no return: the target up to the span's end", {0.5f, 0.0f, 2.0f}, 1.99f, 1.0f},
                    RotationRow{"no return: then the start at once", {0.5f, 0.0f, 2.0f}, 2.0f, 0.0f},
                    RotationRow{"return as long as the span: part way along it from the start", {0.5f, 3.0f, 2.0f},
                                0.0f, 2.0f / 3.0f},
                    RotationRow{"turn longer than the hold allows: turning", {1.5f, 1.0f, 2.0f}, 0.9f, 0.6f},
                    RotationRow{"then the target at the return's start (a jump)", {1.5f, 1.0f, 2.0f}, 1.0f,
                                1.0f}));

TEST(PhaseRotation, BlendsTakeTheShorterWayRound) {
  // 270 degrees about the vertical is a quarter turn the other way.
  EXPECT_TRUE(Near(battle::PhaseRotation(kSpan, 0.25f, engine::kIdentity, engine::Euler(0, 270, 0)),
                   engine::Euler(0, 315, 0)));
  // The same target written as the negated quaternion turns the same way.
  const Quaternion negated = -engine::Euler(0, 90, 0);
  EXPECT_TRUE(Near(battle::PhaseRotation(kSpan, 0.25f, engine::kIdentity, negated), engine::Euler(0, 45, 0)));
  EXPECT_TRUE(Near(battle::PhaseRotation(kSpan, 1.75f, engine::kIdentity, negated), engine::Euler(0, 45, 0)));
}

// ---- the camera animation's approach ------------------------------------------

TEST(ApproachWindow, OnlyStrictlyInsideTheMiddlePhase) {
  EXPECT_FALSE(battle::ApproachFraction(0.5f, 0.5f, 1.5f).has_value());
  EXPECT_FLOAT_EQ(*battle::ApproachFraction(1.0f, 0.5f, 1.5f), 0.5f);
  EXPECT_FALSE(battle::ApproachFraction(1.5f, 0.5f, 1.5f).has_value());
  // FirstTime at or above the window: no movement at all.
  for (float t : {0.0f, 1.0f, 1.5f, 2.0f, 3.0f}) EXPECT_FALSE(battle::ApproachFraction(t, 1.5f, 1.5f)) << t;
  for (float t : {0.0f, 1.0f, 1.5f, 2.0f, 3.0f}) EXPECT_FALSE(battle::ApproachFraction(t, 2.0f, 1.5f)) << t;
}

TEST(ApproachWindow, TheOffsetBringsTheOwnerToTheDefaultDistance) {
  EXPECT_TRUE(Near(battle::ApproachOffset({0, 0, 0}, {10, 0, 0}, 4.0f), {6, 0, 0}));
  EXPECT_TRUE(Near(battle::ApproachOffset({1, 0, 1}, {4, 0, 5}, 0.0f), {3, 0, 4}));
  // No farther apart than the distance, or the same actor: no move.
  EXPECT_TRUE(Near(battle::ApproachOffset({0, 0, 0}, {10, 0, 0}, 10.0f), {0, 0, 0}));
  EXPECT_TRUE(Near(battle::ApproachOffset({0, 0, 0}, {10, 0, 0}, 12.0f), {0, 0, 0}));
  EXPECT_TRUE(Near(battle::ApproachOffset({2, 3, 4}, {2, 3, 4}, 0.0f), {0, 0, 0}));
}

TEST(MirrorFactor, OnlyAnOwnerOffThePlayersSideInTheDefaultModeWithMirroringIsMirrored) {
  struct Row {
    bool dungeon, playerSide, mirror;
    float m;
  };
  for (const Row& r : {Row{false, false, true, -1.0f}, Row{false, false, false, 1.0f}, Row{false, true, true, 1.0f},
                       Row{true, false, true, 1.0f}, Row{true, true, false, 1.0f}}) {
    EXPECT_EQ(battle::MirrorFactor(r.dungeon, r.playerSide, r.mirror), r.m)
        << r.dungeon << r.playerSide << r.mirror;
  }
}

// ---- turns, orbits and goals ---------------------------------------------------

TEST(FromToRotation, CarriesOneDirectionOntoTheOther) {
  const Vector3 from(0, 0, 1);
  for (const Vector3& to : {Vector3(1, 0, 0), Vector3(0, 1, 1), Vector3(-3, -1, 2), Vector3(0, 0, -1),
                            Vector3(0, 0, 5)}) {
    EXPECT_TRUE(Near(engine::FromToRotation(from, to) * from, glm::normalize(to))) << to.x << to.y << to.z;
  }
  EXPECT_TRUE(Near(engine::FromToRotation({0, 1, 0}, {0, -1, 0}) * Vector3(0, 1, 0), {0, -1, 0}));
  EXPECT_TRUE(Near(engine::FromToRotation(from, {0, 0, 0}), engine::kIdentity));
}

TEST(TurnToward, KeepsTheTiltAndTurnsOnlyAboutTheVertical) {
  // Facing the point already: no turn.
  const Quaternion tilted = engine::Euler(20, 0, 0);
  const Vector3 fwd = tilted * engine::vec::forward;
  EXPECT_TRUE(Near(battle::TurnToward(fwd, {0, 5, 0}, Vector3(0, 5, 0) + fwd * 7.0f, tilted), tilted));
  // A point to the right and to the left, at the camera's height.
  EXPECT_TRUE(Near(battle::TurnToward({0, 0, 1}, {0, 0, 0}, {4, 0, 0}, engine::kIdentity), engine::Euler(0, 90, 0)));
  EXPECT_TRUE(Near(battle::TurnToward({0, 0, 1}, {0, 0, 0}, {-4, 0, 0}, engine::kIdentity), engine::Euler(0, 270, 0)));
  // Different heading and height: the y of the combined turn's angles, not the bare heading.
  const Vector3 to(3, 4, 3);
  const float y = engine::ToEuler(engine::FromToRotation({0, 0, 1}, to)).y;
  const Quaternion turned = battle::TurnToward({0, 0, 1}, {0, 0, 0}, to, tilted);
  EXPECT_TRUE(Near(turned, engine::Euler(0, y, 0) * tilted));
  EXPECT_NEAR(engine::ToEuler(turned).x, 20.0f, 1e-3f);
}

TEST(OrbitAndGoal, StandBehindThePivotAndMoveAlongTheCamerasAxes) {
  EXPECT_TRUE(Near(battle::OrbitPosition({1, 2, 3}, engine::kIdentity, 5.0f), {1, 2, -2}));
  EXPECT_TRUE(Near(battle::OrbitPosition({0, 0, 0}, engine::Euler(0, 90, 0), 2.0f), {-2, 0, 0}));
  // Sideways by the mean of the two offsets, up OffsetY, forward Distance.
  EXPECT_TRUE(Near(battle::NearFarGoal({0, 0, -10}, engine::kIdentity, -2.0f, 4.0f, 1.0f, 3.0f), {1, 1, -7}));
  EXPECT_TRUE(Near(battle::NearFarGoal({0, 0, -10}, engine::kIdentity, 0.0f, 0.0f, 0.0f, -3.0f), {0, 0, -13}));
  EXPECT_TRUE(Near(battle::NearFarGoal({0, 0, 0}, engine::Euler(0, 90, 0), 2.0f, 2.0f, 0.0f, 0.0f), {0, 0, -2}));
}

}  // namespace
