#pragma once
// One battle timeline: the controller on the root of a timeline template.
// It steps a frame counter at FRAME_RATE frames a second of scaled game time
// (one step per tick of the core's timeline module), stops the commands
// whose end frame has come and plays those whose span holds the frame,
// loops a section while allowed, follows the battle's pause, ends early on
// the battle's stop, lowers the background music while it plays when asked
// (it comes back when the last timeline that lowered it ends), and at its
// end returns its object to its pool and calls back.
//
// A command that throws is logged (the controller's name, the message and
// where it happened) and skipped; the rest of the step goes on, so a broken
// command cannot hold a timeline short of its end.
//
// The command list is authored as references to command components of the
// template's own tree: {"path": "a/b", "index": n} names the n-th command
// component of the object at that path below the controller's object (""
// for the object itself); a plain string is a path with index 0. The
// references are resolved once the instance is built.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "battle/timeline/kyrel_cmt_base.h"
#include "core/pools/pool_module.h"
#include "core/pools/timeline_module.h"
#include "engine/objects/object.h"

namespace engine {
class GameObject;
}

namespace battle {

enum class CameraAnimMode : std::int32_t { PLAY = 0, RANDOM = 1, SKIP = 2 };
enum class PlayTimeLineMode : std::int32_t { DEFAULT_MODE = 0, DUNGEON_MODE = 1 };

class KyrelCmtTimeLineCtrl : public core::PoolCtrl {
 public:
  using core::PoolCtrl::Initialize;
  using core::PoolCtrl::Release;

  // An authored reference to one command of the template's tree.
  struct CommandRef {
    std::string path;
    int index = 0;
  };

  // Timeline frames per second; command times in seconds are multiplied by it.
  static inline float FRAME_RATE = 30.0f;

  std::int32_t Length = 30;
  bool IsCanPause = true;
  bool IsLoop = false;
  std::int32_t LoopStart = 0;
  std::int32_t LoopEnd = 0;
  bool CtrlBgmVolume = false;
  engine::Ref<engine::GameObject> OwnerActor;
  engine::Ref<engine::GameObject> TargetActor;
  // The commands in the template's order; entries may be missing.
  std::vector<engine::Ref<KyrelCmtBase>> TimeLines;
  double TimeStartedPlaying = 0.0;
  // Called once when the timeline stops; taken (and so cleared) by that call.
  std::function<void()> CompleteCallFunc;

  void Initialize(engine::GameObject* owner, engine::GameObject* target, PlayTimeLineMode mode, bool hiddenStart,
                  CameraAnimMode cameraMode);
  void UpdateFrame();
  std::int32_t GetCurrentFrame() const { return CurrentFrame; }
  void StopLoop() { LoopActive = false; }
  bool IsStopLoop() const { return !LoopActive; }
  bool IsPlaying() const { return Playing; }
  bool IsPaused() const { return Paused; }
  void Stop(bool immediate);
  void Stop() { Stop(false); }
  void Show(bool show);
  void PreloadSync();
  std::vector<std::string> GetTimelineSubTemplateList();

  CameraAnimMode CameraMode() const { return cameraMode_; }
  PlayTimeLineMode PlayMode() const { return playMode_; }
  float PersistTime() const { return static_cast<float>(Length) / FRAMES_PER_SECOND; }

  // A command time in seconds as a frame (half to even, single precision).
  static std::int32_t FrameOf(float seconds);

  // The authored references; set, they are resolved at Awake, OnEnable or
  // Initialize, whichever comes first.
  const std::vector<CommandRef>& TimeLineRefs() const { return refs_; }
  void SetTimeLineRefs(std::vector<CommandRef> refs);
  // Resolves the authored references against this object's tree (done in
  // Awake and whenever they change; missing commands stay empty entries).
  void ResolveTimeLines();
  // The reference of a live command of this tree (for copying the template).
  CommandRef RefOf(const KyrelCmtBase* cmd) const;

  bool IsRegistered() const { return registered_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~KyrelCmtTimeLineCtrl() override;

  // The name of the pool a play spawned this timeline from (kept in its own
  // room: the pool spawns the same timeline again).
  void SetReturnPool(std::string_view name) { returnPool_.assign(name); }
  const std::string& ReturnPool() const { return returnPool_; }

 private:
  static constexpr float FRAMES_PER_SECOND = 30.0f;

  enum class Op { Init, Play, Stop, StopNow, Show, Hide, Pause, Resume, Preload };
  // Runs one command operation; false (logged) when it threw.
  bool Run(KyrelCmtBase& cmd, Op op, const char* where);
  void LogFailure(const KyrelCmtBase& cmd, Op op, const char* where, const char* message) const;
  void OnBattlePause(bool pause);
  void Unsubscribe();
  // Lets go of the music this run lowered; the last timeline holding it
  // down fades it back to its level.
  void RestoreBgm();
  core::TimelineModule* Module() const;

  bool LoopActive = true;
  std::int32_t CurrentFrame = 0;
  bool Playing = false;
  bool Paused = false;
  // Counts the starts and stops of runs: a frame's step whose commands
  // stopped (or started again) this timeline ends there.
  std::uint64_t run_ = 0;
  CameraAnimMode cameraMode_ = CameraAnimMode::PLAY;
  PlayTimeLineMode playMode_ = PlayTimeLineMode::DEFAULT_MODE;
  core::TimelineModule::Callback UpdateAction;
  bool registered_ = false;
  std::string returnPool_;
  bool refsDirty_ = false;
  // This run lowered the music (CtrlBgmVolume, with an audio layer).
  bool bgmLowered_ = false;
  std::uint64_t pauseListener_ = 0;
  std::uint64_t stopListener_ = 0;
  std::vector<CommandRef> refs_;
};

}  // namespace battle
