// The registry behind ResetWorld: one reset per singleton, run highest layer
// first, each once per pass.
#include <gtest/gtest.h>

#include <stdexcept>
#include <typeindex>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "support/temp_dir.h"

namespace {

using engine::ResetRegistry;
namespace rank = engine::reset_rank;
using Names = std::vector<std::string>;

// Two sort keys decide the order: rank descending, then name ascending. core::A runs before
// core::B although it was added after it, and engine::Engine at kEngine + 5 runs before
// engine::Application at kEngine although its name sorts later.
TEST(ResetRegistryTest, RunsHighestLayerFirstAndNamesInOrderWithinALayer) {
  ResetRegistry r;
  Names ran;
  // Registered in an order unlike the run order, as link order would have it.
  r.Add("core::B", rank::kCore, [&] { ran.push_back("core::B"); });
  r.Add("engine::Engine", rank::kEngine + 5, [&] { ran.push_back("engine::Engine"); });
  r.Add("ui::UIManager", rank::kUi, [&] { ran.push_back("ui::UIManager"); });
  r.Add("engine::Application", rank::kEngine, [&] { ran.push_back("engine::Application"); });
  r.Add("core::A", rank::kCore, [&] { ran.push_back("core::A"); });
  r.Add("client::Wiring", rank::kClient, [&] { ran.push_back("client::Wiring"); });

  const Names expected{"client::Wiring", "ui::UIManager", "core::A", "core::B", "engine::Engine", "engine::Application"};
  // Order() must only list the names. If it ran a reset, ran would hold extra entries and fail the
  // comparison after ResetAll.
  EXPECT_EQ(r.Order(), expected);
  r.ResetAll();
  EXPECT_EQ(ran, expected);
}

// The counters go to 1 and then to 2, so a pass keeps its entries registered for the next one.
TEST(ResetRegistryTest, EachPassRunsEveryResetOnce) {
  ResetRegistry r;
  int a = 0, b = 0;
  r.Add("a", 1, [&] { ++a; });
  r.Add("b", 2, [&] { ++b; });
  r.ResetAll();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  r.ResetAll();
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 2);
}

// The second Add differs in both rank and function, and neither replaces what the first one
// stored. Its false return is how a caller learns that the name was taken.
TEST(ResetRegistryTest, ASingletonRegisteredTwiceKeepsItsFirstRegistration) {
  ResetRegistry r;
  int first = 0, second = 0;
  EXPECT_TRUE(r.Add("x::Slot", rank::kCore, [&] { ++first; }));
  EXPECT_FALSE(r.Add("x::Slot", rank::kUi, [&] { ++second; }));
  EXPECT_TRUE(r.Contains("x::Slot"));
  // A single entry here shows that the refused registration was not queued beside the first.
  EXPECT_EQ(r.Order(), Names{"x::Slot"});
  r.ResetAll();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(r.Add("empty", rank::kCore, nullptr));  // nothing to run: not registered
  EXPECT_FALSE(r.Contains("empty"));
}

// The throwing reset has the middle rank, so "low" can only appear in ran if the pass goes on
// after the exception.
TEST(ResetRegistryTest, AFailingResetIsLoggedAndTheOthersStillRun) {
  ResetRegistry r;
  Names ran;
  r.Add("high", 3, [&] { ran.push_back("high"); });
  r.Add("broken", 2, [] { throw std::runtime_error("slot busy"); });
  r.Add("low", 1, [&] { ran.push_back("low"); });
  // The capture must exist before ResetAll, since the error line is written during the pass.
  engine::LogCapture log;
  r.ResetAll();
  // The extra parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ(ran, (Names{"high", "low"}));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "reset of broken failed: slot busy"));
}

// Without the refusal the nested ResetAll would call the same reset again and recurse without end.
TEST(ResetRegistryTest, AResetThatResetsAgainIsRefused) {
  ResetRegistry r;
  int runs = 0;
  r.Add("reentrant", 1, [&] {
    ++runs;
    r.ResetAll();
  });
  engine::LogCapture log;
  r.ResetAll();
  // The one run belongs to the outer pass; the nested call ran nothing.
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "ResetWorld called from inside a reset; ignored"));
  r.ResetAll();  // the refusal left the registry usable
  EXPECT_EQ(runs, 2);
}

