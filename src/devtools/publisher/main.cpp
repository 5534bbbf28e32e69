// publisher: the development publisher server (account and store API) over
// HTTPS on 127.0.0.1. Prints "listening on 127.0.0.1:PORT (publisher)" as
// its first line and "certificate FILE" (the certificate a client trusts)
// as its second, then its log (a line per request and per event) unless
// --quiet, and serves until it is stopped (SIGINT or SIGTERM). Bad
// arguments end it with status 2.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "assets/file_util.h"
#include "devtools/cli.h"
#include "devtools/publisher/publisher_server.h"

namespace {

constexpr const char* kUsage =
    "usage: publisher [--port N] [--app-config FILE] [options]\n"
    "  --port N             port on 127.0.0.1, 0 to 65535 (0, the default: the OS picks one)\n"
    "  --app-config FILE    the application's id and signing key, shared with the client\n"
    "                       (default: the demo's data/Resources/PublisherConfig.json, looked\n"
    "                       for from this program's folder upwards, then in the source folder\n"
    "                       the build was configured from; its \"AppId\" and \"AppKey\")\n"
    "  --cert FILE --key FILE  the server's certificate and key (default: made at start)\n"
    "  --email-code CODE    the code of every verification mail (default: a fresh one each)\n"
    "  --accounts FILE      accounts to start with: a JSON object of names to passwords\n"
    "  --refuse PATH[:N]    the endpoint PATH (e.g. /user/signin) refuses its next N requests\n"
    "                       (default: all of them), in the endpoint's own refusal form\n"
    "  --fail PATH[:N]      the endpoint answers status 500 with no body\n"
    "  --stall PATH[:N]     the endpoint holds each request (see --stall-seconds), then 504\n"
    "  --endless PATH[:N]   the endpoint answers 200 with a body that never ends\n"
    "  --lose PATH[:N]      the endpoint does its work, then its reply is lost (a body that never\n"
    "                       ends comes in its place)\n"
    "  --stall-seconds S    how long a stalled request is held (default 60)\n"
    "  --refuse-handshakes N  the first N TLS handshakes fail, before any request is read\n"
    "  --delay S            answer every request S seconds late (0 to 600; a slow server)\n"
    "  --quiet              do not print the log\n"
    "  --help               print this and exit\n";

// A bad command line or settings file: one line naming the problem and
// where the options are told, not the whole usage.
int Usage(const std::string& msg) {
  std::fprintf(stderr, "publisher: %s; publisher --help lists the options\n", msg.c_str());
  return 2;
}

// One misbehaviour option as parsed, kept until the server exists and SetRule can take it.
struct RuleArg {
  std::string path;
  devtools::Misbehaviour how;
  // The number of requests the rule applies to, or -1 when the option gave none.
  int times;
};

// Splits PATH[:N] at the last colon: "/user/signin:3" gives the path "/user/signin" and 3. Without
// a colon, substr up to npos takes the whole text. The fields of out are written even when the
// result is false, so a caller must drop them then.
bool ParseRule(const std::string& text, devtools::Misbehaviour how, RuleArg& out) {
  const std::size_t colon = text.rfind(':');
  out.how = how;
  out.times = -1;
  out.path = text.substr(0, colon);
  // The count is parsed only if there is a colon, so times otherwise keeps its -1. Counts start at
  // 1, which refuses "/user/signin:0".
  if (colon != std::string::npos && !devtools::ParseCount(text.substr(colon + 1), 1, 1000000, out.times))
    return false;
  // The test for an empty path, as left by ":3", comes before the look at its first character.
  return !out.path.empty() && out.path[0] == '/';
}

}  // namespace

