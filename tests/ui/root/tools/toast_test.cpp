// Message toasts built from a template, run frame by frame with chosen frame
// durations; completion functions are real script functions.
#include <gtest/gtest.h>

#include "engine/animation/animation.h"
#include "engine/objects/template.h"
#include "script/lua_bindings.h"
#include "lua/state.h"
#include "tools_fixture.h"
#include "ui/root/tools/ui_message_info_update.h"

namespace ui_tools_test {
namespace {

using ui::CompleteEventTypeEnum;
using ui::UI_MessageInfo_Update;

// A toast template: the component on the root with its references into the
// tree, and an animation of one default clip of the given length.
std::string ToastTemplate(float clipLength, bool withClip = true, bool active = true) {
  // The fragment carries its own trailing comma, so with no clip it vanishes and the component's
  // JSON goes straight on to "playAutomatically". A length of 0.5 is written as 0.500000.
  const std::string clip = withClip ? R"("clips":[{"name":"show","length":)" + std::to_string(clipLength) + "}],"
                                    : std::string();
  // The scale of 0.5 here and the BG offset of (30,40) below differ on purpose from the 1 and 0
  // that the tests expect, so those checks pass only if the component itself sets the values.
  return R"({"name":"Toast","rect":true,"active":)" + std::string(active ? "true" : "false") +
         R"(,"scale":[0.5,0.5,0.5],"components":[
    {"type":"Animation",)" + clip + R"("playAutomatically":false},
    {"type":"UI_MessageInfo_Update","m_Image_BG":"BG","m_Text":"BG/Text","m_ani":"","m_ImageIcon":"BG/Icon",
     "m_ImageTask":"BG/Task","m_ImageHead":"BG/Head","m_Button":"BG/Button","m_CompleteType":1}],
    "children":[{"name":"BG","anchoredPosition":[30,40],"components":[{"type":"Image"}],"children":[
      {"name":"Text","components":[{"type":"Text"}]},
      {"name":"Icon","components":[{"type":"Image"}]},
      {"name":"Task","components":[{"type":"Image"}]},
      {"name":"Head","components":[{"type":"Image"}]},
      {"name":"Button","components":[{"type":"Image"},{"type":"Button"}]}]}]})";
}

// Gives each test its own script state holding a calls counter and the function onEnd, which every
// toast from Make gets as its completion function. Tests drive a toast with Frame and read the
// counter back through Calls.
class Toast : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    script::BindScriptBridge(lua_);
    ui::BindUiTools(lua_);
    // onEnd looks toastObject up when it runs, so it sees the toast made last, and aliveAtCall
    // keeps whether that object still existed at that moment.
    ASSERT_TRUE(lua_.DoString("calls = 0; aliveAtCall = nil; function onEnd() calls = calls + 1; "
                              "aliveAtCall = not IsNull(toastObject) end"));
  }
  void TearDown() override {
    // Closed before the base tear-down, in the reverse order of SetUp, since the script state
    // holds a reference to an engine object.
    lua_.Close();
    ToolsFixture::TearDown();
  }
  UI_MessageInfo_Update* Make(float clipLength = 1.0f, bool withClip = true, bool active = true) {
    auto tpl = engine::Template::Parse(ToastTemplate(clipLength, withClip, active));
    EXPECT_TRUE(tpl);
    auto* go = engine::Object::Instantiate(*tpl);
    // Overwritten by each Make, so aliveAtCall speaks only for the newest toast.
    lua_.SetGlobal("toastObject", go);
    auto* t = go->GetComponent<UI_MessageInfo_Update>();
    t->SetCompleteFunc(lua_.GetFunction("onEnd"));
    return t;
  }
  int Calls() { return static_cast<int>(lua_.GetGlobal("calls").AsNumber()); }
  // With the default step of 0.5 a clip of length 1 takes two frames to play.
  void Frame(float dt = 0.5f) { engine::Engine::Get().Step(dt); }
  // The path starts below the toast's root and must exist in the template, because the result of
  // Find is used unchecked.
  static engine::GameObject* Part(UI_MessageInfo_Update* t, const char* path) {
    return t->transform()->Find(path)->gameObject();
  }

  lua::State lua_;
};

TEST_F(Toast, ACreatedToastHasUnitScaleAndItsInfoIconHidden) {
  auto* t = Make();
  // No frame has run and no setter was called, so creating the object is enough to set the scale
  // and hide the icon.
  EXPECT_EQ(t->transform()->localScale(), engine::Vector3(1.0f));
  EXPECT_FALSE(Part(t, "BG/Icon")->activeSelf());
  EXPECT_TRUE(Part(t, "BG/Task")->activeSelf());
  EXPECT_EQ(t->m_CompleteType, CompleteEventTypeEnum::Hide);
  EXPECT_EQ(t->m_Button.get(t), Part(t, "BG/Button")->GetComponent<engine::Button>());
}

