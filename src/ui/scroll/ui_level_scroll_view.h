#pragma once
// The level scroll view: on its first frame it finds the fixed-size
// recycling list on or below its object, gives it its (empty) item and stop
// handlers and initialises it with 50 entries.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "ui/lists/ui_warp_content.h"

namespace ui {

class UILevelScrollView : public engine::Behaviour {
 public:
  // A level's name; nothing in the client fills or reads a list of them.
  class Item {
   public:
    explicit Item(std::string name) : name_(std::move(name)) {}
    const std::optional<std::string>& Name() const { return name_; }
    void destroy() { name_.reset(); }

   private:
    std::optional<std::string> name_;
  };

  engine::Ref<UIWarpContent> warpContent;
  std::shared_ptr<std::vector<Item>> levelItems;

  void Start() override;

 private:
  static void OnLevelItemInit(engine::GameObject*, std::int32_t) {}
  static void OnLevelListStop() {}
};

}  // namespace ui
