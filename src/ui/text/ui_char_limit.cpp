/*
 * Shortens an input field's text when editing ends. Awake looks for the field on its own object
 * unless one was set, OnEnable hooks TrimToCharLimit to the field's end-of-edit event, and Trimmed
 * makes a cut on a bare string, with no field involved.
 */
#include "ui/text/ui_char_limit.h"

#include "engine/objects/gameobject.h"
#include "engine/text/text_layout.h"
#include "engine/text/utf16.h"

namespace ui {

void UICharLimit::Awake() {
  if (!input_) input_ = engine::Ref<engine::InputField>(gameObject()->GetComponent<engine::InputField>());
}

void UICharLimit::SetCharLimit(int n) {
  CharLimit = n;
  if (engine::InputField* f = input_.get(); f && f->characterLimit() < n) f->set_characterLimit(n);
}

void UICharLimit::OnEnable() {
  engine::InputField* f = input_.get();
  // The flag is never cleared, so enabling again adds no second listener. With no field it stays
  // false, and a later enable tries again.
  if (listenerAdded_ || !f) return;
  listenerAdded_ = true;
  engine::Ref<UICharLimit> self(this);
  f->onEndEdit.AddListener([self](const std::string& t) {
    if (UICharLimit* c = self.get()) c->TrimToCharLimit(t);
  });
}

std::string UICharLimit::Trimmed(const std::string& text, int limit) {
  if (limit < 1) return text;
  std::u16string t = engine::ToUtf16(text);
  if (t.size() <= static_cast<std::size_t>(limit)) return text;
  // With a limit of 3, two letters and a surrogate pair (4 units) are cut to the two letters.
  t.resize(engine::WholePrefix(t, static_cast<std::size_t>(limit)));
  return engine::ToUtf8(t);
}

void UICharLimit::TrimToCharLimit(const std::string& text) {
  if (CharLimit < 1 || engine::TextLayout::Utf16Length(text) <= CharLimit) return;
  engine::InputField* f = input_.get();
  if (!f) return;
  // Cut where the field's own limit cuts: the chat field keeps its codes
  // whole, any field its surrogate pairs.
  const std::u16string t = engine::ToUtf16(f->text());
  const auto limit = static_cast<std::size_t>(CharLimit);
  if (t.size() > limit) f->set_text(engine::ToUtf8(std::u16string_view(t).substr(0, f->KeptUnderLimit(t, limit))));
}

}  // namespace ui
