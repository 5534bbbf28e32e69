#include "assets/download_manager.h"

#include <memory>
#include <utility>

#include "assets/http_downloader.h"
#include "engine/debug.h"
#include "engine/resets.h"

namespace assets {

DownloadManager::Hooks& DownloadManager::hooks() {
  static Hooks h;
  return h;
}
void DownloadManager::ResetHooks() { hooks() = Hooks(); }

int DownloadManager::RegisterCallBack(TextCallback cb) {
  ++m_iCallBackId;
  m_kCallBackDict[m_iCallBackId] = std::move(cb);
  return m_iCallBackId;
}

void DownloadManager::CloseCallBack(int id) { m_kCallBackDict.erase(id); }

void DownloadManager::OnLoadFinish(int id, const std::string& text) {
  auto it = m_kCallBackDict.find(id);
  if (it == m_kCallBackDict.end()) return;
  TextCallback cb = it->second;
  if (cb) cb(text);
  m_kCallBackDict.erase(id);
}

int DownloadManager::HttpDownload(const std::string& baseUrl, const std::string& path, TextCallback onText,
                                  int hintTextId) {
  int id = RegisterCallBack(std::move(onText));
  StartRoutine(DownloadRoutine(baseUrl, path, id, hintTextId));
  return id;
}

engine::Routine DownloadManager::DownloadRoutine(std::string baseUrl, std::string path, int id, int hintTextId) {
  auto& h = hooks();
  if (h.showWaiting) h.showWaiting();
  for (;;) {
    HttpDownloader downloader({baseUrl});
    auto run = downloader.Download(path);
    while (run->MoveNext()) co_await engine::NextFrame{};
    if (downloader.error().empty()) {
      OnLoadFinish(id, downloader.bytes());
      if (h.hideWaiting) h.hideWaiting();
      co_return;
    }
    engine::Debug::LogError("[DownloadManager]" + downloader.error());
    // The box can outlive this routine (its owner destroyed while the box
    // shows), so the answer lives in shared state and the manager is
    // reached through a handle that reads absent once it is gone.
    auto answer = std::make_shared<std::pair<bool, bool>>(false, false);  // answered, cancelled
    if (h.askRetry) {
      std::string hint = h.hintText ? h.hintText(hintTextId) : std::string();
      engine::Ref<DownloadManager> self(this);
      std::function<void()> onOk = [answer] {
        answer->first = true;
        if (hooks().closeMessageBox) hooks().closeMessageBox();
      };
      std::function<void()> onCancel = [answer, self, id] {
        answer->first = answer->second = true;
        if (DownloadManager* m = self.get()) m->CloseCallBack(id);
        if (hooks().closeMessageBox) hooks().closeMessageBox();
      };
      h.askRetry(hint, onOk, onCancel);
    } else {
      answer->first = answer->second = true;
      CloseCallBack(id);
    }
    // Named before the wait: GCC 12 destroys a capturing lambda written
    // inside a co_await expression twice.
    std::function<bool()> answered = [answer] { return answer->first; };
    co_await engine::WaitUntil{answered};
    const bool cancelled = answer->second;
    if (cancelled) {
      if (h.hideWaiting) h.hideWaiting();
      co_return;
    }
  }
}

namespace {
// The downloader's hooks.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "assets::DownloadManager", engine::reset_rank::kAssets, [] { DownloadManager::ResetHooks(); }};
}  // namespace

}  // namespace assets
