// The tutorial's trail of arrows: the arrows a route's segments carry (a
// table of routes, and the cap a tiny spacing meets), and the trail in the
// town on the real stack, driven by a tutorial script through TutorialNav's
// script names: the own player's agent, the pools of arrow templates packed
// into bundles, the relayout after the player moved, another target,
// another template, the hide.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/loaded_ab.h"
#include "assets/resource_manager.h"
#include "core/pools/game_object_pool.h"
#include "core/pools/pool_module.h"
#include "engine/objects/scene.h"
#include "scenes/social/town_fixture.h"
#include "story/install.h"
#include "story/tutorial_nav.h"

namespace story_test {
namespace {

using engine::Vector3;
using story::TutorialNav;
using town_test::Near;

struct Arrow {
  Vector3 at;
  engine::Quaternion turn;
};

std::vector<Arrow> ArrowsOf(const std::vector<Vector3>& corners, float distance, float height) {
  std::vector<Arrow> out;
  TutorialNav::ForEachArrow(corners, distance, height,
                            [&](const Vector3& p, const engine::Quaternion& q) { out.push_back({p, q}); });
  return out;
}

struct TrailCase {
  const char* what;
  std::vector<Vector3> corners;
  float distance;
  float height;
  std::vector<Vector3> arrows;
};

TEST(TutorialNavArrows, EachSegmentCarriesItsLengthOverTheDistanceFromItsStart) {
  const float third = 4.6f / 3.0f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<TrailCase> cases = {
      {"one corner: the player stands on the target's spot", {{1, 0, 1}}, 1.5f, -1.0f, {}},
      {"4.6 long at 1.5: three, a third apart", {{0, 0, 0}, {4.6f, 0, 0}}, 1.5f, -1.0f,
       {{0, 0, 0}, {third, 0, 0}, {2 * third, 0, 0}}},
      {"shorter than the distance: one at its start", {{2, 0, 2}, {3, 0, 2}}, 1.5f, -1.0f, {{2, 0, 2}}},
      {"a negative distance: one per segment", {{0, 0, 0}, {9, 0, 0}, {9, 0, 9}}, -1.0f, -1.0f,
       {{0, 0, 0}, {9, 0, 0}}},
      {"two segments, no arrow on the last corner", {{0, 0, 0}, {3, 0, 0}, {3, 0, 4.6f}}, 1.5f, -1.0f,
       {{0, 0, 0}, {1.5f, 0, 0}, {3, 0, 0}, {3, 0, third}, {3, 0, 2 * third}}},
      {"equal corners: one at the point", {{4, 1, 4}, {4, 1, 4}}, 1.5f, -1.0f, {{4, 1, 4}}},
      {"height 0: every arrow at 0, the length measured flat", {{0, 2, 0}, {1, 10, 0}}, 1.5f, 0.0f, {{0, 0, 0}}},
      {"height -1: the route's own heights", {{0, 0, 0}, {0, 3, 0}}, 1.5f, -1.0f, {{0, 0, 0}, {0, 1.5f, 0}}},
      {"distance 0: no spacing, no arrows", {{0, 0, 0}, {9, 0, 0}}, 0.0f, -1.0f, {}},
      {"a distance that is no number: no arrows", {{0, 0, 0}, {9, 0, 0}}, nan, -1.0f, {}},
  };
  for (const TrailCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Arrow> got = ArrowsOf(c.corners, c.distance, c.height);
    ASSERT_EQ(got.size(), c.arrows.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Near(got[i].at, c.arrows[i]));
  }
}

TEST(TutorialNavArrows, ATinySpacingIsHeldAtTheCapOfArrowsPerSegment) {
  constexpr int kCap = TutorialNav::kMaxArrowsPerSegment;
  struct Case {
    const char* what;
    float length, distance;
    int perSegment;  // floor(length / distance), held at the cap
    bool capped;
  };
  const Case cases[] = {
      {"exactly the cap", static_cast<float>(kCap), 1.0f, kCap, false},
      {"one more than the cap", static_cast<float>(kCap + 1), 1.0f, kCap, true},
      {"a millionth: nine million", 9.0f, 1e-6f, kCap, true},
      {"past what an int holds", 9.0f, 1e-30f, kCap, true},
      {"the smallest float: an infinite quotient", 9.0f, std::numeric_limits<float>::denorm_min(), kCap, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Vector3> corners = {{0, 0, 0}, {c.length, 0, 0}, {c.length, 0, c.length}};
    std::vector<Vector3> got;
    const bool capped = TutorialNav::ForEachArrow(corners, c.distance, -1.0f,
                                                  [&](const Vector3& p, const engine::Quaternion&) { got.push_back(p); });
    EXPECT_EQ(capped, c.capped);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(2 * c.perSegment));
    // Still spread evenly from each segment's start.
    const float step = c.length / static_cast<float>(c.perSegment);
    EXPECT_TRUE(Near(got[1], {step, 0, 0}));
    EXPECT_TRUE(Near(got[static_cast<std::size_t>(c.perSegment) - 1], {c.length - step, 0, 0}));
    EXPECT_TRUE(Near(got[static_cast<std::size_t>(c.perSegment) + 1], {c.length, 0, step}));
  }
}

TEST(TutorialNavArrows, ArrowsLookAlongTheirSegmentAndOnlyTheFirst32CornersCount) {
  const std::vector<Arrow> along = ArrowsOf({{0, 0, 0}, {0, 0, 3}, {3, 0, 3}}, 1.5f, -1.0f);
  ASSERT_EQ(along.size(), 4u);
  EXPECT_TRUE(Near(along[0].turn * engine::vec::forward, {0, 0, 1}));
  EXPECT_TRUE(Near(along[3].turn * engine::vec::forward, {1, 0, 0}));
  const std::vector<Arrow> still = ArrowsOf({{4, 1, 4}, {4, 1, 4}}, 1.5f, -1.0f);
  ASSERT_EQ(still.size(), 1u);
  EXPECT_EQ(still[0].turn, engine::kIdentity);
  std::vector<Vector3> long_route;
  for (int i = 0; i < 40; ++i) long_route.push_back({static_cast<float>(i), 0, 0});
  EXPECT_EQ(ArrowsOf(long_route, 1.5f, -1.0f).size(), 31u);  // one per unit segment, 31 segments
}

// The town with the own player at the origin, two arrow templates in the
// bundles and the tutorial installed as the client installs it.
class TutorialNavInTown : public town_test::TownFixture {
 protected:
  TutorialNavInTown() {
    dir_.Write("res/tut_arrow/Tut_Arrow.prefab.json", R"({"name":"Tut_Arrow"})");
    dir_.Write("res/tut_arrow_red/Tut_Arrow_Red.prefab.json", R"({"name":"Tut_Arrow_Red"})");
  }
  void SetUp() override {
    TownFixture::SetUp();
    if (HasFatalFailure()) return;
    story::InstallStory();
    Town();
    head_->SetEnabled(false);
    Own();
    Settle();
    ASSERT_NE(town_->OwnPlayerDC(), nullptr);
    ASSERT_NE(town_->OwnPlayerDC()->NavAgent(), nullptr);
    Child(objsRoot_, "Goal", {0, 0, 9});
    Child(objsRoot_, "Shop", {6, 0, 0});
    files_["Tutorial/Trail.lua"] = R"(
      Trail = {}
      function Trail.Show(arrow, target)
        local nav = TutorialNav.Instance
        nav:SetTarget(arrow, target)
        return nav
      end
    )";
    Scripts();
    ASSERT_TRUE(Run("require 'Tutorial/Trail'"));
  }
  static engine::GameObject* NavObject() { return engine::GameObject::Find(TutorialNav::kObjectName); }
  static TutorialNav* Nav() { return TutorialNav::Instance(); }
  // The arrows on show: the pool's active clones (the component's pool by
  // default), nearest the origin first.
  static std::vector<Vector3> Shown(core::GameObjectPool* pool) {
    std::vector<Vector3> out;
    if (!pool) return out;
    for (const auto& clone : pool->GetAllObjects())
      if (clone && clone->activeInHierarchy()) out.push_back(clone->transform()->position());
    std::sort(out.begin(), out.end(), [](const Vector3& a, const Vector3& b) { return glm::length(a) < glm::length(b); });
    return out;
  }
  static std::vector<Vector3> Shown() { return Shown(Nav() ? Nav()->Pool() : nullptr); }
  bool ShowTrail(const std::string& arrow, const std::string& target) {
    return Run("nav = Trail.Show('" + arrow + "', '" + target + "')");
  }
};

TEST_F(TutorialNavInTown, AScriptLaysTheTrailFromTheOwnPlayerOnceTheTemplateIsLoaded) {
  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Goal"));
  ASSERT_NE(Nav(), nullptr);
  EXPECT_EQ(Nav()->_target.get(), engine::GameObject::Find("Goal")->transform());
  EXPECT_TRUE(Shown().empty());  // the template is still loading
  ASSERT_TRUE(FramesUntil([&] { return Nav()->Pool() != nullptr; }, 60));
  Frames(1);
  const std::vector<Vector3> arrows = Shown();
  ASSERT_EQ(arrows.size(), 6u);  // 9 units at 1.5
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Near(arrows[static_cast<std::size_t>(i)], {0, 0, 1.5f * i}, 0.1f));
  // The script reads and writes the fields; the next trail counts with them.
  ASSERT_TRUE(Run("nav.Distance = 3 nav.ArrowHeight = 0.2 d, h = nav.Distance, nav.ArrowHeight"));
  EXPECT_EQ(Global("d").AsNumber(), 3.0);
  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Goal"));  // the pool is held: laid inside the call
  const std::vector<Vector3> wider = Shown();
  ASSERT_EQ(wider.size(), 3u);
  EXPECT_NEAR(wider[1].y, 0.2f, 1e-4f);
}

