#pragma once
// Small general-purpose operations: child searches and walks, MD5 text,
// colours, duration and date texts, periods, an HTTP form post stepped once
// per frame, whole-file reads and percentages.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "config/date_time.h"
#include "config/value.h"

#include "engine/objects/gameobject.h"
#include "engine/core/routine.h"
#include "engine/objects/transform.h"

namespace util {
class MultiTransfer;
struct HttpBody;
}

namespace config {

// A completed form post: the error text (none on success), the response
// text and bytes, and the HTTP status.
struct WebRequest {
  std::string url;
  std::optional<std::string> error;
  std::string text;
  std::string bytes;
  long responseCode = 0;
  bool isDone = false;
};

// The routine of one form post. MoveNext is called once per frame by its
// owner and returns false once the post has finished (the result is logged
// and the callback called, on success and failure alike).
class PostRoutine {
 public:
  using OnPostWWWFinish = std::function<void(const WebRequest&)>;

  PostRoutine(std::string url, std::optional<Value> fields, OnPostWWWFinish on_finish);
  ~PostRoutine();
  PostRoutine(const PostRoutine&) = delete;
  PostRoutine& operator=(const PostRoutine&) = delete;

  // 0 not started, 1 waiting for the response, -1 finished.
  int state() const noexcept { return state_; }
  // Throws ConfigError for a field whose value is null (nothing is sent).
  bool MoveNext();
  // The request while it waits and after it finished; nullptr before.
  const WebRequest* Current() const noexcept { return state_ == 0 ? nullptr : &request_; }
  void Reset();    // not supported: throws
  void Dispose();  // stops the post; the callback is not called
  // How long a post may take in all (seconds) before it fails with an error.
  static void SetTimeoutSeconds(long seconds);
  // A PEM file of the certificate authorities that posts trust in place of
  // the system's (a deployment's own authority); empty: the system's.
  static void SetCaFile(std::string path);
  // The post as an engine routine that a behaviour starts: it steps once per
  // frame and ends with the post; it stops (without calling back) when the
  // behaviour's object is disabled or destroyed.
  static engine::Routine Run(std::shared_ptr<PostRoutine> post);
  // The most bytes of an answer its "request result :" log line quotes (the
  // callback itself has the whole answer).
  static constexpr std::size_t kLoggedReplyMaxBytes = 4096;

 private:
  void Start();
  bool Poll();
  void Cleanup();

  std::string url_;
  std::optional<Value> fields_;
  OnPostWWWFinish on_finish_;
  int state_ = 0;
  WebRequest request_;
  std::string body_;
  std::unique_ptr<util::HttpBody> reply_;  // the answer, up to the limit of a web API's answer
  std::unique_ptr<util::MultiTransfer> transfer_;
  char error_buf_[256] = {};  // libcurl's error text (CURL_ERROR_SIZE bytes)
};

class UtilityHelp {
 public:
  UtilityHelp() = delete;
  using EventHandler = std::function<void(engine::GameObject*)>;

  static void Assert(bool condition);

  static engine::Transform* FindInChildren(engine::Transform* node, std::string_view name);
  static engine::GameObject* FindObjectInChildren(engine::Transform* node, std::string_view name);
  static void ForeachChildDo(engine::GameObject* go, const EventHandler& handler);
  static void SetChildrenActive(engine::GameObject* go, bool active);
  template <class T>
  static T* GetOrAddComponent(engine::GameObject* go);

  static std::string GetMd5Hash(const std::string& text);
  static glm::vec4 RGBColor(int r, int g, int b);
  static std::string RGB16Str(int r, int g, int b);

  static DateTime GetLocalDTBySec(double seconds);
  static std::string GetDetailTimeSringWithDHMS_colon(std::int32_t seconds, bool with_units);
  static std::string GetDetailTimeSringWithDHMS(std::int32_t seconds);
  static std::string GetDetailTimeSringWithChineseDHMS(std::int32_t seconds);
  static std::string GetDetailTimeSringWithHMS(std::int32_t seconds, bool with_units);

  // Throws ConfigError for a piece that is no integer or a date that does
  // not exist; a wrong number of pieces is logged (current UTC time, or the
  // given date unchanged).
  static DateTime ConvertDateTime(const std::string& date_text, const std::string& time_text);
  static DateTime ConvertDateTime(const DateTime& date, const std::string& time_text);

  // Cuts the text to budget/3 characters (16-bit units); throws for a
  // budget of -3 or less.
  static void GetStringByteLenWithMaxLen(const std::string& text, std::int32_t budget, std::string& result);

  // The post routine, not yet started; its owner steps it every frame.
  static std::shared_ptr<PostRoutine> PostWWW(std::string url, std::optional<Value> fields,
                                              PostRoutine::OnPostWWWFinish on_finish);

  // "1d", "2H", "15m", "45", "--"; unreadable numbers are logged and give 0;
  // an empty text throws.
  static std::int32_t GetPeriodSeconds(const std::string& text);
  static float GetPercent(std::int32_t part, std::int32_t whole);
  static float GetPercent(float part, float whole);

  // The file as text, re-encoded as UTF-8 without a byte-order mark.
  static std::string ReadAllBytes(const std::filesystem::path& path);
  // The file's bytes as they are.
  static std::string ReadAllBytes2(const std::filesystem::path& path);
  static bool CheckFileExists(const std::filesystem::path& path);

 private:
  static std::int32_t GetMaxValueFromList(const std::vector<std::int32_t>* values);
};

template <class T>
T* UtilityHelp::GetOrAddComponent(engine::GameObject* go) {
  if (!go) return nullptr;
  if (T* c = go->GetComponent<T>()) return c;
  return go->AddComponent<T>();
}

}  // namespace config
