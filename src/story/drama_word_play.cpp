#include "story/drama_word_play.h"

#include <utility>

#include "engine/core/kept_room.h"
#include "engine/core/time.h"
#include "ui/richtext/inline_pic_text.h"

namespace story {

namespace {

constexpr float kStartDelay = 0.1f;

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

std::vector<DramaWordPlay::Piece> DramaWordPlay::SplitWords(std::string_view text) {
  std::vector<Piece> pieces;
  SplitWords(text, pieces);
  return pieces;
}

void DramaWordPlay::SplitWords(std::string_view text, std::vector<Piece>& pieces) {
  pieces.clear();
  // At most a piece per byte: one allocation for the whole line, if any.
  pieces.reserve(text.size());
  // Every character is a piece, markup characters too; a character is a
  // whole code point, never half of one.
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CodePointLength(text, i);
    pieces.push_back(Piece{i, n});
    i += n;
  }
}

DramaWordPlay::~DramaWordPlay() {
  engine::KeptRoom<std::string>::Keep(dramaText);
  engine::KeptRoom<std::string>::Keep(shown_);
  engine::KeptRoom<std::vector<Piece>>::Keep(words_);
}

ui::InlinePicText* DramaWordPlay::TextComponent() const { return GetComponent<ui::InlinePicText>(); }

void DramaWordPlay::Update() { timerMgr.OnUpdate(engine::Time::deltaTime()); }

void DramaWordPlay::OnDestroy() { onPlayFinishedLua.Release(); }

void DramaWordPlay::PlayDrama(std::string_view text, std::int32_t newSpeed) {
  if (text.empty()) return;
  engine::KeptRoom<std::string>::Reserve(dramaText, text.size());
  dramaText.assign(text);
  speed = static_cast<float>(newSpeed);
  // The characters go after whatever the text shows; a finish still waiting
  // for an earlier drama runs on. This drama owes a finish of its own.
  finishing_ = false;
  ++drama_;
  // The buffers the typing fills grow here, once, rather than word by word.
  // (The drama's own copy from here on: the given text may be a view of it.)
  const ui::InlinePicText* shownText = TextComponent();
  const std::size_t total = (shownText ? shownText->text().size() : 0) + dramaText.size();
  engine::KeptRoom<std::string>::Reserve(shown_, total);
  if (ui::InlinePicText* t = TextComponent()) t->ReserveText(total);
  words_.clear();
  engine::KeptRoom<std::vector<Piece>>::Reserve(words_, dramaText.size());
  SplitWords(dramaText, words_);
  StartPlayWords();
}

void DramaWordPlay::StartPlayWords() {
  timerMgr.Clear();
  wordIndex = 0;
  const std::uint64_t typing = ++typing_;
  if (speed <= 0.0f) {
    // No speed to type at: the whole text is appended at once.
    AppendWord(dramaText);
    StartFinish();
    return;
  }
  const float interval = 1.0f / speed;
  // The callback holds two words (it fits in the function itself); the cuts
  // are the object's, and a tick of an earlier typing stops at its number.
  timerMgr.Wait(kStartDelay, -1.0f, interval, [this, typing] { OnWordTick(typing); });
}

void DramaWordPlay::OnWordTick(std::uint64_t typing) {
  const std::vector<Piece>& words = words_;
  const auto count = static_cast<std::int32_t>(words.size());
  if (typing != typing_ || wordIndex >= count) return;
  const Piece& piece = words[static_cast<std::size_t>(wordIndex)];
  AppendWord(std::string_view(dramaText).substr(piece.begin, piece.size));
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

void DramaWordPlay::AppendWord(std::string_view word) {
  ui::InlinePicText* t = TextComponent();
  if (!t) return;
  // Built in the one buffer kept for it, and copied into the text's own
  // storage: once both have grown to the line's length a character costs
  // no allocation.
  shown_.assign(t->text());
  shown_.append(word);
  t->AssignText(shown_);
}

void DramaWordPlay::ShowAllText() {
  if (isShowAll) return;
  ShowText(dramaText);
  isShowAll = true;
  wordIndex = 0;
  ++typing_;
  timerMgr.Clear();
  // Typing may have completed already: its finish is the one that counts.
  if (!finishing_) StartFinish();
}

void DramaWordPlay::StartFinish() {
  finishing_ = true;
  // An inactive object runs no routine.
  if (!StartRoutine(WaitAndCallFinished(CallFinishedTime, drama_))) finishing_ = false;
}

engine::Routine DramaWordPlay::WaitAndCallFinished(float wait, std::uint64_t drama) {
  co_await engine::WaitForSeconds{wait};
  if (drama == drama_) finishing_ = false;
  if (onPlayFinishedLua) onPlayFinishedLua.Invoke();
  isShowAll = false;
}

}  // namespace story