// A script's height of math.huge put every arrow at an endless height with a
// rotation of no number (the segment between two endless heights measures no
// number). A height that is no finite number keeps the route's heights, as a
// negative one does.
TEST_F(TutorialNavInTown, AHeightThatIsNoFiniteNumberKeepsTheRoutesHeights) {
  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Goal"));
  ASSERT_TRUE(FramesUntil([&] { return Shown().size() == 6u; }, 60));
  for (const char* height : {"math.huge", "-math.huge", "0/0", "-1"}) {
    SCOPED_TRACE(height);
    ASSERT_TRUE(Run(std::string("nav.ArrowHeight = ") + height));
    ASSERT_TRUE(ShowTrail("Tut_Arrow", "Goal"));
    const std::vector<Vector3> arrows = Shown();
    ASSERT_EQ(arrows.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(Near(arrows[static_cast<std::size_t>(i)], {0, 0, 1.5f * i}, 0.1f)) << i;
    for (const auto& clone : Nav()->Pool()->GetAllObjects()) {
      if (!clone || !clone->activeInHierarchy()) continue;
      const engine::Quaternion r = clone->transform()->rotation();
      EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w));
    }
  }
}

TEST_F(TutorialNavInTown, TheTrailFollowsThePlayerAndANewTargetReplacesItInTheSameCall) {
  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Goal"));
  ASSERT_TRUE(FramesUntil([&] { return Shown().size() == 6u; }, 60));
  // The player moves 4.5 towards the goal: the next frame lays 3 arrows from there.
  town_->OwnPlayerDC()->NavAgent()->Warp({0, 0, 4.5f});
  Frames(1);
  std::vector<Vector3> arrows = Shown();
  ASSERT_EQ(arrows.size(), 3u);
  EXPECT_TRUE(Near(arrows[0], {0, 0, 4.5f}, 0.1f));
  // Another target: the old arrows go back and the new trail stands at once.
  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Shop"));
  arrows = Shown();
  ASSERT_FALSE(arrows.empty());
  for (const Vector3& a : arrows) EXPECT_LT(a.z, 4.6f);
  // Hide returns every arrow; the next SetTarget shows them again.
  ASSERT_TRUE(Run("nav:Hide()"));
  EXPECT_FALSE(NavObject());
  EXPECT_TRUE(Shown().empty());  // the hidden component still holds its pool
  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Goal"));
  EXPECT_EQ(Shown().size(), 3u);
}

