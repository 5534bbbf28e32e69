/*
 * Binds registered names and keys to the members of the timeline controller and its commands; one
 * key list serves both loading and saving. Plain members go straight to the field visitor, while
 * enumerations, clips and the controller's command list pass through small adapters with their own
 * Save and Load. The command list travels as paths and indexes, not pointers, and the controller
 * turns them into commands once its object tree exists.
 */
#include "battle/timeline/component_kinds.h"

#include <nlohmann/json.hpp>

#include "battle/commands/kyrel_cmt_animation.h"
#include "battle/commands/kyrel_cmt_audio.h"
#include "battle/commands/kyrel_cmt_hide.h"
#include "battle/commands/kyrel_cmt_move.h"
#include "battle/commands/kyrel_cmt_rotate.h"
#include "battle/commands/kyrel_cmt_track.h"
#include "battle/timeline/authored_fields.h"
#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"
#include "engine/audio/audio.h"

namespace battle {

namespace {

using nlohmann::json;

using authored::Enum;
using authored::RegisterCommand;

// One past NONE, so Enum accepts 0 up to NONE itself. The bound holds only while NONE is the
// highest enumerator: one added after it would be refused on load.
constexpr int kAnimTypes = static_cast<int>(AnimType::NONE) + 1;
constexpr int kVoices = static_cast<int>(audio::VoiceType::Skill10) + 1;

// A clip travels as {"name", "length"} (null for none).
template <class P>
struct ClipField {
  static constexpr bool kFieldAdapter = true;
  P& clip;
  void Save(engine::FieldSaver& f, const char* key) const {
    f.out()[key] = clip ? json{{"name", clip->name()}, {"length", clip->length}} : json(nullptr);
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const json* it = f.Find(key);
    if (!it) return false;
    // An explicit null takes the clip away, whereas an absent key has already returned false and
    // left it as it was.
    if (it->is_null()) {
      clip.reset();
      return true;
    }
    if (!it->is_object() || !it->contains("name"))
      throw std::invalid_argument(std::string("\"") + key + "\" must be {\"name\", \"length\"}");
    clip = std::make_shared<engine::AudioClip>(it->at("name").template get<std::string>(), it->value("length", 0.0f));
    return true;
  }
};
template <class P>
ClipField<P> Clip(P& clip) {
  return {clip};
}

// The commands the timeline plays, as [{"path", "index"}] below its object
// (a bare string is a path).
template <class C>
struct TimeLinesField {
  static constexpr bool kFieldAdapter = true;
  C& c;
  void Save(engine::FieldSaver& f, const char* key) const {
    // Starts as an array so that a timeline with no commands saves [] rather than null, which Load
    // refuses.
    json list = json::array();
    // While references are set, they are what gets saved and TimeLines is not read, so a copy can
    // be written before they have been resolved.
    if (!c.TimeLineRefs().empty()) {
      for (const auto& r : c.TimeLineRefs()) list.push_back({{"path", r.path}, {"index", r.index}});
    } else {
      // A list set in code, as references into the copy's own tree.
      for (const auto& cmd : c.TimeLines) {
        if (!cmd) continue;
        // The second command on the child "fx/hit" becomes path "fx/hit", index 1: the index
        // counts only the commands among the object's components. A command on the controller's
        // own object has an empty path.
        KyrelCmtTimeLineCtrl::CommandRef r = c.RefOf(cmd.get());
        list.push_back({{"path", r.path}, {"index", r.index}});
      }
    }
    f.out()[key] = std::move(list);
  }
  template <class L>
  bool Load(L& f, const char* key) {
    const json* it = f.Find(key);
    if (!it) return false;
    if (!it->is_array()) throw std::invalid_argument("\"TimeLines\" must be an array");
    // Filled completely before the controller sees it, so a bad entry throws with the old
    // references still in place.
    std::vector<KyrelCmtTimeLineCtrl::CommandRef> refs;
    for (const auto& e : *it) {
      KyrelCmtTimeLineCtrl::CommandRef r;
      if (e.is_string()) {
        r.path = e.template get<std::string>();
      } else if (e.is_object()) {
        L entry(f.owner(), e);
        entry("path", r.path);
        entry("index", r.index);
      } else {
        throw std::invalid_argument("a \"TimeLines\" entry must be a path or {\"path\", \"index\"}");
      }
      refs.push_back(std::move(r));
    }
    // Only stored here; the lookup waits until the controller wakes, is enabled, preloaded or
    // started. An empty array leaves nothing to resolve, and TimeLines then stays as it is.
    c.SetTimeLineRefs(std::move(refs));
    return true;
  }
};
template <class C>
TimeLinesField<C> TimeLines(C& c) {
  return {c};
}

}  // namespace

void RegisterTimelineComponents() {
  engine::ComponentRegistry::Register<KyrelCmtTimeLineCtrl, engine::StrictFields>(
      "KyrelCmtTimeLineCtrl", [](auto& f, auto& c) {
        // Length, LoopStart and LoopEnd are frame numbers, while the commands' Start and End are
        // seconds that FrameOf rounds to frames. Length is tested before the loop: with LoopEnd 40
        // and Length 40 the timeline stops at frame 40, and with Length 41 it jumps back to
        // LoopStart.
        f("Length", c.Length);
        f("IsCanPause", c.IsCanPause);
        f("IsLoop", c.IsLoop);
        f("LoopStart", c.LoopStart);
        f("LoopEnd", c.LoopEnd);
        f("CtrlBgmVolume", c.CtrlBgmVolume);
        f("TimeStartedPlaying", c.TimeStartedPlaying);
        f("TimeLines", TimeLines(c));
      });
  RegisterCommand<KyrelCmtBase>("KyrelCmtBase");
  RegisterCommand<KyrelCmtAnimation>("KyrelCmtAnimation", [](auto& f, auto& c) {
    f("m_Anim", Enum(c.m_Anim, kAnimTypes, "animation type"));
    f("FadeToNone", c.FadeToNone);
    f("PlayForTarget", c.PlayForTarget);
  });
  RegisterCommand<KyrelCmtPauseAnimation>(
      "KyrelCmtPauseAnimation", [](auto& f, auto& c) { f("m_Anim", Enum(c.m_Anim, kAnimTypes, "animation type")); });
  RegisterCommand<KyrelCmtTimeScale>("KyrelCmtTimeScale", [](auto& f, auto& c) {
    f("TimeScaleRate", c.TimeScaleRate);
    f("FirstTime", c.FirstTime);
    f("ThirdTime", c.ThirdTime);
  });
  RegisterCommand<KyrelCmtAudio>("KyrelCmtAudio", [](auto& f, auto& c) {
    // A position other than the owner's or the target's is the origin;
    // a time-scale state other than TRUE leaves the pitch alone.
    f("PosType", c.PosType);
    f("Audio", Clip(c.Audio));
    f("Voice", Enum(c.Voice, kVoices, "voice type"));
    f("RandomVoice", Enum(c.RandomVoice, kVoices, "voice type"));
    f("IsLoop", c.IsLoop);
    f("TimeScaleState", c.TimeScaleState);
  });
  RegisterCommand<KyrelCmtMove>("KyrelCmtMove", [](auto& f, auto& c) {
    f("PosType", Enum(c.PosType, static_cast<int>(KyrelCmtMove::MovePosType::TARGET_FRONT) + 1, "move position type"));
    f("OffsetPos", c.OffsetPos);
    f("Acceleration", c.Acceleration);
  });
  RegisterCommand<KyrelCmtReturn>("KyrelCmtReturn", [](auto& f, auto& c) { f("Acceleration", c.Acceleration); });
  RegisterCommand<KyrelCmtRotate>("KyrelCmtRotate", [](auto& f, auto& c) {
    f("RotateSpeed", c.RotateSpeed);
    f("Acceleration", c.Acceleration);
  });
  RegisterCommand<KyrelCmtTurnTo>("KyrelCmtTurnTo", [](auto& f, auto& c) {
    f("FirstTime", c.FirstTime);
    f("ThirdTime", c.ThirdTime);
  });
  // Any type is kept: one the command does not know hides nothing.
  RegisterCommand<KyrelCmtHideZorviks>("KyrelCmtHideZorviks", [](auto& f, auto& c) { f("HideType", c.HideType); });
  RegisterCommand<KyrelCmtHideScene>("KyrelCmtHideScene", [](auto& f, auto& c) { f("FadeTime", c.FadeTime); });
  RegisterCommand<KyrelCmtTrack>("KyrelCmtTrack", [](auto& f, auto& c) {
    // Any mode is kept: one the command does not know shows the effect at the owner's node.
    f("Mode", c.Mode);
    f("Template", c.Template);
    // Unlike Mode, a node number outside 0 to kRootTypeCount - 1 makes the load throw.
    f("SelfNode", Enum(c.SelfNode, characters::kRootTypeCount, "node type"));
    f("TargetNode", Enum(c.TargetNode, characters::kRootTypeCount, "node type"));
    f("DelayReleaseTime", c.DelayReleaseTime);
    f("Acceleration", c.Acceleration);
  });
}

}  // namespace battle
