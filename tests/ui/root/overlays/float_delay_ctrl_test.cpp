// The delayed reveal on the shipped waiting panel, driven directly.
#include <vector>

#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "overlay_fixture.h"
#include "ui/root/overlays/float_delay_ctrl.h"

namespace overlays_test {
namespace {

// An eighth of a second is exact in binary, so four steps add up to exactly 0.5 and the frame on
// which a delay ends is certain: with a delay of 0.5, three frames show nothing and the fourth
// reveals.
constexpr float kFrame = 0.125f;

struct Start {
  // Starts must be listed in ascending frame order, since the test loop looks only at the next
  // unserved entry.
  int frame;  // frames stepped before this call
  float delay;
  bool hideLabel;
};

struct RevealCase {
  const char* name;
  std::vector<Start> starts;
  float timeScale;
  // Applied before that frame's step: with 2, the counter has run 0.25 of its 0.5 seconds when the
  // root goes inactive.
  int hideRootAtFrame;  // -1: never
  int frames;
  const char* events;
  bool bg, button, text;
};

class FloatDelayCtrlTest : public OverlayFixture {
 protected:
  // The panel as the overlay leaves it after a show: root active, the rest off.
  GameObject* Panel(const std::string& json) {
    auto t = engine::Template::Parse(json, "panel");
    EXPECT_TRUE(t.has_value());
    GameObject* p = engine::Object::Instantiate(*t);
    // A path that is not found is skipped, so a panel built without its Text child can use this
    // helper too.
    for (const char* path : {"Image_BG", "Button_Recover", "Image_BG/Image/Text"})
      if (auto* c = p->transform()->Find(path)) c->gameObject()->SetActive(false);
    return p;
  }
  // The path must exist, as the result of Find is used unchecked. activeSelf reads the object's
  // own flag, whatever the state of its parents.
  static bool Active(GameObject* p, const char* path) { return p->transform()->Find(path)->gameObject()->activeSelf(); }
};

TEST_F(FloatDelayCtrlTest, RevealsAfterTheDelayOnScaledTime) {
  const RevealCase cases[] = {
      {"with the label", {{0, 0.5f, false}}, 1.0f, -1, 4, "T", true, true, true},
      {"hideLabel hides the text only", {{0, 0.5f, true}}, 1.0f, -1, 4, "T", true, true, false},
      {"not before the delay", {{0, 0.5f, false}}, 1.0f, -1, 3, "", false, false, false},
      {"a delay of 0 reveals in the next frame", {{0, 0.0f, false}}, 1.0f, -1, 1, "T", true, true, true},
      {"hidden before the delay: no event, nothing shown", {{0, 0.5f, false}}, 1.0f, 2, 8, "", false, false, false},
      {"two counters: the later-finishing one's label wins (shown)",
       {{0, 0.5f, true}, {1, 0.5f, false}}, 1.0f, -1, 5, "T,T", true, true, true},
      {"two counters: the later-finishing one's label wins (hidden)",
       {{0, 0.5f, false}, {1, 0.5f, true}}, 1.0f, -1, 5, "T,T", true, true, false},
      {"a second counter does not stop the first", {{0, 0.5f, true}, {1, 0.5f, false}}, 1.0f, -1, 4, "T", true,
       true, false},
      {"time scale 0 never reveals", {{0, 0.5f, false}}, 0.0f, -1, 40, "", false, false, false},
      {"half time scale takes twice as long", {{0, 0.5f, false}}, 0.5f, -1, 8, "T", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    engine::Time::SetTimeScale(c.timeScale);
    GameObject* panel = Panel(NetConnectingTemplate());
    auto* ctrl = panel->GetComponent<ui::FloatDelayCtrl>();
    ASSERT_NE(ctrl, nullptr);
    std::size_t next = 0;
    // Starts and the hide at frame f come before step f, and the last pass does not step. Counters
    // of 0.5 started at frames 0 and 1 thus end in the 4th and 5th steps: four frames give "T"
    // with the first label setting, five give "T,T" with the second.
    for (int f = 0; f <= c.frames; ++f) {
      while (next < c.starts.size() && c.starts[next].frame == f) {
        ctrl->StartTimeCounter(c.starts[next].delay, c.starts[next].hideLabel);
        ++next;
      }
      if (f == c.hideRootAtFrame) panel->SetActive(false);
      if (f < c.frames) Step(kFrame);
    }
    // A root made active again does not bring a stopped reveal back.
    if (c.hideRootAtFrame >= 0) {
      // Eight more frames are a full second, twice the delay, so a counter that survived the
      // hiding would show up as an event.
      panel->SetActive(true);
      Step(kFrame, 8);
    }
    EXPECT_EQ(Events(), c.events);
    EXPECT_EQ(Active(panel, "Image_BG"), c.bg);
    EXPECT_EQ(Active(panel, "Button_Recover"), c.button);
    EXPECT_EQ(Active(panel, "Image_BG/Image/Text"), c.text);
  }
}

TEST_F(FloatDelayCtrlTest, AMissingChildStopsTheRevealAfterTheEvent) {
  // Image exists but has no Text child. The event still comes, yet the two children that do exist
  // stay inactive, so a reveal is never left half done.
  GameObject* panel = Panel(R"({"name": "P", "components": [{"type": "FloatDelayCtrl"}],
      "children": [{"name": "Image_BG", "children": [{"name": "Image"}]}, {"name": "Button_Recover"}]})");
  panel->GetComponent<ui::FloatDelayCtrl>()->StartTimeCounter(0.0f, false);
  Step(kFrame);
  EXPECT_EQ(Events(), "T");
  EXPECT_FALSE(Active(panel, "Image_BG"));
  EXPECT_FALSE(Active(panel, "Button_Recover"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "lacks Image_BG/Image/Text"));
}

TEST_F(FloatDelayCtrlTest, WithoutAScriptStateTheRevealGoesOn) {
  // The state is closed before the counter starts, so the whole delay and reveal run without it.
  luaRef_->Close();
  GameObject* panel = Panel(NetConnectingTemplate());
  panel->GetComponent<ui::FloatDelayCtrl>()->StartTimeCounter(0.0f, true);
  Step(kFrame);
  EXPECT_TRUE(Active(panel, "Image_BG"));
  EXPECT_FALSE(Active(panel, "Image_BG/Image/Text"));
}

}  // namespace
}  // namespace overlays_test
