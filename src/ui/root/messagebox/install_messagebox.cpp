#include "ui/root/messagebox/install_messagebox.h"

#include "assets/asset_bundle_module.h"
#include "assets/download_manager.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"

namespace ui {

void InstallMessageBoxes() {
  RegisterMessageBoxComponents();
  auto close = [] { UI_MessageBox_Manager::GetInst()->CloseUI(); };

  auto& download = assets::DownloadManager::hooks();
  download.askRetry = [](const std::string& content, std::function<void()> onOk, std::function<void()> onCancel) {
    UI_MessageBox_Manager::GetInst()->ShowMessageBox_OKCancel(std::string(), content, std::move(onOk),
                                                              std::move(onCancel), nullptr, nullptr);
  };
  download.closeMessageBox = close;

  // Asked every frame while a download stays failed: the duplicate test
  // keeps it to one box.
  auto& bundles = assets::AssetBundleModule::hooks();
  bundles.showRetryBox = [](const std::string& content, std::function<void()> onOk) {
    UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK(std::string(), content, std::move(onOk));
  };
  bundles.closeMessageBox = close;
}

}  // namespace ui
