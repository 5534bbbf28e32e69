#pragma once
// The rich text and layout helpers' start-up: their component kinds by name
// and their script names. Idempotent.
namespace lua {
class State;
}

namespace ui {

void BindRichText(lua::State& s);
// The kinds (RegisterRichTextComponents) and the binder.
void InstallRichText();

}  // namespace ui
