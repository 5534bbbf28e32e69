#pragma once
// An HTTP HEAD request run on a worker thread, awaited by an engine routine
// that checks once per frame whether it has finished.
#include <atomic>
#include <memory>
#include <string>

#include "engine/core/routine.h"

namespace launch {

struct HeadResult {
  std::atomic<bool> done{false};
  bool transferOk = false;  // the request reached the server and was answered
  long responseCode = 0;    // the status received, 0 when none was
  std::string error;        // the transport error text when !transferOk
};

// Starts the request; the result fills in from the worker thread. Only the
// web schemes are followed: any other address ends as a transport error.
// The time-out keeps a request that never finishes from holding its caller
// for ever.
std::shared_ptr<HeadResult> StartHeadRequest(const std::string& url, long timeoutSeconds = 10);

}  // namespace launch