TEST_F(TutorialNavInTown, AnotherArrowTemplateReplacesTheOldArrows) {
  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Goal"));
  ASSERT_TRUE(FramesUntil([&] { return Shown().size() == 6u; }, 60));
  core::GameObjectPool* first = Nav()->Pool();
  ASSERT_TRUE(ShowTrail("Tut_Arrow_Red", "Goal"));
  EXPECT_TRUE(Shown(first).empty());  // off the screen at once
  ASSERT_TRUE(FramesUntil([&] { return Shown().size() == 6u; }, 60));
  EXPECT_NE(Nav()->Pool(), first);
  EXPECT_EQ(Nav()->ArrowPath(), "Tut_Arrow_Red");
  EXPECT_EQ(first->GetAllCount(), 0);  // the old template's clones are gone
  EXPECT_TRUE(Shown(first).empty());
}

TEST_F(TutorialNavInTown, APoolThatThePoolModuleLetGoIsLoadedAgainAtTheNextRelayout) {
  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Goal"));
  ASSERT_TRUE(FramesUntil([&] { return Shown().size() == 6u; }, 60));
  auto* pools = dynamic_cast<core::PoolModule*>(gm_->FindGameModule("PoolModule"));
  ASSERT_NE(pools, nullptr);
  pools->Clear(true, "Tut_Arrow");
  EXPECT_EQ(Nav()->Pool(), nullptr);
  town_->OwnPlayerDC()->NavAgent()->Warp({0, 0, 4.5f});
  ASSERT_TRUE(FramesUntil([&] { return Shown().size() == 3u; }, 60));
}

