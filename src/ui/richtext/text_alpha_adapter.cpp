/*
 * Makes the alpha in a text's colour tags follow the alpha of the text's own colour. Start hooks
 * the text's vertices-dirty callback and LateUpdate watches for a changed alpha; both lead to
 * RefreshColorTags, which assigns the text only if the rewrite differs.
 */
#include "ui/richtext/text_alpha_adapter.h"

#include <cctype>

#include "engine/objects/gameobject.h"
#include "engine/ui/graphics.h"

namespace ui {
namespace {

constexpr std::string_view kTag = "<color=#";

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool StartsTag(std::string_view s, std::size_t at) {
  // Needs at <= s.size(), or the unsigned subtraction wraps.
  if (s.size() - at < kTag.size()) return false;
  // Only the text is lowered, so kTag must stay in lower case.
  for (std::size_t k = 0; k < kTag.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(s[at + k])) != kTag[k]) return false;
  return true;
}

// The alpha's two lower-case digits, 00 to ff. The alpha is held to 0..1
// before it becomes a whole number (a script's alpha may be anything: an
// infinity or a huge number has no int, and no number reads as none).
void AppendAlpha(std::string& out, float alpha) {
  const float held = alpha >= 1.0f ? 1.0f : alpha > 0.0f ? alpha : 0.0f;
  // Truncates: 0.5 gives 127, written as 7f.
  const int scaled = static_cast<int>(held * 255.0f);
  static constexpr char kDigits[] = "0123456789abcdef";
  out.push_back(kDigits[scaled >> 4]);
  out.push_back(kDigits[scaled & 15]);
}

}  // namespace

std::string TextAlphaAdapter::WithTagAlpha(std::string_view s, float alpha) {
  std::string out;
  WriteWithTagAlpha(out, s, alpha);
  return out;
}

void TextAlphaAdapter::WriteWithTagAlpha(std::string& out, std::string_view s, float alpha) {
  out.clear();
  // A six-digit tag grows by two bytes, so the spare room covers four of them.
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '<' || !StartsTag(s, i)) {
      out.push_back(s[i++]);
      continue;
    }
    const std::size_t digits = i + kTag.size();
    std::size_t end = digits;
    while (end < s.size() && IsHex(s[end])) ++end;
    const std::size_t n = end - digits;
    // A colour tag: six or eight digits closed by ">" at once.
    if ((n != 6 && n != 8) || end >= s.size() || s[end] != '>') {
      out.append(s.substr(i, end - i));
      // Resumes at the byte that ended the digits, which may itself open a tag.
      i = end;
      continue;
    }
    // Old alpha digits are dropped: at 0.5 both #ff0000 and #ff0000cc become #ff00007f, and a
    // second pass changes nothing.
    out.append(s.substr(i, kTag.size() + 6));
    AppendAlpha(out, alpha);
    out.push_back('>');
    i = end + 1;
  }
}

void TextAlphaAdapter::Start() {
  engine::Text* t = gameObject()->GetComponent<engine::Text>();
  if (!t || !t->supportRichText) return;
  targetText_ = engine::Ref<engine::Text>(t);
  active_ = true;
  const engine::Ref<TextAlphaAdapter> self(this);
  callback_ = t->RegisterDirtyCallback(engine::Graphic::Dirty::Vertices, [self] {
    if (TextAlphaAdapter* a = self.get()) a->RefreshColorTags();
  });
  RefreshColorTags();
}

void TextAlphaAdapter::OnEnable() {
  // Until Start has found a text this does nothing.
  if (active_ && targetText_) RefreshColorTags();
}

void TextAlphaAdapter::OnDestroy() {
  if (engine::Text* t = targetText_.get(); t && callback_) t->UnregisterDirtyCallback(callback_);
  callback_ = 0;
}

void TextAlphaAdapter::RefreshColorTags() {
  engine::Text* t = targetText_.get();
  if (!active_ || !t || refreshing_ || !isActiveAndEnabled()) return;
  const float alpha = t->color.value().a;
  // Noted before the early returns below, so LateUpdate does not retry a tagless text every frame.
  seenAlpha_ = alpha;
  if (t->text().find('<') == std::string::npos) return;
  WriteWithTagAlpha(rewritten_, t->text(), alpha);
  if (rewritten_ == t->text()) return;
  // Assigning may raise the dirty callback, which must not enter here again.
  refreshing_ = true;
  t->AssignText(rewritten_);  // into the text's own room
  refreshing_ = false;
}

void TextAlphaAdapter::LateUpdate() {
  const engine::Text* t = targetText_.get();
  if (active_ && t && t->color.value().a != seenAlpha_) RefreshColorTags();
}

}  // namespace ui
