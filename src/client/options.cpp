/*
 * Turns the argument list into an Options value, or into a message saying why it cannot, and holds
 * the usage text. ParseOptions makes one pass from left to right: switches are set at once, text
 * values go through a table of names and fields, and numbers go through small parsers that refuse
 * trailing characters. The pass fills a local Options that reaches the result only at its end, so
 * an error or a help request leaves the result without options. Nothing here prints or exits; that
 * is left to the caller.
 */
#include "client/options.h"

#include "engine/text/font_library.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace client {
namespace {

// Accepts a decimal number only if it fills the whole string: from_chars skips no spaces and takes
// no leading plus, and an empty or overflowing input sets ec. With "12x" out already holds 12
// although the result is false, so a caller must not use out after a failure.
bool ParseLong(const std::string& s, long& out) {
  const char* b = s.data();
  const char* e = s.data() + s.size();
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e;
}

bool ParseDouble(const std::string& s, double& out) {
  // strtod on an empty string leaves end at the start, which is also the string's end, so the
  // check below would pass it as 0.
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // "0.5s" stops at the s and fails the first test; "inf", "nan" and a value too large for a
  // double are refused by isfinite.
  return end == s.c_str() + s.size() && std::isfinite(out);
}

// w and h are written only once both halves have passed. "1280x720" splits at index 4 into "1280"
// and "720"; "1280x" leaves an empty second half and "1x2x3" leaves "2x3", both of which ParseLong
// refuses.
bool ParseScreen(const std::string& s, int& w, int& h) {
  auto x = s.find_first_of("xX");
  if (x == std::string::npos) return false;
  long lw = 0, lh = 0;
  if (!ParseLong(s.substr(0, x), lw) || !ParseLong(s.substr(x + 1), lh)) return false;
  // The upper bound also keeps the casts to int below from losing anything.
  if (lw < 1 || lh < 1 || lw > 16384 || lh > 16384) return false;
  w = static_cast<int>(lw);
  h = static_cast<int>(lh);
  return true;
}

}  // namespace

// Built at run time because the font library's default path is spliced in. The exit statuses told
// here are produced by main and the probe, so a change to them there has to be repeated in this
// text.
std::string Usage() {
  return "usage: client [--data DIR] [--persistent DIR] [--bundles DIR] [--file-server URL] [--offline]\n"
         "              [--exit-at-login] [--accept-patch] [--play] [--captures DIR] [--lua FILE] [--frames N]\n"
         "              [--dt S] [--screen WxH] [--device FACTS] [--audio-wav FILE] [--publisher URL]\n"
         "              [--publisher-ca FILE] [--sdk-scenario FILE] [--font FILE]\n"
         "              [-- ARGS...]\n"
         "  --data DIR        data folder (default: data)\n"
         "  --persistent DIR  persistent data folder (default: under the user's data folder)\n"
         "  --bundles DIR     folder holding the packaged \"<platform>/\" bundles\n"
         "  --file-server URL file server of the launch (default: the client version file's)\n"
         "  --offline         no launch or resource update: boot straight to the login scene\n"
         "  --exit-at-login   quit with status 0 once the launch stands at the login scene\n"
         "  --accept-patch    answer the large-patch question yes: tap its button once it shows\n"
         "  --play            the demo's scripts play the player (log in, pick or create a role,\n"
         "                    enter the game) and the client quits with status 0 when they are done\n"
         "  --captures DIR    with --play, the screen captures the demo takes at its stages (from\n"
         "                    login.png to store.png; docs/demo.md lists them all) are written there\n"
         "                    as <name>.png\n"
         "  --lua FILE        run the script FILE once in the game's script state right after the\n"
         "                    scripts start (Game.OnInitOK), then go on (--frames counts from there);\n"
         "                    print() writes to standard output; an error in it, or in a coroutine\n"
         "                    it starts (coroutine.start), ends the client with status 1\n"
         "  with --play or --lua, every error line a script causes fails the run (status 1) and the\n"
         "  last line names the first (\"client: the first script error (of N): ...\"): an error a\n"
         "  script raises (in a handler, a callback or a coroutine too) or logs (Debug.LogError), and\n"
         "  an error line the client's own code logs for a script's call (a panel or bundle by a\n"
         "  name none has, a bound function given what it refuses)\n"
         "  --frames N        stop after N frames\n"
         "  --dt S            fixed frame step in seconds instead of real time\n"
         "  --screen WxH      screen size in pixels (default 1920x1080)\n"
         "  --device FACTS    the device's facts over this machine's: mem=MB,api=N,model=TEXT,gpu=TEXT\n"
         "  --audio-wav FILE  write the mixed sound to FILE (WAV, 48 kHz stereo), rendered on the\n"
         "                    frame clock: as long as the run's game time\n"
         "  --publisher URL   the publisher's API base address (https://host:port; default: the data\n"
         "                    folder's Resources/PublisherConfig.json); the pay callback address\n"
         "                    (ClientConfig.json's) moves to this server too\n"
         "  --publisher-ca FILE  the certificate (PEM) that the publisher's requests trust\n"
         "  --sdk-scenario FILE  play the platform SDK's callbacks of FILE (a JSON array of name, text, delay,\n"
         "                    after: the game's call it answers); the platform then answers nothing else\n"
         "  --font FILE       the default font file (default: " +
             std::string(engine::FontLibrary::kDefaultFontPath) +
             ")\n"
         "  -- ARGS           passed on to the game as its own command line\n"
         "exit status:\n"
         "  0  a clean quit: --exit-at-login at the login screen, the player's exit box, the end\n"
         "     of the --play demo; or the last of --frames; or --help\n"
         "  1  the folders or files the client starts from cannot be used (the data folder, its\n"
         "     Resources/ClientConfig.json, NetConfig.json or Fonts.json, the font, the persistent\n"
         "     folder, --device, the --audio-wav file, the publisher's settings or certificate, the\n"
         "     --sdk-scenario file); the --audio-wav file could not be written to the run's end (a\n"
         "     full disk); a --lua probe, or a coroutine it started, raised an error, or\n"
         "     the scripts never started so that it never ran; with --play, the demo gave up\n"
         "     (DemoPlay.Fail) or its frames ran out before its end, or a capture it took could not\n"
         "     be written to the --captures folder; with --play or --lua, a script\n"
         "     caused an error line (the last line names the first)\n"
         "  2  a bad command line, or a --lua file that cannot be read\n"
         "  130, 143  interrupted by SIGINT or SIGTERM (128 + the signal's number), after the same\n"
         "     clean quit (a script's error line is still named in the last line)\n";
}