TEST_F(TutorialNavInTown, MissingTargetsAndADistanceOf0LayNothing) {
  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Nowhere"));
  EXPECT_TRUE(log_.Contains("target is null."));
  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Goal"));
  ASSERT_TRUE(FramesUntil([&] { return Shown().size() == 6u; }, 60));
  // A destroyed target: nothing changes, the trail stays as laid.
  engine::GameObject* goal = engine::GameObject::Find("Goal");
  engine::Object::DestroyImmediate(goal);
  ASSERT_TRUE(Run("nav:SetTarget('Tut_Arrow', nav._target)"));
  town_->OwnPlayerDC()->NavAgent()->Warp({0, 0, 3});
  Frames(2);
  EXPECT_EQ(Shown().size(), 6u);
  ASSERT_TRUE(Run("nav.Distance = 0"));
  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Shop"));
  EXPECT_TRUE(Shown().empty());
}

// While the arrow template is not there (still loading, or missing from the
// bundles), every frame the player moves asks for the trail again: those
// asks wait in the one routine already waiting for that template, which
// lays the trail from where the player stands when the template comes.
// Each ask started a routine of its own that waited for ever when the
// template was missing: one more routine resumed every frame for each frame
// the player walked, for as long as the town stood.
TEST_F(TutorialNavInTown, MovesWhileTheTemplateIsNotThereWaitInOneRoutine) {
  engine::Engine& engine = engine::Engine::Get();
  ASSERT_TRUE(ShowTrail("Tut_Missing_Arrow", "Goal"));
  Frames(5);
  const std::size_t waiting = engine.runningRoutineCount();
  for (int i = 0; i < 60; ++i) {
    town_->OwnPlayerDC()->NavAgent()->Warp({0, 0, 0.01f * static_cast<float>(i % 10)});
    Frames(1);
  }
  EXPECT_LE(engine.runningRoutineCount(), waiting) << "a routine per move waits for the missing template";
  EXPECT_TRUE(Shown().empty());

  // A template that loads: moves while it loads, and the trail stands from the last place.
  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Goal"));
  EXPECT_TRUE(Shown().empty());  // still loading
  town_->OwnPlayerDC()->NavAgent()->Warp({0, 0, 1.0f});
  Frames(1);
  town_->OwnPlayerDC()->NavAgent()->Warp({0, 0, 4.5f});
  ASSERT_TRUE(FramesUntil([&] { return !Shown().empty(); }, 60));
  Frames(1);
  const std::vector<Vector3> arrows = Shown();
  ASSERT_EQ(arrows.size(), 3u);
  EXPECT_TRUE(Near(arrows[0], {0, 0, 4.5f}, 0.1f));
  EXPECT_LE(engine.runningRoutineCount(), waiting);
}

