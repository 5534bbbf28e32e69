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
#include "engine/core/routine.h"

namespace assets {

class DownloadManager : public core::Manager {
 public:
  using TextCallback = std::function<void(const std::string&)>;
  // The waiting overlay and the retry box come through the UI layer
  // (assets/ui_layer.h); without one a failed request is dropped (as a
  // Cancel would) so that nothing hangs.
  struct Hooks {
    // The localised hint text of an id, shown in the retry box ("" unset).
    std::function<std::string(int)> hintText;
  };
  static Hooks& hooks();
  static void ResetHooks();

  int HttpDownload(const std::string& baseUrl, const std::string& path, TextCallback onText, int hintTextId);
  void CloseCallBack(int id);
  int RegisterCallBack(TextCallback cb);
  void OnLoadFinish(int id, const std::string& text);
  // Ends every request under way, its callback dropped and nothing more
  // shown or hidden: the return to the launcher takes the session's
  // overlay and boxes away, and what the session asked for with them.
  void DropRequests();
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
