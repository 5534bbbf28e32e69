#include "util/ftp/ftp_tool.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "util/ftp/ftp_data_relay.h"
#include "util/http.h"
#include "util/json_errors.h"
#include "util/strings.h"

namespace util {

namespace {

// The FTP client's time-outs: a blocking request, and each read or write
// of a data stream.
constexpr long kRequestTimeoutSeconds = 100;
constexpr long kStreamTimeoutSeconds = 300;
// The largest remote file a download holds in memory.
constexpr std::size_t kMaxDownloadBytes = std::size_t{16} << 20;
// The transfers that run at once, each on a worker thread and a connection
// of its own; the others wait their turn in the order they were asked for,
// so that a script asking for thousands holds neither thousands of threads
// nor as many connections (a server refuses those past its own limit).
constexpr std::size_t kMaxTransfersAtOnce = 4;
// The most of a server's reply line a result and its log line show.
constexpr std::size_t kShownReplyMaxBytes = 256;
// Why a transfer given up at shutdown or at a reset failed.
constexpr const char* kGivenUp = "given up (the client is stopping)";

struct Account {
  std::string user;
  std::string password;
};

// A transfer under way and its address as it may be logged.
struct Kept {
  std::shared_future<FTPTool::Result> done;
  std::string shown;
};

struct Job;

struct ToolState {
  std::mutex mu;
  std::shared_ptr<const Account> account;  // none until set
  std::string caFile;
  std::vector<Kept> uploads;
  std::vector<Kept> downloads;
  // The transfers waiting for a worker, the workers running and their
  // threads' ends.
  std::deque<std::unique_ptr<Job>> waiting;
  std::size_t working = 0;
  std::vector<std::future<void>> workers;
  // Raised to give up the transfers under way (downloads at shutdown,
  // everything at a reset); each transfer compares what it started with.
  std::atomic<unsigned> downloadsGivenUp{0};
  std::atomic<unsigned> allGivenUp{0};
  // The uploads under way were given up by the shutdown's wait, which named
  // each of them in its line.
  std::atomic<bool> shutdownGaveUp{false};
};

ToolState& St() {
  static ToolState s;
  return s;
}

// The address as it may be logged.
std::string Shown(const std::string& url) { return ShownUrl(url, "(an address that does not read)"); }

// What a request is made with; taken on the caller's thread.
struct Request {
  std::string url;
  std::shared_ptr<const Account> account;
  std::string caFile;
  bool download = false;
  unsigned downloadsGivenUp = 0;
  unsigned allGivenUp = 0;
};

Request Prepare(const std::string& url, bool download) {
  const auto parts = SplitUrl(url);
  if (!parts || parts->scheme != "ftp") throw std::invalid_argument("FTPTool: \"" + Shown(url) + "\" is no ftp URL");
  Request r;
  r.url = url;
  r.download = download;
  {
    std::lock_guard<std::mutex> lock(St().mu);
    r.account = St().account;
    r.caFile = St().caFile;
  }
  if (!r.account) throw std::logic_error("FTPTool: no FTP account is set (SetUsrPwd or the FTP settings)");
  r.downloadsGivenUp = St().downloadsGivenUp;
  r.allGivenUp = St().allGivenUp;
  return r;
}

// The control connection as the transfer sees it: the last reply line of
// the server as it may be shown (the header function sees them all) but for
// the goodbye to the QUIT that closes the connection, and the data
// connection's relay, told when the server names its data address and when
// it answers the transfer command.
struct Control {
  std::string reply;
  FtpDataRelay* relay = nullptr;
};

std::size_t OnReply(char* data, std::size_t size, std::size_t count, void* out) {
  auto* control = static_cast<Control*>(out);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  const bool coded = line.size() >= 3 && line[0] >= '1' && line[0] <= '5' && line[1] >= '0' && line[1] <= '9' &&
                     line[2] >= '0' && line[2] <= '9';
  if (coded && (line.starts_with("227") || line.starts_with("229"))) control->relay->ExpectDataConnection();
  if (coded && line[0] == '1') control->relay->Release();
  // The line is the server's text, shown to the caller and in the log: on
  // one line (a carriage return or an escape sequence in it would forge an
  // entry or change the console) and by its first bytes only.
  if (!line.empty() && !line.starts_with("221")) control->reply = OneLineText(line, kShownReplyMaxBytes);
  return size * count;
}

// A transfer's request and its data connection's relay, for the progress
// function.
struct Progress {
  const Request* request;
  FtpDataRelay* relay;
};

// Whether the tool has given up the request's kind since it was made.
bool GivenUp(const Request& r) {
  return r.allGivenUp != St().allGivenUp || (r.download && r.downloadsGivenUp != St().downloadsGivenUp);
}

// Gives the transfer up once the tool gives up its kind.
int OnProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* p = static_cast<const Progress*>(data);
  const bool givenUp = GivenUp(*p->request);
  if (givenUp) p->relay->Abandon();
  return givenUp ? 1 : 0;
}

// A download's bytes, up to kMaxDownloadBytes: more ends the transfer with
// a write error and marks it too large.
struct Fetched {
  std::string bytes;
  bool tooLarge = false;
};

std::size_t KeepBytes(char* data, std::size_t size, std::size_t count, void* out) {
  auto* d = static_cast<Fetched*>(out);
  const std::size_t n = size * count;
  if (n > kMaxDownloadBytes - d->bytes.size()) {
    d->tooLarge = true;
    return 0;
  }
  d->bytes.append(data, n);
  return n;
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
FTPTool::Result Transfer(const Request& r, const std::vector<std::uint8_t>* upload) {
  char error[CURL_ERROR_SIZE];
  error[0] = '\0';
  Fetched download;
  HttpOptions o;
  o.protocols = "ftp";
  o.errorBuffer = error;
  o.connectTimeoutSeconds = kRequestTimeoutSeconds;
  // The authorities set for the tool, else those the platform's
  // SSL_CERT_FILE names, else libcurl's (the system's).
  const char* envCa = std::getenv("SSL_CERT_FILE");
  o.caFile = !r.caFile.empty() ? r.caFile.c_str() : (envCa && *envCa ? envCa : nullptr);
  // Made before the request and gone after it: libcurl closes the request's
  // sockets through the relay, the last of them when the request goes.
  FtpDataRelay relay(kRequestTimeoutSeconds);
  CurlEasy easy = NewHttpRequest(r.url, o);
  if (!easy) return {false, "libcurl cannot make a request", {}};
  CURL* c = easy.get();
  Control control;
  control.relay = &relay;
  Upload source{upload};
  Progress progress{&r, &relay};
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
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnReply);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &control);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &FtpDataRelay::OpenSocket);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &relay);
  curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, &FtpDataRelay::CloseSocket);
  curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, &relay);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &progress);
  if (r.download) {
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &KeepBytes);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
  }
  if (upload) {
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadBytes);
    curl_easy_setopt(c, CURLOPT_READDATA, &source);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload->size()));
  }
  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    std::string why = rc == CURLE_ABORTED_BY_CALLBACK ? std::string(kGivenUp)
                      : download.tooLarge
                          ? "the remote file is larger than " + std::to_string(kMaxDownloadBytes >> 20) + " MiB"
                          : (error[0] ? error : curl_easy_strerror(rc));
    if (!control.reply.empty()) why += " (the server said: " + control.reply + ")";
    return {false, why, {}};
  }
  return {true, control.reply, r.download ? ToUtf8(ToUtf16(download.bytes)) : std::string()};
}

