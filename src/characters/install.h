#pragma once
// The model layer's start-up: the DollControl component kind and the
// layer's script names (added to the script state manager once), and the
// projected shadows' (InstallShadows).
namespace characters {

void InstallCharacters();

}  // namespace characters
