#pragma once
// The game-entry step: after the game server accepted the token, wait for
// the server to make the game ready (waiting overlay up), show the login
// queue window while the server reports a queue position (its text
// refreshed at most once a second, the position asked for at most every two
// seconds), then ask the role controller for the role list. The login
// manager owns the step and drives it with Wait, Queue, Ready and Close.
#include <cstdint>
#include <memory>

#include "engine/core/routine.h"

namespace engine {
class GameObject;
}

namespace login {

class ProcessGameEnter : public std::enable_shared_from_this<ProcessGameEnter> {
 public:
  static constexpr std::uint16_t kQueueInfoReqId = 21;
  static constexpr std::uint64_t QueueReqIntervalMs = 2000;
  static constexpr std::uint64_t QueueTextIntervalMs = 1000;
  // The waiting phase gives up after this long without a ready or queue notice.
  static constexpr std::uint64_t WaitTimeoutMs = 30000;
  static constexpr int kQueueTextId = 39;  // HINT text, the position as {0}

  enum class GameEnterState : std::int32_t { NONE = 0, WAIT = 1, QUEUE = 2, READY = 3, CANCEL = 4 };

  // NONE becomes WAIT.
  void Wait();
  // Keeps the position; NONE or WAIT becomes QUEUE.
  void Queue(std::int32_t waitnum);
  // Every state but CANCEL becomes READY.
  void Ready();
  // Every state becomes CANCEL.
  void Close();
  // The step's routine, not started (the caller starts it; it keeps the step alive).
  engine::Routine Start();

  GameEnterState enterState() const { return enterState_; }
  std::int32_t waitNum() const { return waitNum_; }
  std::uint64_t lastQueueReqTick() const { return lastQueueReqTick_; }
  std::uint64_t lastQueueTextTick() const { return lastQueueTextTick_; }
  // Whether the waiting phase ended by its time-out.
  bool timedOut() const { return timedOut_; }

 private:
  engine::Routine GameEnterRoutine(std::shared_ptr<ProcessGameEnter> self);
  engine::Routine EnterWaitRoutine();
  engine::Routine LoginQueueRoutine();
  void SendQueueInfoReq();
  void OnQueueWindowButton(engine::GameObject* button);

  std::uint64_t lastQueueReqTick_ = 0;
  std::uint64_t lastQueueTextTick_ = 0;
  std::int32_t waitNum_ = 0;
  GameEnterState enterState_ = GameEnterState::NONE;
  bool timedOut_ = false;
};

}  // namespace login
