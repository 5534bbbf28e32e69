#pragma once
// The start-up of the models shown inside the UI and their helpers: the
// component kinds templates name (MaterialHolder, RoleExpressionCtrl,
// Rotate, ZorvikRotateController), their script names, and the script
// helpers' way to the shared UI model displays. Once per world for the
// kinds and names; the helpers' entry is set on every call.
namespace characters {

void InstallUIModels();

}  // namespace characters
