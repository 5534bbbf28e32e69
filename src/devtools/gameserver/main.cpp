// gameserver: the development login and game server on 127.0.0.1.
// Prints "listening on 127.0.0.1:PORT (game)" as its first line and
// "listening on 127.0.0.1:PORT (login)" as its second (the ports it really
// listens on), logs each packet in one line unless --quiet, and serves until
// it is stopped (SIGINT or SIGTERM). Bad arguments end it with status 2.
// Without --token-secret-file it warns on standard error that its tokens
// are signed with the built-in secret, which anyone with the source has.
#include <google/protobuf/descriptor.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "assets/file_util.h"
#include "devtools/cli.h"
#include "devtools/gameserver/game_server.h"
#include "engine/core/debug.h"
#include "login.pb.h"
#include "packet_id.pb.h"
#include "role.pb.h"

namespace {

// Printed whole for --help; a wrong argument gets the one line of Usage instead. The ranges and
// names told here are written again by hand in main's checks, so a change to one needs the same
// change to the other.
constexpr const char* kUsage =
    "usage: gameserver [--port N] [--login-port N] [--key HEX16] [--queue N] [options]\n"
    "  --port N               game port on 127.0.0.1, 0 to 65535 (0, the default: the OS picks one)\n"
    "  --login-port N         login port on 127.0.0.1, likewise\n"
    "  --strict-ports         the game port leaves login requests unanswered (default: answers them)\n"
    "  --net-config FILE      the session settings shared with the client (default:\n"
    "                         data/Resources/NetConfig.json, the client's own)\n"
    "  --key HEX16            session key, 16 hex digits (default: the one of --net-config)\n"
    "  --accounts FILE        accounts to start with: a JSON object of names to passwords\n"
    "  --register MODE        who may register a new name: by-mode (the default: only with\n"
    "                         MODE_LOGIN_REGISTER), always, never\n"
    "  --token-secret-file F  the tokens' signing secret: the first line of F (default: built in)\n"
    "  --token-lifetime S     seconds a token stays valid (default 86400)\n"
    "  --queue N              places ahead of a logging-in client in the login queue\n"
    "  --hold-queue           the queue place never moves (a client never leaves the queue)\n"
    "  --drop-after N[,M...]  drop the connection when the N-th packet arrives (that one is lost),\n"
    "                         and again at the M-th and each further one listed\n"
    "  --login-error CODE     answer every login with CODE (LoginRep: a name such as\n"
    "                         PASSWORD_ERROR or NUMLIMIT_ERROR, or its number)\n"
    "  --token-error CODE     answer every token login with CODE (TokenLoginRep, e.g. LOAD_ERROR)\n"
    "  --list-error CODE      answer every role list with CODE (ListRoleRep)\n"
    "  --create-error CODE    answer every role creation with CODE (CreateRoleRep)\n"
    "  --remove-error CODE    answer every role removal with CODE (RemoveRoleRep)\n"
    "  --enter-error CODE     answer every role entry with CODE (EnterRoleRep)\n"
    "  --logout-reason R      the reason of the answer to a logout request (LogoutNtf: a name such\n"
    "                         as LOGOUT_KICKOUT, or its number; default LOGOUT_ACTIVE)\n"
    "  --no-ping              leave pings unanswered\n"
    "  --no-zip               never compress frames\n"
    "  --quiet                do not log each packet\n"
    "  --help                 print this and exit\n";

// A bad command line or settings file: one line naming the problem and
// where the options are told, not the whole usage.
int Usage(const std::string& msg) {
  // The message goes in as an argument of %s, so a percent sign in text the user typed is printed
  // as it stands. Callers return the result straight from main, which makes 2 the exit status.
  std::fprintf(stderr, "gameserver: %s; gameserver --help lists the options\n", msg.c_str());
  return 2;
}

// Ties one option to the reply packet it alters and to the enum its codes are read from. Each
// reply message has an ErrorCode enum of its own, so a name that one flag takes may be refused by
// another.
struct ErrorFlag {
  const char* flag;
  std::uint16_t replyId;
  // Points at protobuf's generated descriptor, which lives as long as the program, so nothing here
  // owns or frees it.
  const google::protobuf::EnumDescriptor* codes;
};

// The table is built on the first call and stays in place until exit, so main may keep a pointer
// to one of its rows. A new row is enough for main to accept, parse and store a new option; just
// the text in kUsage has to be added by hand.
const std::vector<ErrorFlag>& ErrorFlags() {
  static const std::vector<ErrorFlag> flags = {
      {"--login-error", Packet::LOGIN_REP, Packet::LoginRep::ErrorCode_descriptor()},
      {"--token-error", Packet::TOKEN_LOGIN_REP, Packet::TokenLoginRep::ErrorCode_descriptor()},
      {"--list-error", Packet::LISTROLE_REP, Packet::ListRoleRep::ErrorCode_descriptor()},
      {"--create-error", Packet::CREATEROLE_REP, Packet::CreateRoleRep::ErrorCode_descriptor()},
      {"--remove-error", Packet::REMOVEROLE_REP, Packet::RemoveRoleRep::ErrorCode_descriptor()},
      {"--enter-error", Packet::ENTERROLE_REP, Packet::EnterRoleRep::ErrorCode_descriptor()},
  };
  return flags;
}

// A reply code (or reason) by name or number; -1 when it is none of them.
int ParseReplyCode(const google::protobuf::EnumDescriptor* codes, const std::string& text) {
  // An enum value's name cannot start with a digit, so trying names first never hides a number.
  // The name must match exactly, capitals included.
  if (const auto* v = codes->FindValueByName(text)) return v->number();
  int n = 0;
  // Being in the range 0 to 1000 is not enough: the enum must define the number too, so "7" passes
  // only where some value is numbered 7. Since callers take any negative result as a refusal, the
  // enums used here must have no negative values.
  if (devtools::ParseCount(text, 0, 1000, n) && codes->FindValueByNumber(n)) return n;
  return -1;
}

// Lists the names in the order the enum declares them, for the messages that refuse a code: values
// A and B give "A, B".
std::string CodeNames(const google::protobuf::EnumDescriptor* codes) {
  std::string names;
  for (int i = 0; i < codes->value_count(); ++i) {
    if (i) names += ", ";
    names += codes->value(i)->name();
  }
  return names;
}

}  // namespace

