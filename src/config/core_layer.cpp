#include "config/core_layer.h"

#include "config/language_service.h"
#include "config/string_const.h"

namespace config {

namespace {
class Layer final : public core::IConfigLayer {
 public:
  void ClearLanguage() override { LanguageService::Clear(); }
  void ResetLauncherTexts() override { StringConst::Reset(); }
};
}  // namespace

core::IConfigLayer& CoreLayer() {
  static Layer layer;
  return layer;
}

}  // namespace config
