/*
 * Fills the language service's hooks with script calls and points the script helpers back at the
 * configuration layer.
 */
#include "config/script_services.h"

#include <exception>

#include "config/language_service.h"
#include "config/script_layer.h"
#include "core/facade.h"
#include "core/services.h"
#include "engine/core/debug.h"
#include "script/lua_helper.h"

namespace config {

void InstallScriptServices() {
  LanguageServiceHooks hooks;
  hooks.isReviewMode = [] { return script::LuaHelper::IsReviewMode(); };
  hooks.doString = [](std::string_view chunk) {
    try {
      // Looked up on each call, so the manager may be registered after the hooks are set; a null
      // manager skips the chunk, and an exception ends here as a log line.
      if (auto* lua = core::AppFacade::Instance().GetManager<core::ILuaManager>("LuaManager")) lua->DoString(chunk);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("[LanguageService] no script state manager: ") + e.what());
    }
  };
  LanguageService::SetHooks(std::move(hooks));

  // The scripts read the settled client language through the helpers.
  script::GetUpperLayers().config = &ScriptLayer();
}

}  // namespace config
