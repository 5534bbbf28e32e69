#pragma once
// The overlays as scripts see them: FloatType, UI_Waiting_Panel_Manager and
// UI_FadeInOut_Manager.
struct lua_State;
namespace lua {
class State;
}

namespace ui {

void BindOverlays(lua::State& state);

// Push the overlay service for a script; each box a script gets counts as
// one more holder of the service.
void PushWaitingOverlay(lua_State* L);
void PushFadeOverlay(lua_State* L);

}  // namespace ui
