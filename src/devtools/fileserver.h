#pragma once
// A real HTTP file server on 127.0.0.1 for tests, the demo and developers:
// serves a folder (version files, file lists with MD5 sums, patch bundles,
// launch JSON files) and can misbehave on purpose for chosen paths.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace devtools {

class FileServer {
 public:
  explicit FileServer(std::filesystem::path root);
  ~FileServer();
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  // Starts listening (port 0: the OS picks); returns the port it really
  // listens on, or -1.
  int Start(const std::string& host = "127.0.0.1", int port = 0);
  // Why the last Start failed, for the caller to say (empty after a good one).
  const std::string& startError() const { return startError_; }
  void Stop();
  int port() const { return port_; }
  // "http://127.0.0.1:<port>/"
  std::string BaseUrl() const;
  const std::filesystem::path& root() const { return root_; }

  // The next `times` requests of the path answer with the status and an
  // error page instead of the file.
  void FailNext(const std::string& path, int status, int times = 1);
  // Requests of the path send the first `bytes` of the file, then nothing
  // more until the server stops.
  void StallAfter(const std::string& path, std::size_t bytes);
  // Requests of the path declare the full length but send only `bytes`.
  void Truncate(const std::string& path, std::size_t bytes);
  // Requests of the path are answered in chunks, with no declared length
  // (as a server that compresses or streams on the fly answers).
  void Chunked(const std::string& path);
  // Requests of the path are answered with these bytes instead of the file.
  void Override(const std::string& path, std::string body);
  void ClearMisbehaviour();
  // Every request is answered that many seconds late (a slow or far
  // server); a stop ends the waits at once. Safe to call at any time.
  void DelayAnswers(double seconds);
  // Called with one line per answered request ("GET /path 200"), from the
  // server's threads; set before Start. Empty: no log.
  void SetRequestLog(std::function<void(const std::string& line)> log);
  // How many requests the path has had (paths relative to the root, no "/").
  std::size_t RequestCount(const std::string& path) const;

  // Writes "<folder>/files.txt": one line "path|size|md5" per file below the
  // folder (the list itself excluded), sorted by path. Atomic.
  static bool WriteFileList(const std::filesystem::path& folder, const std::string& listName = "files.txt");

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::filesystem::path root_;
  std::function<void(const std::string&)> requestLog_;
  int port_ = -1;
  std::string startError_;
};

}  // namespace devtools
