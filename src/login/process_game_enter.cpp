#include "login/process_game_enter.h"

#include "config/language_service.h"
#include "engine/core/debug.h"
#include "engine/core/server_wait.h"
#include "login.pb.h"
#include "login/login_clock.h"
#include "login/login_manager.h"
#include "login/login_queue_controller.h"
#include "login/role_controller.h"
#include "net/net.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"

namespace login {

using engine::Debug;

namespace {
std::string QueueText(std::int32_t waitNum) {
  return config::LanguageService::Instance().GetFromFileWithParam(config::TextType::HINT,
                                                                  ProcessGameEnter::kQueueTextId,
                                                                  {config::Value(waitNum)});
}
}  // namespace

void ProcessGameEnter::Wait() {
  if (enterState_ == GameEnterState::NONE) enterState_ = GameEnterState::WAIT;
}

void ProcessGameEnter::Queue(std::int32_t waitnum) {
  waitNum_ = waitnum;
  if (enterState_ == GameEnterState::NONE || enterState_ == GameEnterState::WAIT) enterState_ = GameEnterState::QUEUE;
}

void ProcessGameEnter::Ready() {
  if (enterState_ != GameEnterState::CANCEL) enterState_ = GameEnterState::READY;
}

void ProcessGameEnter::Close() { enterState_ = GameEnterState::CANCEL; }

engine::Routine ProcessGameEnter::Start() { return GameEnterRoutine(shared_from_this()); }

engine::Routine ProcessGameEnter::GameEnterRoutine(std::shared_ptr<ProcessGameEnter> self) {
  (void)self;  // the routine keeps its step alive
  if (enterState_ == GameEnterState::WAIT) co_await EnterWaitRoutine();
  if (enterState_ == GameEnterState::QUEUE) co_await LoginQueueRoutine();
  if (enterState_ == GameEnterState::READY) RoleController::Instance().ListRole();
  if (timedOut_)
    if (LoginManager* m = LoginManager::Instance()) m->OnGameEnterTimedOut(this);
}

engine::Routine ProcessGameEnter::EnterWaitRoutine() {
  Debug::Log("游戏等待开始");
  ui::UI_Waiting_Panel_Manager::GetInstance().ShowUI(ui::FloatType::NETCONNECTING);
  const std::uint64_t start = LoginTick();
  const engine::ServerWait wait;
  while (enterState_ == GameEnterState::WAIT) {
    if (TickPassed(LoginTick(), start, WaitTimeoutMs)) {
      // The server never said ready nor queued: the overlay must not block forever.
      Debug::LogWarning("游戏等待超时");
      timedOut_ = true;
      enterState_ = GameEnterState::CANCEL;
      break;
    }
    co_await engine::NextFrame{};
  }
  ui::UI_Waiting_Panel_Manager::GetInstance().HideUI(ui::FloatType::NETCONNECTING);
  Debug::Log("游戏等待结束");
}

engine::Routine ProcessGameEnter::LoginQueueRoutine() {
  Debug::Log("游戏排队开始");
  std::weak_ptr<ProcessGameEnter> weak = weak_from_this();
  LoginQueueController::Instance().ShowLoginQueueUI(QueueText(waitNum_), [weak](engine::GameObject* button) {
    if (auto step = weak.lock()) step->OnQueueWindowButton(button);
  });
  const std::uint64_t opened = LoginTick();
  lastQueueReqTick_ = opened;
  lastQueueTextTick_ = opened;
  while (enterState_ == GameEnterState::QUEUE) {
    const std::uint64_t tick = LoginTick();
    if (TickPassed(tick, lastQueueTextTick_, QueueTextIntervalMs)) {
      LoginQueueController::Instance().UpdateContent(QueueText(waitNum_));
      lastQueueTextTick_ = tick;
    }
    if (TickPassed(tick, lastQueueReqTick_, QueueReqIntervalMs)) {
      SendQueueInfoReq();
      lastQueueReqTick_ = tick;
    }
    co_await engine::NextFrame{};
  }
  LoginQueueController::Instance().CloseNoticeUI();
  Debug::Log("游戏排队结束");
}

void ProcessGameEnter::SendQueueInfoReq() {
  net::Net& n = net::Net::Instance();
  // With no client, or with its connection down (a re-login under way, or
  // its retry box standing), nothing is written: a kept copy every two
  // seconds would only pile up for as long as the connection stays down and
  // all go at once behind the next re-login's resend. A request made since
  // the re-login connected is kept for that resend; once the connection is
  // back the next frame asks again.
  if (!n.tcpClient() || !n.Connected()) return;
  n.Send(kQueueInfoReqId, Packet::QueueInfoReq{}, true);
}

void ProcessGameEnter::OnQueueWindowButton(engine::GameObject*) {
  enterState_ = GameEnterState::CANCEL;
  if (LoginManager* m = LoginManager::Instance()) m->UnLogin();
}

}  // namespace login
