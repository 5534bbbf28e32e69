#include "ui/text/reset_width.h"

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace ui {
namespace {

// The first active text below the object (depth first), the object's own left out.
engine::Text* TextBelow(engine::GameObject* go) {
  engine::Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) {
    engine::GameObject* child = t->GetChild(i)->gameObject();
    if (!child->activeInHierarchy()) continue;
    if (auto* text = child->GetComponentInChildren<engine::Text>()) return text;
  }
  return nullptr;
}

}  // namespace

void ResetWidth::Start() {
  m_Rect = engine::Ref<engine::RectTransform>(gameObject()->rectTransform());
  engine::Text* text = TextBelow(gameObject());
  if (!m_IsMutil) m_Text = engine::Ref<engine::Text>(text);
  m_FirstText = engine::Ref<engine::Text>(text);
  UpdateSize();
}

void ResetWidth::UpdateSize() {
  engine::RectTransform* rect = m_Rect.get();
  if (!rect) return;
  if (engine::Text* text = m_Text.get()) {
    if (engine::RectTransform* tr = text->rectTransform())
      rect->SetSizeDelta(tr->sizeDelta() + engine::Vector2(m_Offset, m_High));
    return;
  }
  if (engine::Text* first = m_FirstText.get()) {
    if (m_SetHeight) {
      if (engine::RectTransform* tr = first->rectTransform()) rect->SetSizeDelta(tr->sizeDelta());
    } else {
      rect->SetSizeDelta(engine::Vector2(first->preferredWidth() + m_Offset, m_High));
    }
  }
}

}  // namespace ui