// A transfer asked for, until a worker has run it.
struct Job {
  Request request;
  std::vector<std::uint8_t> bytes;
  FTPTool::Done done;
  bool logReply = false;
  std::promise<FTPTool::Result> result;
};

FTPTool::Result RunJob(Job& job) {
  const Request& r = job.request;
  // One given up while it waited never connects.
  FTPTool::Result result =
      GivenUp(r) ? FTPTool::Result{false, kGivenUp, {}} : Transfer(r, r.download ? nullptr : &job.bytes);
  const std::string what = (r.download ? "download of " : "upload to ") + Shown(r.url);
  // An upload given up at shutdown has had its line from the wait.
  const bool saidAtShutdown = !r.download && r.allGivenUp != St().allGivenUp && St().shutdownGaveUp;
  if (!result.ok && !saidAtShutdown) engine::Debug::LogError("[FTPTool]" + what + " failed: " + result.message);
  else if (job.logReply) engine::Debug::Log("[FTPTool]" + what + ": " + result.message);
  if (job.done) job.done(result);
  return result;
}

// A worker: runs the waiting transfers one after the other until none is
// left.
void Work() {
  for (;;) {
    std::unique_ptr<Job> job;
    {
      std::lock_guard<std::mutex> lock(St().mu);
      if (St().waiting.empty()) {
        --St().working;
        return;
      }
      job = std::move(St().waiting.front());
      St().waiting.pop_front();
    }
    try {
      job->result.set_value(RunJob(*job));
    } catch (...) {
      job->result.set_exception(std::current_exception());
    }
  }
}

