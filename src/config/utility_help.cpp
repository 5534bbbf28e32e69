#include "config/utility_help.h"
#include "config/value.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <utf8.h>

#include "config/json_manager.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "util/http.h"
#include "util/md5.h"
#include "util/strings.h"

namespace config {
namespace {

long& TimeoutSetting() {
  static long t = 60;
  return t;
}

std::string& CaFileSetting() {
  static std::string path;
  return path;
}

// Back to the system's authorities (tests, client restart).
[[maybe_unused]] const engine::ResetRegistration kReset{"config::PostRoutine", engine::reset_rank::kConfig,
                                                        [] { CaFileSetting().clear(); }};

std::string Two(int n) {
  char buf[16];
  if (n < 0) std::snprintf(buf, sizeof buf, "-%02d", -n);
  else std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

struct Parts {
  int days, hours, minutes, seconds;
};

Parts Split(std::int32_t total) {
  const int days = total / 86400;
  const int rest = total % 86400;
  return {days, rest / 3600, (rest % 3600) / 60, (rest % 3600) % 60};
}

std::u16string ToUtf16(const std::string& s) {
  std::string valid;
  utf8::replace_invalid(s.begin(), s.end(), std::back_inserter(valid));
  std::u16string out;
  utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
  return out;
}

std::string FromUtf16(const std::u16string& s) {
  std::string out;
  utf8::utf16to8(s.begin(), s.end(), std::back_inserter(out));
  return out;
}

std::string ReadRaw(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Could not find file '" + path.string() + "'");
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("Could not read file '" + path.string() + "'");
  return data;
}

}  // namespace

void UtilityHelp::Assert(bool condition) {
  if (!condition) throw std::runtime_error("Exception of type 'Exception' was thrown.");
}

std::string UtilityHelp::GetMd5Hash(const std::string& text) { return util::Md5Hex(text); }

glm::vec4 UtilityHelp::RGBColor(int r, int g, int b) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, 1.0f};
}

std::string UtilityHelp::RGB16Str(int r, int g, int b) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%X%X%X", static_cast<unsigned>(r), static_cast<unsigned>(g), static_cast<unsigned>(b));
  return buf;
}

DateTime UtilityHelp::GetLocalDTBySec(double seconds) { return DateTime::LocalFromUnixSeconds(seconds); }

std::string UtilityHelp::GetDetailTimeSringWithDHMS_colon(std::int32_t total, bool with_units) {
  const Parts p = Split(total);
  std::string out;
  if (p.days != 0) out += std::to_string(p.days) + (with_units ? "d" : ":");
  if (p.hours != 0) out += Two(p.hours) + (with_units ? "h" : ":");
  out += Two(p.minutes) + (with_units ? "m" : ":");
  out += Two(p.seconds) + (with_units ? "s" : "");
  return out;
}

std::string UtilityHelp::GetDetailTimeSringWithDHMS(std::int32_t total) {
  const Parts p = Split(total);
  std::string out;
  if (p.days != 0) out += std::to_string(p.days) + "d";
  if (p.hours != 0) out += std::to_string(p.hours) + "h";
  out += std::to_string(p.minutes) + "m" + std::to_string(p.seconds) + "s";
  return out;
}

std::string UtilityHelp::GetDetailTimeSringWithChineseDHMS(std::int32_t total) {
  const Parts p = Split(total);
  const int rest = total % 86400;
  std::string out;
  if (p.days != 0) out += std::to_string(p.days) + "d";
  if (p.hours != 0) out += std::to_string(p.hours) + "h";
  if (rest % 3600 >= 60) out += std::to_string(p.minutes) + "m";
  if (p.seconds >= 1) out += std::to_string(p.seconds) + "s";
  return out;
}

std::string UtilityHelp::GetDetailTimeSringWithHMS(std::int32_t total, bool with_units) {
  const Parts p = Split(total);
  const std::string day = p.days == 0 ? "" : std::to_string(p.days) + (with_units ? "d" : "");
  const std::string hour = p.hours == 0 ? "" : std::to_string(p.hours) + (with_units ? "h" : "");
  const std::string minute = std::to_string(p.minutes) + "m";
  const std::string second = std::to_string(p.seconds) + (with_units ? "s" : "");
  if (total >= 86400) return day + hour;
  if (total >= 3600) return hour + minute;
  if (total >= 60) return minute + second;
  if (total >= 1) return second;
  return "0";
}

