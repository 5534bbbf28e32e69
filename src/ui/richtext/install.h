#pragma once
// The rich text and layout helpers' start-up: their component kinds by name
// and their script names. Idempotent.
namespace lua {
class State;
}

namespace ui {

void BindRichText(lua::State& s);
// What probes read of them (an emoji text's mesh and links, the alpha
// adapter's rewrite), bound only when a probe asks.
void BindRichTextProbes(lua::State& s);
// The kinds (RegisterRichTextComponents) and the binder.
void InstallRichText();

}  // namespace ui
