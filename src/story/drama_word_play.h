#pragma once
// The typewriter of drama texts: beside an InlinePicText on the same scene
// object it shows a text one character after another at a given speed (on
// its own timer list, stepped with the scaled frame time in its per-frame
// call), shows it whole on request, and some time after the text is
// complete calls the scripts' finish function once per drama.
//
// Each character of the text is appended, one a tick, to whatever the text
// shows, markup characters like any others (the text reads the markup once
// it is whole). A character is a whole code point: a multi-byte sequence is
// never cut. Main thread only.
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

  // One character of a text: its bytes from `begin`.
  struct Piece {
    std::size_t begin = 0;
    std::size_t size = 0;
  };
  // The characters of a text, in order, one piece each.
  static std::vector<Piece> SplitWords(std::string_view text);
  // The same into the given list (emptied first, its room reused).
  static void SplitWords(std::string_view text, std::vector<Piece>& pieces);

  // Starts typing the text (nothing for an empty one) after what the text
  // shows already; a finish still waiting for an earlier drama runs on. A
  // speed of 0 or below appends the whole text at once.
  void PlayDrama(std::string_view text, std::int32_t speed);
  // Shows the whole text and starts the finish wait, unless it did so
  // already for this drama and the finish function has not run yet.
  void ShowAllText();

  float speed = 1.0f;
  lua::LuaFunction onPlayFinishedLua;
  float CallFinishedTime = 0.5f;

  std::int32_t WordIndex() const { return wordIndex; }
  bool IsShowAll() const { return isShowAll; }
  bool IsFinishing() const { return finishing_; }
  const std::string& DramaText() const { return dramaText; }
  std::size_t PendingTimers() const { return timerMgr.Count(); }

  // Gives the room of its copies of the line to the next typewriters.
  ~DramaWordPlay() override;

  void Update() override;
  void OnDestroy() override;

 private:
  void StartPlayWords();
  void OnWordTick(std::uint64_t typing);
  // Replaces what the text component shows.
  void ShowText(std::string_view text);
  // Appends to what the text component shows.
  void AppendWord(std::string_view word);
  void StartFinish();
  // `drama`: the drama it finishes (PlayDrama counts them).
  engine::Routine WaitAndCallFinished(float wait, std::uint64_t drama);
  ui::InlinePicText* TextComponent() const;

  core::TimerMgr timerMgr;
  std::int32_t wordIndex = 0;
  // The typing that ticks may run: a timer that fires several times in one
  // long frame keeps calling after its typing ended, and those calls must
  // show nothing.
  std::uint64_t typing_ = 0;
  // The buffers of the line (its copy, what is shown of it, its pieces) grow
  // to the whole line at its start; their room comes from typewriters that
  // were dropped when one fits (engine/core/kept_room.h), so a typewriter
  // made per line types a line as long as one before it allocating nothing.
  std::string dramaText;
  // What is shown now, kept between characters for its room.
  std::string shown_;
  // The characters of the drama being typed.
  std::vector<Piece> words_;
  bool isShowAll = false;
  // A finish routine waits for the current drama (one at most).
  bool finishing_ = false;
  std::uint64_t drama_ = 0;
};

}  // namespace story
