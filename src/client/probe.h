#pragma once
// A probe script given with --lua FILE: read when the command line is
// applied, run once in the game's script state right after the scripts have
// started (Game.OnInitOK), while the client goes on stepping its frames. A
// probe's error ends the client with status 1 and its traceback on standard
// error, and counts as a script's error (the run's last line names it); a
// run whose scripts never started ends with status 1 too, since the probe
// then never ran.
#include <string>

namespace client {

struct ProbeScript {
  std::string path;  // as given on the command line; names the chunk
  std::string text;
};

// Reads the file; false with a message naming it when it cannot be read.
bool ReadProbe(const std::string& path, ProbeScript& out, std::string& error);

// Runs the probe once the scripts have started (an end-of-frame check).
void InstallProbe(ProbeScript probe);
// The frame loop of a run with a probe: the frames until the scripts start
// (at most kProbeStartFrames) do not count; `frames` (-1: until quit) are
// stepped after the probe ran. Returns the exit code: the engine's, or 1
// when the probe failed or never ran (said on standard error).
int RunWithProbe(int frames, float dt);
inline constexpr int kProbeStartFrames = 36000;
void ResetProbeForTests();

}  // namespace client