// Queues the transfer for a worker, starting one while fewer than
// kMaxTransfersAtOnce run, and keeps its future in `kept` (the finished
// ones are dropped on the way).
std::shared_future<FTPTool::Result> Launch(Request r, std::vector<std::uint8_t> bytes, FTPTool::Done done,
                                           bool logReply, std::vector<Kept> ToolState::*kept) {
  auto job = std::make_unique<Job>();
  std::string shown = Shown(r.url);
  job->request = std::move(r);
  job->bytes = std::move(bytes);
  job->done = std::move(done);
  job->logReply = logReply;
  std::shared_future<FTPTool::Result> f = job->result.get_future().share();
  const auto ready = [](const auto& fut) { return fut.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  std::lock_guard<std::mutex> lock(St().mu);
  auto& list = St().*kept;
  std::erase_if(list, [&ready](const Kept& u) { return ready(u.done); });
  St().waiting.push_back(std::move(job));
  if (St().working < kMaxTransfersAtOnce) {
    std::erase_if(St().workers, ready);
    try {
      St().workers.push_back(std::async(std::launch::async, &Work));
      ++St().working;
    } catch (...) {
      // No thread to be had: a worker already running takes the transfer;
      // without one it is refused here rather than left waiting for ever.
      if (St().working == 0) {
        St().waiting.pop_back();
        throw;
      }
    }
  }
  list.push_back({f, std::move(shown)});
  return f;
}

}  // namespace

void FTPTool::SetUsrPwd(const std::string& userName, const std::string& password) {
  // The two go to the server as the USER and PASS lines: a line break in
  // either would end the line there and send the rest as commands of their
  // own, and a NUL would cut the value short.
  const auto control = [](const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char ch) {
      const auto u = static_cast<unsigned char>(ch);
      return u < 0x20 || u == 0x7F;
    });
  };
  if (control(userName) || control(password))
    throw std::invalid_argument("FTPTool: an FTP user name or password holds no control characters");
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
  } catch (const nlohmann::json::parse_error& e) {
    // The error would quote the text around the damage: the password, as
    // likely as not.
    engine::Debug::LogError("[FTPTool]the FTP settings " + file.string() +
                            " cannot be used: " + JsonErrorWithoutText(e.what()));
    return false;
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
  return Launch(Prepare(url, false), std::move(bytes), std::move(done), false, &ToolState::uploads);
}

std::shared_future<FTPTool::Result> FTPTool::Upload(const std::string& url, std::vector<std::uint8_t> bytes,
                                                    Done done) {
  return Launch(Prepare(url, false), std::move(bytes), std::move(done), true, &ToolState::uploads);
}

std::shared_future<FTPTool::Result> FTPTool::Download(const std::string& url, Done done) {
  return Launch(Prepare(url, true), {}, std::move(done), false, &ToolState::downloads);
}

namespace {
// Takes the transfers kept in `kept` out of the tool's list.
std::vector<Kept> Take(std::vector<Kept> ToolState::*kept) {
  std::vector<Kept> list;
  std::lock_guard<std::mutex> lock(St().mu);
  list.swap(St().*kept);
  return list;
}

void WaitForAll(const std::vector<Kept>& list) {
  for (const Kept& k : list) k.done.wait();
}

// Waits until the workers have ended: once the transfers asked for have
// ended, none is left waiting and every worker returns.
void WaitForWorkers() {
  std::vector<std::future<void>> workers;
  {
    std::lock_guard<std::mutex> lock(St().mu);
    workers.swap(St().workers);
  }
  for (const std::future<void>& w : workers) w.wait();
}
}  // namespace

void FTPTool::WaitForUploads(std::chrono::milliseconds wait) {
  WaitForUploads(wait, std::chrono::steady_clock::now() + wait);
}

void FTPTool::WaitForUploads(std::chrono::milliseconds wait, std::chrono::steady_clock::time_point deadline) {
  ++St().downloadsGivenUp;
  const std::vector<Kept> uploads = Take(&ToolState::uploads);
  std::vector<const Kept*> late;
  for (const Kept& k : uploads)
    if (k.done.wait_until(deadline) != std::future_status::ready) late.push_back(&k);
  if (!late.empty()) {
    // A server that takes nothing (a stalled peer, a full disk on its side)
    // would otherwise hold the exit for the request time-out.
    St().shutdownGaveUp = true;
    ++St().allGivenUp;
    const std::string waited = FloatText(static_cast<float>(wait.count()) / 1000.0f);
    for (const Kept* k : late)
      engine::Debug::LogError("[FTPTool]upload to " + k->shown + " given up: it had not ended " + waited +
                              " s into the client's shutdown");
  }
  WaitForAll(Take(&ToolState::downloads));
  WaitForAll(uploads);
  WaitForWorkers();
  St().shutdownGaveUp = false;
}

namespace {
// The account, the authorities and the transfers under way (given up
// rather than waited for).
[[maybe_unused]] const engine::ResetRegistration kReset{"util::FTPTool", engine::reset_rank::kUtil, [] {
  ++St().allGivenUp;
  WaitForAll(Take(&ToolState::downloads));
  WaitForAll(Take(&ToolState::uploads));
  WaitForWorkers();
  std::lock_guard<std::mutex> lock(St().mu);
  St().account.reset();
  St().caFile.clear();
}};
}  // namespace

}  // namespace util
