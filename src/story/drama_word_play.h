#pragma once
// The typewriter of drama texts: beside an InlinePicText on the same scene
// object it shows a text one character after another at a given speed (on
// its own timer list, stepped with the scaled frame time in its per-frame
// call), shows it whole on request, and some time after the text is
// complete calls the scripts' finish function once per drama.
//
// A character is a whole code point (a surrogate pair or a multi-byte
// sequence is never cut), and markup is never shown raw: rich-text tags
// come with the character after them, and a link's tags with its first
// character, the link closed for as long as its text is only partly shown.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/timers/timer.h"
#include "engine/objects/component.h"
#include "lua/ref.h"

namespace ui {
class InlinePicText;
}

namespace story {

class DramaWordPlay : public engine::Behaviour {
 public:
  // A record of positions in the text (kept for the scripts' data; unused here).
  struct RichTextData {
    std::int32_t originStartIndex = -1;
    std::int32_t originEndIndex = -1;
    std::int32_t terminalStartIndex = -1;
    std::int32_t terminalEndIndex = -1;
  };

  // Where the text shown after each character ends: the text up to `end`,
  // followed by a link's closing tag when `inLink`.
  struct Cut {
    std::size_t end = 0;
    bool inLink = false;
  };
  // The cuts of a text, one per character shown (at least one for a
  // non-empty text, so that a text of markup alone still completes).
  static std::vector<Cut> SplitWords(std::string_view text);
  // The same into the given list (emptied first, its room reused).
  static void SplitWords(std::string_view text, std::vector<Cut>& cuts);
  // What is shown of the text at a cut.
  static std::string Shown(std::string_view text, const Cut& cut);

  // Starts typing the text (nothing for an empty one): what was shown is
  // cleared, a pending finish of the previous drama is dropped; a speed of
  // 0 or below shows the whole text at once.
  void PlayDrama(std::string_view text, std::int32_t speed);
  // Shows the whole text and starts the finish wait, unless it did so
  // already for this drama and the finish function has not run yet (a
  // wait that hiding the object ended, or never let begin, does not count).
  void ShowAllText();

  float speed = 1.0f;
  lua::LuaFunction onPlayFinishedLua;
  float CallFinishedTime = 0.5f;

  std::int32_t WordIndex() const { return wordIndex; }
  bool IsShowAll() const { return isShowAll; }
  // A finish wait of this drama still runs (hiding the object ends it).
  bool IsFinishing() const { return finishing_ && finish_.running(); }
  const std::string& DramaText() const { return dramaText; }
  std::size_t PendingTimers() const { return timerMgr.Count(); }

  // Gives the room of its copies of the line to the next typewriters.
  ~DramaWordPlay() override;

  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void StartPlayWords();
  void OnWordTick(std::uint64_t typing);
  // Replaces what the text component shows.
  void ShowText(std::string_view text);
  // Shows the text up to the cut.
  void ShowCut(const Cut& cut);
  void StartFinish();
  engine::Routine WaitAndCallFinished(float wait);
  ui::InlinePicText* TextComponent() const;

  core::TimerMgr timerMgr;
  std::int32_t wordIndex = 0;
  // The typing that ticks may run: a timer that fires several times in one
  // long frame keeps calling after its typing ended, and those calls must
  // show nothing.
  std::uint64_t typing_ = 0;
  // The buffers of the line (its copy, what is shown of it, its cuts) grow
  // to the whole line at its start; their room comes from typewriters that
  // were dropped when one fits (engine/core/kept_room.h), so a typewriter
  // made per line types a line as long as one before it allocating nothing.
  std::string dramaText;
  // What is shown now, kept between characters for its room.
  std::string shown_;
  // The cuts of the drama being typed.
  std::vector<Cut> words_;
  bool isShowAll = false;
  // A finish routine waits (one per drama at most).
  bool finishing_ = false;
  engine::RoutineHandle finish_;
};

}  // namespace story
