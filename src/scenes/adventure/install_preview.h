#pragma once
// The adventure layer's developer pieces: the adventure preview component
// (its kind, for the preview scene's data, and its script name with the
// command operation) and the curve point record MySplineVector for the
// developer test scripts. Call once at start-up, before the script state starts.
namespace lua {
class State;
}

namespace scenes {

void InstallAdventurePreview();
void BindAdventurePreview(lua::State& state);

}  // namespace scenes