// Reads the whole command line before the server exists. What GameServerOptions holds is written
// there directly; the rest waits in locals for the server's setters. Status 0 follows --help or a
// stop signal, 2 a bad argument or file, 1 a failure to open the ports.
int main(int argc, char** argv) {
  devtools::GameServerOptions options;
  // A developer's server follows the client's mode; the in-process default
  // lets every name in for the session tests.
  options.registration = devtools::Registration::ByMode;
  // An int and not the enum, because ParseReplyCode may put -1 in it; it is cast back once it is
  // known to be one of the enum's values.
  int logoutReason = Packet::LogoutNtf::LOGOUT_ACTIVE;
  int queue = 0;
  std::vector<int> dropAt;
  bool holdQueue = false;
  bool answerPings = true;
  bool ownSecret = false;
  // Kept because the values alone cannot tell whether an option was given; together they decide
  // after the loop whether the settings file is read.
  bool keyGiven = false, netConfigGiven = false;
  // Held apart from options.zipEnabled, which the settings file overwrites after the loop. Writing
  // to the option directly would lose --no-zip whenever that file is read.
  bool noZip = false;
  std::string netConfigPath = "data/Resources/NetConfig.json";
  std::vector<std::pair<std::string, std::string>> accounts;
  std::vector<std::pair<std::uint16_t, int>> replyCodes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const ErrorFlag* errorFlag = nullptr;
    // Stays null for an argument that is not in the table, so the pointer serves both as the test
    // for an error flag and as the way to its row.
    for (const auto& f : ErrorFlags())
      if (a == f.flag) errorFlag = &f;
    // Lists the options that use up the next argument. The branches below read argv[++i] without a
    // check of their own, so an option with a value must be named here too; otherwise, given last,
    // it would build a string from the null pointer that ends argv.
    const bool takesValue = a == "--port" || a == "--login-port" || a == "--key" || a == "--net-config" ||
                            a == "--queue" ||
                            a == "--accounts" || a == "--register" || a == "--token-secret-file" ||
                            a == "--token-lifetime" || a == "--drop-after" || a == "--logout-reason" || errorFlag;
    // With "gameserver --port", argc is 2 and i is 1, so 2 >= 2 refuses it. Only presence is
    // checked: in "--key --quiet" the second word is taken as the key.
    if (takesValue && i + 1 >= argc) return Usage(a + " needs a value");
    // Takes effect when the loop reaches it, so a bad argument standing before --help still ends
    // with status 2.
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--port" || a == "--login-port") {
      const std::string v = argv[++i];
      // A reference to the field chosen, so ParsePort writes straight into the options and one
      // branch serves both ports.
      int& port = a == "--port" ? options.port : options.loginPort;
      if (!devtools::ParsePort(v, port)) return Usage(a + " takes a number from 0 to 65535, not '" + v + "'");
    } else if (a == "--key") {
      auto key = net::NetConfig::ParseSessionKey(argv[++i]);
      if (!key) return Usage("--key takes 16 hex digits (8 bytes)");
      options.sessionKey = *key;
      keyGiven = true;
    } else if (a == "--net-config") {
      netConfigPath = argv[++i];
      netConfigGiven = true;
    } else if (a == "--queue") {
      const std::string v = argv[++i];
      if (!devtools::ParseCount(v, 0, 100000, queue))
        return Usage("--queue takes a count from 0 to 100000, not '" + v + "'");
    } else if (a == "--drop-after") {
      const std::string v = argv[++i];
      // A second --drop-after replaces the earlier list instead of adding to it.
      dropAt.clear();
      // Cuts the value at its commas. For "3,10" the first comma is at 1, which gives "3" and
      // moves from to 2; no comma follows, so the rest, "10", is the last piece. After a trailing
      // comma from equals the length, where substr still gives an empty piece and does not throw.
      for (std::size_t from = 0;;) {
        const std::size_t comma = v.find(',', from);
        int n = 0;
        if (!devtools::ParseCount(v.substr(from, comma == std::string::npos ? std::string::npos : comma - from), 0,
                                  1000000, n))
          return Usage("--drop-after takes a count from 0 to 1000000, not '" + v + "'");
        dropAt.push_back(n);
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
    } else if (a == "--token-lifetime") {
      const std::string v = argv[++i];
      int seconds = 0;
      // The upper limit is 3650 days of 86400 seconds and fits in an int.
      if (!devtools::ParseCount(v, 0, 315360000, seconds))
        return Usage("--token-lifetime takes seconds from 0 to 315360000, not '" + v + "'");
      options.tokenLifetime = std::chrono::seconds(seconds);
    } else if (a == "--register") {
      const std::string v = argv[++i];
      if (v == "always")
        options.registration = devtools::Registration::Always;
      else if (v == "by-mode")
        options.registration = devtools::Registration::ByMode;
      else if (v == "never")
        options.registration = devtools::Registration::Never;
      else
        return Usage("--register takes always, by-mode or never, not '" + v + "'");
    } else if (a == "--accounts") {
      const std::string path = argv[++i];
      const auto text = assets::ReadFileBytes(path);
      if (!text) return Usage("cannot read the account file " + path);
      std::string error;
      auto parsed = devtools::ParseAccounts(*text, &error);
      if (!parsed) return Usage("the account file " + path + " is unusable: " + error);
      // Repeated --accounts options add up, and the accounts reach the server in the order the
      // files were named.
      accounts.insert(accounts.end(), parsed->begin(), parsed->end());
    } else if (a == "--token-secret-file") {
      // Read from a file so that the secret shows in no process list; it
      // is never printed, not even when it is refused.
      const std::string path = argv[++i];
      const auto text = assets::ReadFileBytes(path);
      if (!text) return Usage("cannot read the token secret file " + path);
      // Keeps what stands before the first line break of either kind: "abc\r\nnote" gives "abc".
      // Without a line break find_first_of gives npos and the whole file is taken. Spaces are not
      // trimmed, so one at the end of the line belongs to the secret.
      std::string secret = text->substr(0, text->find_first_of("\r\n"));
      if (secret.empty()) return Usage("the token secret file " + path + " holds no secret on its first line");
      options.tokenSecret = std::move(secret);
      ownSecret = true;
    } else if (errorFlag) {
      const std::string v = argv[++i];
      // The row's own enum decides what is accepted, and the same row names the choices when the
      // value is refused.
      const int code = ParseReplyCode(errorFlag->codes, v);
      if (code < 0)
        return Usage(a + " takes one of " + CodeNames(errorFlag->codes) + " (or its number), not '" + v + "'");
      // Appended even if the same flag came before; SetReplyErrorCode is later called once for
      // each entry, in command-line order.
      replyCodes.emplace_back(errorFlag->replyId, code);
    } else if (a == "--logout-reason") {
      const std::string v = argv[++i];
      logoutReason = ParseReplyCode(Packet::LogoutNtf::Reason_descriptor(), v);
      if (logoutReason < 0)
        return Usage("--logout-reason takes one of " + CodeNames(Packet::LogoutNtf::Reason_descriptor()) +
                     " (or its number), not '" + v + "'");
    } else if (a == "--hold-queue") {
      holdQueue = true;
    } else if (a == "--strict-ports") {
      options.strictPorts = true;
    } else if (a == "--no-ping") {
      answerPings = false;
    } else if (a == "--no-zip") {
      noZip = true;
    } else if (a == "--quiet") {
      options.logPackets = false;
    } else {
      return Usage("unknown argument '" + a + "'");
    }
  }

  // The session settings the clients have: the key given on the command
  // line wins over the file's, which is then needed only when named.
  if (netConfigGiven || !keyGiven) {
    std::string why;
    const auto cfg = net::NetConfig::FromFile(netConfigPath, &why);
    if (!cfg) return Usage(why + " (give the settings with --net-config FILE, or the key with --key HEX16)");
    if (!keyGiven) options.sessionKey = cfg->sessionKey;
    options.zipEnabled = cfg->zipEnabled;
  }
  // Has to follow the block above, which may just have set zipEnabled from the file.
  if (noZip) options.zipEnabled = false;
  options.closeUnreadable = true;

  if (!ownSecret)
    std::fputs(
        "gameserver: warning: no --token-secret-file given: tokens are signed with the built-in secret, which "
        "anyone with the source can sign tokens with; give a secret of your own to a server others can reach\n",
        stderr);

  const devtools::StopSignals signals;  // before the server's threads start

  // The server's own log, one line a packet or event as it has always read
  // ("[GameServer] recv id=3 ..."): the level only on warnings and errors,
  // no layer (every line is the server's).
  engine::Debug::SetSink([](engine::LogType type, std::string_view line) {
    std::FILE* out = type == engine::LogType::Log ? stdout : stderr;
    const char* level =
        type == engine::LogType::Log ? "" : (type == engine::LogType::Warning ? "[Warning] " : "[Error] ");
    // A string_view need not end in a null character, so the length is passed as the precision,
    // which printf expects as an int.
    std::fprintf(out, "%s%.*s\n", level, static_cast<int>(line.size()), line.data());
    // Output to a pipe or file is otherwise held back in blocks, and a program following the log
    // would see its lines late.
    std::fflush(out);
  });

  devtools::GameServer server(options);
  // All setters run before Start, so the first client to connect already meets the full set-up.
  server.SetQueueLength(queue);
  server.HoldQueue(holdQueue);
  server.DropAtPackets(dropAt);
  server.SetAnswerPings(answerPings);
  server.SetLogoutReason(static_cast<Packet::LogoutNtf::Reason>(logoutReason));
  for (const auto& [name, password] : accounts) server.AddAccount(name, password);
  for (const auto& [id, code] : replyCodes) server.SetReplyErrorCode(id, code);
  std::string error;
  if (!server.Start(&error)) {
    // These are the ports asked for, so a 0 here means that the OS was to pick one.
    std::fprintf(stderr, "gameserver: cannot listen on 127.0.0.1:%d and 127.0.0.1:%d: %s\n", options.port,
                 options.loginPort, error.c_str());
    return 1;
  }
  // Asks the server and not the options: when port 0 was requested, the real number is known only
  // after Start.
  std::printf("listening on 127.0.0.1:%d (game)\n", server.gamePort());
  std::printf("listening on 127.0.0.1:%d (login)\n", server.loginPort());
  // A script that waits on a pipe for these two lines to learn the ports would otherwise see
  // nothing until the buffer filled.
  std::fflush(stdout);

  // The main thread stays here while the server works; Stop runs once a stop signal has come.
  signals.Wait();
  server.Stop();
  return 0;
}
