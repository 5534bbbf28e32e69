// A tween's update callback in the client's own frame: a card under the real
// UI root, its tween begun and its onUpdate set through the script binding of
// the booted client, stepped by the engine's frames. Once the frames are
// warm, a frame of such a tween takes nothing from the heap for its
// callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/render/camera.h"
#include "ui/client_frame.h"

// Counted by the executable's allocation function (texture_memory_pixels_test.cpp).
extern thread_local std::size_t t_allocationsMade;

namespace {

class TweenUpdatesOnClient : public ui_test::ClientFrame {
 protected:
  // What the fewest of four runs of 30 warm frames take from the heap on
  // this thread (the client's own timers take some now and then).
  static std::size_t WarmFrames() {
    Step(120);
    std::size_t fewest = static_cast<std::size_t>(-1);
    for (int run = 0; run < 4; ++run) {
      const std::size_t before = t_allocationsMade;
      Step(30);
      fewest = std::min(fewest, t_allocationsMade - before);
    }
    return fewest;
  }
};

// The frames of a looping card whose tween has a script's update function
// take from the heap what the same frames took before the function was set:
// the callback, called once a frame, costs no allocation of its own.
TEST_F(TweenUpdatesOnClient, AScriptsUpdateFunctionCostsAFrameNoAllocation) {
  engine::GameObject* card = UiObject("Probe_UpdatedCard", {0, 0}, {100, 100});
  Lua()->SetGlobal("card", card);
  ASSERT_TRUE(Run(R"lua(
    UPDATES = 0
    t = UiTweenPosition.Begin(card, Vector3.New(0, 0, 0), Vector3.New(300, 0, 0), 0.5, 0)
    t.style = UiTweener.Style.Loop
  )lua"));
  const std::size_t plain = WarmFrames();
  ASSERT_TRUE(Run("t.onUpdate = function() UPDATES = UPDATES + 1 end"));
  const std::size_t updated = WarmFrames();
  EXPECT_EQ(updated, plain) << "allocations of 30 warm frames with the update function, against " << plain
                            << " without";
  EXPECT_EQ(Number("UPDATES"), 240.0) << "once a frame";
}

}  // namespace

namespace {

// The frames of a looping card of each kind of tween a script begins take
// from the heap what the same frames took with that tween stopped: a
// running tween, once warm, costs its frames no allocation.
TEST_F(TweenUpdatesOnClient, ARunningTweenOfEachKindCostsAFrameNoAllocation) {
  struct Row {
    const char* kind;
    const char* begin;  // makes `t` on `card`
  };
  const Row rows[] = {
      {"position", "t = UiTweenPosition.Begin(card, Vector3.New(0, 0, 0), Vector3.New(300, 0, 0), 0.5, 0)"},
      {"local position", "t = UiTweenLocalPosition.Begin(card, Vector3.New(0, 0, 0), Vector3.New(300, 0, 0), 0.5, 0)"},
      {"world position", "t = UiTweenWorldPosition.Begin(card, Vector3.New(0, 0, 0), Vector3.New(3, 0, 0), 0.5, 0)"},
      {"scale", "t = UiTweenScale.Begin(card, Vector3.New(1, 1, 1), Vector3.New(2, 2, 1), 0.5, 0)"},
      {"size", "t = UiTweenRect.Begin(card.transform, Vector2.New(100, 100), Vector2.New(200, 50), 0.5, 0)"},
      {"alpha", "card:AddComponent('Image') t = UiTweenAlpha.Begin(card, 0, 1, 0.5, 0)"},
      {"fill", "local i = card:AddComponent('Image') t = UiTweenImage.Begin(i, 0, 1, 0.5, 0)"},
      {"float", "t = UiTweenFloat.Begin(card, 0, 10, 0.5, 0)"},
      {"shake", "t = UiTweenShake.Begin(card, Vector3.New(20, 20, 0), 0.5, 0)"},
      {"bezier", "t = UiTweenBezier.Begin(card, true, 0.5, 0) "
                 "t:SetPath(Vector3.New(0, 0, 0), Vector3.New(100, 200, 0), Vector3.New(200, 0, 0))"},
      {"slider", "local s = card:AddComponent('Slider') t = UiTweenSliderExt.Begin(s, 0, 1, 0.5, 0)"},
      {"scrollbar", "local b = card:AddComponent('Scrollbar') t = UiTweenScrollbar.Begin(b, 0, 2, 0.5, 0)"},
      {"flight", "t = UiTweenGameObjectTranslate.Begin(card, from, to, 0.5, 0)"},
      {"screen flight", "t = UiTweenGameObjectTranslatePosToScreen.Begin(card, from, to, 0.5, 0)"},
  };
  // The screen-aimed flight aims through the scene's main camera.
  engine::GameObject* madeCamera = nullptr;
  if (!engine::Camera::main()) {
    madeCamera = engine::GameObject::Create("Main Camera", true);
    madeCamera->SetTag("MainCamera");
    madeCamera->AddComponent<engine::Camera>();
  }
  ASSERT_NE(engine::Camera::main(), nullptr);
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    engine::GameObject* card = UiObject("Probe_KindCard" + std::to_string(n++), {0, 0}, {100, 100});
    Lua()->SetGlobal("card", card);
    // The ends of the flights: a slot on the canvas and an object of the scene.
    engine::GameObject* from = UiObject("Probe_FromSlot" + std::to_string(n), {-200, -100}, {50, 50});
    engine::GameObject* to = engine::GameObject::Create("Probe_ToObject" + std::to_string(n), true);
    to->transform()->SetPosition(engine::Vector3(2.0f, -1.0f, 10.0f));
    Lua()->SetGlobal("from", from);
    Lua()->SetGlobal("to", to);
    ASSERT_TRUE(Run(std::string(r.begin) + "\n t.style = UiTweener.Style.PingPong"));
    const std::size_t running = WarmFrames();
    ASSERT_TRUE(Run("t.enabled = false"));
    const std::size_t stopped = WarmFrames();
    EXPECT_EQ(running, stopped) << "allocations of 30 warm frames with the tween running, against " << stopped
                                << " with it stopped";
    engine::Object::Destroy(card);
    engine::Object::Destroy(from);
    engine::Object::Destroy(to);
    Step();
  }
  if (madeCamera) engine::Object::Destroy(madeCamera);
  Step();
}

}  // namespace
