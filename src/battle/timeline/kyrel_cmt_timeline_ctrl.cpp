#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

#include "battle/kyrel_battle_engine.h"
#include "battle/upper_layers.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/math/math.h"
#include "engine/math/random.h"
#include "engine/objects/transform.h"

namespace battle {

namespace {

// The timelines whose runs hold the music down now (CtrlBgmVolume). Two
// skills may play at once: the music comes back when the last of them lets
// go, not when the first ends while another still plays.
std::vector<engine::Ref<KyrelCmtTimeLineCtrl>>& BgmHolders() {
  static std::vector<engine::Ref<KyrelCmtTimeLineCtrl>> holders = [] {
    std::vector<engine::Ref<KyrelCmtTimeLineCtrl>> h;
    h.reserve(8);
    return h;
  }();
  return holders;
}

[[maybe_unused]] const engine::ResetRegistration kBgmReset{"battle::KyrelCmtTimeLineCtrl", engine::reset_rank::kWorld,
                                                           [] { BgmHolders().clear(); }};

const char* OpName(int op) {
  static const char* const kNames[] = {"Init", "Play", "Stop", "Stop", "Show", "Show", "OnPause", "OnPause",
                                       "PreloadSync"};
  return kNames[op];
}

}  // namespace

std::int32_t KyrelCmtTimeLineCtrl::FrameOf(float seconds) {
  // The default rounding mode rounds a half to the even neighbour. A time
  // from a template past what a frame number holds (a slip of 1e8 s) is the
  // farthest frame that way, not a conversion out of range.
  const float frames = std::nearbyint(seconds * FRAME_RATE);
  if (std::isnan(frames)) return std::numeric_limits<std::int32_t>::max();
  return engine::SaturatedInt(frames);
}

core::TimelineModule* KyrelCmtTimeLineCtrl::Module() const {
  auto* gm = core::AppFacade::Instance().GetManager<core::GameManager>("GameManager");
  return gm ? dynamic_cast<core::TimelineModule*>(gm->FindGameModule("TimelineModule")) : nullptr;
}

void KyrelCmtTimeLineCtrl::Awake() {
  if (refsDirty_) ResolveTimeLines();
}

void KyrelCmtTimeLineCtrl::OnEnable() {
  if (refsDirty_) ResolveTimeLines();
  if (!UpdateAction) {
    // Made once and kept across pooled uses; it holds a handle, so a
    // controller destroyed in the middle of a tick is not stepped.
    engine::Ref<KyrelCmtTimeLineCtrl> self(this);
    UpdateAction = std::make_shared<const core::TimelineModule::UpdateFunc>([self] {
      if (KyrelCmtTimeLineCtrl* c = self.get()) c->UpdateFrame();
    });
  }
  if (registered_) return;
  if (core::TimelineModule* m = Module()) {
    m->RegisterUpdate(UpdateAction);
    registered_ = true;
  }
}

void KyrelCmtTimeLineCtrl::OnDisable() {
  if (!registered_) return;
  registered_ = false;
  if (core::TimelineModule* m = Module()) m->UnRegisterUpdate(UpdateAction);
}

KyrelCmtTimeLineCtrl::~KyrelCmtTimeLineCtrl() { Unsubscribe(); }

void KyrelCmtTimeLineCtrl::OnDestroy() {
  OnDisable();
  Unsubscribe();
  // Destroyed while playing (its pool cleared): the music it lowered comes back.
  if (bgmLowered_) RestoreBgm();
  if (!Playing) return;
  // Destroyed mid-run (its object destroyed, its pool cleared): the run ends
  // here too, and whoever waits on it (a battle's turn flow) hears it once.
  // Its own commands let go of what they hold first, as each one's own
  // OnDestroy would a moment later (it lets go once), so that a timeline the
  // callback starts finds the camera and the actors free.
  Playing = false;
  ++run_;
  // The play's use of its pool ends with it, or the pool's owner could never
  // free the pool; the object itself is going, so it is not given back.
  core::PoolCtrl::OnDestroy();
  for (std::size_t i = 0; i < TimeLines.size(); ++i) {
    KyrelCmtBase* c = TimeLines[i].get();
    if (!c || !c->IsPlaying() || !c->transform()->IsChildOf(transform())) continue;
    try {
      c->OnDestroy();
    } catch (const std::exception& e) {
      LogFailure(*c, Op::StopNow, "[KyrelCmtTimeLineCtrl.OnDestroy]", e.what());
    } catch (...) {
      LogFailure(*c, Op::StopNow, "[KyrelCmtTimeLineCtrl.OnDestroy]", "unknown error");
    }
  }
  if (std::function<void()> done = std::move(CompleteCallFunc)) {
    CompleteCallFunc = nullptr;
    done();
  }
}

void KyrelCmtTimeLineCtrl::SetTimeLineRefs(std::vector<CommandRef> refs) {
  refs_ = std::move(refs);
  // Resolved once the tree is whole (a copy is written before its children exist).
  refsDirty_ = true;
}

void KyrelCmtTimeLineCtrl::ResolveTimeLines() {
  refsDirty_ = false;
  if (refs_.empty()) return;
  TimeLines.clear();
  TimeLines.reserve(refs_.size());
  for (const CommandRef& r : refs_) {
    engine::Transform* at = r.path.empty() ? transform() : transform()->Find(r.path);
    KyrelCmtBase* found = nullptr;
    if (at) {
      int seen = 0;
      engine::GameObject* go = at->gameObject();
      for (std::size_t i = 0; i < go->componentCount() && !found; ++i)
        if (auto* c = dynamic_cast<KyrelCmtBase*>(go->GetComponentAt(i)); c && seen++ == r.index) found = c;
    }
    if (!found)
      engine::Debug::LogWarning("[KyrelCmtTimeLineCtrl]" + gameObject()->name() + ": no command at \"" + r.path +
                                "\" #" + std::to_string(r.index));
    TimeLines.emplace_back(found);
  }
}

KyrelCmtTimeLineCtrl::CommandRef KyrelCmtTimeLineCtrl::RefOf(const KyrelCmtBase* cmd) const {
  CommandRef r;
  if (!cmd || !cmd->IsAlive()) return r;
  // The path from this object down to the command's object.
  std::vector<const engine::Transform*> chain;
  for (const engine::Transform* t = cmd->transform(); t && t != transform(); t = t->parent()) chain.push_back(t);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!r.path.empty()) r.path += '/';
    r.path += (*it)->gameObject()->name();
  }
  const engine::GameObject* go = cmd->gameObject();
  int seen = 0;
  for (std::size_t i = 0; i < go->componentCount(); ++i) {
    auto* c = dynamic_cast<const KyrelCmtBase*>(go->GetComponentAt(i));
    if (!c) continue;
    if (c == cmd) break;
    ++seen;
  }
  r.index = seen;
  return r;
}

