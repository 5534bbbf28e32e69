// Rich texts whose colour moves every frame, counted on the frame's own
// thread in the client's own frame: a text whose colour tags follow its
// alpha, pulsed between two alphas frame after frame (a blinking label),
// allocates nothing once each alpha has been shown, nor does a rich text
// without colour tags; an emoji text with links, fading, rebuilds its mesh
// and its links' rectangles every frame in the room it kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/ui/graphics.h"
#include "support/counted_new.h"
#include "ui/client_frame.h"
#include "ui/richtext/emoji_text.h"
#include "ui/richtext/text_alpha_adapter.h"

namespace {

class AlphaFrames : public ui_test::ClientFrame {};

TEST_F(AlphaFrames, APulsingTextAllocatesNothingOnceWarm) {
  struct Case {
    const char* text;
    const char* atHalf;  // as shown at alpha 0.5
    const char* atFull;  // and at 1
  } cases[] = {
      {"<color=#00ff00>go</color> and <color=#ff0000>stop</color>",
       "<color=#00ff007f>go</color> and <color=#ff00007f>stop</color>",
       "<color=#00ff00ff>go</color> and <color=#ff0000ff>stop</color>"},
      {"<b>go</b> and <i>stop</i>", "<b>go</b> and <i>stop</i>", "<b>go</b> and <i>stop</i>"},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    engine::GameObject* go = UiObject("Probe_PulseText" + std::to_string(row++), {0, 0}, {400, 60});
    auto* text = go->AddComponent<engine::Text>();
    text->fontSize = 20;
    go->AddComponent<ui::TextAlphaAdapter>();
    Step(2);  // the adapter finds its text before its first frame
    text->set_text(c.text);
    // One frame at each alpha, then again and again.
    const auto pulse = [text](int frames) {
      for (int i = 0; i < frames; ++i) {
        text->color.edit().a = i % 2 ? 0.5f : 1.0f;
        Step();
      }
    };
    // Warm: each alpha's text laid out once, and the client's own first
    // seconds (its overlays' delayed reveals) behind it.
    pulse(240);
    ASSERT_EQ(text->text(), c.atHalf);
    const std::uint64_t n = test_support::AllocationsOf([&] { pulse(20); });
    EXPECT_EQ(n, 0u);
    pulse(1);
    EXPECT_EQ(text->text(), c.atFull);
    engine::Object::Destroy(go);
    Step();
  }
}

// An emoji text with links whose colour moves every frame (a chat line
// fading in and out) builds its mesh and its links' rectangles every
// frame: once warm, in the room it kept from the frames before.
TEST_F(AlphaFrames, AFadingEmojiTextWithLinksAllocatesNothingOnceWarm) {
  const char* texts[] = {
      "see <a href=one>the first</a> [smile] and <a href=two>the second</a>",
      "<a href=wrapped>a link long enough to go on to the next line of the text</a> after",
  };
  int row = 0;
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    engine::GameObject* go = UiObject("Probe_FadeEmoji" + std::to_string(row++), {0, 0}, {300, 120});
    auto* text = go->AddComponent<ui::EmojiText>();
    text->fontSize = 20;
    text->IsHandleHref = true;
    text->set_text(t);
    const auto fade = [text](int frames) {
      for (int i = 0; i < frames; ++i) {
        text->color.edit().a = i % 2 ? 0.5f : 1.0f;
        Step();
        text->hrefs();  // the mesh as it is drawn now, and the links' rectangles
      }
    };
    fade(240);
    ASSERT_GE(text->hrefs().size(), 1u);
    ASSERT_FALSE(text->hrefs()[0].boxes.empty());
    const std::uint64_t n = test_support::AllocationsOf([&] { fade(20); });
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(text->hrefs()[0].boxes.empty());
    engine::Object::Destroy(go);
    Step();
  }
}

}  // namespace