DateTime UtilityHelp::ConvertDateTime(const std::string& date_text, const std::string& time_text) {
  const auto d = util::Split(date_text, '-');
  const auto t = util::Split(time_text, ':');
  if (d.size() != 3 || t.size() != 3) {
    engine::Debug::LogError("ConvertDateTime : " + date_text + "  " + time_text);
    return DateTime::UtcNow();
  }
  return DateTime::FromParts(ParseInt32(d[0]), ParseInt32(d[1]), ParseInt32(d[2]), ParseInt32(t[0]),
                             ParseInt32(t[1]), ParseInt32(t[2]));
}

DateTime UtilityHelp::ConvertDateTime(const DateTime& date, const std::string& time_text) {
  const auto t = util::Split(time_text, ':');
  if (t.size() != 3) {
    engine::Debug::LogError("ConvertDateTime : " + time_text);
    return date;
  }
  return DateTime::FromParts(date.Year(), date.Month(), date.Day(), ParseInt32(t[0]), ParseInt32(t[1]),
                             ParseInt32(t[2]));
}

void UtilityHelp::GetStringByteLenWithMaxLen(const std::string& text, std::int32_t budget, std::string& result) {
  const std::int32_t limit = budget / 3;
  if (limit < 0)
    throw ConfigError(ConfigError::Kind::OutOfRange, "length cannot be less than zero (budget " +
                                                         std::to_string(budget) + ")");
  const std::u16string u = ToUtf16(text);
  if (u.size() <= static_cast<std::size_t>(limit)) {
    result = text;
    return;
  }
  std::size_t cut = static_cast<std::size_t>(limit);
  // Never split a surrogate pair.
  if (cut > 0 && u[cut - 1] >= 0xD800 && u[cut - 1] <= 0xDBFF) --cut;
  result = FromUtf16(u.substr(0, cut));
}

std::shared_ptr<PostRoutine> UtilityHelp::PostWWW(std::string url, std::optional<Value> fields,
                                                  PostRoutine::OnPostWWWFinish on_finish) {
  return std::make_shared<PostRoutine>(std::move(url), std::move(fields), std::move(on_finish));
}

std::int32_t UtilityHelp::GetPeriodSeconds(const std::string& text) {
  if (text == "--") return 0;
  if (text.empty()) throw ConfigError(ConfigError::Kind::Argument, "GetPeriodSeconds: empty period text");
  const char last = text.back();
  std::uint32_t factor = 1;
  std::string number = text;
  if (last == 'd' || last == 'D') factor = 86400;
  else if (last == 'h' || last == 'H') factor = 3600;
  else if (last == 'm' || last == 'M') factor = 60;
  if (factor != 1) number.pop_back();
  try {
    const std::int32_t n = ParseInt32(number);
    // Products wrap around as 32-bit integers.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) * factor);
  } catch (const ConfigError& e) {
    engine::Debug::LogError(std::string("GetPeriodSeconds:") + e.what());
    return 0;
  }
}

float UtilityHelp::GetPercent(std::int32_t part, std::int32_t whole) {
  if (part < 1 || whole < 1) return 0.0f;
  const float p = static_cast<float>(part) / static_cast<float>(whole);
  return p > 1.0f ? 1.0f : p;
}

float UtilityHelp::GetPercent(float part, float whole) {
  if (part <= 0.0f || whole <= 0.0f) return 0.0f;
  const float p = part / whole;
  return p > 1.0f ? 1.0f : p;
}

std::string UtilityHelp::ReadAllBytes(const std::filesystem::path& path) {
  const std::string raw = ReadRaw(path);
  std::string storage;
  const std::string_view text = JsonManager::Utf8View(raw, storage);
  std::string out;
  out.reserve(text.size());
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(out));
  return out;
}

std::string UtilityHelp::ReadAllBytes2(const std::filesystem::path& path) { return ReadRaw(path); }