TEST_F(Toast, PicturesShowForIdsFromOneAndAskForTheirSprite) {
  struct Case {
    const char* what;
    const char* path;
    std::function<void(UI_MessageInfo_Update*)> call;
    bool shown;
    int kind, id;  // the request recorded for the picture
  };
  const Case cases[] = {
      {"info icon", "BG/Icon", [](auto* t) { t->SetMessageInfoIcon(kHead, 1); }, true, kHead, 1},
      {"task icon", "BG/Task", [](auto* t) { t->SetMessageTaskIcon(kIcon, 11); }, true, kIcon, 11},
      {"head: always the Icon table", "BG/Head", [](auto* t) { t->SetMessageHeadIcon(12); }, true, kIcon, 12},
      {"info icon, id 0", "BG/Icon", [](auto* t) { t->SetMessageInfoIcon(kIcon, 0); }, false, 0, 0},
      {"task icon, id -3", "BG/Task", [](auto* t) { t->SetMessageTaskIcon(kIcon, -3); }, false, 0, 0},
      {"head, id 0", "BG/Head", [](auto* t) { t->SetMessageHeadIcon(0); }, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the requests of earlier cases, so that the empty check below speaks for this case's
    // call alone.
    ui::UITools::ResetForTests();
    auto* t = Make();
    engine::GameObject* part = Part(t, c.path);
    // Starts the picture in the opposite state, so the check passes only if the call itself
    // switched it.
    part->SetActive(!c.shown);
    c.call(t);
    EXPECT_EQ(part->activeSelf(), c.shown);
    auto* img = part->GetComponent<engine::Image>();
    const auto& req = ui::UITools::imageRequests();
    if (c.shown) {
      // Requests are keyed by the image's instance id. The assertion stops the test before at()
      // could throw on an absent key.
      ASSERT_EQ(req.count(img->GetInstanceID()), 1u);
      EXPECT_EQ(req.at(img->GetInstanceID()).type, c.kind);
      EXPECT_EQ(req.at(img->GetInstanceID()).id, c.id);
    } else {
      EXPECT_TRUE(req.empty());
    }
  }
  // The sprites arrive once loaded.
  auto* t = Make();
  // Id 10 is looked up in the Icon table, whose row names icon_a. Settle lets the load finish
  // before the sprite is read.
  t->SetMessageHeadIcon(10);
  Settle();
  EXPECT_EQ(SpriteOf(Part(t, "BG/Head")->GetComponent<engine::Image>()), "icon_a");
}

// A toast made inactive (its template saved so, or made under a hidden
// holder) is filled before its first showing: the pictures the script set
// then are what that showing shows, and the info icon it did not set stays
// hidden as on any new toast.
TEST_F(Toast, AToastMadeInactiveShowsThePicturesSetBeforeItsFirstShowing) {
  // The type 1 is kIcon, so ids 10 and 11 lead to icon_a and icon_b. The text comes last because
  // setting it is what activates the toast; both pictures are therefore set while it is still
  // inactive.
  ASSERT_TRUE(lua_.DoString(R"(
    function fill(toast, withIcon)
      if withIcon then toast:SetMessageInfoIcon(1, 10) end
      toast:SetMessageTaskIcon(1, 11)
      toast:SetMessageInfoText("first")
    end)"));
  for (bool withIcon : {true, false}) {
    SCOPED_TRACE(withIcon ? "info icon set" : "info icon not set");
    auto* t = Make(1.0f, true, /*active=*/false);
    ASSERT_FALSE(t->gameObject()->activeSelf());
    ASSERT_TRUE(lua_.GetFunction("fill").Invoke<void>(t, withIcon));
    ASSERT_TRUE(t->gameObject()->activeInHierarchy());
    EXPECT_EQ(t->transform()->localScale(), engine::Vector3(1.0f));
    EXPECT_EQ(Part(t, "BG/Text")->GetComponent<engine::Text>()->text(), "first");
    // Hiding the info icon is part of a new toast's start, and for this toast it must not undo an
    // icon that the script set beforehand.
    EXPECT_EQ(Part(t, "BG/Icon")->activeInHierarchy(), withIcon);
    EXPECT_TRUE(Part(t, "BG/Task")->activeInHierarchy());
    Settle();
    if (withIcon) {
      EXPECT_EQ(SpriteOf(Part(t, "BG/Icon")->GetComponent<engine::Image>()), "icon_a");
    }
    EXPECT_EQ(SpriteOf(Part(t, "BG/Task")->GetComponent<engine::Image>()), "icon_b");
  }
}

TEST_F(Toast, EachPictureIsTestedOnItsOwnReference) {
  auto* t = Make();
  t->m_ImageIcon.set(nullptr);  // no info icon: the task and head pictures still work
  t->SetMessageTaskIcon(kIcon, 10);
  t->SetMessageHeadIcon(11);
  // One entry per image: the task picture and the head picture.
  EXPECT_EQ(ui::UITools::imageRequests().size(), 2u);
  t->m_ImageTask.set(nullptr);
  t->SetMessageTaskIcon(kIcon, 12);  // no task icon: nothing
  EXPECT_EQ(ui::UITools::imageRequests().size(), 2u);
  t->SetMessageButton(5, lua_.GetFunction("onEnd"));  // accepted, no effect
  EXPECT_EQ(Calls(), 0);
}

// Hiding keeps the object and its completion function, so setting a text again must rewind the
// clip, recentre BG and allow one more completion call.
TEST_F(Toast, AHiddenToastReplaysFromTheStart) {
  auto* t = Make(1.0f);
  auto* ani = t->GetComponent<engine::Animation>();
  auto* bg = Part(t, "BG");
  t->SetMessageInfoText("first");
  EXPECT_EQ(Part(t, "BG/Text")->GetComponent<engine::Text>()->text(), "first");
  EXPECT_EQ(bg->transform()->localPosition(), engine::Vector3(0.0f));
  Frame();
  Frame();  // the clip ends in this frame's animation step
  EXPECT_TRUE(t->gameObject()->activeSelf());
  EXPECT_EQ(Calls(), 0);
  Frame();  // the next frame's check ends the toast
  EXPECT_FALSE(t->gameObject()->activeSelf());
  EXPECT_EQ(Calls(), 1);
  Frame();
  EXPECT_EQ(Calls(), 1);

  // Moves BG off centre, so that the check after the second text proves the position is reset on
  // every showing and not just the first.
  bg->transform()->SetLocalPosition({5.0f, 5.0f, 0.0f});
  t->SetMessageInfoText("again");
  EXPECT_TRUE(t->gameObject()->activeSelf());
  EXPECT_TRUE(ani->isPlaying());
  EXPECT_FLOAT_EQ((*ani)["show"]->time, 0.0f);
  EXPECT_EQ(bg->transform()->localPosition(), engine::Vector3(0.0f));
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(Calls(), 2);
}

// With a clip of 0.5 the first frame finishes it and the second ends the toast. Two further frames
// add nothing for Hide and Destory, but one call each for None, giving 1 + 2 = 3.
TEST_F(Toast, TheEndModeDecidesWhatHappensAfterTheClip) {
  struct Case {
    CompleteEventTypeEnum mode;
    bool aliveAfter, activeAfter;
    int callsTwoFramesLater;
  };
  const Case cases[] = {
      {CompleteEventTypeEnum::Hide, true, false, 1},
      {CompleteEventTypeEnum::Destory, false, false, 1},
      {CompleteEventTypeEnum::None, true, true, 3},  // every frame until the script steps in
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    ASSERT_TRUE(lua_.DoString("calls = 0; aliveAtCall = nil"));
    auto* t = Make(0.5f);
    t->m_CompleteType = c.mode;
    // Turns false once the object is destroyed, which the raw pointer t cannot show; t must not be
    // used after the ending frame in Destory mode.
    engine::Ref<engine::GameObject> go(t->gameObject());
    t->SetMessageInfoText("hello");
    Frame();  // clip over
    EXPECT_EQ(Calls(), 0);
    Frame();  // ended
    EXPECT_EQ(Calls(), 1);
    EXPECT_TRUE(lua_.GetGlobal("aliveAtCall").AsBool());  // called before the object goes away
    EXPECT_EQ(static_cast<bool>(go), c.aliveAfter);
    EXPECT_EQ(go && go->activeSelf(), c.activeAfter);
    Frame();
    Frame();
    EXPECT_EQ(Calls(), c.callsTwoFramesLater);
    // The calls counter is shared by all cases, and a surviving toast in None mode would go on
    // adding to it in the frames of a case after it.
    if (go) engine::Object::DestroyImmediate(go.get());
  }
}

// With nothing to play, the toast ends in the first frame after its text is set, where a clip of
// 0.5 needs two.
TEST_F(Toast, AMissingOrEmptyClipEndsAtTheNextCheck) {
  struct Case {
    const char* what;
    bool withClip;
    float length;
  };
  const Case cases[] = {{"no clip", false, 0.0f}, {"zero length", true, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(lua_.DoString("calls = 0"));
    auto* t = Make(c.length, c.withClip);
    t->SetMessageInfoText("x");
    Frame();
    EXPECT_EQ(Calls(), 1);
    EXPECT_FALSE(t->gameObject()->activeSelf());
  }
}

TEST_F(Toast, WithoutAnAnimationOnlyFinishEventEndsIt) {
  auto* t = Make();
  t->m_ani.set(nullptr);
  t->SetMessageInfoText("stays");
  // Five frames make 2.5 seconds, well past the clip's length of 1, so the toast stays because of
  // the cleared reference and not for want of time.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(Calls(), 0);
  EXPECT_TRUE(t->gameObject()->activeSelf());
  // Does the whole ending by itself: it calls the function and then applies the end mode, here
  // Hide from the template.
  t->FinishEvent();
  EXPECT_EQ(Calls(), 1);
  EXPECT_FALSE(t->gameObject()->activeSelf());
  t->SetCompleteFunc({});  // no function: ending calls nothing
  t->m_CompleteType = CompleteEventTypeEnum::None;
  t->FinishEvent();
  EXPECT_EQ(Calls(), 1);
}

}  // namespace
}  // namespace ui_tools_test
