#pragma once
// A message toast: a line of text with up to three small pictures (info
// icon, head picture, task icon) that plays its animation once and then, as
// its end mode says, stays, hides or destroys itself and calls the script
// function it was given. It sits on the root of a toast template, which
// sets its references; scripts fill it and start it with SetMessageInfoText.
// How long it shows and how it moves is entirely its animation clip.
#include <cstdint>

#include "engine/objects/component.h"
#include "engine/animation/animation.h"
#include "engine/ui/ui.h"
#include "lua/ref.h"

namespace ui {

// What the toast does once its animation has ended ("Destory" is the name
// scripts know).
enum class CompleteEventTypeEnum : std::int32_t { None = 0, Hide = 1, Destory = 2 };

class UI_MessageInfo_Update : public engine::Behaviour {
 public:
  // Set in the template; any of them may be empty, and each step skips what
  // its reference lacks.
  engine::UiRef<engine::Image> m_Image_BG;  // back to its local origin at each text
  engine::UiRef<engine::Text> m_Text;
  engine::UiRef<engine::Animation> m_ani;  // its default clip's end ends the toast
  engine::UiRef<engine::Image> m_ImageIcon;
  engine::UiRef<engine::Image> m_ImageTask;
  engine::UiRef<engine::Image> m_ImageHead;
  engine::UiRef<engine::Button> m_Button;  // carried by templates; nothing wires it
  CompleteEventTypeEnum m_CompleteType = CompleteEventTypeEnum::None;

  // Rewinds the animation, shows the toast with the text, puts the
  // background back to its local origin and plays the default clip.
  void SetMessageInfoText(const std::string& text);
  // An id below 1 hides the picture; otherwise it is shown and its sprite
  // (UI picture table kind and id) is asked for.
  void SetMessageInfoIcon(int kind, int id);
  void SetMessageTaskIcon(int kind, int id);
  // The head picture always comes from the Icon table.
  void SetMessageHeadIcon(int id);
  // Accepted and ignored.
  void SetMessageButton(int /*value*/, const lua::LuaFunction& /*func*/) {}
  // Replaces the function called when the toast ends (an empty one: none).
  void SetCompleteFunc(lua::LuaFunction func) { m_CompleteFunc = std::move(func); }
  const lua::LuaFunction& completeFunc() const { return m_CompleteFunc; }
  // Ends the toast now: applies the end mode, then calls the function.
  void FinishEvent();

  // Scale 1 and the info icon hidden. A toast made inactive wakes at its
  // first showing: an info icon the script set before that stays as set.
  void Awake() override;
  // The per-frame check: ends the toast once its animation no longer plays.
  void Update() override;
  void CopyFrom(const engine::Component& other) override;

 private:
  void SetIcon(engine::Image* icon, int kind, int id);
  // Whether the animation still runs; a missing or zero-length clip never
  // counts as running, so such a toast ends at its next check.
  bool AnimationRunning() const;
  lua::LuaFunction m_CompleteFunc;
  bool m_InfoIconSet = false;  // SetMessageInfoIcon came before the toast woke
};

}  // namespace ui
