/*
 * Adapts the settled language and offered list of StringConst to the interface the script helpers
 * read.
 */
#include "config/script_layer.h"

#include "config/string_const.h"

namespace config {

namespace {
class Layer final : public script::IConfigLayer {
 public:
  std::string NowCSLanguage() override { return StringConst::GetNowLanguage(); }
  std::vector<std::string> CSLangTypeList() override {
    // No list before settling reads as an empty one.
    const auto& list = StringConst::CSLanguageTypeList();
    return list ? *list : std::vector<std::string>{};
  }
};
}  // namespace

script::IConfigLayer& ScriptLayer() {
  static Layer layer;
  return layer;
}

}  // namespace config
