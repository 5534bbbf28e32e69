#include "story/install.h"

#include "assets/resource_manager.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "lua/stack.h"
#include "script/lua_manager.h"
#include "script/upper_layers.h"
#include "story/dialogue_action.h"
#include "story/dialogue_mgr.h"
#include "story/drama_word_play.h"
#include "story/lua_bindings.h"

namespace story {

namespace {

class ScriptStory final : public script::IStoryLayer {
 public:
  script::ScriptObject DialogueMgr() override {
    return script::ScriptObject{[](lua_State* L) { lua::Convert<story::DialogueMgr*>::Push(L, DialogueMgr::GetInst()); }};
  }
};

}  // namespace

void InstallStory() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<DialogueMgr>("DialogueMgr");
    engine::ComponentRegistry::Register<DialogueAction>("DialogueAction");
    engine::ComponentRegistry::Register<DramaWordPlay>("DramaWordPlay", [](auto& f, auto& d) {
      f("speed", d.speed);
      f("CallFinishedTime", d.CallFinishedTime);
    });
    script::LuaManager::AddBinder(&BindStory);
    InstallTutorial();
  });
  static ScriptStory layer;
  script::GetUpperLayers().story = &layer;
  // The dialogue table goes with the resource tables at a return to the
  // launcher: a patch's table is read at the next play.
  assets::ResourceManager::hooks().resetTables["story::DialogueMgr"] = [] { DialogueMgr::Clear(); };
}

}  // namespace story
