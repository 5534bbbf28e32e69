#pragma once
// Lets scripts fetch a text file over HTTP: a request id at once, the
// network-wait overlay while it runs, the text to the callback on success,
// and an OK/Cancel question after each failed run (OK tries again). Runs
// that fail while a question with the same text is open wait on that one
// question and share its answer.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/base.h"
#include "engine/routine.h"

namespace assets {

class DownloadManager : public core::Manager {
 public:
  using TextCallback = std::function<void(const std::string&)>;
  struct Hooks {
    std::function<void()> showWaiting;  // UI_Waiting_Panel_Manager.ShowUI(NORMALWAITTING)
    std::function<void()> hideWaiting;  // HideUI(NORMALWAITTING)
    std::function<std::string(int)> hintText;  // LanguageService.GetFromFile(HINT, id)
    // OK/Cancel message box (content, on OK, on Cancel). Without one a
    // failed request is dropped (as a Cancel would) so that nothing hangs.
    std::function<void(const std::string&, std::function<void()>, std::function<void()>)> askRetry;
    std::function<void()> closeMessageBox;
  };
  static Hooks& hooks();
  static void ResetHooks();

  int HttpDownload(const std::string& baseUrl, const std::string& path, TextCallback onText, int hintTextId);
  void CloseCallBack(int id);
  int RegisterCallBack(TextCallback cb);
  void OnLoadFinish(int id, const std::string& text);
  std::size_t pending() const { return m_kCallBackDict.size(); }

  struct RetryQuestion;

 private:
  static std::shared_ptr<RetryQuestion> JoinOpenQuestion(const std::string& hint, DownloadManager* manager, int id);
  static std::shared_ptr<RetryQuestion> OpenQuestion(const std::string& hint, DownloadManager* manager, int id);
  static void Answer(RetryQuestion& q, bool cancel);
  engine::Routine DownloadRoutine(std::string baseUrl, std::string path, int id, int hintTextId);
  std::map<int, TextCallback> m_kCallBackDict;
  int m_iCallBackId = 0;
};

}  // namespace assets
