#pragma once
// Start-up of the recycling lists: their component kinds for templates and
// their script names.
namespace ui {
// Makes the list kinds (and the scroll view with drag reports) known to templates (idempotent).
void RegisterListComponents();
// The kinds and the script binder; once per world (again after each reset).
void InstallLists();
}  // namespace ui
