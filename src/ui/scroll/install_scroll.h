#pragma once
// Start-up of the scroll widgets and the recycling lists: their component
// kinds for templates and their script names.
namespace ui {
// Makes the scroll widgets' kinds known to templates (idempotent).
void RegisterScrollComponents();
// The kinds and the script binder (the lists' too); once per world (again after each reset).
void InstallScroll();
}  // namespace ui
