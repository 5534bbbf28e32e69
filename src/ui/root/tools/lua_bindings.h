#pragma once
// The UI helper library and the message toast as scripts see them.
namespace lua {
class State;
}

namespace ui {

// Binds UITools, UI_MessageInfo_Update, CompleteEventTypeEnum and the few
// engine classes their members pass (Graphic, Image, Sprite, Texture2D).
void BindUiTools(lua::State& state);

}  // namespace ui
