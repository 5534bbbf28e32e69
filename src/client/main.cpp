// The client executable: parses the command line, applies it to the engine,
// wires the layers, boots and runs the frame loop. The exit code is the
// engine's (0 after a clean quit or the last of --frames); 128 plus the
// signal's number when SIGINT or SIGTERM ended it (130, 143: an interrupted
// run, after the same clean quit); 2 for a bad command line or an unreadable
// --lua file; 1 when the folders cannot be used, a --lua probe or a
// coroutine it started failed or the probe never ran, the --play demo
// failed or ran out of frames before its end, the --audio-wav file could not
// be written to the run's end, a --captures capture could not be written, or
// in a --play or --lua run a script caused an error line.
#include <malloc.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "client/options.h"
#include "client/probe.h"
#include "client/quit_signals.h"
#include "client/screen_capture.h"
#include "client/wiring.h"
#include "engine/audio/audio_device.h"
#include "engine/core/engine.h"
#include "lua/script_faults.h"
#include "util/http.h"

int main(int argc, char** argv) {
  // A buffer of a megabyte or more (a capture's read-back, a picture's
  // pixels, the driver's textures) is mapped for itself and goes back to the
  // system when freed. glibc otherwise raises this threshold to the size of
  // the first such buffer freed and serves the later ones from the heap,
  // where freed room stays resident: the played demo's peak then depends on
  // how the captures' buffers happened to fall (4 MiB apart from run to run).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // Before anything uses OpenSSL: a transfer's thread still in a TLS
  // exchange when the client ends must not meet a library torn down at exit.
  util::KeepTlsLibraryToTheEnd();
  std::vector<std::string> args(argv + 1, argv + argc);
  client::ParseResult parsed = client::ParseOptions(args);
  if (parsed.help) {
    std::fputs(parsed.message.c_str(), stdout);
    return 0;
  }
  if (!parsed.options) {
    // One line naming what is wrong and where the options are told.
    std::fprintf(stderr, "%s; client --help lists the options\n", parsed.message.c_str());
    return 2;
  }
  const client::Options& o = *parsed.options;
  // A probe's print() and the log lines reach a pipe line by line.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  client::ProbeScript probe;
  std::string error;
  if (!o.lua_probe.empty() && !client::ReadProbe(o.lua_probe, probe, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }

  client::BootSettings settings;
  settings.dataDir = o.data_dir;
  settings.persistentDir = o.persistent_dir;
  settings.screenWidth = o.screen_width;
  settings.screenHeight = o.screen_height;
  settings.device = o.device;
  settings.gameArgs = o.passthrough;
  settings.bundleDir = o.bundle_dir;
  settings.fileServerUrl = o.file_server;
  settings.resourceUpdate = !o.offline;
  settings.exitAtLogin = o.exit_at_login;
  settings.acceptPatch = o.accept_patch;
  settings.play = o.play;
  settings.capturesDir = o.captures_dir;
  settings.realTime = o.dt <= 0.0;
  settings.audioWav = o.audio_wav;
  settings.publisherUrl = o.publisher_url;
  settings.publisherCertificate = o.publisher_ca;
  settings.sdkScenario = o.sdk_scenario;
  settings.fontFile = o.font_file;
  if (!client::ApplySettings(settings, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  client::WireLayers();
  client::StartDevices();
  if (!o.lua_probe.empty()) client::InstallProbe(std::move(probe));
  client::InstallQuitSignals();
  client::StartGame();
  const int frames = o.frames > 0x7fffffffL ? 0x7fffffff : static_cast<int>(o.frames);
  int code = o.lua_probe.empty() ? engine::Engine::Get().Run(frames, static_cast<float>(o.dt))
                                 : client::RunWithProbe(frames, static_cast<float>(o.dt));
  code = client::InterruptedStatus(code);
  // A demo whose frames ran out before its end did not play through: that
  // is a failure, however far it got (a quit asked for keeps its status).
  if (o.play && !client::DemoEnded() && !engine::Engine::Get().quitRequested()) {
    std::fprintf(stderr, "client: the demo did not reach its end before its frames ran out; it stood at %s\n",
                 client::DemoStage().c_str());
    code = 1;
  }
  // A capture the demo asked for is not dropped at the end while it waits
  // for pictures; one that could not be written (its error line was logged
  // then) is missing from the run's captures.
  client::ScreenCapture::WriteWaiting();
  const int lostCaptures = client::ScreenCapture::failures();
  client::Shutdown();
  if (lostCaptures > 0 && code == 0) code = 1;
  // The sound file that a write failed on (its error line was logged then)
  // holds only part of the run.
  if (!o.audio_wav.empty() && engine::AudioDevice::IsOpen() && !engine::AudioDevice::Get().wavFailure().empty() &&
      code == 0)
    code = 1;
  // A played demo or a probe's run whose scripts caused an error line (one
  // they raised or logged, or one the client logged for a call of theirs)
  // did not go well, however far it got: the last line names the first.
  if ((o.play || !o.lua_probe.empty()) && lua::ScriptFaults::Count() > 0) {
    std::fprintf(stderr, "client: the first script error (of %zu): %s\n", lua::ScriptFaults::Count(),
                 lua::ScriptFaults::First().c_str());
    if (code == 0) code = 1;
  }
  return code;
}