// A player who walks while the arrow template loads asks for the trail on
// every frame: each ask asked the resource manager for the template's pool
// again and never gave that request back, so the pool's record counted one
// request more and the bundle carried one hold more for every frame walked,
// and a later release of the pool (the scripts' ClearPoolByList) gave back
// one of them and left the pool and its bundle standing. The walk asks once,
// and the trail stands with the holds of one show.
TEST_F(TutorialNavInTown, WalkingWhileTheTemplateLoadsAsksForItsPoolOnce) {
  auto* bundles = assets::AssetBundleModule::GetInst();
  ASSERT_NE(bundles, nullptr);
  auto record = [] {
    const auto& dict = assets::ResourceManager::PreloadDict();
    const auto it = dict.find("Tut_Arrow");
    return it == dict.end() ? 0 : it->second.count;
  };
  auto holds = [&] {
    const auto it = bundles->loadedBundles().find("tut_arrow");
    return it == bundles->loadedBundles().end() || !it->second ? 0 : it->second->rootRefCount();
  };
  auto recordOf = [](const char* name) {
    const auto& dict = assets::ResourceManager::PreloadDict();
    const auto it = dict.find(name);
    return it == dict.end() ? 0 : it->second.count;
  };
  // A template missing from the bundles: at most the one request under way.
  ASSERT_TRUE(ShowTrail("Tut_Missing_Arrow", "Goal"));
  for (int i = 0; i < 30; ++i) {
    town_->OwnPlayerDC()->NavAgent()->Warp({0, 0, 0.01f * static_cast<float>(i % 10 + 1)});
    Frames(1);
  }
  EXPECT_LE(recordOf("Tut_Missing_Arrow"), 1) << "requests of the missing template kept";
  EXPECT_LE(assets::ResourceManager::PendingCallbacks(), 1u);
  town_->OwnPlayerDC()->NavAgent()->Warp({0, 0, 0});
  Frames(1);

  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Goal"));
  int frames = 0;
  for (; Shown().empty() && frames < 60; ++frames) {
    town_->OwnPlayerDC()->NavAgent()->Warp({0, 0, 0.01f * static_cast<float>(frames % 10 + 1)});
    Frames(1);
  }
  ASSERT_FALSE(Shown().empty());
  ASSERT_GT(frames, 1) << "the template loaded before the player walked";
  Frames(3);
  EXPECT_EQ(record(), 1) << frames << " frames walked";
  EXPECT_EQ(holds(), 1) << frames << " frames walked";
  EXPECT_EQ(assets::ResourceManager::PendingCallbacks(), 0u);
  // One release of the pool gives it back whole.
  assets::ResourceManager::GetInst()->ClearPoolByList({"Tut_Arrow"});
  EXPECT_EQ(record(), 0);
  EXPECT_EQ(holds(), 0);
}

// The scripts may switch the trail to another arrow template, or leave the
// town, while a template's pool request is still loading. The answer to a
// request for a template the trail no longer wants was dropped: its pool,
// the count on its record and the hold on its bundle stayed for as long as
// the client ran, with nothing of the trail's to give them back, and a
// template asked for again meanwhile kept the holds of two requests. Such
// an answer is given back; the template the trail shows keeps the holds of
// one show.
struct LoadingSwitchCase {
  const char* what;
  std::vector<std::string> shows;  // asked for in one frame, in order
  // Right after the asks: nothing, the scene left, or the scripts destroy the trail.
  enum class Then { Stay, LeaveTown, DestroyTrail } then;
  const char* kept;  // the template whose pool stays (or none)
};

void PrintTo(const LoadingSwitchCase& c, std::ostream* os) { *os << c.what; }

class TutorialNavLoadingSwitch : public TutorialNavInTown,
                                 public ::testing::WithParamInterface<LoadingSwitchCase> {};