bool UtilityHelp::CheckFileExists(const std::filesystem::path& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::int32_t UtilityHelp::GetMaxValueFromList(const std::vector<std::int32_t>* values) {
  if (!values || values->empty()) {
    engine::Debug::LogError("GetMaxValueFromList Error: valueList == null or valueList.Count == 0");
    return 0;
  }
  std::int32_t m = values->front();
  for (std::int32_t v : *values) m = v > m ? v : m;
  return m;
}

// --- form post ---

PostRoutine::PostRoutine(std::string url, std::optional<Value> fields, OnPostWWWFinish on_finish)
    : url_(std::move(url)), fields_(std::move(fields)), on_finish_(std::move(on_finish)) {
  request_.url = url_;
}

PostRoutine::~PostRoutine() { Cleanup(); }

void PostRoutine::SetTimeoutSeconds(long seconds) { TimeoutSetting() = seconds; }

void PostRoutine::SetCaFile(std::string path) { CaFileSetting() = std::move(path); }

void PostRoutine::Cleanup() { transfer_.reset(); }

void PostRoutine::Start() {
  reply_ = std::make_unique<util::HttpBody>(util::kApiReplyMaxBytes);
  util::HttpOptions o;
  o.body = reply_.get();
  o.errorBuffer = error_buf_;
  o.timeoutSeconds = TimeoutSetting();
  if (!CaFileSetting().empty()) o.caFile = CaFileSetting().c_str();
  o.protocols = "http,https";
  util::CurlEasy easy = util::NewHttpRequest(url_, o);
  if (!easy) throw std::runtime_error("PostWWW: could not create a web request");
  // Fields are written in the order they were added, as text.
  std::string body;
  if (fields_ && fields_->is_object()) {
    for (auto it = fields_->begin(); it != fields_->end(); ++it) {
      if (it->is_null()) {
        throw ConfigError(ConfigError::Kind::Argument, "PostWWW: the field \"" + it.key() + "\" has no value");
      }
      const std::string value = TextForm(*it);
      char* k = curl_easy_escape(easy.get(), it.key().c_str(), static_cast<int>(it.key().size()));
      char* v = curl_easy_escape(easy.get(), value.c_str(), static_cast<int>(value.size()));
      if (!body.empty()) body += '&';
      body += k ? k : "";
      body += '=';
      body += v ? v : "";
      curl_free(k);
      curl_free(v);
    }
  }
  body_ = std::move(body);
  curl_easy_setopt(easy.get(), CURLOPT_POST, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body_.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body_.size()));
  transfer_ = std::make_unique<util::MultiTransfer>(std::move(easy));
}

bool PostRoutine::Poll() {
  transfer_->Perform();
  if (transfer_->Finished()) {
    const CURLcode rc = transfer_->result();
    curl_easy_getinfo(transfer_->easy(), CURLINFO_RESPONSE_CODE, &request_.responseCode);
    if (rc != CURLE_OK) {
      request_.error = util::TransferError(rc, error_buf_, reply_.get());
    } else if (request_.responseCode >= 400) {
      request_.error = "HTTP/1.1 " + std::to_string(request_.responseCode);
    }
    request_.bytes = std::move(reply_->text);
    request_.text = request_.bytes;
    request_.isDone = true;
    return true;
  }
  return false;
}

bool PostRoutine::MoveNext() {
  if (state_ == -1) return false;
  if (state_ == 0) {
    Start();
    state_ = 1;
    return true;
  }
  if (!Poll()) return true;
  Cleanup();
  if (request_.error) engine::Debug::Log("error is :" + *request_.error);
  // The answer is the server's text: on one line (a line break in it would
  // write a line that reads as another entry) and by its first bytes.
  else engine::Debug::Log("request result :" + util::OneLineText(request_.text, kLoggedReplyMaxBytes));
  state_ = -1;
  if (on_finish_) on_finish_(request_);
  return false;
}

void PostRoutine::Reset() { throw std::logic_error("PostRoutine: Reset is not supported"); }

void PostRoutine::Dispose() {
  Cleanup();
  state_ = -1;
}

}  // namespace config
