#pragma once
// Wires the asset layer into the script bridge: script files come from the
// script bundles, panels load their templates through the resource manager,
// and scripts see ClientFramework.ResourceManager and
// ClientFramework.DownloadManager. Call once at start-up, before the script
// state starts.
namespace lua {
class State;
}

namespace assets {

void InstallScriptServices();
// Binds the asset classes that scripts call.
void BindAssets(lua::State& state);

}  // namespace assets
