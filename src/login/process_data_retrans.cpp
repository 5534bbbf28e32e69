#include "login/process_data_retrans.h"

#include "net/net.h"

namespace login {

engine::Routine ProcessDataRetrans::Start() { return RetransRoutine(shared_from_this()); }

engine::Routine ProcessDataRetrans::RetransRoutine(std::shared_ptr<ProcessDataRetrans> self) {
  (void)self;
  // What the session front could write is its business; a packet it could
  // not write stays queued for the next resend.
  (void)net::Net::Instance().RetransCmd();
  success_ = true;
  co_await engine::NextFrame{};
}

}  // namespace login
