#include "util/ftp/ftp_tool.h"

#include <curl/curl.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "util/http.h"
#include "util/strings.h"

namespace util {

namespace {

// The FTP client's time-outs: a blocking request, and each read or write
// of a data stream.
constexpr long kRequestTimeoutSeconds = 100;
constexpr long kStreamTimeoutSeconds = 300;

struct Account {
  std::string user;
  std::string password;
};

struct ToolState {
  std::mutex mu;
  std::shared_ptr<const Account> account;  // none until set
  std::string caFile;
  std::vector<std::shared_future<FTPTool::Result>> uploads;
};

ToolState& St() {
  static ToolState s;
  return s;
}

// The address as it may be logged: scheme, host and path, no user or password.
std::string Shown(const std::string& url) {
  const auto parts = SplitUrl(url);
  return parts ? parts->scheme + "://" + parts->host + parts->path : std::string("(an address that does not read)");
}

// What a request is made with; taken on the caller's thread.
struct Request {
  std::string url;
  std::shared_ptr<const Account> account;
  std::string caFile;
};

Request Prepare(const std::string& url) {
  const auto parts = SplitUrl(url);
  if (!parts || parts->scheme != "ftp") throw std::invalid_argument("FTPTool: \"" + Shown(url) + "\" is no ftp URL");
  Request r;
  r.url = url;
  {
    std::lock_guard<std::mutex> lock(St().mu);
    r.account = St().account;
    r.caFile = St().caFile;
  }
  if (!r.account) throw std::logic_error("FTPTool: no FTP account is set (SetUsrPwd or the FTP settings)");
  return r;
}

// The last reply line of the server (the header function sees them all),
// but for the goodbye to the QUIT that closes the connection.
std::size_t KeepReply(char* data, std::size_t size, std::size_t count, void* out) {
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (!line.empty() && line.rfind("221", 0) != 0) *static_cast<std::string*>(out) = line;
  return size * count;
}

struct Upload {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

std::size_t ReadBytes(char* buffer, std::size_t size, std::size_t count, void* data) {
  auto* u = static_cast<Upload*>(data);
  const std::size_t n = std::min(size * count, u->bytes->size() - u->at);
  std::copy_n(u->bytes->data() + u->at, n, buffer);
  u->at += n;
  return n;
}

// One transfer on a connection of its own: explicit TLS with certificate
// validation, passive, binary.
FTPTool::Result Transfer(const Request& r, const std::vector<std::uint8_t>* upload, std::string* download) {
  char error[CURL_ERROR_SIZE];
  HttpOptions o;
  o.protocols = "ftp";
  o.errorBuffer = error;
  o.connectTimeoutSeconds = kRequestTimeoutSeconds;
  // The authorities set for the tool, else those the platform's
  // SSL_CERT_FILE names, else libcurl's (the system's).
  const char* envCa = std::getenv("SSL_CERT_FILE");
  o.caFile = !r.caFile.empty() ? r.caFile.c_str() : (envCa && *envCa ? envCa : nullptr);
  o.body = download;
  CurlEasy easy = NewHttpRequest(r.url, o);
  if (!easy) return {false, "libcurl cannot make a request"};
  CURL* c = easy.get();
  std::string reply;
  Upload source{upload};
  curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_FTPPORT, nullptr);  // passive
  curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);  // TYPE I
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, kRequestTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStreamTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_USERNAME, r.account->user.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, r.account->password.c_str());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &KeepReply);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &reply);
  if (upload) {
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadBytes);
    curl_easy_setopt(c, CURLOPT_READDATA, &source);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload->size()));
  }
  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    std::string why = error[0] ? error : curl_easy_strerror(rc);
    if (!reply.empty()) why += " (the server said: " + reply + ")";
    return {false, why};
  }
  return {true, reply};
}

}  // namespace