// Gathers options, rules and accounts, then reads the application file, and builds the server only
// when all of them are usable. Arguments and files that are refused give status 2, a failed start
// gives 1.
int main(int argc, char** argv) {
  devtools::PublisherOptions options;
  // Set ahead of the loop so that --quiet can switch it off again.
  options.printLog = true;
  constexpr const char* kShippedConfig = "data/Resources/PublisherConfig.json";
  std::string appConfig;
  std::vector<RuleArg> rules;
  std::vector<std::pair<std::string, std::string>> accounts;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Every option whose branch below moves on to argv[++i] has to be in this list, since the
    // check after it is what keeps that step inside the arguments.
    const bool takesValue = a == "--port" || a == "--app-config" || a == "--cert" || a == "--key" ||
                            a == "--email-code" || a == "--accounts" || a == "--refuse" || a == "--fail" ||
                            a == "--stall" || a == "--endless" || a == "--lose" || a == "--stall-seconds" || a == "--refuse-handshakes" ||
                            a == "--delay";
    if (takesValue && i + 1 >= argc) return Usage(a + " needs a value");
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--port") {
      const std::string v = argv[++i];
      if (!devtools::ParsePort(v, options.port)) return Usage("--port takes a number from 0 to 65535, not '" + v + "'");
    } else if (a == "--app-config") {
      appConfig = argv[++i];
    } else if (a == "--cert") {
      options.certFile = argv[++i];
    } else if (a == "--key") {
      options.keyFile = argv[++i];
    } else if (a == "--email-code") {
      options.emailCode = argv[++i];
      // An empty value, such as an unset shell variable in quotes leaves, is refused here and not
      // passed on as a code.
      if (options.emailCode.empty()) return Usage("--email-code needs a code");
    } else if (a == "--accounts") {
      const std::string path = argv[++i];
      const auto text = assets::ReadFileBytes(path);
      // The false turns exceptions off, so broken JSON gives a discarded value, and an unreadable
      // file gives a null one. Neither is an object, so both end in the same message below.
      const auto j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
      if (!j.is_object()) return Usage("the account file " + path + " is not a JSON object");
      // The names come in sorted order, not in the file's order, because the JSON object keeps its
      // keys sorted.
      for (const auto& [name, pw] : j.items()) {
        if (!pw.is_string()) return Usage("the account file " + path + " gives " + name + " no password text");
        accounts.emplace_back(name, pw.get<std::string>());
      }
    } else if (a == "--refuse" || a == "--fail" || a == "--stall" || a == "--endless" || a == "--lose") {
      const std::string v = argv[++i];
      RuleArg r;
      // The last arm stands for --endless without testing for it. A new misbehaviour option needs
      // its own arm as well as a place in the condition above, or it would be taken for Endless.
      const auto how = a == "--refuse"  ? devtools::Misbehaviour::Refuse
                       : a == "--fail"  ? devtools::Misbehaviour::Fail
                       : a == "--stall" ? devtools::Misbehaviour::Stall
                       : a == "--lose"  ? devtools::Misbehaviour::Lose
                                        : devtools::Misbehaviour::Endless;
      if (!ParseRule(v, how, r)) return Usage(a + " takes PATH or PATH:N (N from 1), not '" + v + "'");
      // Rules add up, also for the same path, and are handed to SetRule in command-line order.
      rules.push_back(r);
    } else if (a == "--stall-seconds") {
      const std::string v = argv[++i];
      int s = 0;
      if (!devtools::ParseCount(v, 1, 86400, s)) return Usage("--stall-seconds takes 1 to 86400, not '" + v + "'");
      options.stallSeconds = s;
    } else if (a == "--refuse-handshakes") {
      const std::string v = argv[++i];
      if (!devtools::ParseCount(v, 0, 1000000, options.refuseHandshakes))
        return Usage("--refuse-handshakes takes 0 to 1000000, not '" + v + "'");
    } else if (a == "--delay") {
      const std::string v = argv[++i];
      if (!devtools::ParseSeconds(v, 600, options.answerDelaySeconds))
        return Usage("--delay takes seconds from 0 to 600, not '" + v + "'");
    } else if (a == "--quiet") {
      options.printLog = false;
    } else {
      return Usage("unknown argument '" + a + "'");
    }
  }
  // True when exactly one of the two was given. With neither, both are empty and the check passes,
  // leaving the server to make its own pair.
  if (options.certFile.empty() != options.keyFile.empty()) return Usage("give --cert and --key together");

  // The application's id and signing key, read from a file so that the key
  // shows in no process list; the key is never printed.
  if (appConfig.empty()) {
    const auto shipped = devtools::FindShippedFile(kShippedConfig);
    if (!shipped) return Usage(std::string("no --app-config given, and the demo's ") + kShippedConfig +
                               " is missing from this program's folder, those above it and the source folder");
    appConfig = *shipped;
  }
  std::error_code ec;
  // With the error code passed in, exists does not throw; a path that cannot be examined is
  // reported as missing.
  if (!std::filesystem::exists(appConfig, ec)) return Usage("the application file " + appConfig + " is missing");
  const auto text = assets::ReadFileBytes(appConfig);
  if (!text) return Usage("the application file " + appConfig + " cannot be read");
  const auto cfg = nlohmann::json::parse(*text, nullptr, false);
  // The order matters: on a const JSON object, operator[] with an absent key is undefined, so
  // contains must come first, and is_string must pass before get reads the text. An empty AppKey
  // is refused, while an empty AppId is let through.
  if (!cfg.is_object() || !cfg.contains("AppId") || !cfg["AppId"].is_string() || !cfg.contains("AppKey") ||
      !cfg["AppKey"].is_string() || cfg["AppKey"].get<std::string>().empty())
    return Usage("the application file " + appConfig + " gives no \"AppId\" and \"AppKey\" texts");
  options.appId = cfg["AppId"].get<std::string>();
  options.appKey = cfg["AppKey"].get<std::string>();

  const devtools::StopSignals signals;  // before the server's threads start
  devtools::PublisherServer server(options);
  // Rules and accounts are in place before Start, so even the first request meets them.
  for (const auto& r : rules) server.SetRule(r.path, r.how, r.times);
  for (const auto& [name, password] : accounts) server.AddAccount(name, password);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "publisher: %s\n", error.c_str());
    return 1;
  }
  // Read after Start, because with port 0 there is no number to print until the OS has picked one.
  std::printf("listening on 127.0.0.1:%d (publisher)\n", server.port());
  std::printf("certificate %s\n", server.CertificateFile().c_str());
  // Sends both lines out at once, for a program that reads the port and the certificate's path
  // through a pipe.
  std::fflush(stdout);
  // Holds the main thread until a stop signal comes, and only then is the server shut down.
  signals.Wait();
  server.Stop();
  return 0;
}
