// The development servers' command lines, run as a developer runs them: bad
// arguments end them with one line naming the problem and status 2, --help prints the
// usage, the first line names the port they really listen on, and each
// request is logged in one line unless --quiet.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "devtools/listen_socket.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using test_support::Process;

const std::string kGameServer = std::string(ZQ_BINARY_DIR) + "/src/devtools/gameserver";
const std::string kFileServer = std::string(ZQ_BINARY_DIR) + "/src/devtools/fileserver";

struct BadArgs {
  const char* exe;  // "gameserver" or "fileserver"
  std::vector<std::string> args;
  std::string message;  // expected on standard error
};

TEST(ServerCommandLine, BadArgumentsEndWithAMessageAndStatusTwo) {
  test_support::TempDir tmp{"zq_cli_"};
  const std::string root = tmp.str();
  const std::string missing = tmp.str("no_such_folder");
  tmp.Write("broken.json", "{\"dev\": ");
  tmp.Write("list.json", "[\"dev\"]");
  tmp.Write("empty.txt", "\nsecond line\n");
  const std::vector<BadArgs> cases = {
      {"gameserver", {"--port", "abc"}, "--port takes a number from 0 to 65535, not 'abc'"},
      {"gameserver", {"--port", "65536"}, "--port takes a number from 0 to 65535, not '65536'"},
      {"gameserver", {"--port", "-1"}, "--port takes a number from 0 to 65535, not '-1'"},
      {"gameserver", {"--port", "80x"}, "--port takes a number from 0 to 65535, not '80x'"},
      {"gameserver", {"--port"}, "--port needs a value"},
      {"gameserver", {"--queue", "many"}, "--queue takes a count from 0 to 100000, not 'many'"},
      {"gameserver", {"--login-port", "70000"}, "--login-port takes a number from 0 to 65535, not '70000'"},
      {"gameserver", {"--drop-after", "x"}, "--drop-after takes a count from 0 to 1000000, not 'x'"},
      {"gameserver", {"--token-lifetime", "-1"}, "--token-lifetime takes seconds from 0 to 315360000, not '-1'"},
      {"gameserver", {"--register", "sometimes"}, "--register takes always, by-mode or never, not 'sometimes'"},
      {"gameserver", {"--login-error", "NOPE"},
       "--login-error takes one of SUCCESS, PARAM_ERROR, PASSWORD_ERROR, FIRSTCREATE_ERROR, NUMLIMIT_ERROR, "
       "UNKNOWN_ERROR (or its number), not 'NOPE'"},
      {"gameserver", {"--token-error", "9"},
       "--token-error takes one of SUCCESS, PARAM_ERROR, VERIFY_ERROR, LOAD_ERROR, UNKNOWN_ERROR (or its number), "
       "not '9'"},
      {"gameserver", {"--enter-error"}, "--enter-error needs a value"},
      {"gameserver", {"--logout-reason", "LOGOUT_NOW"},
       "--logout-reason takes one of LOGOUT_ACTIVE, LOGOUT_KICKOUT, LOGOUT_REPLACE, LOGOUT_CLOSE, LOGOUT_UNKNOWN "
       "(or its number), not 'LOGOUT_NOW'"},
      {"gameserver", {"--accounts", missing}, "cannot read the account file " + missing},
      {"gameserver", {"--accounts", tmp.str("broken.json")},
       "the account file " + tmp.str("broken.json") + " is unusable: not JSON"},
      {"gameserver", {"--accounts", tmp.str("list.json")},
       "the account file " + tmp.str("list.json") + " is unusable: not a JSON object of account names to passwords"},
      {"gameserver", {"--token-secret-file", missing}, "cannot read the token secret file " + missing},
      {"gameserver", {"--token-secret-file", tmp.str("empty.txt")},
       "the token secret file " + tmp.str("empty.txt") + " holds no secret on its first line"},
      {"gameserver", {"--verbose"}, "unknown argument '--verbose'"},
      {"gameserver", {"extra"}, "unknown argument 'extra'"},
      {"fileserver", {}, "no folder to serve given"},
      {"fileserver", {missing}, "no such folder: " + missing},
      {"fileserver", {root, "http"}, "the port takes a number from 0 to 65535, not 'http'"},
      {"fileserver", {root, "--port", "70000"}, "the port takes a number from 0 to 65535, not '70000'"},
      {"fileserver", {"--port", "-5", root}, "the port takes a number from 0 to 65535, not '-5'"},
      {"fileserver", {root, "--port"}, "--port needs a value"},
      {"fileserver", {"--verbose", root}, "unknown argument '--verbose'"},
      {"fileserver", {root, "8080", "9090"}, "unexpected argument '9090'"},
  };
  for (const BadArgs& c : cases) {
    std::vector<std::string> argv{std::string(c.exe) == "gameserver" ? kGameServer : kFileServer};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string shown = c.exe;
    for (const auto& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    Process p(argv);
    ASSERT_TRUE(p.started());
    EXPECT_TRUE(p.RestOfOutput().empty());  // nothing listens, nothing is announced
    EXPECT_EQ(p.Wait(), 2);
    const std::string err = p.Errors();
    // One line naming the problem and pointing to --help, not the whole usage.
    EXPECT_EQ(err, std::string(c.exe) + ": " + c.message + "; " + c.exe + " --help lists the options\n");
  }
}

TEST(ServerCommandLine, HelpPrintsTheUsageAndSucceeds) {
  for (const std::string& exe : {kGameServer, kFileServer}) {
    const std::string name = exe.substr(exe.rfind('/') + 1);
    SCOPED_TRACE(name);
    Process p({exe, "--help"});
    const std::vector<std::string> out = p.RestOfOutput();
    EXPECT_EQ(p.Wait(), 0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].rfind("usage: " + name + " ", 0), 0u) << out[0];
    bool mentionsQuiet = false;
    for (const auto& l : out) mentionsQuiet = mentionsQuiet || l.find("--quiet") != std::string::npos;
    EXPECT_TRUE(mentionsQuiet);
    EXPECT_TRUE(p.Errors().empty());
  }
}

