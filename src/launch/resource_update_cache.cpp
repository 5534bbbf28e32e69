// The local cache of the resource update: the version-code check of the
// start and the cache reset.
#include <exception>

#include "core/app_const.h"
#include "engine/debug.h"
#include "engine/prefs.h"
#include "launch/config/notice_manager.h"
#include "launch/resource_update_module.h"
#include "script/util.h"

namespace launch {

void ResourceUpdateModule::CheckVersionCodeChanged() {
  const std::string stored = engine::PlayerPrefs::GetString(kVersionCodeKey, "");
  nowVersionCode_ = script::Util::GetVersionCodeOrBuildNumber();
  nowVersionCodeSet_ = true;
  // No stored code (a first start) counts as a change too.
  if (stored != nowVersionCode_) DeleteLocalCache();
}

void ResourceUpdateModule::DeleteLocalCache() {
  const std::string& folder = DPath_Url_WithPlatformName();
  if (!folder.empty()) {
    try {
      script::Util::CheckAndDeleteAllFilesInDir(folder);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("[ResUpdate] the local cache was not fully deleted: ") + e.what());
    }
  }
  NoticeManager::ClearNoticeVersion();
  engine::PlayerPrefs::DeleteKey(kVersionCodeKey);
  engine::PlayerPrefs::DeleteKey(kMiniClientKey);
  engine::PlayerPrefs::DeleteKey(std::string(core::AppConst::DecryptKey));
}

}  // namespace launch
