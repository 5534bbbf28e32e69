#pragma once
// The debug log's on-screen overlay, the behaviour scene data name
// "DebugLog": at its start it initialises the log's switches, and in each
// GUI pass, while logging is on and its own switch is on, it draws the log's
// on-screen buffer (DebugLog::OutStr) as a green label in (0, 30, 400, 700).
#include <string>

#include "engine/render/gui.h"

namespace util {

class DebugLogView : public engine::GuiBehaviour {
 public:
  bool isShowMessageOnScreen = false;
  void SetShowMsgOnScreen(bool on) { isShowMessageOnScreen = on; }

  void Start() override;
  void OnGUI() override;

  // Registers the kind "DebugLog" (its field "isShowMessageOnScreen").
  static void Install();

 private:
  std::string text_;
};

}  // namespace util