namespace {

// The options whose value is kept as text, and what an empty value lacks
// (none: an empty value is taken).
struct TextOption {
  const char* name;
  // A pointer to member, so that one constant table can serve whichever Options object is being
  // filled.
  std::string Options::*field;
  const char* needs;
};
// An option added here is parsed without touching the loop below; it still needs its field in
// Options and its line in Usage.
constexpr TextOption kTextOptions[] = {
    {"--device", &Options::device, nullptr},
    {"--font", &Options::font_file, "a font file"},
    {"--audio-wav", &Options::audio_wav, "a file"},
    {"--lua", &Options::lua_probe, "a script file"},
    {"--sdk-scenario", &Options::sdk_scenario, "a file"},
    {"--publisher", &Options::publisher_url, "a value"},
    {"--publisher-ca", &Options::publisher_ca, "a value"},
    {"--bundles", &Options::bundle_dir, "a value"},
    {"--file-server", &Options::file_server, "a value"},
    {"--captures", &Options::captures_dir, "a folder"},
    {"--data", &Options::data_dir, "a folder"},
    {"--persistent", &Options::persistent_dir, "a folder"},
};

}  // namespace

// The first error ends the pass, so later arguments are not looked at. A repeated option
// overwrites the earlier value: "--frames 5 --frames 9" gives 9.
ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Tested before anything else, so what follows is kept verbatim, even a "--help" or a second
    // "--".
    if (a == "--") {
      o.passthrough.assign(args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (a == "-h" || a == "--help") {
      r.help = true;
      r.message = Usage();
      return r;
    }
    // Both "--opt value" and "--opt=value".
    std::string name = a, value;
    bool inline_value = false;
    // Only the first equals sign splits, so "--device=mem=4096,api=30" gives the name "--device"
    // and the value "mem=4096,api=30". An argument without the leading dashes stays whole and ends
    // up as an unknown option.
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inline_value = true;
    }
    // Moves i past a separate value, so it may be called only once per option and only for one
    // that takes a value. The next argument is taken whatever it looks like: "--font --play" makes
    // "--play" the font file and does not switch the demo on.
    auto need_value = [&](std::string& out) {
      if (inline_value) {
        out = value;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    // The assignment below picks its field by name and falls back to exit_at_login, so a switch
    // added to this condition needs its own branch there too.
    if (name == "--offline" || name == "--exit-at-login" || name == "--accept-patch" || name == "--play") {
      if (inline_value) {
        r.message = "client: option " + name + " takes no value";
        return r;
      }
      (name == "--offline"        ? o.offline
       : name == "--accept-patch" ? o.accept_patch
       : name == "--play"         ? o.play
                                  : o.exit_at_login) = true;
      continue;
    }
    // Stays null for the three options with parsed values and for an unknown name; the next test
    // tells these apart before a value is consumed.
    const TextOption* text = nullptr;
    for (const TextOption& t : kTextOptions)
      if (name == t.name) text = &t;
    if (text || name == "--frames" || name == "--dt" || name == "--screen") {
      if (!need_value(v)) {
        r.message = "client: option " + name + " needs a value";
        return r;
      }
    } else {
      r.message = "client: unknown option " + a;
      return r;
    }
    if (text) {
      // Reached by "--lua=" or an empty separate argument; a "--lua" that ends the line has
      // already failed above with "needs a value".
      if (v.empty() && text->needs) {
        r.message = "client: " + name + " needs " + text->needs;
        return r;
      }
      o.*(text->field) = v;
    } else if (name == "--frames") {
      // The default of -1, which runs until quit, cannot be given explicitly, while 0 is accepted.
      if (!ParseLong(v, o.frames) || o.frames < 0) {
        r.message = "client: --frames needs a whole number of frames, not '" + v + "'";
        return r;
      }
    } else if (name == "--dt") {
      // A step of 0 is how Options says real time, so it is refused as a typed value; leaving the
      // option out is the way to get it.
      if (!ParseDouble(v, o.dt) || o.dt <= 0.0 || o.dt > 10.0) {
        r.message = "client: --dt needs a frame step in seconds above 0 and at most 10, not '" + v + "'";
        return r;
      }
    } else if (name == "--screen") {
      if (!ParseScreen(v, o.screen_width, o.screen_height)) {
        r.message = "client: --screen needs WIDTHxHEIGHT, not '" + v + "'";
        return r;
      }
    }
  }
  // The only place where options is set: its presence tells the caller that the whole line was
  // accepted.
  r.options = o;
  return r;
}

}  // namespace client
