// The FTP tool against a real FTP server with explicit TLS on 127.0.0.1
// (Debian's pyftpdlib as it ships), started per test on a port the OS picks
// with a certificate made at start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "util/debug_log.h"
#include "support/ftps_server.h"
#include "support/process.h"
#include "support/stalled_peer.h"
#include "support/temp_dir.h"
#include "util/ftp/ftp_tool.h"

namespace {

namespace fs = std::filesystem;
using util::FTPTool;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FtpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    ASSERT_TRUE(server.running());
    dir = server.root().parent_path();
    FTPTool::SetUsrPwd("zqftp", "s3cret-Pa55");
    FTPTool::SetCaFile(server.certificate());
  }
  void TearDown() override {
    FTPTool::WaitForUploads(std::chrono::minutes(5));
    engine::ResetWorld();
  }
  std::string Url(const std::string& name) const { return server.Url(name); }
  // No log line holds the text.
  static bool Silent(const engine::LogCapture& log, const std::string& text) {
    for (const auto& l : log.lines())
      if (l.text.find(text) != std::string::npos) return false;
    return true;
  }
  test_support::FtpsServer server{"zqftp", "s3cret-Pa55"};
  fs::path dir;
  int port = server.port();
};

// A text uploaded in the background lands in the server's folder, the
// outcome comes back to the caller, and the content never reaches the log.
TEST_F(FtpServer, UploadStrLeavesTheFileAndKeepsItsContentOutOfTheLog) {
  engine::LogCapture log;
  const std::string text = "secret chat line 1\nsecond line 第二行\n";
  bool called = false;
  FTPTool::Result seen;
  auto f = FTPTool::UploadStr(Url("chat.txt"), text, [&](const FTPTool::Result& r) {
    called = true;
    seen = r;
  });
  const FTPTool::Result r = f.get();
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.message.substr(0, 3), "226");
  EXPECT_TRUE(called);
  EXPECT_TRUE(seen.ok);
  EXPECT_EQ(Slurp(dir / "root/chat.txt"), text);
  EXPECT_TRUE(Silent(log, "secret chat"));
  EXPECT_TRUE(Silent(log, "s3cret-Pa55"));
  // A shorter upload replaces the file; an empty one leaves it empty.
  EXPECT_TRUE(FTPTool::UploadStr(Url("chat.txt"), "short").get().ok);
  EXPECT_EQ(Slurp(dir / "root/chat.txt"), "short");
  EXPECT_TRUE(FTPTool::UploadStr(Url("chat.txt"), "").get().ok);
  EXPECT_TRUE(fs::exists(dir / "root/chat.txt"));
  EXPECT_EQ(fs::file_size(dir / "root/chat.txt"), 0u);
}

TEST_F(FtpServer, BytesTravelUnchangedBothWays) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<std::uint8_t>((i * 7) % 256));
  bytes.push_back('\r');
  bytes.push_back('\n');
  engine::LogCapture log;
  const FTPTool::Result r = FTPTool::Upload(Url("blob.bin"), bytes).get();
  ASSERT_TRUE(r.ok) << r.message;
  const std::string stored = Slurp(dir / "root/blob.bin");
  EXPECT_EQ(std::vector<std::uint8_t>(stored.begin(), stored.end()), bytes);
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "226"));  // the server's final reply
  // A download gives the text back to the caller; the log never holds it.
  std::ofstream(dir / "root/notes.txt", std::ios::binary) << "line one\r\nline two 😀";
  const FTPTool::Result notes = FTPTool::Download(Url("notes.txt")).get();
  EXPECT_TRUE(notes.ok) << notes.message;
  EXPECT_EQ(notes.content, "line one\r\nline two 😀");
  std::ofstream(dir / "root/broken.txt", std::ios::binary) << "ok\xff!";
  EXPECT_EQ(FTPTool::Download(Url("broken.txt")).get().content, "ok\xEF\xBF\xBD!");
  // Much more than a socket buffer holds, both ways.
  std::vector<std::uint8_t> big(3 * 1024 * 1024);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>((i * 131) >> 3);
  const FTPTool::Result up = FTPTool::UploadAsync(Url("big.bin"), big).get();
  ASSERT_TRUE(up.ok) << up.message;
  const std::string back = Slurp(dir / "root/big.bin");
  EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.end()), big);
  const FTPTool::Result fetched = FTPTool::Download(Url("notes.txt")).get();
  EXPECT_EQ(fetched.content, notes.content);
  EXPECT_TRUE(Silent(log, "line one"));
}