TEST_P(TutorialNavLoadingSwitch, AnAnswerTheTrailNoLongerWantsIsGivenBack) {
  const LoadingSwitchCase& c = GetParam();
  auto* bundles = assets::AssetBundleModule::GetInst();
  ASSERT_NE(bundles, nullptr);
  auto* pools = dynamic_cast<core::PoolModule*>(gm_->FindGameModule("PoolModule"));
  ASSERT_NE(pools, nullptr);
  auto record = [](const std::string& name) {
    const auto& dict = assets::ResourceManager::PreloadDict();
    const auto it = dict.find(name);
    return it == dict.end() ? 0 : it->second.count;
  };
  auto holds = [&](const std::string& name) {
    std::string bundle = name;
    std::transform(bundle.begin(), bundle.end(), bundle.begin(), [](unsigned char ch) { return std::tolower(ch); });
    const auto it = bundles->loadedBundles().find(bundle);
    return it == bundles->loadedBundles().end() || !it->second ? 0 : it->second->rootRefCount();
  };
  for (const std::string& arrow : c.shows) ASSERT_TRUE(ShowTrail(arrow, "Goal"));
  EXPECT_TRUE(Shown().empty());  // still loading
  if (c.then != LoadingSwitchCase::Then::Stay) {
    if (c.then == LoadingSwitchCase::Then::LeaveTown) {
      engine::SceneManager::RegisterScene("Scenes_AfterTown", [] { engine::GameObject::Create("Elsewhere"); });
      engine::SceneManager::LoadScene("Scenes_AfterTown");
    } else {
      ASSERT_TRUE(Run("GameObject.Destroy(TutorialNav.Instance.gameObject)"));
    }
    Frames(1);
    ASSERT_EQ(NavObject(), nullptr);
    ASSERT_GT(assets::ResourceManager::PendingCallbacks(), 0u) << "the template loaded before the town was left";
  }
  ASSERT_TRUE(FramesUntil([] { return assets::ResourceManager::PendingCallbacks() == 0; }, 120));
  Frames(3);
  for (const std::string arrow : {"Tut_Arrow", "Tut_Arrow_Red"}) {
    SCOPED_TRACE(arrow);
    const int want = c.kept && arrow == c.kept ? 1 : 0;
    EXPECT_EQ(record(arrow), want);
    EXPECT_EQ(holds(arrow), want);
    EXPECT_EQ(pools->CheckPoolExist(arrow), want == 1);
  }
  if (!c.kept) return;
  EXPECT_EQ(Nav()->ArrowPath(), c.kept);
  EXPECT_EQ(Shown().size(), 6u);
  // One release of the scripts lets the shown template go whole.
  assets::ResourceManager::GetInst()->ClearPoolByList({c.kept});
  EXPECT_EQ(record(c.kept), 0);
  EXPECT_EQ(holds(c.kept), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TutorialNavLoadingSwitch,
    ::testing::Values(
        LoadingSwitchCase{"AnotherTemplateWhileTheFirstLoads", {"Tut_Arrow", "Tut_Arrow_Red"},
                          LoadingSwitchCase::Then::Stay, "Tut_Arrow_Red"},
        LoadingSwitchCase{"TheFirstAskedForAgainMeanwhile", {"Tut_Arrow", "Tut_Arrow_Red", "Tut_Arrow"},
                          LoadingSwitchCase::Then::Stay, "Tut_Arrow"},
        LoadingSwitchCase{"TheTownLeftWhileTheTemplateLoads", {"Tut_Arrow"}, LoadingSwitchCase::Then::LeaveTown,
                          nullptr},
        LoadingSwitchCase{"TheTrailDestroyedWhileTheTemplateLoads", {"Tut_Arrow"},
                          LoadingSwitchCase::Then::DestroyTrail, nullptr}),
    [](const ::testing::TestParamInfo<LoadingSwitchCase>& info) { return std::string(info.param.what); });

// What the trail holds of a template's pool, as the resource manager and
// the bundles count it: the requests on its record, the holds on its bundle
// and whether its pool stands.
struct TemplateHolds {
  int record = 0;
  int holds = 0;
  bool pool = false;
  bool operator==(const TemplateHolds&) const = default;
};

void PrintTo(const TemplateHolds& h, std::ostream* os) {
  *os << "record " << h.record << ", bundle holds " << h.holds << (h.pool ? ", pool" : ", no pool");
}

TemplateHolds HoldsOf(core::GameManager* gm, const std::string& name) {
  TemplateHolds out;
  const auto& dict = assets::ResourceManager::PreloadDict();
  if (const auto it = dict.find(name); it != dict.end()) out.record = it->second.count;
  std::string bundle = name;
  std::transform(bundle.begin(), bundle.end(), bundle.begin(), [](unsigned char ch) { return std::tolower(ch); });
  if (auto* bundles = assets::AssetBundleModule::GetInst()) {
    const auto it = bundles->loadedBundles().find(bundle);
    if (it != bundles->loadedBundles().end() && it->second) out.holds = it->second->rootRefCount();
  }
  auto* pools = dynamic_cast<core::PoolModule*>(gm->FindGameModule("PoolModule"));
  out.pool = pools && pools->CheckPoolExist(name);
  return out;
}

// A tutorial may lead the player with one arrow template, then another, then
// the first again. Each template came back to asked the resource manager for
// its pool once more, though the trail held that pool's request from its
// first show: the record counted one request more, and the bundle one hold
// more, for every return, and the scripts' release of the templates
// (ClearPoolByList) left the pool, its bundle and its record standing. A
// template the trail comes back to is shown with the one request it holds.
struct ReturnCase {
  const char* what;
  std::vector<std::string> shows;  // each one shown once its pool is there
};

void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.what; }

