#include "ui/lists/install_lists.h"

#include <mutex>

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
  static std::once_flag once;
  std::call_once(once, [] {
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
  static const bool bound = [] {
    script::LuaManager::AddBinder(&BindLists);
    script::LuaManager::AddProbeBinder(&BindListProbes);
    return true;
  }();
  (void)bound;
}

}  // namespace ui