// Three lines: whose step failed, the message, and where (the command's
// operation, object, kind and the frame), in place of a stack trace.
void KyrelCmtTimeLineCtrl::LogFailure(const KyrelCmtBase& cmd, Op op, const char* where, const char* message) const {
  const engine::ComponentType* kind = engine::ComponentRegistry::Find(cmd);
  engine::Debug::LogError(std::string(where) + gameObject()->name() + " error");
  engine::Debug::LogError(message);
  engine::Debug::LogError("  at " + std::string(OpName(static_cast<int>(op))) + " of " + cmd.gameObject()->name() +
                          " (" + (kind ? kind->name : std::string("command")) + "), frame " +
                          std::to_string(CurrentFrame));
}

bool KyrelCmtTimeLineCtrl::Run(KyrelCmtBase& cmd, Op op, const char* where) {
  try {
    switch (op) {
      case Op::Init: cmd.Init(this); break;
      case Op::Play: cmd.Play(); break;
      case Op::Stop: cmd.Stop(false); break;
      case Op::StopNow: cmd.Stop(true); break;
      case Op::Show: cmd.Show(true); break;
      case Op::Hide: cmd.Show(false); break;
      case Op::Pause: cmd.OnPause(true); break;
      case Op::Resume: cmd.OnPause(false); break;
      case Op::Preload: cmd.PreloadSync(); break;
    }
    return true;
  } catch (const std::exception& e) {
    LogFailure(cmd, op, where, e.what());
  } catch (...) {
    LogFailure(cmd, op, where, "unknown error");
  }
  return false;
}