class TutorialNavReturn : public TutorialNavInTown, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(TutorialNavReturn, ATemplateComeBackToIsShownWithTheRequestTheTrailHolds) {
  const ReturnCase& c = GetParam();
  for (const std::string& arrow : c.shows) {
    SCOPED_TRACE(arrow);
    ASSERT_TRUE(ShowTrail(arrow, "Goal"));
    ASSERT_TRUE(FramesUntil([&] { return Nav()->ArrowPath() == arrow && Shown().size() == 6u; }, 120));
    ASSERT_TRUE(FramesUntil([] { return assets::ResourceManager::PendingCallbacks() == 0; }, 120));
    Frames(2);
  }
  ASSERT_EQ(Nav()->ArrowPath(), c.shows.back());
  EXPECT_EQ(Shown().size(), 6u);
  for (const std::string arrow : {"Tut_Arrow", "Tut_Arrow_Red"}) {
    SCOPED_TRACE(arrow);
    EXPECT_EQ(HoldsOf(gm_, arrow), (TemplateHolds{1, 1, true}));
  }
  // The scripts' one release of the templates lets them go whole.
  assets::ResourceManager::GetInst()->ClearPoolByList({"Tut_Arrow", "Tut_Arrow_Red"});
  for (const std::string arrow : {"Tut_Arrow", "Tut_Arrow_Red"}) {
    SCOPED_TRACE(arrow);
    EXPECT_EQ(HoldsOf(gm_, arrow), TemplateHolds{});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TutorialNavReturn,
    ::testing::Values(ReturnCase{"TheFirstComeBackTo", {"Tut_Arrow", "Tut_Arrow_Red", "Tut_Arrow"}},
                      ReturnCase{"BothComeBackToTwice",
                                 {"Tut_Arrow", "Tut_Arrow_Red", "Tut_Arrow", "Tut_Arrow_Red", "Tut_Arrow"}}),
    [](const ::testing::TestParamInfo<ReturnCase>& info) { return std::string(info.param.what); });

// Each tutorial that leads the player shows a trail of its own: the one
// before went with its scene or with the scripts' end of the step. A trail
// that went kept the request for its pool, so every tutorial shown counted
// one request more on the template's record and one hold more on its
// bundle, and the scripts' release of the template (ClearPoolByList) gave
// back one of them: the pool, its bundle and its record stood for as long
// as the client ran. A trail that goes gives back the request it holds,
// and its arrows go with it.
TEST_F(TutorialNavInTown, ATrailThatGoesGivesBackItsPoolOverRepeatedTutorials) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(ShowTrail("Tut_Arrow", "Goal"));
    ASSERT_TRUE(FramesUntil([&] { return Shown().size() == 6u; }, 120));
    ASSERT_TRUE(FramesUntil([] { return assets::ResourceManager::PendingCallbacks() == 0; }, 120));
    EXPECT_EQ(HoldsOf(gm_, "Tut_Arrow"), (TemplateHolds{1, 1, true}));
    if (round == 1) {
      // The scripts release the template at the step's end, before the trail
      // goes: what it held went with that release, and nothing goes twice.
      assets::ResourceManager::GetInst()->ClearPoolByList({"Tut_Arrow"});
      EXPECT_EQ(HoldsOf(gm_, "Tut_Arrow"), TemplateHolds{});
    }
    if (round < 2) {
      ASSERT_TRUE(Run("GameObject.Destroy(TutorialNav.Instance.gameObject)"));
    } else {
      // The game manager (with its pool module) outlives the town, as the
      // client's own keeps itself across scenes.
      engine::Object::DontDestroyOnLoad(gm_->gameObject());
      engine::SceneManager::RegisterScene("Scenes_AfterTown", [] { engine::GameObject::Create("Elsewhere"); });
      engine::SceneManager::LoadScene("Scenes_AfterTown");
    }
    Frames(2);
    ASSERT_EQ(NavObject(), nullptr);
  }
  // The scripts' release after the last tutorial finds nothing more held.
  assets::ResourceManager::GetInst()->ClearPoolByList({"Tut_Arrow"});
  EXPECT_EQ(HoldsOf(gm_, "Tut_Arrow"), TemplateHolds{});
  EXPECT_FALSE(log_.Contains("not preload this assetbundle"));
}

