#pragma once
// Wires the projected shadows in: the component kind that scene data names
// ("ShadowProjector") and its script names. Call once at start-up, before
// the script state starts.
namespace characters {

void InstallShadows();

}  // namespace characters