// The engine's own singletons register themselves: objects and routines
// first, the preferences before the paths that name their file.
TEST(ResetWorldTest, TheEngineRegistersItsSingletonsInLayerOrder) {
  const Names order = ResetRegistry::World().Order();
  // Gives the position of a name in the run order, or -1 when it is not registered.
  auto at = [&](const std::string& n) {
    for (std::size_t i = 0; i < order.size(); ++i)
      if (order[i] == n) return static_cast<int>(i);
    return -1;
  };
  // Presence is checked before order because a missing name gives -1, which would pass as the
  // smaller side of the comparisons below.
  for (const char* n : {"engine::Engine", "engine::Input", "engine::Resources", "engine::PlayerPrefs",
                        "engine::Application"})
    EXPECT_GE(at(n), 0) << n;
  EXPECT_LT(at("engine::Engine"), at("engine::PlayerPrefs"));
  EXPECT_LT(at("engine::PlayerPrefs"), at("engine::Application"));
}

TEST(ResetWorldTest, OneCallCleansTheEngineAndASecondChangesNothing) {
  test_support::TempDir tmp{"zq_resets_"};
  // Clears what earlier tests left, so that defaultData holds the default path and not one they
  // set.
  engine::ResetWorld();
  const std::string defaultData = engine::Application::dataPath();
  engine::Application::SetDataPath(tmp.str("data"));
  ASSERT_TRUE(engine::PlayerPrefs::Open(tmp.path() / "prefs.json"));
  engine::PlayerPrefs::SetInt("k", 3);
  engine::GameObject::Create("Leftover");
  engine::Time::SetTimeScale(0.5f);
  // Runs one frame so that frameCount has moved from 0 and the check after the reset proves
  // something.
  engine::Engine::Get().Step(0.1f);

  // This also detaches the preferences from their file in tmp before the directory object goes at
  // the end of the test.
  engine::ResetWorld();
  EXPECT_EQ(engine::Application::dataPath(), defaultData);
  EXPECT_TRUE(engine::PlayerPrefs::File().empty());
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("k"));
  EXPECT_EQ(engine::GameObject::Find("Leftover"), nullptr);
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_EQ(engine::Time::frameCount(), 0);

  engine::ResetWorld();
  EXPECT_EQ(engine::Application::dataPath(), defaultData);
  EXPECT_EQ(engine::GameObject::Find("Leftover"), nullptr);
}

// What an install registers in a process-wide table belongs to the world:
// the reset forgets the layers' component kinds and scene builders (the
// engine's own kinds stay, as the engine registered them), and an install
// guarded by OncePerWorld registers again after each reset, once.
struct LayerKind : engine::Behaviour {};

TEST(ResetWorldTest, TheLayersRegistrationsGoWithTheWorldAndTheirInstallsMakeThemAgain) {
  engine::RegisterUiComponents();
  engine::ResetWorld();
  // The test dereferences the result of Find("Image") further down, so a missing kind has to stop
  // it here.
  ASSERT_NE(engine::ComponentRegistry::Find("Image"), nullptr);
  int installs = 0;
  auto install = [&] {
    // The guard is static, so all calls of install share it, and it outlives this test.
    static engine::OncePerWorld once;
    once([&] {
      ++installs;
      engine::ComponentRegistry::Register<LayerKind>("LayerKind");
      // A layer may describe an engine kind anew; the reset gives the engine's back.
      engine::ComponentRegistry::Register<LayerKind>("Image");
      engine::SceneManager::RegisterScene("Scenes_Layer", [] { engine::GameObject::Create("LayerRoot"); });
    });
  };
  install();
  // The second call in the same world must do nothing, which leaves installs at 1.
  install();
  EXPECT_EQ(installs, 1);
  EXPECT_NE(engine::ComponentRegistry::Find("LayerKind"), nullptr);
  // Until the reset, the later registration under an existing name wins.
  EXPECT_EQ(engine::ComponentRegistry::Find("Image")->type, std::type_index(typeid(LayerKind)));
  EXPECT_TRUE(engine::SceneManager::IsRegistered("Scenes_Layer"));

  engine::ResetWorld();
  EXPECT_EQ(engine::ComponentRegistry::Find("LayerKind"), nullptr);
  // Kinds can be found by name and by type, and the reset has to clear both ways.
  EXPECT_EQ(engine::ComponentRegistry::Find(std::type_index(typeid(LayerKind))), nullptr);
  ASSERT_NE(engine::ComponentRegistry::Find("Image"), nullptr);
  EXPECT_EQ(engine::ComponentRegistry::Find("Image")->type, std::type_index(typeid(engine::Image)));
  EXPECT_FALSE(engine::SceneManager::IsRegistered("Scenes_Layer"));

  install();
  install();
  EXPECT_EQ(installs, 2);
  EXPECT_NE(engine::ComponentRegistry::Find("LayerKind"), nullptr);
  EXPECT_TRUE(engine::SceneManager::IsRegistered("Scenes_Layer"));
  // Leaves later tests a world without LayerKind and its scene.
  engine::ResetWorld();
}

}  // namespace