void FTPTool::SetUsrPwd(const std::string& userName, const std::string& password) {
  std::lock_guard<std::mutex> lock(St().mu);
  if (St().account && St().account->user == userName && St().account->password == password) return;
  St().account = std::make_shared<const Account>(Account{userName, password});
}

void FTPTool::SetCaFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(St().mu);
  St().caFile = path;
}

bool FTPTool::LoadSettings(const std::filesystem::path& file) {
  try {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("the file cannot be opened");
    const nlohmann::json j = nlohmann::json::parse(in);
    if (!j.is_object() || !j.contains("user") || !j["user"].is_string() || !j.contains("password") ||
        !j["password"].is_string())
      throw std::runtime_error("it holds no text \"user\" and \"password\"");
    SetUsrPwd(j["user"].get<std::string>(), j["password"].get<std::string>());
    if (j.contains("caFile") && j["caFile"].is_string()) {
      std::filesystem::path ca = j["caFile"].get<std::string>();
      if (ca.is_relative()) ca = file.parent_path() / ca;
      SetCaFile(ca.string());
    }
    return true;
  } catch (const std::exception& e) {
    engine::Debug::LogError("[FTPTool]the FTP settings " + file.string() + " cannot be used: " + e.what());
    return false;
  }
}

std::string FTPTool::UserName() {
  std::lock_guard<std::mutex> lock(St().mu);
  return St().account ? St().account->user : std::string();
}

bool FTPTool::HasAccount() {
  std::lock_guard<std::mutex> lock(St().mu);
  return St().account != nullptr;
}

std::shared_future<FTPTool::Result> FTPTool::UploadStr(const std::string& url, const std::string& text, Done done) {
  return UploadAsync(url, std::vector<std::uint8_t>(text.begin(), text.end()), std::move(done));
}

std::shared_future<FTPTool::Result> FTPTool::UploadAsync(const std::string& url, std::vector<std::uint8_t> bytes,
                                                         Done done) {
  Request r = Prepare(url);
  std::shared_future<Result> f =
      std::async(std::launch::async, [r = std::move(r), bytes = std::move(bytes), done = std::move(done)] {
        Result result = Transfer(r, &bytes, nullptr);
        if (!result.ok) engine::Debug::LogError("[FTPTool]upload to " + Shown(r.url) + " failed: " + result.message);
        if (done) done(result);
        return result;
      }).share();
  std::lock_guard<std::mutex> lock(St().mu);
  auto& ups = St().uploads;
  std::erase_if(ups, [](const auto& u) { return u.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  ups.push_back(f);
  return f;
}

FTPTool::Result FTPTool::Upload(const std::string& url, const std::vector<std::uint8_t>& bytes) {
  const Request r = Prepare(url);
  Result result = Transfer(r, &bytes, nullptr);
  if (result.ok) engine::Debug::Log("[FTPTool]upload to " + Shown(url) + ": " + result.message);
  else engine::Debug::LogError("[FTPTool]upload to " + Shown(url) + " failed: " + result.message);
  return result;
}

std::optional<std::string> FTPTool::Download(const std::string& url) {
  const Request r = Prepare(url);
  std::string bytes;
  const Result result = Transfer(r, nullptr, &bytes);
  if (!result.ok) {
    engine::Debug::LogError("[FTPTool]download of " + Shown(url) + " failed: " + result.message);
    return std::nullopt;
  }
  return ToUtf8(ToUtf16(bytes));
}

void FTPTool::WaitForUploads() {
  std::vector<std::shared_future<Result>> ups;
  {
    std::lock_guard<std::mutex> lock(St().mu);
    ups.swap(St().uploads);
  }
  for (auto& u : ups) u.wait();
}

namespace {
// The account, the authorities and the uploads under way.
[[maybe_unused]] const engine::ResetRegistration kReset{"util::FTPTool", engine::reset_rank::kUtil, [] {
  FTPTool::WaitForUploads();
  std::lock_guard<std::mutex> lock(St().mu);
  St().account.reset();
  St().caFile.clear();
}};
}  // namespace

}  // namespace util
