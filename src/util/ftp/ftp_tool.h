#pragma once
// Moves data between the client and an FTP server: a text or bytes uploaded
// as a remote file (in the background or before returning), a remote file
// fetched.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace util {

// Every transfer is explicit TLS (AUTH TLS before the login, protected data
// connections), passive and binary, on a connection of its own, with the
// one account of the process; the server certificate must pass the standard
// validation. The caller passes the whole ftp URL. Wrong arguments (no ftp
// URL, no account) throw before anything starts; the outcome comes back to
// the caller and failures are logged, but file contents and the password
// never are.
class FTPTool {
 public:
  struct Result {
    bool ok = false;
    // The server's final reply ("226 Transfer complete."), or why it failed
    // with the server's last reply; a reply is shown on one line (control
    // characters as escapes) by its first 256 bytes.
    std::string message;
    // A download's text (invalid UTF-8 read as U+FFFD).
    std::string content;
  };
  // Called once on the worker thread when a transfer has ended.
  using Done = std::function<void(const Result&)>;

  // The account of every later request; a change of either value replaces
  // both. There is no built-in account. A value with a control character
  // (a line break would carry commands of its own to the server) throws
  // std::invalid_argument and the account stays.
  static void SetUsrPwd(const std::string& userName, const std::string& password);
  // The certificate authorities (a PEM file) the server certificate must
  // chain to; empty: those of SSL_CERT_FILE when it is set, else the system's.
  static void SetCaFile(const std::string& path);
  // Reads the account (and optionally the authorities) from a JSON file of
  // the deployment: {"user": ..., "password": ..., "caFile": ...}. False,
  // after logging why, when the file does not hold them.
  static bool LoadSettings(const std::filesystem::path& file);
  static std::string UserName();
  static bool HasAccount();

  // Every call returns at once and its transfer runs on a worker thread, so
  // that none holds the caller (a stalled server would otherwise hold it
  // for the request time-out); the future and `done` give its outcome. At
  // most four transfers run at once; the others wait their turn in the
  // order they were asked for.

  // The text as UTF-8 bytes, then UploadAsync.
  static std::shared_future<Result> UploadStr(const std::string& url, const std::string& text, Done done = {});
  // STOR: the remote file is made or replaced. A failure is logged.
  static std::shared_future<Result> UploadAsync(const std::string& url, std::vector<std::uint8_t> bytes,
                                                Done done = {});
  // The same, logging the server's final reply when it has succeeded too.
  static std::shared_future<Result> Upload(const std::string& url, std::vector<std::uint8_t> bytes, Done done = {});
  // Fetches the remote file (at most 16 MiB) into the result's content; a
  // failure is logged.
  static std::shared_future<Result> Download(const std::string& url, Done done = {});

  // Shutdown: downloads still under way are given up at once; uploads get
  // up to `wait` to end, and one still under way then is given up, with one
  // line naming it. Returns once every transfer has ended (a given-up one
  // ends within about a second).
  static void WaitForUploads(std::chrono::milliseconds wait);
  // The same until `deadline`, `wait` after the start of a shut-down whose
  // other waits came first: the line names the whole wait.
  static void WaitForUploads(std::chrono::milliseconds wait, std::chrono::steady_clock::time_point deadline);
};

}  // namespace util