// Failures end with one error each, and the address in it keeps its port
// (several servers on one host are told apart by it).
TEST_F(FtpServer, FailuresAreLoggedAndReported) {
  {
    engine::LogCapture log;
    const FTPTool::Result r = FTPTool::Download(Url("missing.txt")).get();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains("[FTPTool]download of ftp://127.0.0.1:" + std::to_string(port) + "/missing.txt failed"));
  }
  {
    // A remote file larger than a download holds ends it with one error.
    std::ofstream(dir / "root/huge.bin", std::ios::binary) << std::string((16u << 20) + 1, 'h');
    engine::LogCapture log;
    const FTPTool::Result r = FTPTool::Download(Url("huge.bin")).get();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("larger than 16 MiB"), std::string::npos) << r.message;
    EXPECT_TRUE(r.content.empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
  }
  {
    // A refused login: the upload ends with one error and no file.
    FTPTool::SetUsrPwd("zqftp", "wrong");
    engine::LogCapture log;
    const FTPTool::Result r = FTPTool::UploadStr(Url("refused.txt"), "x").get();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("530"), std::string::npos) << r.message;
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains("[FTPTool]upload to ftp://127.0.0.1:" + std::to_string(port) + "/refused.txt failed"));
    EXPECT_TRUE(Silent(log, "wrong"));
    EXPECT_FALSE(fs::exists(dir / "root/refused.txt"));
  }
  {
    // A certificate that does not chain to a trusted root transfers nothing.
    FTPTool::SetUsrPwd("zqftp", "s3cret-Pa55");
    FTPTool::SetCaFile("");
    engine::LogCapture log;
    const FTPTool::Result r = FTPTool::UploadStr(Url("untrusted.txt"), "x").get();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_FALSE(fs::exists(dir / "root/untrusted.txt"));
  }
}

// Wrong arguments throw before anything starts.
TEST_F(FtpServer, AnAddressThatIsNoFtpUrlOrNoAccountFailsAtOnce) {
  EXPECT_THROW(FTPTool::UploadStr("http://127.0.0.1:" + std::to_string(port) + "/x.txt", "x"), std::invalid_argument);
  EXPECT_THROW(FTPTool::UploadStr("not a url", "x"), std::invalid_argument);
  EXPECT_THROW(FTPTool::Download("https://127.0.0.1/x"), std::invalid_argument);
  engine::ResetWorld();  // no account
  EXPECT_FALSE(FTPTool::HasAccount());
  EXPECT_THROW(FTPTool::UploadStr(Url("x.txt"), "x"), std::logic_error);
  EXPECT_TRUE(fs::is_empty(dir / "root"));
}

// At shutdown an upload to a server that takes the connection and then
// says nothing is given up once the wait has passed, in one line naming it;
// the caller hears that it failed.
TEST(FtpTool, AnUploadStillUnderWayAtShutdownIsGivenUpAfterTheWait) {
  engine::ResetWorld();
  test_support::StalledPeer peer;
  ASSERT_GT(peer.port(), 0);
  FTPTool::SetUsrPwd("zqftp", "pw");
  const std::string url = "ftp://127.0.0.1:" + std::to_string(peer.port()) + "/stalled.txt";
  engine::LogCapture log;
  auto upload = FTPTool::UploadStr(url, "x");
  const auto start = std::chrono::steady_clock::now();
  FTPTool::WaitForUploads(std::chrono::milliseconds(300));
  // Far below the FTP client's own 100 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  ASSERT_EQ(upload.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_FALSE(upload.get().ok);
  EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
  EXPECT_TRUE(log.Contains("[FTPTool]upload to " + url + " given up: it had not ended 0.3 s into the client's shutdown"));
  EXPECT_GE(peer.accepted(), 1);
  engine::ResetWorld();
}

