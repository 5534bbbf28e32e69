// The tweens as the game's scripts drive them in the client's own frame: a
// card under the real UI root, its tween begun and set through the script
// binding of the booted client, stepped by the engine's frames and read where
// the player sees it.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "ui/tween/ui_tween_float.h"
#include "ui/tween/ui_tween_position.h"
#include "ui/client_frame.h"

namespace {

bool Finite(engine::Vector2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

class TweensOnClient : public ui_test::ClientFrame {
 protected:
  // A card under the UI root with a position tween from (0, 0) to (300, 0)
  // over half a second, the script's `t`, that counts its finishes in DONE.
  engine::GameObject* CardWithTween() {
    engine::GameObject* card = UiObject("Probe_TweenedCard", {0, 0}, {100, 100});
    Lua()->SetGlobal("card", card);
    EXPECT_TRUE(Run(R"lua(
      DONE = 0
      t = UiTweenPosition.Begin(card, Vector3.New(0, 0, 0), Vector3.New(300, 0, 0), 0.5, 0)
      t:SetOnFinished(function() DONE = DONE + 1 end)
    )lua"));
    return card;
  }
};

// A factor of no number from a script is refused with an error: the run goes
// on from where it was, the card never leaves the screen's numbers, and the
// tween finishes once, on time, at its end.
TEST_F(TweensOnClient, AFactorOfNoNumberFromAScriptIsRefusedAndTheRunGoesOn) {
  engine::GameObject* card = CardWithTween();
  Step(6);
  ASSERT_TRUE(Run(R"lua(
    FACTOR_OK, FACTOR_ERR = pcall(function() t.tweenFactor = 0/0 end)
    SAMPLE_OK, SAMPLE_ERR = pcall(function() t:Sample(0/0, false) end)
    FACTOR_ERR, SAMPLE_ERR = tostring(FACTOR_ERR), tostring(SAMPLE_ERR)
  )lua"));
  EXPECT_FALSE(Global("FACTOR_OK").AsBool());
  EXPECT_NE(String("FACTOR_ERR").find("no number"), std::string::npos) << String("FACTOR_ERR");
  EXPECT_FALSE(Global("SAMPLE_OK").AsBool());
  EXPECT_NE(String("SAMPLE_ERR").find("no number"), std::string::npos) << String("SAMPLE_ERR");
  Step();
  EXPECT_TRUE(Finite(card->rectTransform()->anchoredPosition()));
  Step(40);
  EXPECT_EQ(Number("DONE"), 1.0);
  EXPECT_FLOAT_EQ(card->rectTransform()->anchoredPosition().x, 300.0f);
}

// A duration from a script so short that one over it is past every float
// (1e-45 s) still gives a run of numbers: a loop or a ping-pong keeps the
// card on its way between the ends, and a run in a game paused by its time
// scale waits there, then finishes once at the first frame of the game
// going on.
TEST_F(TweensOnClient, ADurationTooShortForItsRateKeepsTheCardBetweenItsEnds) {
  struct Row {
    const char* style;
    float timeScale;
  };
  for (const Row& r : {Row{"Loop", 1.0f}, Row{"PingPong", 1.0f}, Row{"Once", 0.0f}}) {
    SCOPED_TRACE(r.style);
    engine::GameObject* card = CardWithTween();
    ASSERT_TRUE(Run(std::string("t.style = UiTweener.Style.") + r.style +
                    " t.duration = 1e-45 t.ignoreTimeScale = false Time.timeScale = " + std::to_string(r.timeScale)));
    for (int i = 0; i < 4; ++i) {
      Step();
      const engine::Vector2 at = card->rectTransform()->anchoredPosition();
      EXPECT_TRUE(Finite(at) && at.x >= 0.0f && at.x <= 300.0f) << "frame " << i + 1 << ": " << at.x;
    }
    ASSERT_TRUE(Run("Time.timeScale = 1"));
    Step(2);
    EXPECT_EQ(Number("DONE"), std::string(r.style) == "Once" ? 1.0 : 0.0);
    EXPECT_TRUE(Finite(card->rectTransform()->anchoredPosition()));
    engine::Object::Destroy(card);
    Step();
  }
}

// A shake begun from a script with a strength of no number or an endless
// one on an axis leaves that axis of the card where it stood: every frame
// the card has numbers, the sound axis shakes within its strength, and at
// the run's end the card is back where the shake found it.
TEST_F(TweensOnClient, AShakeOfNoSoundStrengthOnAnAxisLeavesThatAxisStill) {
  for (const char* strength : {"0 / 0", "1 / 0", "-1 / 0"}) {
    SCOPED_TRACE(strength);
    engine::GameObject* card = UiObject("Probe_ShakenCard", {40, 20}, {100, 100});
    const engine::Vector2 base = card->rectTransform()->anchoredPosition();
    Lua()->SetGlobal("card", card);
    ASSERT_TRUE(Run(std::string("UiTweenShake.Begin(card, Vector3.New(") + strength + ", 30, 0), 0.5, 0)"));
    for (int i = 0; i < 40; ++i) {
      Step();
      const engine::Vector2 at = card->rectTransform()->anchoredPosition();
      EXPECT_TRUE(Finite(at)) << "frame " << i + 1 << ": " << at.x << ", " << at.y;
      EXPECT_EQ(at.x, base.x) << "frame " << i + 1;
      EXPECT_LE(std::abs(at.y - base.y), 30.0f) << "frame " << i + 1;
    }
    EXPECT_EQ(card->rectTransform()->anchoredPosition(), base);
    engine::Object::Destroy(card);
    Step();
  }
}

// A style outside once, loop and ping-pong from a script is refused with an
// error, as a template's is ignored: the run keeps its style and finishes
// once, on time, at its end.
TEST_F(TweensOnClient, AStyleOutsideItsKindsFromAScriptIsRefusedAndTheRunFinishes) {
  engine::GameObject* card = CardWithTween();
  for (const char* style : {"256", "3", "-1", "255"}) {
    ASSERT_TRUE(Run(std::string("OK, ERR = pcall(function() t.style = ") + style + " end) ERR = tostring(ERR)"));
    EXPECT_FALSE(Global("OK").AsBool()) << style;
    EXPECT_NE(String("ERR").find("no style"), std::string::npos) << style << ": " << String("ERR");
  }
  ASSERT_TRUE(Run("STYLE = t.style"));
  EXPECT_EQ(Number("STYLE"), 0.0);
  Step(40);
  EXPECT_EQ(Number("DONE"), 1.0);
  EXPECT_FLOAT_EQ(card->rectTransform()->anchoredPosition().x, 300.0f);
}

// Ends further apart than a float reaches (from -3e38 to 3e38, each a sound
// float) give a run of numbers: every frame the card stands between its ends,
// and at the end exactly on `to`, for each kind of value tween a script
// begins on it.
TEST_F(TweensOnClient, EndsFurtherApartThanAFloatReachesKeepTheCardBetweenThem) {
  struct Row {
    const char* begin;  // the script's Begin on `card`, its ends A and B
    float (*read)(engine::GameObject*);
  } rows[] = {
      {"UiTweenPosition.Begin(card, Vector3.New(A, 0, 0), Vector3.New(B, 0, 0), 0.5, 0)",
       [](engine::GameObject* g) { return g->rectTransform()->anchoredPosition().x; }},
      {"UiTweenLocalPosition.Begin(card, Vector3.New(0, A, 0), Vector3.New(0, B, 0), 0.5, 0)",
       [](engine::GameObject* g) { return g->transform()->localPosition().y; }},
      {"UiTweenScale.Begin(card, Vector3.New(A, 1, 1), Vector3.New(B, 1, 1), 0.5, 0)",
       [](engine::GameObject* g) { return g->transform()->localScale().x; }},
      {"UiTweenRect.Begin(card.transform, Vector2.New(A, 100), Vector2.New(B, 100), 0.5, 0)",
       [](engine::GameObject* g) { return g->rectTransform()->sizeDelta().x; }},
      {"UiTweenFloat.Begin(card, A, B, 0.5, 0)",
       [](engine::GameObject* g) { return g->GetComponent<ui::UiTweenFloat>()->value(); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.begin);
    engine::GameObject* card = UiObject("Probe_FarEndsCard", {0, 0}, {100, 100});
    Lua()->SetGlobal("card", card);
    ASSERT_TRUE(Run(std::string("A, B = -3e38, 3e38 DONE = 0 t = ") + r.begin +
                    " t:SetOnFinished(function() DONE = DONE + 1 end)"));
    int firstOff = 0;  // the first frame off the way, if any
    float off = 0.0f;
    for (int i = 1; i <= 40; ++i) {
      Step();
      const float v = r.read(card);
      if (!firstOff && !(v >= -3e38f && v <= 3e38f)) firstOff = i, off = v;
    }
    EXPECT_EQ(firstOff, 0) << "at " << off;
    EXPECT_EQ(Number("DONE"), 1.0);
    EXPECT_EQ(r.read(card), 3e38f);
    engine::Object::Destroy(card);
    Step();
  }
}

// A fade of a card's canvas group whose group a script destroys mid-fade
// goes on in the card's graphics: the card fades on from where it stood and
// ends as transparent as the fade's end, when the fade reports its finish.
TEST_F(TweensOnClient, AFadeWhoseCanvasGroupIsDestroyedMidwayFadesTheGraphicsToItsEnd) {
  engine::GameObject* card = UiObject("Probe_FadedCard", {0, 0}, {100, 100});
  auto* image = card->AddComponent<engine::Image>();
  Lua()->SetGlobal("card", card);
  ASSERT_TRUE(Run(R"lua(
    card:AddComponent("CanvasGroup")
    DONE = 0
    t = UiTweenAlpha.Begin(card, 1, 0, 0.5, 0)
    t:SetOnFinished(function() DONE = DONE + 1 end)
  )lua"));
  auto* group = card->GetComponent<engine::CanvasGroup>();
  ASSERT_NE(group, nullptr);
  Step(10);
  const float shown = group->alpha;
  ASSERT_GT(shown, 0.2f);
  ASSERT_LT(shown, 0.9f);
  EXPECT_EQ(image->color.value().a, 1.0f) << "the group fades, the graphics keep theirs";
  ASSERT_TRUE(Run(R"(GameObject.Destroy(card:GetComponent("CanvasGroup")))"));
  Step();
  ASSERT_EQ(card->GetComponent<engine::CanvasGroup>(), nullptr);
  Step();
  EXPECT_LE(image->color.value().a, shown) << "the fade goes on from where it stood";
  Step(40);
  EXPECT_EQ(Number("DONE"), 1.0);
  EXPECT_EQ(image->color.value().a, 0.0f) << "transparent at the fade's end";
}

// A fade a script begins on a panel and then tells to take in the panel's
// children (the only order a script has: the tween is Begin's result) fades
// the children's graphics with the panel's own, to the fade's end; a fade
// told to leave them out again, on the same panel, leaves them as they are.
TEST_F(TweensOnClient, AFadeToldAfterItsBeginToTakeInTheChildrenFadesThem) {
  engine::GameObject* panel = UiObject("Probe_FadedPanel", {0, 0}, {200, 200});
  auto* own = panel->AddComponent<engine::Image>();
  engine::GameObject* icon = UiObject("Probe_FadedIcon", {20, 0}, {50, 50}, panel);
  auto* child = icon->AddComponent<engine::Image>();
  Lua()->SetGlobal("panel", panel);
  ASSERT_TRUE(Run(R"lua(
    DONE = 0
    t = UiTweenAlpha.Begin(panel, 1, 0, 0.5, 0)
    t.includeChildren = true
    t:SetOnFinished(function() DONE = DONE + 1 end)
  )lua"));
  Step(10);
  const float mid = own->color.value().a;
  EXPECT_GT(mid, 0.0f);
  EXPECT_LT(mid, 1.0f);
  EXPECT_EQ(child->color.value().a, mid) << "the child fades with the panel";
  Step(40);
  EXPECT_EQ(Number("DONE"), 1.0);
  EXPECT_EQ(own->color.value().a, 0.0f);
  EXPECT_EQ(child->color.value().a, 0.0f) << "the child is transparent at the fade's end";

  ASSERT_TRUE(Run(R"lua(
    t = UiTweenAlpha.Begin(panel, 0, 1, 0.5, 0)
    t.includeChildren = false
  )lua"));
  Step(50);
  EXPECT_EQ(Number("DONE"), 2.0);
  EXPECT_EQ(own->color.value().a, 1.0f);
  EXPECT_EQ(child->color.value().a, 0.0f) << "the child is left out of this fade";
  engine::Object::Destroy(panel);
  Step();
}

// A script that stops a card's tween by destroying it and begins another of
// the same kind on the card in the same frame gets a tween of its own: the
// card goes the new way to its end, and the new run tells its finish.
TEST_F(TweensOnClient, ATweenBegunWhereTheScriptJustDestroyedOneRunsAndFinishes) {
  engine::GameObject* card = CardWithTween();
  Step(5);
  ASSERT_TRUE(Run(R"lua(
    GameObject.Destroy(t)
    AGAIN = 0
    t2 = UiTweenPosition.Begin(card, Vector3.New(0, 0, 0), Vector3.New(-300, 0, 0), 0.5, 0)
    t2:SetOnFinished(function() AGAIN = AGAIN + 1 end)
    SAME = rawequal(t, t2) or t == t2
  )lua"));
  EXPECT_FALSE(Global("SAME").AsBool()) << "Begin handed out the tween being destroyed";
  Step(40);
  EXPECT_EQ(Number("AGAIN"), 1.0);
  EXPECT_EQ(Number("DONE"), 0.0);
  EXPECT_FLOAT_EQ(card->rectTransform()->anchoredPosition().x, -300.0f);
  auto tweens = card->GetComponents<ui::UiTweenPosition>();
  EXPECT_EQ(tweens.size(), 1u);
}

// Two cards whose tweens hand over to each other from their finishes: the
// first action of card A's finish plays card B's finished tween again, which
// finishes at once, and B's finish plays A's again, which finishes inside it.
// Each finish of A runs both its actions (the one inside B's too) and the
// first goes on with its second action afterwards; an action of the inner
// finish that replaces A's actions leaves the outer one its own list.
TEST_F(TweensOnClient, AFinishReachedAgainThroughAnotherTweensFinishRunsEveryActionOfBoth) {
  struct Row {
    const char* name;
    const char* second;  // A's second action
  } rows[] = {
      {"the actions kept", "function() SECOND = SECOND + 1 end"},
      {"the inner finish replaces the actions",
       "function() SECOND = SECOND + 1 if SECOND == 1 then "
       "a:SetActionOnFinished(function() REPLACED = REPLACED + 1 end) end end"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    engine::GameObject* cardA = UiObject("Probe_HandOverA", {0, 0}, {100, 100});
    engine::GameObject* cardB = UiObject("Probe_HandOverB", {0, 200}, {100, 100});
    Lua()->SetGlobal("cardA", cardA);
    Lua()->SetGlobal("cardB", cardB);
    ASSERT_TRUE(Run("b = UiTweenPosition.Begin(cardB, Vector3.New(0, 200, 0), Vector3.New(-300, 200, 0), 0.2, 0)"));
    Step(30);  // B is finished, at its end
    ASSERT_TRUE(Run(std::string(R"lua(
      FIRST, SECOND, B_DONE, REPLACED, AGAIN = 0, 0, 0, 0, false
      a = UiTweenPosition.Begin(cardA, Vector3.New(0, 0, 0), Vector3.New(300, 0, 0), 0.2, 0)
      a.onActionWhenFinished = { function() FIRST = FIRST + 1 b:PlayForward() end, )lua") +
                    r.second + R"lua( }
      b:SetOnFinished(function()
        B_DONE = B_DONE + 1
        if not AGAIN then AGAIN = true a:PlayForward() end
      end)
    )lua"));
    Step(30);
    EXPECT_EQ(Number("FIRST"), 2.0);
    EXPECT_EQ(Number("SECOND"), 2.0);
    EXPECT_EQ(Number("B_DONE"), 2.0);
    EXPECT_EQ(Number("REPLACED"), 0.0) << "a replacing action runs from the next finish on";
    EXPECT_FLOAT_EQ(cardA->rectTransform()->anchoredPosition().x, 300.0f);
    EXPECT_FLOAT_EQ(cardB->rectTransform()->anchoredPosition().x, -300.0f);
    engine::Object::Destroy(cardA);
    engine::Object::Destroy(cardB);
    Step();
  }
}

}  // namespace

// A script that begins a card's tween again and sets the same finish
// function on it each time (by SetOnFinished or onFinished), then takes that
// function off, is told of no finish from then on; a function it keeps on
// is told once per run.
TEST_F(TweensOnClient, AFinishFunctionSetAgainOnABegunAgainTweenAndTakenOffIsNotCalled) {
  engine::GameObject* card = CardWithTween();
  ASSERT_TRUE(Run(R"lua(
    OFF, KEPT = 0, 0
    function offDone() OFF = OFF + 1 end
    function keptDone() KEPT = KEPT + 1 end
    function again(set)
      t = UiTweenPosition.Begin(card, Vector3.New(0, 0, 0), Vector3.New(300, 0, 0), 0.5, 0)
      set(t, offDone)
      t:AddOnFinished(keptDone)
    end
    again(function(tw, fn) tw:SetOnFinished(fn) end)
  )lua"));
  Step(40);
  ASSERT_EQ(Number("OFF"), 1.0);
  const char* const kSetters[] = {"function(tw, fn) tw:SetOnFinished(fn) end",
                                  "function(tw, fn) tw.onFinished = fn end"};
  double kept = 1.0;
  for (const char* setter : kSetters) {
    SCOPED_TRACE(setter);
    ASSERT_TRUE(Run(std::string("again(") + setter + ") t:RemoveOnFinished(offDone)"));
    Step(40);
    EXPECT_EQ(Number("OFF"), 1.0) << "the function taken off was called";
    EXPECT_EQ(Number("KEPT"), kept += 1.0);
    EXPECT_FLOAT_EQ(card->rectTransform()->anchoredPosition().x, 300.0f);
  }
}

namespace {

// A game paused for two seconds early on: its clock runs that far behind
// the real one from then on.
class TweensAfterAPause : public TweensOnClient {
 protected:
  void SetUp() override {
    TweensOnClient::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Run("Time.timeScale = 0"));
    Step(120);
    ASSERT_TRUE(Run("Time.timeScale = 1"));
    Step();
  }
};

}  // namespace

// A script that moves a running tween from the real clock to the game's
// (or back) keeps the run going on the clock it now follows: a card begun
// on real time and put on game time a frame later, after the game was
// paused earlier on, goes on to its end in its half second (its delay, if
// still under way, kept) instead of standing still until the game's clock
// has caught up with the real one.
TEST_F(TweensAfterAPause, ATweenPutOnTheOtherClockMidRunGoesOnToItsEnd) {
  struct Row {
    const char* delay;
    const char* first, *then;  // the clock the run begins on, the one it is put on
    int framesBefore;          // frames before the switch
  };
  const Row rows[] = {
      {"0", "true", "false", 1},     {"0", "true", "false", 10},  {"0.25", "true", "false", 5},
      {"0", "false", "true", 10},    {"0.25", "false", "true", 5},
  };
  int i = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "row " << i++ << ": delay " << r.delay << ", real time " << r.first);
    engine::GameObject* card = UiObject("Probe_ClockCard", {0, 0}, {100, 100});
    Lua()->SetGlobal("card", card);
    ASSERT_TRUE(Run(std::string(R"lua(
      DONE = 0
      t = UiTweenPosition.Begin(card, Vector3.New(0, 0, 0), Vector3.New(300, 0, 0), 0.5, )lua") +
                    r.delay + ")\n t.ignoreTimeScale = " + r.first +
                    "\n t:SetOnFinished(function() DONE = DONE + 1 end)"));
    Step(r.framesBefore);
    EXPECT_EQ(Number("DONE"), 0.0);
    const float before = card->rectTransform()->anchoredPosition().x;
    ASSERT_TRUE(Run(std::string("t.ignoreTimeScale = ") + r.then));
    Step(3);
    if (std::string(r.delay) == "0") {
      EXPECT_GT(card->rectTransform()->anchoredPosition().x, before) << "the card goes on at once";
    }
    Step(45);
    EXPECT_EQ(Number("DONE"), 1.0);
    EXPECT_FLOAT_EQ(card->rectTransform()->anchoredPosition().x, 300.0f);
    engine::Object::Destroy(card);
    Step();
  }
}

// A flight's target object destroyed mid-flight (the slot it flies to gone
// with its panel): the flying card goes on to where its target last stood
// and lands there when the run tells its finish, for each object-to-object
// tween a script begins; a flight whose target stays lands on it as before.
TEST_F(TweensOnClient, AFlightWhoseTargetIsDestroyedMidFlightLandsWhereTheTargetLastStood) {
  engine::GameObject* madeCamera = nullptr;
  if (!engine::Camera::main()) {
    madeCamera = engine::GameObject::Create("Main Camera", true);
    madeCamera->SetTag("MainCamera");
    madeCamera->AddComponent<engine::Camera>();
  }
  ASSERT_NE(engine::Camera::main(), nullptr);
  const engine::Vector3 eye = engine::Camera::main()->transform()->position();
  struct Row {
    const char* kind;
    bool destroyed;
  };
  const Row rows[] = {
      {"UiTweenGameObjectTranslate", false},           {"UiTweenGameObjectTranslate", true},
      {"UiTweenGameObjectTranslatePosToScreen", false}, {"UiTweenGameObjectTranslatePosToScreen", true},
  };
  engine::Vector3 landed[4];
  int i = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.kind << (r.destroyed ? ", target destroyed" : ""));
    engine::GameObject* card = UiObject("Probe_FlyingCard", {0, 0}, {50, 50});
    engine::GameObject* slot = UiObject("Probe_FromSlot", {-200, -100}, {50, 50});
    engine::GameObject* to = engine::GameObject::Create("Probe_ToSlot", true);
    to->transform()->SetPosition(eye + engine::Vector3(2.0f, -1.0f, 10.0f));
    const engine::Vector3 target = to->transform()->position();
    Lua()->SetGlobal("card", card);
    Lua()->SetGlobal("slot", slot);
    Lua()->SetGlobal("to", to);
    ASSERT_TRUE(Run(std::string("DONE = 0 t = ") + r.kind +
                    ".Begin(card, slot, to, 0.5, 0) t:SetOnFinished(function() DONE = DONE + 1 end)"));
    Step(8);
    const engine::Vector3 mid = card->transform()->position();
    if (r.destroyed) engine::Object::Destroy(to);
    Step(40);
    EXPECT_EQ(Number("DONE"), 1.0);
    landed[i] = card->transform()->position();
    EXPECT_GT(glm::distance(landed[i], mid), 1e-3f) << "stranded where the target went";
    if (i % 2 == 0) {
      if (std::string(r.kind) == "UiTweenGameObjectTranslate") {
        EXPECT_LT(glm::distance(landed[i], target), 1e-3f) << "on the target";
      }
    } else {
      EXPECT_LT(glm::distance(landed[i], landed[i - 1]), 1e-3f)
          << "landed at " << landed[i].x << ", " << landed[i].y << ", " << landed[i].z << " against "
          << landed[i - 1].x << ", " << landed[i - 1].y << ", " << landed[i - 1].z;
    }
    engine::Object::Destroy(card);
    engine::Object::Destroy(slot);
    if (!r.destroyed) engine::Object::Destroy(to);
    Step();
    ++i;
  }
  if (madeCamera) engine::Object::Destroy(madeCamera);
  Step();
}
