#pragma once
// An HTTP HEAD request run on a worker thread, awaited by an engine routine
// that checks once per frame whether it has finished.
#include <atomic>
#include <memory>
#include <string>

#include "engine/routine.h"

namespace launch {

struct HeadResult {
  std::atomic<bool> done{false};
  bool transferOk = false;  // the request reached the server
  long responseCode = 0;
  std::string error;        // the transfer error when !transferOk
};

// Starts the request; the result fills in from the worker thread.
std::shared_ptr<HeadResult> StartHeadRequest(const std::string& url, long timeoutSeconds = 10);

// Runs up to `attempts` requests (waiting 1 s of real time between failed
// transfers) and leaves the last result in `out`.
engine::Routine HeadWithRetries(std::string url, int attempts, std::shared_ptr<std::shared_ptr<HeadResult>> out);

}  // namespace launch