TEST_F(TutorialNavInTown, ATinyDistanceLaysTheCappedTrailAndSaysSoOnce) {
  ASSERT_TRUE(Run("TutorialNav.Instance.Distance = 1e-7"));
  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Goal"));
  const auto cap = static_cast<std::size_t>(TutorialNav::kMaxArrowsPerSegment);
  ASSERT_TRUE(FramesUntil([&] { return Shown().size() == cap; }, 60));  // one straight segment of 9
  auto said = [&] {
    int n = 0;
    for (const auto& line : log_.lines())
      if (line.type == engine::LogType::Warning && line.text.find("[TutorialNav]") != std::string::npos) ++n;
    return n;
  };
  EXPECT_EQ(said(), 1);
  // Relaid after each move of the player: the same count, nothing more said.
  for (float z : {1.0f, 2.0f, 3.0f}) {
    town_->OwnPlayerDC()->NavAgent()->Warp({0, 0, z});
    Frames(1);
    EXPECT_EQ(Shown().size(), cap) << z;
  }
  EXPECT_EQ(said(), 1);
  EXPECT_LE(Nav()->Pool()->GetAllCount(), static_cast<int>(cap) + 1);
}

TEST_F(TutorialNavInTown, OutsideTheTownTheObjectWakesAndNoTrailIsLaid) {
  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Goal"));
  ASSERT_TRUE(FramesUntil([&] { return Shown().size() == 6u; }, 60));
  ASSERT_TRUE(Run("nav:Hide()"));
  town_->gameObject()->SetActive(false);
  engine::Object::DestroyImmediate(town_->gameObject());
  ASSERT_EQ(scenes::GameTownSceneControl::GetInst(), nullptr);
  ASSERT_TRUE(ShowTrail("Tut_Arrow", "Shop"));
  EXPECT_TRUE(NavObject());
  EXPECT_TRUE(Shown().empty());
  // Destroying the component takes its arrows away with it; Instance makes a new one.
  engine::Object::DestroyImmediate(NavObject());
  ASSERT_TRUE(Run("again = TutorialNav.Instance"));
  EXPECT_NE(NavObject(), nullptr);
}

}  // namespace
}  // namespace story_test
