#pragma once
// The script classes of the text and input widgets: CountDownTimer,
// CaretPosRecorder, HollowOutMask, ShrinkText, UICharLimit, UIImageText,
// ReInputField (through the engine's Text, RectTransform and InputField,
// which gain their editing members here).
namespace lua {
class State;
}

namespace ui {

void BindTextWidgets(lua::State& s);

}  // namespace ui
