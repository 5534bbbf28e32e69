#pragma once
// Command-line pieces shared by the development servers.
#include <csignal>
#include <optional>
#include <string>
#include <string_view>

namespace devtools {

// A span given on the command line: decimal seconds (digits and at most one
// point), 0 to hi.
bool ParseSeconds(std::string_view text, double hi, double& seconds);
// A port given on the command line: decimal digits only, 0 to 65535 (0 lets
// the OS pick one).
bool ParsePort(std::string_view text, int& port);
// A count given on the command line: decimal digits only, lo to hi.
bool ParseCount(std::string_view text, int lo, int hi, int& value);

// A file the servers ship with (a path such as "data/Resources/NetConfig.json"),
// looked for beside the running executable and then in each folder above it
// (a build inside the source tree, or an installed copy beside its data),
// and last under the source folder this build was configured from (a build
// folder anywhere else), whatever the working folder; none when no such
// file is there.
std::optional<std::string> FindShippedFile(std::string_view relative);

// SIGINT and SIGTERM, the signals that stop a server. Made before the server's
// threads start, it blocks them in this thread and so in every thread started
// after it, so that only Wait sees them.
class StopSignals {
 public:
  StopSignals();
  // Returns when one of them arrives.
  void Wait() const;

 private:
  sigset_t set_;
};

}  // namespace devtools