void KyrelCmtTimeLineCtrl::Initialize(engine::GameObject* owner, engine::GameObject* target, PlayTimeLineMode mode,
                                      bool hiddenStart, CameraAnimMode cameraMode) {
  // Started again while it plays: the run it replaces ends here. Its
  // playing commands are stopped before they are bound anew, or what they
  // hold (a looping sound, the camera's pose) would be held for good, as
  // binding forgets that they play.
  if (Playing)
    for (std::size_t i = 0; i < TimeLines.size(); ++i)
      if (KyrelCmtBase* c = TimeLines[i].get(); c && c->IsPlaying())
        Run(*c, Op::Stop, "[KyrelCmtTimeLineCtrl.Initialize]");
  core::PoolCtrl::Initialize(false);
  if (refsDirty_) ResolveTimeLines();
  OwnerActor = engine::Ref<engine::GameObject>(owner);
  TargetActor = engine::Ref<engine::GameObject>(target);
  CurrentFrame = 0;
  for (const auto& ref : TimeLines)
    if (KyrelCmtBase* c = ref.get()) Run(*c, Op::Init, "[KyrelCmtTimeLineCtrl.Initialize]");
  Playing = true;
  ++run_;
  Paused = false;
  playMode_ = mode;
  LoopActive = true;
  Unsubscribe();  // a restart while playing keeps one subscription of each
  // The listeners hold the timeline alone (std::function's own room, so a
  // play adds them without allocating); Unsubscribe takes them back when it
  // is destroyed, and the destructor at the latest.
  if (IsCanPause) {
    pauseListener_ = KyrelBattleEngine::OnPause.AddListener([c = this](bool p) {
      if (c->IsAlive()) c->OnBattlePause(p);
    });
  }
  stopListener_ = KyrelBattleEngine::OnStop.AddListener([c = this] {
    if (c->IsAlive()) c->Stop();
  });
  if (hiddenStart && IsLoop) CurrentFrame = LoopStart;
  cameraMode_ = cameraMode;
  if (cameraMode_ == CameraAnimMode::RANDOM && engine::Random::Range(1, 100) > 20) cameraMode_ = CameraAnimMode::SKIP;
  if (mode != PlayTimeLineMode::DUNGEON_MODE) UpdateFrame();
  if (hiddenStart) Show(false);
  if (CtrlBgmVolume && !bgmLowered_)
    if (IAudioLayer* audio = GetUpperLayers().audio) {
      audio->FadeBGMTo(0.5f, true);
      bgmLowered_ = true;
      std::vector<engine::Ref<KyrelCmtTimeLineCtrl>>& holders = BgmHolders();
      if (std::none_of(holders.begin(), holders.end(), [this](const auto& h) { return h.raw() == this; }))
        holders.emplace_back(this);
    }
}

void KyrelCmtTimeLineCtrl::UpdateFrame() {
  if (!IsInitialized() || Paused || !Playing) return;
  static constexpr const char* kWhere = "[KyrelCmtTimeLineCtrl]";
  // A command's step may call the battle scripts, and they may stop this
  // run (ending the battle) or start it again: what is left of the frame
  // belongs to no run then, and a command started in it would never be
  // stopped. By index, as the scripts may also give the list anew.
  const std::uint64_t run = run_;
  for (std::size_t i = 0; i < TimeLines.size(); ++i) {
    KyrelCmtBase* c = TimeLines[i].get();
    if (c && FrameOf(c->EndTime) == CurrentFrame) Run(*c, Op::Stop, kWhere);
    if (run_ != run) return;
  }
  for (std::size_t i = 0; i < TimeLines.size(); ++i) {
    KyrelCmtBase* c = TimeLines[i].get();
    if (!c || c->IsPlaying()) continue;
    if (FrameOf(c->StartTime) <= CurrentFrame && CurrentFrame < FrameOf(c->EndTime)) Run(*c, Op::Play, kWhere);
    if (run_ != run) return;
  }
  if (CurrentFrame >= Length) {
    Stop(false);
    return;
  }
  std::int32_t next = IsLoop && LoopActive && CurrentFrame >= LoopEnd ? LoopStart : CurrentFrame + 1;
  CurrentFrame = next < Length ? next : Length;
}

