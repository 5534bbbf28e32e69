#include "story/drama_word_play.h"

#include <utility>

#include "engine/core/kept_room.h"
#include "engine/text/text_layout.h"
#include "engine/core/time.h"
#include "ui/richtext/inline_pic_text.h"

namespace story {

namespace {

constexpr float kStartDelay = 0.1f;
constexpr std::string_view kLinkClose = ui::InlinePicText::kLinkCloseTag;

// Bytes of the code point that starts at i: its UTF-8 sequence when it is
// whole and well formed, else the one byte.
std::size_t CodePointLength(std::string_view t, std::size_t i) {
  const auto b = static_cast<unsigned char>(t[i]);
  const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (i + n > t.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

}  // namespace

std::vector<DramaWordPlay::Cut> DramaWordPlay::SplitWords(std::string_view text) {
  std::vector<Cut> cuts;
  SplitWords(text, cuts);
  return cuts;
}

void DramaWordPlay::SplitWords(std::string_view text, std::vector<Cut>& cuts) {
  cuts.clear();
  // At most a cut per byte: one allocation for the whole line, if any.
  cuts.reserve(text.size());
  std::size_t linkClose = std::string_view::npos;  // the "</a>" of the open link
  // An opening after the line's last "</a>" has nothing to close it: it is
  // not looked for, rather than have each such opening read the rest of the
  // line again.
  const std::size_t lastClose = text.rfind(kLinkClose);
  const std::size_t lastTagClose = text.rfind('>');
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = 0, close = 0;
    if (linkClose == std::string_view::npos && lastClose != std::string_view::npos && i < lastClose &&
        ui::InlinePicText::FindLink(text, i, end, close)) {
      linkClose = close;
      i = end + 1;
      continue;
    }
    if (i == linkClose) {
      i += kLinkClose.size();
      linkClose = std::string_view::npos;
      // The link's last character brings its closing tag.
      if (!cuts.empty() && cuts.back().inLink) cuts.back() = Cut{i, false};
      continue;
    }
    if (const std::size_t tag = engine::TextLayout::RichTagLength(text, i, lastTagClose)) {
      i += tag;
      continue;
    }
    i += CodePointLength(text, i);
    cuts.push_back(Cut{i, linkClose != std::string_view::npos});
  }
  // Markup after the last character comes with it.
  if (!text.empty()) {
    if (cuts.empty()) cuts.push_back(Cut{});
    cuts.back() = Cut{text.size(), false};
  }
}

std::string DramaWordPlay::Shown(std::string_view text, const Cut& cut) {
  std::string out(text.substr(0, cut.end));
  if (cut.inLink) out.append(kLinkClose);
  return out;
}

DramaWordPlay::~DramaWordPlay() {
  engine::KeptRoom<std::string>::Keep(dramaText);
  engine::KeptRoom<std::string>::Keep(shown_);
  engine::KeptRoom<std::vector<Cut>>::Keep(words_);
}

ui::InlinePicText* DramaWordPlay::TextComponent() const { return GetComponent<ui::InlinePicText>(); }

void DramaWordPlay::Update() { timerMgr.OnUpdate(engine::Time::deltaTime()); }

void DramaWordPlay::OnDisable() {
  // Hiding the object ends its finish wait: a line shown whole owes its
  // finish still, and the next ShowAllText starts the wait again.
  if (finishing_) isShowAll = false;
}

void DramaWordPlay::OnDestroy() { onPlayFinishedLua.Release(); }

void DramaWordPlay::PlayDrama(std::string_view text, std::int32_t newSpeed) {
  if (text.empty()) return;
  engine::KeptRoom<std::string>::Reserve(dramaText, text.size());
  dramaText.assign(text);
  speed = static_cast<float>(newSpeed);
  // A new drama starts on a clear text and owes no finish to the one before.
  if (finish_) StopRoutine(finish_);
  finish_ = {};
  finishing_ = false;
  isShowAll = false;
  ShowText({});
  // The buffers the typing fills grow to the whole line here, once, rather
  // than word by word.
  // (The drama's own copy from here on: the given text may be a view of it.)
  shown_.clear();
  engine::KeptRoom<std::string>::Reserve(shown_, dramaText.size() + kLinkClose.size());
  if (ui::InlinePicText* t = TextComponent()) t->ReserveText(dramaText.size() + kLinkClose.size());
  words_.clear();
  engine::KeptRoom<std::vector<Cut>>::Reserve(words_, dramaText.size());
  SplitWords(dramaText, words_);
  StartPlayWords();
}

void DramaWordPlay::StartPlayWords() {
  timerMgr.Clear();
  wordIndex = 0;
  const std::uint64_t typing = ++typing_;
  if (speed <= 0.0f) {
    // No speed to type at: the text is complete at once.
    ShowText(dramaText);
    StartFinish();
    return;
  }
  const float interval = 1.0f / speed;
  // The callback holds two words (it fits in the function itself); the cuts
  // are the object's, and a tick of an earlier typing stops at its number.
  timerMgr.Wait(kStartDelay, -1.0f, interval, [this, typing] { OnWordTick(typing); });
}

void DramaWordPlay::OnWordTick(std::uint64_t typing) {
  const std::vector<Cut>& words = words_;
  const auto count = static_cast<std::int32_t>(words.size());
  if (typing != typing_ || wordIndex >= count) return;
  ShowCut(words[static_cast<std::size_t>(wordIndex)]);
  ++wordIndex;
  if (wordIndex < count) return;
  wordIndex = 0;
  ++typing_;
  timerMgr.Clear();
  StartFinish();
}

void DramaWordPlay::ShowText(std::string_view text) {
  if (ui::InlinePicText* t = TextComponent()) t->AssignText(text);
}

void DramaWordPlay::ShowCut(const Cut& cut) {
  // Built in the one buffer kept for it, and copied into the text's own
  // storage: once both have grown to the drama's length a character costs
  // no allocation.
  shown_.assign(dramaText, 0, cut.end);
  if (cut.inLink) shown_.append(kLinkClose);
  ShowText(shown_);
}

void DramaWordPlay::ShowAllText() {
  if (isShowAll) return;
  ShowText(dramaText);
  isShowAll = true;
  wordIndex = 0;
  ++typing_;
  timerMgr.Clear();
  // Typing may have completed already: its finish is the one that counts,
  // unless hiding the object has ended its wait.
  if (!IsFinishing()) StartFinish();
}

void DramaWordPlay::StartFinish() {
  finishing_ = true;
  finish_ = StartRoutine(WaitAndCallFinished(CallFinishedTime));
  if (finish_) return;
  // An inactive object runs no routine: nothing waits, and a line shown
  // whole while hidden is shown again, with its wait, at the next ShowAllText.
  finishing_ = false;
  isShowAll = false;
}

engine::Routine DramaWordPlay::WaitAndCallFinished(float wait) {
  co_await engine::WaitForSeconds{wait};
  finishing_ = false;
  finish_ = {};
  if (onPlayFinishedLua) onPlayFinishedLua.Invoke();
  isShowAll = false;
}

}  // namespace story
