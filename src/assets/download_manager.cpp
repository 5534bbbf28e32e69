#include "assets/download_manager.h"

#include <memory>
#include <string>
#include <vector>
#include <utility>

#include "assets/http_downloader.h"
#include "assets/ui_layer.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"

namespace assets {

namespace {

// One retry box and every routine waiting on it. The box service shows a box
// once per text, so a second failure with an equal hint joins the open
// question instead of asking again, and gets the same answer.
struct Waiter {
  engine::Ref<DownloadManager> manager;
  int id = 0;
};

}  // namespace

struct DownloadManager::RetryQuestion {
  std::string hint;
  bool answered = false;
  bool cancelled = false;
  bool boxGone = false;  // the box went without an answer
  std::vector<Waiter> waiters;
};

namespace {

std::vector<std::weak_ptr<DownloadManager::RetryQuestion>>& OpenQuestions() {
  static std::vector<std::weak_ptr<DownloadManager::RetryQuestion>> q;
  return q;
}

}  // namespace

std::shared_ptr<DownloadManager::RetryQuestion> DownloadManager::JoinOpenQuestion(const std::string& hint,
                                                                                  DownloadManager* manager, int id) {
  auto& open = OpenQuestions();
  std::erase_if(open, [](const auto& w) { return w.expired(); });
  for (const auto& w : open) {
    auto q = w.lock();
    if (q && !q->answered && q->hint == hint) {
      q->waiters.push_back({engine::Ref<DownloadManager>(manager), id});
      return q;
    }
  }
  return nullptr;
}

std::shared_ptr<DownloadManager::RetryQuestion> DownloadManager::OpenQuestion(const std::string& hint,
                                                                              DownloadManager* manager, int id) {
  auto q = std::make_shared<RetryQuestion>();
  q->hint = hint;
  q->waiters.push_back({engine::Ref<DownloadManager>(manager), id});
  OpenQuestions().push_back(q);
  return q;
}

void DownloadManager::Answer(RetryQuestion& q, bool cancel) {
  if (q.answered) return;
  q.answered = true;
  q.cancelled = cancel;
  if (cancel)
    for (const Waiter& w : q.waiters)
      if (DownloadManager* m = w.manager.get()) m->CloseCallBack(w.id);
  std::erase_if(OpenQuestions(), [&q](const auto& w) {
    auto p = w.lock();
    return !p || p.get() == &q;
  });
}

DownloadManager::Hooks& DownloadManager::hooks() {
  static Hooks h;
  return h;
}
void DownloadManager::ResetHooks() {
  hooks() = Hooks();
  OpenQuestions().clear();
}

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

void DownloadManager::DropRequests() {
  StopAllRoutines();
  m_kCallBackDict.clear();
}

int DownloadManager::HttpDownload(const std::string& baseUrl, const std::string& path, TextCallback onText,
                                  int hintTextId) {
  int id = RegisterCallBack(std::move(onText));
  StartRoutine(DownloadRoutine(baseUrl, path, id, hintTextId));
  return id;
}

engine::Routine DownloadManager::DownloadRoutine(std::string baseUrl, std::string path, int id, int hintTextId) {
  auto& h = hooks();
  if (IUiLayer* ui = UiLayer()) ui->ShowWaiting();
  // A request whose callback was closed (its panel went) is waited on by
  // no one: it ends where that is seen, its wait on the overlay with it,
  // and asks nobody to retry it.
  auto closed = [this, id] { return m_kCallBackDict.count(id) == 0; };
  auto endClosed = [] {
    if (IUiLayer* ui = UiLayer()) ui->HideWaiting();
  };
  for (;;) {
    if (closed()) {
      endClosed();
      co_return;
    }
    HttpDownloader downloader({baseUrl});
    auto run = downloader.Download(path);
    while (run->MoveNext()) {
      co_await engine::NextFrame{};
      if (closed()) break;
    }
    if (closed()) {
      endClosed();
      co_return;
    }
    if (downloader.error().empty()) {
      OnLoadFinish(id, downloader.bytes());
      if (IUiLayer* ui = UiLayer()) ui->HideWaiting();
      co_return;
    }
    engine::Debug::LogError("[DownloadManager]" + downloader.error());
    // The box can outlive this routine (its owner destroyed while the box
    // shows), so the answer lives in shared state and the managers are
    // reached through handles that read absent once they are gone.
    std::shared_ptr<RetryQuestion> question;
    if (IUiLayer* ui = UiLayer()) {
      std::string hint = h.hintText ? h.hintText(hintTextId) : std::string();
      question = JoinOpenQuestion(hint, this, id);
      if (!question) {
        question = OpenQuestion(hint, this, id);
        std::weak_ptr<RetryQuestion> weak = question;
        // The box's buttons alone hold this: a box that goes without an
        // answer (every box is closed on the way back to the launcher, and
        // the service may decline one) answers Cancel as it goes, so that
        // its routines end and a later failure asks again. It may go as late
        // as the process's exit, so it touches only the question and its
        // managers; the routine says why it ended.
        struct BoxGone {
          std::weak_ptr<RetryQuestion> question;
          ~BoxGone() {
            auto q = question.lock();
            if (!q || q->answered) return;
            q->answered = q->cancelled = q->boxGone = true;
            for (const Waiter& w : q->waiters)
              if (DownloadManager* m = w.manager.get()) m->CloseCallBack(w.id);
          }
        };
        auto gone = std::make_shared<BoxGone>();
        gone->question = weak;
        std::function<void()> onOk = [weak, gone] {
          if (auto q = weak.lock()) Answer(*q, false);
          if (IUiLayer* ui = UiLayer()) ui->CloseMessageBox();
        };
        std::function<void()> onCancel = [weak, gone] {
          if (auto q = weak.lock()) Answer(*q, true);
          if (IUiLayer* ui = UiLayer()) ui->CloseMessageBox();
        };
        gone.reset();
        ui->AskRetry(hint, onOk, onCancel);
      }
    } else {
      question = std::make_shared<RetryQuestion>();
      question->answered = question->cancelled = true;
      CloseCallBack(id);
    }
    // Named before the wait: GCC 12 destroys a capturing lambda written
    // inside a co_await expression twice.
    std::function<bool()> answered = [question] { return question->answered; };
    co_await engine::WaitUntil{answered};
    const bool cancelled = question->cancelled;
    if (question->boxGone)
      engine::Debug::LogWarning("[DownloadManager]the retry box went without an answer; the download is dropped");
    if (cancelled) {
      if (IUiLayer* ui = UiLayer()) ui->HideWaiting();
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