// Transfers past the few that run at once wait their turn without a
// connection; at shutdown those still waiting are given up with the ones
// under way, each in its line, and none of them connects.
TEST(FtpTool, UploadsWaitingTheirTurnAtShutdownAreGivenUpWithoutConnecting) {
  engine::ResetWorld();
  test_support::StalledPeer peer;
  ASSERT_GT(peer.port(), 0);
  FTPTool::SetUsrPwd("zqftp", "pw");
  const std::string url = "ftp://127.0.0.1:" + std::to_string(peer.port()) + "/stalled";
  engine::LogCapture log;
  std::vector<std::shared_future<FTPTool::Result>> uploads;
  for (int i = 0; i < 10; ++i) uploads.push_back(FTPTool::UploadStr(url + std::to_string(i) + ".txt", "x"));
  // The running ones reach the peer, which never answers.
  for (int i = 0; i < 500 && peer.accepted() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto start = std::chrono::steady_clock::now();
  FTPTool::WaitForUploads(std::chrono::milliseconds(300));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  for (const auto& u : uploads) {
    ASSERT_EQ(u.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_FALSE(u.get().ok);
  }
  EXPECT_EQ(log.Count(engine::LogType::Error), 10u);
  EXPECT_TRUE(log.Contains("[FTPTool]upload to " + url + "9.txt given up: it had not ended 0.3 s into the client's shutdown"));
  EXPECT_EQ(peer.accepted(), 4);
  engine::ResetWorld();
}

// A reply line is the server's text: one that holds a carriage return and
// an escape sequence, kilobytes long, reaches the caller and the log on one
// line, its control characters shown as escapes, cut to a few hundred bytes.
TEST(FtpTool, AForgedReplyLineReachesTheLogOnOneShortLine) {
  engine::ResetWorld();
  test_support::Process server({"/usr/bin/python3", std::string(ZQ_SOURCE_DIR) + "/tests/util/ftp/ftp_forged_replies.py"});
  const int serverPort = std::atoi(server.Line().c_str());
  ASSERT_GT(serverPort, 0);
  FTPTool::SetUsrPwd("zqftp", "pw");
  const std::string url = "ftp://127.0.0.1:" + std::to_string(serverPort) + "/forged.txt";
  for (const bool download : {false, true}) {
    SCOPED_TRACE(download ? "download" : "upload");
    engine::LogCapture log;
    const FTPTool::Result r = (download ? FTPTool::Download(url) : FTPTool::UploadStr(url, "x")).get();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("534 refused\\r[Error] a forged entry \\x1b[31mred"), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find_first_of("\r\n\x1b"), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find("end of the line"), std::string::npos);
    EXPECT_LT(r.message.size(), 1024u);
    ASSERT_EQ(log.Count(engine::LogType::Error), 1u);
    for (const auto& l : log.lines()) {
      EXPECT_EQ(l.text.find_first_of("\r\n\x1b"), std::string::npos) << l.text;
      EXPECT_LT(l.text.size(), 1024u + url.size());
    }
  }
  FTPTool::WaitForUploads(std::chrono::minutes(1));
  engine::ResetWorld();
}

// A passive reply that names another host than the server's never sends
// the data there: the data connection goes to the server the client logged
// in to, on the port the reply named, and the upload lands there.
TEST(FtpTool, APassiveReplyNamingAnotherHostSendsTheDataToTheServerItself) {
  engine::ResetWorld();
  test_support::TempDir certs;
  test_support::Process server(
      {"/usr/bin/python3", std::string(ZQ_SOURCE_DIR) + "/tests/util/ftp/ftps_foreign_pasv.py", certs.str()});
  const int serverPort = std::atoi(server.Line().c_str());
  ASSERT_GT(serverPort, 0);
  FTPTool::SetUsrPwd("zqftp", "pw");
  FTPTool::SetCaFile(certs.str("cert.pem"));
  engine::LogCapture log;
  const FTPTool::Result r =
      FTPTool::UploadStr("ftp://127.0.0.1:" + std::to_string(serverPort) + "/bounced.txt", "12345").get();
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.message, "226 Transfer complete, 5 bytes.");
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  FTPTool::WaitForUploads(std::chrono::minutes(1));
  engine::ResetWorld();
}

TEST(FtpTool, SettingsGiveTheAccountAndAChangeReplacesIt) {
  engine::ResetWorld();
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("zq_util_ftpset_" + std::to_string(rd()));
  fs::create_directories(dir);
  std::ofstream(dir / "ftp.json") << R"({"user":"zqftp","password":"pw","caFile":"ca.pem"})";
  EXPECT_TRUE(FTPTool::LoadSettings(dir / "ftp.json"));
  EXPECT_EQ(FTPTool::UserName(), "zqftp");
  FTPTool::SetUsrPwd("zqftp", "pw");
  EXPECT_EQ(FTPTool::UserName(), "zqftp");
  FTPTool::SetUsrPwd("other", "pw");
  EXPECT_EQ(FTPTool::UserName(), "other");
  std::ofstream(dir / "bad.json") << R"({"user":"x"})";
  engine::LogCapture log;
  EXPECT_FALSE(FTPTool::LoadSettings(dir / "bad.json"));
  EXPECT_FALSE(FTPTool::LoadSettings(dir / "none.json"));
  EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
  EXPECT_EQ(FTPTool::UserName(), "other");
  engine::ResetWorld();
  fs::remove_all(dir);
}

// A settings file damaged by hand (a stray backslash, a quote left open, a
// line break inside a value) is refused without its password: the reader's
// error quotes the text it stopped at, and here that is the password.
TEST(FtpTool, BrokenSettingsAreReportedWithoutThePassword) {
  engine::ResetWorld();
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("zq_util_ftpbroken_" + std::to_string(rd()));
  fs::create_directories(dir);
  FTPTool::SetUsrPwd("kept", "pw");
  const char* files[] = {
      R"({"user":"zqftp","password":"Zk7q\w0rd"})",
      R"({"user":"zqftp","password":"Zk7q-w0rd})",
      "{\"user\":\"zqftp\",\"password\":\"Zk7q\n-w0rd\"}",
      "{\"user\":\"zqftp\",\"password\":\"Zk7q-w0rd\t\"}",
  };
  for (const char* text : files) {
    std::ofstream(dir / "ftp.json") << text;
    engine::LogCapture log;
    EXPECT_FALSE(FTPTool::LoadSettings(dir / "ftp.json")) << text;
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u) << text;
    // Where the reading stopped is still told.
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "[FTPTool]the FTP settings " + (dir / "ftp.json").string() +
                                                         " cannot be used: [json.exception.parse_error.101] parse error at line"))
        << text;
    for (const auto& l : log.lines()) EXPECT_EQ(l.text.find("Zk7q"), std::string::npos) << l.text;
    EXPECT_EQ(FTPTool::UserName(), "kept") << text;
  }
  engine::ResetWorld();
  fs::remove_all(dir);
}

}  // namespace