// The port announced on the first line of "listening on 127.0.0.1:PORT".
int AnnouncedPort(const std::string& line) {
  const std::string prefix = "listening on 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) return -1;
  return std::stoi(line.substr(prefix.size()));
}

TEST(FileServerExecutable, AnnouncesTheRealPortAndLogsEachRequest) {
  test_support::TempDir tmp{"zq_fileserver_"};
  tmp.Write("g1/hello.txt", "hello");
  Process server({kFileServer, "--port", "0", tmp.str()});
  const std::string first = server.Line();
  const int port = AnnouncedPort(first);
  ASSERT_GT(port, 0) << first;  // the OS's choice, not the 0 asked for
  EXPECT_EQ(server.Line(), "fileserver: serving " + tmp.str() + " at http://127.0.0.1:" + std::to_string(port) + "/");

  httplib::Client client("127.0.0.1", port);
  auto hello = client.Get("/g1/hello.txt");
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->status, 200);
  EXPECT_EQ(hello->body, "hello");
  EXPECT_EQ(server.Line(), "GET /g1/hello.txt 200");
  auto missing = client.Get("/g1/missing.txt");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(server.Line(), "GET /g1/missing.txt 404");
  // A decoded line break in the path stays inside its one log line.
  auto forged = client.Get("/g1/x%0AGET%20/g1/hello.txt%20200");
  ASSERT_TRUE(forged);
  EXPECT_EQ(forged->status, 404);
  EXPECT_EQ(server.Line(), "GET /g1/x?GET /g1/hello.txt 200 404");

  EXPECT_EQ(server.Stop(SIGTERM), 0);
  EXPECT_TRUE(server.RestOfOutput().empty());
}

TEST(FileServerExecutable, QuietServesWithoutLoggingRequests) {
  test_support::TempDir tmp{"zq_fileserver_"};
  tmp.Write("a.txt", "a");
  // The older form: the folder, then the port.
  Process server({kFileServer, "--quiet", tmp.str(), "0"});
  const int port = AnnouncedPort(server.Line());
  ASSERT_GT(port, 0);
  server.Line();  // the folder served
  httplib::Client client("127.0.0.1", port);
  auto a = client.Get("/a.txt");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->body, "a");
  EXPECT_EQ(server.Stop(SIGINT), 0);
  EXPECT_TRUE(server.RestOfOutput().empty());
}

// A port in use, by another file server or any other program: one line
// with the reason, status 1.
TEST(FileServerExecutable, APortInUseIsOneLineWithItsReason) {
  test_support::TempDir tmp{"zq_fileserver_"};
  Process first({kFileServer, "--quiet", "--port", "0", tmp.str()});
  const int port = AnnouncedPort(first.Line());
  ASSERT_GT(port, 0);
  Process second({kFileServer, "--quiet", "--port", std::to_string(port), tmp.str()});
  EXPECT_TRUE(second.RestOfOutput().empty());
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_EQ(second.Errors(),
            "fileserver: cannot listen on 127.0.0.1:" + std::to_string(port) + ": Address already in use\n");
  EXPECT_EQ(first.Stop(SIGTERM), 0);
}

// The one socket-option hook of the HTTP servers: address reuse, and no
// port sharing (with which a second server on a port in use would take half
// its requests instead of being refused, as the tests above show it is).
TEST(ListenSocket, ReusesTheAddressButSharesNoPort) {
  const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  devtools::ReuseAddressOnly(sock);
  int reuseAddress = 0, reusePort = 1;
  socklen_t len = sizeof reuseAddress;
  ASSERT_EQ(::getsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &reuseAddress, &len), 0);
  len = sizeof reusePort;
  ASSERT_EQ(::getsockopt(sock, SOL_SOCKET, SO_REUSEPORT, &reusePort, &len), 0);
  ::close(sock);
  EXPECT_NE(reuseAddress, 0);
  EXPECT_EQ(reusePort, 0);
}

TEST(GameServerExecutable, QuietLogsNoPacketsAndStopsOnSigint) {
  Process server({kGameServer, "--quiet", "--port", "0", "--net-config",
                  std::string(ZQ_SOURCE_DIR) + "/data/Resources/NetConfig.json"});
  ASSERT_GT(AnnouncedPort(server.Line()), 0);  // the game port
  ASSERT_GT(AnnouncedPort(server.Line()), 0);  // the login port
  EXPECT_EQ(server.Stop(SIGINT), 0);
  EXPECT_TRUE(server.RestOfOutput().empty());
}

}  // namespace
