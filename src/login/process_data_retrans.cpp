/*
 * Stores RetransCmd's result, then yields one frame, so Success() is settled by the time the
 * routine ends.
 */
#include "login/process_data_retrans.h"

#include "net/net.h"

namespace login {

engine::Routine ProcessDataRetrans::Start() { return RetransRoutine(shared_from_this()); }

engine::Routine ProcessDataRetrans::RetransRoutine(std::shared_ptr<ProcessDataRetrans> self) {
  (void)self;
  success_ = net::Net::Instance().RetransCmd();
  co_await engine::NextFrame{};
}

}  // namespace login