void KyrelCmtTimeLineCtrl::Unsubscribe() {
  if (pauseListener_) KyrelBattleEngine::OnPause.RemoveListener(pauseListener_);
  if (stopListener_) KyrelBattleEngine::OnStop.RemoveListener(stopListener_);
  pauseListener_ = 0;
  stopListener_ = 0;
}

void KyrelCmtTimeLineCtrl::Stop(bool immediate) {
  Unsubscribe();
  if (!Playing) return;
  // A command's stop may call the battle scripts, and they may start this
  // timeline again (or stop it themselves): the run begun there owns the
  // instance from then on, and this stop is over. By index, as the scripts
  // may also give the list anew.
  const std::uint64_t run = run_;
  for (std::size_t i = 0; i < TimeLines.size(); ++i) {
    KyrelCmtBase* c = TimeLines[i].get();
    if (c && c->IsPlaying()) Run(*c, immediate ? Op::StopNow : Op::Stop, "[KyrelCmtTimeLineCtrl]");
    if (run_ != run) return;
  }
  Playing = false;
  ++run_;
  core::PoolCtrl::Release();
  // The pool's callback belongs to this use; the next spawner sets its own.
  SetReleaseFunc(nullptr);
  // The music comes back if this run lowered it, whatever CtrlBgmVolume
  // says now; a run started again by the callback lowers it anew, and then
  // it stays down for that run.
  const bool lowered = bgmLowered_;
  bgmLowered_ = false;
  // Taken before the call: the callback may start this same instance again.
  if (std::function<void()> done = std::move(CompleteCallFunc)) {
    CompleteCallFunc = nullptr;
    done();
  }
  if (lowered && !bgmLowered_) RestoreBgm();
}

void KyrelCmtTimeLineCtrl::RestoreBgm() {
  bgmLowered_ = false;
  // Holders gone without letting go (destroyed, or put back in their pool
  // while they played) hold it no more.
  std::vector<engine::Ref<KyrelCmtTimeLineCtrl>>& holders = BgmHolders();
  std::erase_if(holders, [this](const engine::Ref<KyrelCmtTimeLineCtrl>& h) {
    return h.raw() == this || !h || !h->IsPlaying() || !h->gameObject()->activeInHierarchy();
  });
  if (!holders.empty()) return;
  if (IAudioLayer* audio = GetUpperLayers().audio) audio->FadeBGMTo(1.0f, true);
}

void KyrelCmtTimeLineCtrl::Show(bool show) {
  for (const auto& ref : TimeLines) {
    KyrelCmtBase* c = ref.get();
    if (c && c->IsPlaying()) Run(*c, show ? Op::Show : Op::Hide, "[KyrelCmtTimeLineCtrl]");
  }
}

void KyrelCmtTimeLineCtrl::OnBattlePause(bool pause) {
  // By index: a command's pause may call the battle scripts, and they may
  // give the list anew.
  for (std::size_t i = 0; i < TimeLines.size(); ++i) {
    KyrelCmtBase* c = TimeLines[i].get();
    if (c && c->IsPlaying()) Run(*c, pause ? Op::Pause : Op::Resume, "[KyrelCmtTimeLineCtrl]");
  }
  Paused = pause;
}

void KyrelCmtTimeLineCtrl::PreloadSync() {
  // A pooled clone is preloaded while still inactive, before its Awake.
  if (refsDirty_) ResolveTimeLines();
  for (const auto& ref : TimeLines)
    if (KyrelCmtBase* c = ref.get()) c->PreloadSync();
}

std::vector<std::string> KyrelCmtTimeLineCtrl::GetTimelineSubTemplateList() {
  if (refsDirty_) ResolveTimeLines();
  std::vector<std::string> out;
  for (const auto& ref : TimeLines)
    if (KyrelCmtBase* c = ref.get())
      if (std::string n = c->GetTemplateName(); !n.empty()) out.push_back(std::move(n));
  return out;
}

}  // namespace battle
