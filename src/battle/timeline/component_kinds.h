#pragma once
// The component kinds of timeline templates: the controller and the
// commands, with their authored fields, so that templates in bundles can
// name them and pooled copies keep them.
namespace battle {

void RegisterTimelineComponents();

}  // namespace battle
