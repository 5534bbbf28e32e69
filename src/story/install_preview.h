#pragma once
// The dialogue preview component: its kind (for the preview scene's data)
// and its script name with the command operation. Call once at start-up,
// before the script state starts.
namespace lua {
class State;
}

namespace story {

void InstallDialoguePreview();
void BindDialoguePreview(lua::State& state);

}  // namespace story
