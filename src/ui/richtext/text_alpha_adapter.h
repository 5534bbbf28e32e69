#pragma once
// Keeps the alpha of the rich-text colour tags of the text beside it equal
// to the text colour's alpha: each tag <color=#RRGGBB> or <color=#RRGGBBAA>
// (any letter case) gets the two alpha digits of the colour's alpha. The
// tags are rewritten whenever the text's vertices are marked dirty (a new
// text), before the assignment returns, so a script that sets the text
// reads it back rewritten; a change of the colour alone marks nothing in
// this engine, so the adapter looks for one once a frame. Only tags are
// touched: the same characters in plain text stay as they are, and a tag
// with seven digits (no colour the text understands) stays whole. A text
// without rich text, or an object without a text, leaves the adapter idle;
// a disabled adapter rewrites nothing. Main thread only.
#include <string>
#include <string_view>

#include "engine/objects/component.h"
#include "engine/ui/event.h"

namespace engine {
class Text;
}

namespace ui {

class TextAlphaAdapter : public engine::Behaviour {
 public:
  // The text with every colour tag given the alpha (0..1).
  static std::string WithTagAlpha(std::string_view text, float alpha);
  // The same, written into `out` (emptied first; its room is reused).
  static void WriteWithTagAlpha(std::string& out, std::string_view text, float alpha);
  // Rewrites the text's tags now.
  void RefreshColorTags();
  bool active() const { return active_; }

  void Start() override;
  void OnEnable() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::Text> targetText_;
  engine::ListenerId callback_ = 0;  // the text's dirty-vertices callback
  bool active_ = false;
  bool refreshing_ = false;  // the rewrite's own assignment starts no rewrite
  float seenAlpha_ = -1.0f;
  // The rewritten text, kept: a text whose alpha moves every frame (a
  // fading or blinking label) is rewritten in the same room each time.
  std::string rewritten_;
};

}  // namespace ui
