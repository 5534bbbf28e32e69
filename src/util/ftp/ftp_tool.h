#pragma once
// Moves data between the client and an FTP server: a text or bytes uploaded
// as a remote file (in the background or before returning), a remote file
// fetched.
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
    // The server's final reply ("226 Transfer complete."), or why it failed.
    std::string message;
  };
  // Called once on the worker thread when a background upload has ended.
  using Done = std::function<void(const Result&)>;

  // The account of every later request; a change of either value replaces
  // both. There is no built-in account.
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

  // The text as UTF-8 bytes, then UploadAsync.
  static std::shared_future<Result> UploadStr(const std::string& url, const std::string& text, Done done = {});
  // Starts a background upload (STOR: the remote file is made or replaced)
  // and returns at once; the future and `done` give its outcome.
  static std::shared_future<Result> UploadAsync(const std::string& url, std::vector<std::uint8_t> bytes,
                                                Done done = {});
  // Uploads before returning and logs the server's final reply.
  static Result Upload(const std::string& url, const std::vector<std::uint8_t>& bytes);
  // The remote file's text (invalid UTF-8 read as U+FFFD); nothing, after
  // logging why, when the transfer fails.
  static std::optional<std::string> Download(const std::string& url);

  // Waits until every background upload has ended (shutdown).
  static void WaitForUploads();
};

}  // namespace util
