/*
 * Registers the recycling lists' component kinds and hands their script binders to LuaManager,
 * each step behind its own OncePerWorld guard.
 */
#include "ui/lists/install_lists.h"

#include <mutex>

#include "engine/core/resets.h"
#include "script/lua_manager.h"
#include "ui/lists/lua_bindings.h"
#include "ui/lists/ui_diff_size_warp_content.h"
#include "ui/lists/ui_group_warp_content.h"
#include "ui/lists/ui_ring_wrap_content.h"
#include "ui/lists/ui_warp_content.h"
#include "ui/text/re_scroll_rect.h"
#include "ui/text/ui_export.h"

namespace ui {

void RegisterListComponents() {
  static engine::OncePerWorld once;
  once([] {
    engine::RegisterUiComponents();
    ReScrollRect::Register();
    UIExport::Register();
    UIWarpContent::Register();
    UIDiffSizeWarpContent::Register();
    UIGroupWarpContent::Register();
    UIRingWrapContent::Register();
  });
}

void InstallLists() {
  RegisterListComponents();
  // A second guard, apart from the one for the kinds: an earlier call to RegisterListComponents
  // alone must not keep the binders from being added.
  static engine::OncePerWorld bound;
  bound([] {
    script::LuaManager::AddBinder(&BindLists);
    script::LuaManager::AddProbeBinder(&BindListProbes);
  });
}

}  // namespace ui
