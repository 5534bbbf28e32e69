#pragma once
// The client executable run as a probe's check from outside runs it:
// offline, on the shipped data, in a persistent folder of the test's own,
// with fixed frames of a sixtieth of a second, and the caller's further
// options (the frames to run, the probe script, ...). It runs in the test's
// temporary folder, so that a file a probe writes by a relative name (the
// screen switch's capture) stays out of the tree the test is started in.
// What it printed, its error output and its exit status.
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace test_support {

struct OfflineRun {
  int code = -1;
  std::vector<std::string> out;
  std::string err;
};

inline OfflineRun RunOffline(const TempDir& tmp, const std::vector<std::string>& options) {
  std::vector<std::string> args = {std::string(ZQ_BINARY_DIR) + "/src/client/client",
                                   "--offline",
                                   "--data",
                                   std::string(ZQ_SOURCE_DIR) + "/data",
                                   "--persistent",
                                   tmp.str("p"),
                                   "--dt",
                                   "0.016666668"};
  args.insert(args.end(), options.begin(), options.end());
  Process p(args, tmp.str());
  OfflineRun r;
  r.out = p.RestOfOutput();
  r.code = p.Wait();
  r.err = p.Errors();
  return r;
}

}  // namespace test_support
