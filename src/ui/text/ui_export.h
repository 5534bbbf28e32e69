#pragma once
// A UI object's list of named references to scene objects, each with a type
// string, and one path string: data carried with a template for the tools
// that made it. Nothing reads it while the game runs.
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/ui/canvas.h"

namespace ui {

class UIExport : public engine::Behaviour {
 public:
  struct ExportInfo {
    engine::UiRef<engine::Transform> obj;
    std::string name;
    std::string type;
  };
  std::vector<ExportInfo> exportGameobject;
  std::string exportPath;

  // Registers the component kind for templates (idempotent).
  static void Register();
};

}  // namespace ui
