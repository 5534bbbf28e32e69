// The text of a notice from the file server as the notice window shows it:
// the link markup read, the text laid out and the links' rectangles found,
// the measures taken.
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "fuzz_target.h"
#include "ui/richtext/inline_pic_text.h"

ZQ_FUZZ_TARGET(notice_text) {
  ui::RegisterRichTextComponents();
  engine::GameObject* go = engine::GameObject::Create("Text_Content", true);
  go->rectTransform()->SetSizeDelta({300.0f, 200.0f});
  auto* text = go->AddComponent<ui::InlinePicText>();
  text->fontSize = 26;
  text->set_text(std::string(zq_fuzz::AsText(data, size)));
  (void)text->displayText();
  for (const ui::HrefInfo& h : text->hrefs()) (void)h.boxes.size();
  (void)text->preferredWidth();
  (void)text->preferredHeight();
  engine::PointerEventData press;
  press.position = {10.0f, 10.0f};
  text->OnPointerClick(press);
  engine::Object::DestroyImmediate(go);
  return 0;
}
