#include "ui/text/ui_auto_scroll_text.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"

namespace ui {

void UIAutoScrollText::Start() {
  engine::Ref<UIAutoScrollText> self(this);
  timers_.Wait(kInterval, -1.0f, kInterval, [self] {
    if (UIAutoScrollText* s = self.get()) s->ShowNextText();
  });
}

void UIAutoScrollText::ShowNextText() {
  if (tempText.empty()) return;
  if (nextIndex_ < 0 || nextIndex_ >= static_cast<int>(tempText.size())) nextIndex_ = 0;
  AddText(tempText[static_cast<std::size_t>(nextIndex_)]);
  if (++nextIndex_ >= static_cast<int>(tempText.size())) nextIndex_ = 0;
}

void UIAutoScrollText::Leave(engine::GameObject* line) {
  const engine::Transform* gone = gonePoint.get(this);
  Move m;
  m.line = engine::Ref<engine::GameObject>(line);
  m.from = line->transform()->position();
  m.to = gone ? gone->position() : m.from;
  m.leaving = true;
  moves_.push_back(m);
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

  // The line still coming in leaves from where it is; else the one at rest.
  auto arriving = std::find_if(moves_.begin(), moves_.end(), [](const Move& m) { return !m.leaving && m.line; });
  if (arriving != moves_.end()) {
    engine::GameObject* previous = arriving->line.get();
    moves_.erase(arriving);
    Leave(previous);
  } else if (engine::GameObject* current = currentLine_.get()) {
    Leave(current);
  }
  currentLine_.reset();
  Move in;
  in.line = engine::Ref<engine::GameObject>(line);
  in.from = line->transform()->position();
  in.to = tmpl->position();
  moves_.push_back(in);
}

void UIAutoScrollText::Update() {
  const float dt = engine::Time::unscaledDeltaTime();
  timers_.OnUpdate(dt);
  for (std::size_t i = 0; i < moves_.size();) {
    Move& m = moves_[i];
    engine::GameObject* line = m.line.get();
    if (!line) {
      moves_.erase(moves_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    m.elapsed += dt;
    const float k = std::min(m.elapsed / kMoveTime, 1.0f);
    line->transform()->SetPosition(m.from + (m.to - m.from) * k);
    if (k < 1.0f) {
      ++i;
      continue;
    }
    if (m.leaving) engine::Object::Destroy(line);
    else currentLine_ = m.line;
    moves_.erase(moves_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace ui
