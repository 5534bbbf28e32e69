// An emoji text as a chat line or a notice shows it: an emoji index read
// from its table's text (the part before a first line "---", else the
// shipped table's form), then the markup (rich-text tags, bracketed emoji
// names, links) laid out and drawn: the display text, the mesh with its
// emoji quads, the link boxes, the carets of every unit, a press.
#include <cmath>
#include <string>
#include <string_view>

#include "engine/input/pointer.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/text/text_layout.h"
#include "engine/ui/vertex_helper.h"
#include "fuzz_target.h"
#include "ui/richtext/emoji_config_utils.h"
#include "ui/richtext/emoji_text.h"
#include "ui/richtext/inline_pic_text.h"

namespace {

constexpr const char* kShippedForm = R"([{"Key": "[smile]", "X": 0, "Y": 0.75, "Size": 0.25},
  {"Key": "[k]", "X": 0.25, "Y": 0.75, "Size": 0.25}, {"Key": "[01]", "X": "0.5", "Y": "0.5", "Size": "0.125"}])";

bool Finite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

ZQ_FUZZ_TARGET(emoji_text) {
  ui::RegisterRichTextComponents();
  std::string_view input = zq_fuzz::AsText(data, size);
  std::string table = kShippedForm;
  if (const std::size_t cut = input.find("\n---\n"); cut != std::string_view::npos) {
    table = std::string(input.substr(0, cut));
    input.remove_prefix(cut + 5);
  }
  ui::EmojiConfigUtils::Index index;
  std::string error;
  (void)ui::EmojiConfigUtils::Parse(table, index, error);
  ui::EmojiConfigUtils::SetIndex(std::move(index));

  engine::GameObject* go = engine::GameObject::Create("Text_Chat", true);
  go->rectTransform()->SetSizeDelta({320.0f, 120.0f});
  auto* text = go->AddComponent<ui::EmojiText>();
  text->fontSize = 22;
  text->IsHandleHref = size % 2 == 0;
  text->set_text(std::string(input));
  (void)text->displayText();
  const engine::VertexHelper& mesh = text->mesh();
  zq_fuzz::Expect(mesh.currentVertCount() % 4 == 0, "the mesh is made of quads");
  for (const engine::UIVertex& v : mesh.vertices()) zq_fuzz::Expect(Finite(v.position), "every vertex lies somewhere");
  for (int q = 0; q <= text->quadCount(); ++q) (void)text->IsEmojiQuad(q);
  for (const ui::HrefInfo& h : text->hrefs())
    for (const engine::Rect& r : h.boxes)
      zq_fuzz::Expect(std::isfinite(r.x) && std::isfinite(r.y) && r.width >= 0 && r.height >= 0, "a link box is a box");
  const auto shown = engine::TextLayout::Get(text->displayText(), text->generationSettings());
  const engine::TextLayout& layout = *shown;
  for (int unit = 0; unit <= layout.characterCount(); ++unit) {
    zq_fuzz::Expect(std::isfinite(layout.CaretX(unit)), "every caret lies somewhere");
    const int line = layout.LineOfUnit(unit);
    zq_fuzz::Expect(line >= 0 && (layout.lineCount() == 0 || line < layout.lineCount()), "every unit is on a line");
  }
  (void)text->preferredWidth();
  (void)text->preferredHeight();
  (void)text->LinkAt({20.0f, -10.0f});
  engine::PointerEventData press;
  press.position = {20.0f, 10.0f};
  text->OnPointerClick(press);
  engine::Object::DestroyImmediate(go);
  return 0;
}
