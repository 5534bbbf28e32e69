/*
 * Shows texts in turn, each on a fresh copy of a template that slides in while the line before it
 * slides out. Update feeds unscaled time to timers_, whose callback, set in Start, runs
 * ShowNextText, then AddText, then ScrollIn, which first hands the previous line to Leave.
 * arriving_ and currentLine_ tell which line that is. The finish callbacks of the tweens turn an
 * arriving line into the current one, or destroy a line that has left.
 */
#include "ui/text/ui_auto_scroll_text.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "ui/tween/ui_tween_world_position.h"

namespace ui {

void UIAutoScrollText::Start() {
  engine::Ref<UIAutoScrollText> self(this);
  timers_.Wait(kInterval, -1.0f, kInterval, [self] {
    if (UIAutoScrollText* s = self.get()) s->ShowNextText();
  });
}

void UIAutoScrollText::Update() {
  float dt = engine::Time::unscaledDeltaTime();
  constexpr float kKept = kInterval * static_cast<float>(kMostStepsAtOnce);
  if (dt > kKept) {
    // The intervals before the last kMostStepsAtOnce are passed over: the
    // list moves on by as many texts, and the time left keeps the phase.
    const double over = static_cast<double>(dt) - kKept;
    if (std::isfinite(over)) {
      // With 5 texts, nextIndex_ at 3 and a frame of 20 seconds, over is 14 and passed is 4:
      // nextIndex_ becomes (3 + 4) mod 5 = 2, and the timers get 6 + 2 = 8 seconds, the 20 less
      // the 4 intervals passed over.
      const double passed = std::floor(over / kInterval);
      if (!tempText.empty()) {
        const double n = static_cast<double>(tempText.size());
        const int from = nextIndex_ < 0 || nextIndex_ >= static_cast<int>(tempText.size()) ? 0 : nextIndex_;
        nextIndex_ = static_cast<int>(std::fmod(static_cast<double>(from) + std::fmod(passed, n), n));
      }
      dt = kKept + static_cast<float>(std::fmod(over, static_cast<double>(kInterval)));
    } else {
      // An infinite frame has no remainder to keep: fmod would give NaN, and the timers would be
      // fed that.
      dt = kKept;
    }
  }
  timers_.OnUpdate(dt);
}

void UIAutoScrollText::ShowNextText() {
  if (tempText.empty()) return;
  // tempText is public and may have shrunk since the last step, so the index is checked before use
  // as well as after the increment.
  if (nextIndex_ < 0 || nextIndex_ >= static_cast<int>(tempText.size())) nextIndex_ = 0;
  AddText(tempText[static_cast<std::size_t>(nextIndex_)]);
  if (++nextIndex_ >= static_cast<int>(tempText.size())) nextIndex_ = 0;
}

void UIAutoScrollText::AddText(const std::string& text) {
  engine::Transform* tmpl = chatText.get(this);
  if (!tmpl) return;
  engine::GameObject* line = engine::Object::Instantiate(tmpl->gameObject());
  if (const engine::Transform* born = bornPoint.get(this)) line->transform()->SetPosition(born->position());
  if (engine::Transform* parent = content.get(this)) line->transform()->SetParent(parent, true);
  line->transform()->SetAsLastSibling();
  line->transform()->SetLocalScale(engine::Vector3(1.0f));
  if (auto* t = line->GetComponent<engine::Text>()) t->set_text(text);
  ScrollIn(line);
}

void UIAutoScrollText::ScrollIn(engine::GameObject* line) {
  // The line still coming in leaves from where it is; else the one at rest.
  if (engine::GameObject* leaving = arriving_ ? arriving_.get() : currentLine_.get()) Leave(leaving);
  const engine::Transform* rest = chatText.get(this);
  UiTweenWorldPosition* in = UiTweenWorldPosition::Begin(line, line->transform()->position(),
                                                         rest ? rest->position() : line->transform()->position(),
                                                         kMoveTime, 0.0f);
  // Set after Leave, which clears arriving_ for the old line, and before the null check, so that a
  // line without a tween is still the one the next step sends out.
  arriving_ = engine::Ref<engine::GameObject>(line);
  if (!in) return;
  const engine::Ref<UIAutoScrollText> self(this);
  const engine::Ref<engine::GameObject> ref(line);
  in->SetActionOnFinished([self, ref] {
    UIAutoScrollText* s = self.get();
    if (!s || !ref) return;
    s->currentLine_ = ref;
    // A newer line may have taken arriving_ by now; only this line's own mark is cleared.
    if (s->arriving_.get() == ref.get()) s->arriving_.reset();
  });
}

void UIAutoScrollText::Leave(engine::GameObject* line) {
  if (arriving_.get() == line) arriving_.reset();
  const engine::Transform* gone = gonePoint.get(this);
  const engine::Vector3 from = line->transform()->position();
  // Without an exit marker the target is the line's own position: it stands still for kMoveTime
  // and is then destroyed.
  UiTweenWorldPosition* out = UiTweenWorldPosition::Begin(line, from, gone ? gone->position() : from, kMoveTime, 0.0f);
  if (!out) return;
  const engine::Ref<engine::GameObject> ref(line);
  out->SetActionOnFinished([ref] {
    if (engine::GameObject* go = ref.get()) engine::Object::Destroy(go);
  });
}

int UIAutoScrollText::movingLines() const {
  const engine::Transform* parent = content.get(this);
  if (!parent) return 0;
  int n = 0;
  for (int i = 0; i < parent->childCount(); ++i) {
    auto* t = parent->GetChild(i)->gameObject()->GetComponent<UiTweenWorldPosition>();
    if (t && t->enabled()) ++n;
  }
  return n;
}

}  // namespace ui
