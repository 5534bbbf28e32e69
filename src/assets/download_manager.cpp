#include "assets/download_manager.h"

#include "assets/http_downloader.h"
#include "engine/debug.h"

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
    bool answered = false, cancelled = false;
    if (h.askRetry) {
      std::string hint = h.hintText ? h.hintText(hintTextId) : std::string();
      h.askRetry(
          hint,
          [&answered] {
            answered = true;
            if (hooks().closeMessageBox) hooks().closeMessageBox();
          },
          [this, &answered, &cancelled, id] {
            answered = true;
            cancelled = true;
            CloseCallBack(id);
            if (hooks().closeMessageBox) hooks().closeMessageBox();
          });
    } else {
      answered = cancelled = true;
      CloseCallBack(id);
    }
    co_await engine::WaitUntil{[&answered] { return answered; }};
    if (cancelled) {
      if (h.hideWaiting) h.hideWaiting();
      co_return;
    }
  }
}

}  // namespace assets
