/*
 * Checks the math helpers on plain values, then transforms and rect transforms on live game
 * objects. The tests of angles and interpolation need no world and use plain TEST, while those
 * that create objects run on the EngineTest fixture. Two parameterised fixtures take their rows
 * from a table of inputs and expected results, one for reparenting and one for rect layout.
 * Several tests are one running sequence on the same object, so a step depends on the placement or
 * sibling order left by the step before it. Activation is checked through Recorder components,
 * whose lines Take() hands over and clears.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "engine/core/debug.h"
#include "engine/engine_fixture.h"

namespace {

using namespace engine;
using enginetest::EngineTest;
using enginetest::Events;
using enginetest::Lines;
using enginetest::Recorder;

using TransformTest = EngineTest;

// Compares each axis on its own against an absolute tolerance, unlike Approximately, which judges
// the whole vector by squared distance. A failure is reported from inside this helper, so callers
// that loop add a SCOPED_TRACE to tell which case it was.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Each set of angles goes through a quaternion and back. The quaternion keeps no count of turns,
// so 370 reads back as 10, and {30, 400, -10} as {30, 40, 350}.
TEST(EulerTest, ReadBackIsNormalisedIntoZeroTo360) {
  struct Case {
    Vector3 set, read;
  } cases[] = {
      {{-90, 0, 0}, {270, 0, 0}},     {{0, -30, 0}, {0, 330, 0}},  {{370, 0, 0}, {10, 0, 0}},
      {{10, 20, 30}, {10, 20, 30}},   {{0, 0, -45}, {0, 0, 315}},  {{30, 400, -10}, {30, 40, 350}},
      {{0, 0, 0}, {0, 0, 0}},         {{45, 180, 0}, {45, 180, 0}},
  };
  for (const auto& c : cases) {
    const Vector3 r = ToEuler(Euler(c.set));
    SCOPED_TRACE(testing::Message() << c.set.x << "," << c.set.y << "," << c.set.z);
    // The range is half open: a full turn has to read as 0, not 360.
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(r[k], 0.0f);
      EXPECT_LT(r[k], 360.0f);
    }
    // The tolerance is in degrees and twenty times the helper's default, to allow for the float
    // error of going to a quaternion and back.
    ExpectNear(r, c.read, 2e-3f);
  }
}

// Rotation order is pinned with basis vectors first, then against an explicit product of
// single-axis rotations.
TEST(EulerTest, AnglesApplyZThenXThenY) {
  // z first turns right into up; y about up then leaves it there.
  ExpectNear(Euler(0, 90, 90) * vec::right, vec::up);
  ExpectNear(Euler(0, 90, 0) * vec::forward, vec::right);
  ExpectNear(Euler(90, 0, 0) * vec::forward, vec::down);  // positive x pitches down
  // Three different non-zero angles, so a wrong order gives a different rotation. In the product
  // the rightmost factor acts first: 40 about z, then 20 about x, then 30 about y.
  const Quaternion q = Euler(20, 30, 40);
  EXPECT_TRUE(Approximately(q, AngleAxis(30, vec::up) * AngleAxis(20, vec::right) * AngleAxis(40, vec::forward)));
  // Straight up or down still reads back to the same rotation.
  for (Vector3 e : {Vector3(90, 30, 0), Vector3(270, 0, 60)})
    EXPECT_TRUE(Approximately(Euler(ToEuler(Euler(e))), Euler(e)));
}

TEST(MathTest, InterpolationClampsItsFraction) {
  EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, 1.5f), 4.0f);
  EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, -1.0f), 2.0f);
  // Without the clamp the fraction runs past the end: 2 + (4 - 2) * 1.5 = 5.
  EXPECT_FLOAT_EQ(LerpUnclamped(2.0f, 4.0f, 1.5f), 5.0f);
  EXPECT_EQ(Lerp(Vector3(0), Vector3(10), 2.0f), Vector3(10));
  EXPECT_TRUE(Approximately(Slerp(kIdentity, Euler(0, 90, 0), 0.5f), Euler(0, 45, 0)));
  // The raw fraction is (25 - 10) / (20 - 10) = 1.5, clamped to 1.
  EXPECT_FLOAT_EQ(InverseLerp(10, 20, 25), 1.0f);
  EXPECT_FLOAT_EQ(MoveTowards(0.0f, 1.0f, 0.25f), 0.25f);
  // The step is a maximum: 5 is more than the distance of 1, so the result stops on the target
  // instead of passing it.
  EXPECT_EQ(MoveTowards(Vector3(0), Vector3(0, 0, 1), 5.0f), Vector3(0, 0, 1));
}

// The offsets are about 5e-6 and 1e-4, or 2.5e-11 and 1e-8 once squared, so the threshold on the
// squared distance has to lie between those two.
TEST(MathTest, ApproximatelyUsesSquaredDistance) {
  EXPECT_TRUE(Approximately(Vector3(1, 2, 3), Vector3(1, 2, 3.000005f)));
  EXPECT_FALSE(Approximately(Vector3(1, 2, 3), Vector3(1, 2, 3.0001f)));
}

struct ReparentCase {
  const char* name;
  Vector3 parentPos, parentEuler, parentScale;
  Vector3 childPos, childEuler, childScale;  // world placement before, as a root
};
// A failure names the case, not its bytes.
void PrintTo(const ReparentCase& c, std::ostream* os) { *os << c.name; }

class ReparentTable : public EngineTest, public ::testing::WithParamInterface<ReparentCase> {};

// Runs each row twice. With stays the local values are worked out anew so the world placement
// holds; without it the numbers are kept and read in the parent's space. For ScaledUniform the
// child at (4, 4, 4) gets local (2, 1, 2) in the first pass, and world (8, 10, 8) in the second.
TEST_P(ReparentTable, WorldPositionStaysKeepsWorldElseLocal) {
  const auto& c = GetParam();
  for (bool stays : {true, false}) {
    SCOPED_TRACE(stays ? "stays" : "keeps local");
    Transform* p = GameObject::Create("P")->transform();
    p->SetPosition(c.parentPos);
    p->SetEulerAngles(c.parentEuler);
    p->SetLocalScale(c.parentScale);
    Transform* t = GameObject::Create("C")->transform();
    t->SetPosition(c.childPos);
    t->SetEulerAngles(c.childEuler);
    t->SetLocalScale(c.childScale);
    // Taken while the child is still a root, where local and world are the same, so these values
    // serve as the expected world placement in one branch and the expected local one in the other.
    const Vector3 wp = t->position(), ws = t->lossyScale();
    const Quaternion wr = t->rotation();

    t->SetParent(p, stays);
    EXPECT_EQ(t->parent(), p);
    if (stays) {
      ExpectNear(t->position(), wp);
      EXPECT_TRUE(Approximately(t->rotation(), wr));
      ExpectNear(t->lossyScale(), ws);
    } else {
      ExpectNear(t->localPosition(), wp);
      EXPECT_TRUE(Approximately(t->localRotation(), wr));
      ExpectNear(t->localScale(), ws);
      ExpectNear(t->position(), p->TransformPoint(wp));
    }
    // Local and world agree through the point transforms.
    ExpectNear(p->InverseTransformPoint(t->position()), t->localPosition());
    ExpectNear(t->InverseTransformPoint(t->TransformPoint(Vector3(1, 2, 3))), Vector3(1, 2, 3));
    // And back to the root.
    const Vector3 before = t->position();
    t->SetParent(nullptr, true);
    ExpectNear(t->position(), before);
    // Clears the world so the second pass starts without the first pass's objects; p and t must
    // not be used after this.
    Engine::Reset();
  }
}

// The non-uniform parent scale is paired with zero rotations only: a rotated child under it would
// be sheared, which a position, rotation and scale cannot express, so keeping the world placement
// could not be exact. The lambda makes the row's name part of the test name, so names must be
// unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Transforms, ReparentTable,
    ::testing::Values(ReparentCase{"Identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {0, 45, 0}, {1, 1, 1}},
                      ReparentCase{"Translated", {5, 0, -2}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {10, 0, 0}, {1, 1, 1}},
                      ReparentCase{"Rotated", {1, 1, 1}, {0, 90, 0}, {1, 1, 1}, {3, 0, 0}, {0, 0, 30}, {1, 1, 1}},
                      ReparentCase{"ScaledUniform", {0, 2, 0}, {0, 0, 0}, {2, 2, 2}, {4, 4, 4}, {0, 0, 0}, {1, 1, 1}},
                      ReparentCase{"RotatedAndScaled", {-3, 1, 2}, {30, 60, 10}, {0.5f, 0.5f, 0.5f}, {1, -1, 4},
                                   {5, 10, 15}, {2, 3, 4}},
                      ReparentCase{"NonUniformScale", {0, 0, 0}, {0, 0, 0}, {2, 4, 8}, {2, 4, 8}, {0, 0, 0},
                                   {1, 1, 1}}),
    [](const ::testing::TestParamInfo<ReparentCase>& i) { return std::string(i.param.name); });

TEST_F(TransformTest, LookAtTurnsForwardAndKeepsUp) {
  Transform* t = GameObject::Create("T")->transform();
  t->SetPosition({1, 0, 0});
  t->LookAt(Vector3(11, 0, 0));
  ExpectNear(t->forward(), vec::right);
  ExpectNear(t->up(), vec::up);
  // The second argument is the up hint. It is already perpendicular to the view direction (0, 0,
  // 5), so it becomes the up axis exactly.
  t->LookAt(Vector3(1, 0, 5), Vector3(1, 0, 0));
  ExpectNear(t->forward(), vec::forward);
  ExpectNear(t->up(), vec::right);
  // The direction is parallel to the default up, which then cannot fix the roll, so only forward
  // is checked.
  t->LookAt(Vector3(1, 10, 0));  // along world up
  ExpectNear(t->forward(), vec::up);
  const Quaternion before = t->rotation();
  t->LookAt(t->position());  // nowhere to look: unchanged
  EXPECT_TRUE(Approximately(t->rotation(), before));
}

TEST_F(TransformTest, TranslateAndRotateInSelfOrWorldSpace) {
  Transform* t = GameObject::Create("T")->transform();
  t->SetEulerAngles({0, 90, 0});
  t->Translate({0, 0, 1});  // own forward = world right
  ExpectNear(t->position(), {1, 0, 0});
  // World space ignores the object's own turn, so z grows by 1 and x stays as it was.
  t->Translate({0, 0, 1}, Space::World);
  ExpectNear(t->position(), {1, 0, 1});
  t->Rotate({90, 0, 0}, Space::World);  // about world x: forward stays right
  ExpectNear(t->forward(), vec::right);
  t->SetEulerAngles({0, 90, 0});
  t->Rotate({90, 0, 0});  // about own x (world -z): pitches forward down
  ExpectNear(t->forward(), vec::down);
  ExpectNear(t->TransformDirection(vec::forward), t->forward());
}

TEST_F(TransformTest, ChildrenKeepTheirOrder) {
  Transform* p = GameObject::Create("P")->transform();
  Transform* a = GameObject::Create("a")->transform();
  Transform* b = GameObject::Create("b")->transform();
  Transform* c = GameObject::Create("c")->transform();
  for (Transform* t : {a, b, c}) t->SetParent(p);
  // Joins the children's names in index order, so one string shows the whole sibling order.
  auto order = [p] {
    std::string s;
    for (int i = 0; i < p->childCount(); ++i) s += p->GetChild(i)->name();
    return s;
  };
  EXPECT_EQ(order(), "abc");
  c->SetAsFirstSibling();
  EXPECT_EQ(order(), "cab");
  c->SetAsLastSibling();
  EXPECT_EQ(order(), "abc");
  // The index is the place after the move: with a taken out the rest is "bc", and a goes in at 1
  // to give "bac".
  a->SetSiblingIndex(1);
  EXPECT_EQ(order(), "bac");
  EXPECT_EQ(a->GetSiblingIndex(), 1);
  // An index past the end means the last place.
  b->SetSiblingIndex(99);
  EXPECT_EQ(order(), "acb");
  EXPECT_EQ(p->GetChild(7), nullptr);
  b->SetParent(nullptr);
  EXPECT_EQ(order(), "ac");
  EXPECT_EQ(b->parent(), nullptr);
}

TEST_F(TransformTest, ParentingIntoOwnSubtreeIsRefused) {
  Transform* p = GameObject::Create("P")->transform();
  Transform* c = GameObject::Create("C")->transform();
  c->SetParent(p);
  LogCapture cap;
  p->SetParent(c);
  // The refused call leaves p a root and logs exactly one error; accepting it would make a cycle
  // that walks up or down the tree could not leave.
  EXPECT_EQ(p->parent(), nullptr);
  EXPECT_EQ(cap.Count(LogType::Error), 1u);
  p->SetParent(p);
  EXPECT_EQ(p->parent(), nullptr);
}

TEST_F(TransformTest, ReparentingChangesActivation) {
  GameObject* off = GameObject::Create("Off");
  off->SetActive(false);
  GameObject* on = GameObject::Create("On");
  GameObject* child = GameObject::Create("Child");
  child->transform()->SetParent(on->transform());
  child->AddComponent<Recorder>("c");
  // Discards the lines recorded while the component was added, so the next Take() holds only what
  // reparenting causes.
  Take();
  // The child's own active flag is not touched; it goes inactive through its new parent, and the
  // component hears of it once.
  child->transform()->SetParent(off->transform());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_EQ(Take(), (Lines{"c.OnDisable"}));
  child->transform()->SetParent(on->transform());
  EXPECT_TRUE(child->activeInHierarchy());
  // Coming back gives OnEnable alone, with no second Awake.
  EXPECT_EQ(Take(), (Lines{"c.OnEnable"}));
}

TEST_F(TransformTest, FindByNameAndPath) {
  GameObject* root = GameObject::Create("UI");
  GameObject* panel = GameObject::Create("Panel");
  GameObject* button = GameObject::Create("Button");
  GameObject* hidden = GameObject::Create("Hidden");
  panel->transform()->SetParent(root->transform());
  button->transform()->SetParent(panel->transform());
  hidden->transform()->SetParent(panel->transform());
  hidden->SetActive(false);
  hidden->SetTag("Secret");
  button->SetTag("Player");
  auto* rec = button->AddComponent<Recorder>("b");
  auto* hrec = hidden->AddComponent<Recorder>("h");

  // Transform.Find sees inactive children; GameObject.Find only active objects.
  EXPECT_EQ(root->transform()->Find("Panel/Button"), button->transform());
  EXPECT_EQ(root->transform()->Find("Panel/Hidden"), hidden->transform());
  EXPECT_EQ(root->transform()->Find("Panel/Nope"), nullptr);
  EXPECT_EQ(root->transform()->Find("Button"), nullptr);  // children only, not grandchildren
  EXPECT_EQ(GameObject::Find("Button"), button);
  EXPECT_EQ(GameObject::Find("UI/Panel/Button"), button);
  // A path without a leading slash may start at any level, so Panel matches although it sits under
  // UI. A leading slash ties the first name to a root.
  EXPECT_EQ(GameObject::Find("Panel/Button"), button);
  EXPECT_EQ(GameObject::Find("/UI/Panel"), panel);
  EXPECT_EQ(GameObject::Find("/Panel/Button"), nullptr);  // Panel is not a root
  EXPECT_EQ(GameObject::Find("Hidden"), nullptr);
  EXPECT_EQ(GameObject::Find("UI/Panel/Hidden"), nullptr);
  EXPECT_EQ(GameObject::FindWithTag("Player"), button);
  EXPECT_EQ(GameObject::FindWithTag("Secret"), nullptr);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Untagged").size(), 2u);  // UI, Panel
  EXPECT_EQ(GameObject::FindObjectOfType<Recorder>(), rec);
  EXPECT_EQ(GameObject::FindObjectsOfType<Recorder>().size(), 1u);
  // Passing true takes in components on inactive objects, here the one on Hidden.
  EXPECT_EQ(GameObject::FindObjectsOfType<Recorder>(true).size(), 2u);
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), rec);
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
  // The search upwards starts with the object itself, so a component on the object wins over one
  // on an ancestor.
  EXPECT_EQ(hidden->GetComponentInParent<Transform>(), hidden->transform());
  EXPECT_EQ(hrec->GetComponentInParent<Recorder>(), hrec);
  EXPECT_EQ(button->GetComponentInParent<Recorder>(), rec);

  // Switching off the root makes every object below it inactive in the hierarchy, so the
  // active-only searches find nothing.
  root->SetActive(false);
  EXPECT_EQ(GameObject::Find("Button"), nullptr);
  EXPECT_EQ(GameObject::FindObjectOfType<Recorder>(), nullptr);
  // Takes the whole subtree at once: even the search that includes inactive objects is empty
  // without a frame in between.
  Object::DestroyImmediate(root);
  EXPECT_EQ(GameObject::FindObjectsOfType<Recorder>(true).size(), 0u);
}

// ---- rect transforms ------------------------------------------------------

struct RectCase {
  const char* name;
  // These five are set on the child; the members after them are the results expected under a
  // parent of 400 by 200.
  Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Rect rect;               // in the child's own space
  Vector2 localPosition;   // pivot in the parent's space
  // Distances of the lower-left corner from the anchorMin point and of the upper-right corner from
  // the anchorMax point. For CentredFixedSize the lower-left is (10, 20) - (50, 25) = (-40, -5),
  // and adding the size gives (60, 45).
  Vector2 offsetMin, offsetMax;
};
// A failure names the case, not its bytes.
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }

class RectTable : public EngineTest, public ::testing::WithParamInterface<RectCase> {};

// The size is the parent's span between the anchors plus the size delta, and the pivot is the
// origin of the rect. Stretched gives 400 - 20 = 380 by 200 - 10 = 190, so with a centred pivot
// the rect starts at (-190, -95).
TEST_P(RectTable, RectFromParentAnchorsAndPivot) {
  const auto& c = GetParam();
  GameObject* root = GameObject::Create("Canvas", true);
  RectTransform* pr = root->rectTransform();
  pr->SetSizeDelta({400, 200});  // a root's rect is its size delta
  EXPECT_EQ(pr->rect(), (Rect{-200, -100, 400, 200}));
  GameObject* child = GameObject::Create("Child", true);
  RectTransform* r = child->rectTransform();
  r->SetParent(pr, false);
  r->SetAnchorMin(c.anchorMin);
  r->SetAnchorMax(c.anchorMax);
  r->SetPivot(c.pivot);
  r->SetAnchoredPosition(c.anchoredPosition);
  r->SetSizeDelta(c.sizeDelta);
  EXPECT_EQ(r->rect(), c.rect);
  // Measured from the parent's pivot, its centre. For BottomLeftCornerPivot the anchor is the
  // parent's corner (-200, -100), and the anchored position (5, 5) brings it to (-195, -95).
  EXPECT_TRUE(Approximately(Vector2(r->localPosition()), c.localPosition));
  EXPECT_TRUE(Approximately(r->offsetMin(), c.offsetMin));
  EXPECT_TRUE(Approximately(r->offsetMax(), c.offsetMax));
  // Setting the offsets back reproduces the same placement.
  const Vector2 ap = r->anchoredPosition(), sd = r->sizeDelta();
  // Both corners move by the same (10, 5), so the size between them has to come out unchanged and
  // only the anchored position shifts.
  r->SetOffsetMin(c.offsetMin + Vector2(10, 5));
  r->SetOffsetMax(c.offsetMax + Vector2(10, 5));
  EXPECT_TRUE(Approximately(r->sizeDelta(), sd));
  EXPECT_TRUE(Approximately(r->anchoredPosition(), ap + Vector2(10, 5)));
  // Resizing the parent keeps the anchored position.
  pr->SetSizeDelta({800, 400});
  EXPECT_TRUE(Approximately(r->anchoredPosition(), ap + Vector2(10, 5)));
}

// The rows cover point anchors, full stretch and a mix of both. In TopStretchHorizontally the
// anchors span 400 by 0, so the width comes from the parent and the height of 60 from the size
// delta alone; the pivot lies on the top edge, 10 below the parent's top at 100, hence 90.
INSTANTIATE_TEST_SUITE_P(
    Rects, RectTable,
    ::testing::Values(
        RectCase{"CentredFixedSize", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50},
                 Rect{-50, -25, 100, 50}, {10, 20}, {-40, -5}, {60, 45}},
        RectCase{"Stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10},
                 Rect{-190, -95, 380, 190}, {0, 0}, {10, 5}, {-10, -5}},
        RectCase{"BottomLeftCornerPivot", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {30, 40},
                 Rect{0, 0, 30, 40}, {-195, -95}, {5, 5}, {35, 45}},
        RectCase{"TopStretchHorizontally", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 60},
                 Rect{-200, -60, 400, 60}, {0, 90}, {0, -70}, {0, -10}}),
    [](const ::testing::TestParamInfo<RectCase>& i) { return std::string(i.param.name); });

TEST_F(TransformTest, SetSizeWithCurrentAnchorsAndEdges) {
  GameObject* root = GameObject::Create("Canvas", true);
  root->rectTransform()->SetSizeDelta({400, 200});
  RectTransform* r = GameObject::Create("C", true)->rectTransform();
  r->SetParent(root->transform(), false);
  r->SetAnchorMin({0, 0});
  r->SetAnchorMax({1, 0.5f});
  // Sets the final size by solving for the size delta. The anchors span 400 by 100 here, so a size
  // of 100 by 30 needs a delta of (-300, -70).
  r->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
  r->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 30);
  EXPECT_FLOAT_EQ(r->rect().width, 100);
  EXPECT_FLOAT_EQ(r->rect().height, 30);
  EXPECT_TRUE(Approximately(r->sizeDelta(), Vector2(-300, -70)));
  r->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 10, 40);
  EXPECT_FLOAT_EQ(r->rect().height, 40);
  Vector3 corners[4];
  // Corner 0 is the lower left and corner 1 the upper left. The canvas is centred on the origin,
  // so its top is at y = 100, and an inset of 10 with a height of 40 puts the edges at 90 and 50.
  r->GetWorldCorners(corners);
  EXPECT_NEAR(corners[1].y, 100 - 10, 1e-4f);  // upper-left sits 10 below the parent's top
  EXPECT_NEAR(corners[0].y, 100 - 50, 1e-4f);
}

TEST_F(TransformTest, AddingARectTransformConvertsInPlace) {
  GameObject* p = GameObject::Create("P");
  GameObject* go = GameObject::Create("Go");
  GameObject* kid = GameObject::Create("Kid");
  go->transform()->SetParent(p->transform());
  kid->transform()->SetParent(go->transform());
  go->transform()->SetLocalPosition({3, 4, 5});
  // Must be taken before the conversion, since go->transform() returns the new object afterwards.
  // The handle then reads as empty, which shows the old transform is gone.
  Ref<Transform> old(go->transform());
  RectTransform* r = go->AddComponent<RectTransform>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(go->transform(), r);
  EXPECT_EQ(go->rectTransform(), r);
  EXPECT_FALSE(old);
  EXPECT_EQ(r->parent(), p->transform());
  // The new transform takes over the old one's place in the parent's list, and the child's parent
  // link has to follow as well.
  EXPECT_EQ(p->transform()->GetChild(0), r);
  EXPECT_EQ(kid->transform()->parent(), r);
  ExpectNear(r->localPosition(), {3, 4, 5});
  EXPECT_EQ(go->AddComponent<RectTransform>(), r);
  // A RectTransform is a Transform, so asking for either kind now returns the existing one instead
  // of adding a second.
  EXPECT_EQ(go->AddComponent<Transform>(), r);
  EXPECT_EQ(go->GetComponent<Transform>(), r);
  Step();
  // The count includes the transform itself, so 1 means the old one did not linger past the frame.
  EXPECT_EQ(go->componentCount(), 1u);
}

}  // namespace
