// The resource update's download plumbing: the single writer of files below
// the download folder with platform name, the fetch of one file below the
// patch address that asks the player to retry until it has the file, and
// the retry question every launch step waits on.
#include <functional>
#include <memory>
#include <string>

#include "assets/asset_bundle_module.h"
#include "assets/background_write.h"
#include "assets/bundle_load_manager.h"
#include "assets/file_util.h"
#include "assets/http_downloader.h"
#include "config/string_const.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "launch/resource_update_module.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "util/debug_log.h"
#include "util/files.h"

namespace launch {

namespace {

// Steps one download once per frame until it ends; the routine keeps the
// downloader alive even when the module replaces its own meanwhile.
engine::Routine RunFetch(std::shared_ptr<assets::HttpDownloader> downloader, std::string path, std::uint64_t maxBytes) {
  std::unique_ptr<assets::DownloadRoutine> fetch = downloader->Download(std::move(path), maxBytes);
  while (fetch->MoveNext()) co_await engine::NextFrame{};
}

// Runs `step` once `seconds` of real time have passed.
engine::Routine RunAfterRealSeconds(float seconds, std::function<void()> step) {
  co_await engine::WaitForSecondsRealtime{seconds};
  step();
}

}  // namespace

engine::Routine ResourceUpdateModule::AskPlayerToRetry(std::string content, bool resumePictures) {
  // Shared with the box's OK action, which may run after this routine has gone.
  auto confirmed = std::make_shared<bool>(false);
  if (ResourceUpdateModule* m = GetInst()) m->PausePlayLoadingImage();
  std::weak_ptr<ui::UI_MessageBox_Manager> service = ui::UI_MessageBox_Manager::GetInst();
  auto onOk = [confirmed, service, resumePictures] {
    if (resumePictures)
      if (ResourceUpdateModule* m = GetInst()) m->StartPlayLoadingImage(false);
    *confirmed = true;
    if (auto s = service.lock()) s->CloseUI();
  };
  if (!ui::UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK("", content, onOk, "", "", true, true, true)) {
    // No OK will come for this question: waiting on it would hold the launch
    // for good. The next attempt follows by itself, after a pause so that a
    // failure that repeats is not retried at every frame.
    engine::Debug::LogError("[ResUpdate] no box can ask the player to retry; the next attempt follows in " +
                            std::to_string(static_cast<int>(kUnaskedRetrySeconds)) + " s");
    co_await engine::WaitForSecondsRealtime{kUnaskedRetrySeconds};
    if (resumePictures)
      if (ResourceUpdateModule* m = GetInst()) m->StartPlayLoadingImage(false);
    co_return;
  }
  auto answered = [confirmed] { return *confirmed; };
  co_await engine::WaitUntil{std::move(answered)};
}

std::string ResourceUpdateModule::LoadFailedText(const std::string& name) {
  const std::string* text = config::StringConst::GetText(kLoadFailedTextId);
  return util::DebugLog::Format(text ? *text : std::string("{0}"), {name});
}

void ResourceUpdateModule::ShowLoadFailedBox(const std::string& name, std::function<void()> again,
                                             engine::Behaviour* host) {
  const bool shown = ui::UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK(
      "", LoadFailedText(name),
      [again] {
        ui::UI_MessageBox_Manager::GetInst()->CloseUI();
        if (again) again();
      },
      "", "", true, true, true);
  if (!shown) AskAgainUnasked(name, std::move(again), host);
}

void ResourceUpdateModule::AskAgainUnasked(const std::string& name, std::function<void()> again,
                                           engine::Behaviour* host) {
  // No OK will come: waiting on it would hold the flow for good. The step is
  // asked for again by itself, after a pause so that a failure that repeats
  // is not asked for again at every frame.
  engine::Debug::LogError("[ResUpdate] no box can tell the player that " + name + " failed; it is asked for again in " +
                          std::to_string(static_cast<int>(kUnaskedRetrySeconds)) + " s");
  if (!host || !again) return;
  host->StartRoutine(RunAfterRealSeconds(kUnaskedRetrySeconds, std::move(again)));
}

engine::Routine ResourceUpdateModule::AskToRetryFetch(std::string name) {
  return AskPlayerToRetry(LoadFailedText(name), true);
}

std::string ResourceUpdateModule::SavePathOf(const std::string& name, engine::LogType failure) {
  const std::string& folder = DPath_Url_WithPlatformName();
  if (folder.empty()) {
    engine::Debug::Write(failure, "[SaveBytesToFile] no download folder yet; " + name + " is not saved");
    return {};
  }
  // Names come from file lists and servers: none may leave the platform
  // folder, by its text or through a link already in the folder.
  if (!assets::IsSafeRelativeName(name) || !util::IsInside(folder + "/" + name, folder)) {
    engine::Debug::LogError("[SaveBytesToFile] refused the unsafe name \"" + name + "\"");
    return {};
  }
  return folder + "/" + name;
}

bool ResourceUpdateModule::SaveBytesToFile(const std::string& name, std::string_view bytes, engine::LogType failure) {
  // The time of every saved file feeds the download speed shown on screen.
  assets::BundleLoadManager::GetInst()->SetABNameAndDownLoadTime(name, engine::Time::realtimeSinceStartup());
  const std::string path = SavePathOf(name, failure);
  if (path.empty()) return false;
  // Temporary file, then rename: a crash never leaves half a file under the real name.
  if (std::string why; !assets::TryWriteFileAtomic(path, bytes, why)) {
    engine::Debug::Write(failure, "[SaveBytesToFile] " + why);
    return false;
  }
  return true;
}

engine::Routine ResourceUpdateModule::SaveBytesToFileOffFrame(std::string name, std::string bytes,
                                                             engine::LogType failure, std::shared_ptr<bool> saved) {
  assets::BundleLoadManager::GetInst()->SetABNameAndDownLoadTime(name, engine::Time::realtimeSinceStartup());
  const std::string path = SavePathOf(name, failure);
  if (path.empty()) co_return;
  auto written = std::make_shared<assets::BackgroundWriteResult>();
  engine::Routine write = assets::WriteFileAtomicOffFrame(path, std::move(bytes), written);
  co_await write;
  if (!written->ok) engine::Debug::Write(failure, "[SaveBytesToFile] " + written->why);
  if (saved) *saved = written->ok;
}

void ResourceUpdateModule::NoteStoredFile(const std::string& name, std::uint64_t size, std::string md5) {
  storedFiles_[name] = StoredFile{size, std::move(md5)};
}

engine::Routine ResourceUpdateModule::DownloadAndWriteToFile(std::string relativePath,
                                                             std::function<void(const std::string&)> onBytes,
                                                             std::uint64_t maxBytes) {
  for (;;) {
    // A client whose version was not fetched (a mini client) has no
    // downloader yet: it gets one over the patch address. Before the
    // launcher has set one there is nothing to fetch from: a failed attempt.
    std::string error;
    if (!downloader_ && !url_.empty())
      downloader_ = std::make_shared<assets::HttpDownloader>(std::vector<std::string>{url_});
    if (std::shared_ptr<assets::HttpDownloader> downloader = downloader_) {
      engine::Routine fetch = RunFetch(downloader, relativePath, maxBytes);
      co_await fetch;
      if (downloader->error().empty()) {
        if (onBytes) onBytes(downloader->bytes());
        co_return;
      }
      error = downloader->error();
    } else {
      error = "no patch address to fetch from";
    }
    util::DebugLog::LogErrorFormat("[DownloadAndWriteToFile]{0},{1}", {relativePath, error});
    engine::Routine ask = AskToRetryFetch(relativePath);
    co_await ask;
  }
}

}  // namespace launch
