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
#include "engine/objects/component_registry.h"

namespace battle {

namespace {

using nlohmann::json;

using authored::ReadBase;
using authored::Take;
using authored::TakeAnyEnum;
using authored::TakeEnum;
using authored::WriteBase;

void TakeAnim(const json& j, const char* key, AnimType& field) {
  TakeEnum(j, key, field, static_cast<int>(AnimType::NONE) + 1, "animation type");
}

// Vectors travel as [x, y, z].
json Vec(const engine::Vector3& v) { return json::array({v.x, v.y, v.z}); }
void TakeVec(const json& j, const char* key, engine::Vector3& field) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (!it->is_array() || it->size() != 3) throw std::invalid_argument(std::string("\"") + key + "\" must be [x, y, z]");
  field = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}


// A clip travels as {"name", "length"} (null for none).
json ClipJson(const std::shared_ptr<engine::AudioClip>& clip) {
  if (!clip) return nullptr;
  return {{"name", clip->name()}, {"length", clip->length}};
}
void TakeClip(const json& j, const char* key, std::shared_ptr<engine::AudioClip>& field) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (it->is_null()) {
    field.reset();
    return;
  }
  if (!it->is_object() || !it->contains("name"))
    throw std::invalid_argument(std::string("\"") + key + "\" must be {\"name\", \"length\"}");
  field = std::make_shared<engine::AudioClip>(it->at("name").get<std::string>(), it->value("length", 0.0f));
}

void ReadCtrl(const KyrelCmtTimeLineCtrl& c, json& j) {
  j["Length"] = c.Length;
  j["IsCanPause"] = c.IsCanPause;
  j["IsLoop"] = c.IsLoop;
  j["LoopStart"] = c.LoopStart;
  j["LoopEnd"] = c.LoopEnd;
  j["CtrlBgmVolume"] = c.CtrlBgmVolume;
  j["TimeStartedPlaying"] = c.TimeStartedPlaying;
  json list = json::array();
  if (!c.TimeLineRefs().empty()) {
    for (const auto& r : c.TimeLineRefs()) list.push_back({{"path", r.path}, {"index", r.index}});
  } else {
    // A list set in code, as references into the copy's own tree.
    for (const auto& cmd : c.TimeLines) {
      if (!cmd) continue;
      KyrelCmtTimeLineCtrl::CommandRef r = c.RefOf(cmd.get());
      list.push_back({{"path", r.path}, {"index", r.index}});
    }
  }
  j["TimeLines"] = std::move(list);
}

void WriteCtrl(KyrelCmtTimeLineCtrl& c, const json& j) {
  Take(j, "Length", c.Length);
  Take(j, "IsCanPause", c.IsCanPause);
  Take(j, "IsLoop", c.IsLoop);
  Take(j, "LoopStart", c.LoopStart);
  Take(j, "LoopEnd", c.LoopEnd);
  Take(j, "CtrlBgmVolume", c.CtrlBgmVolume);
  Take(j, "TimeStartedPlaying", c.TimeStartedPlaying);
  auto it = j.find("TimeLines");
  if (it == j.end()) return;
  if (!it->is_array()) throw std::invalid_argument("\"TimeLines\" must be an array");
  std::vector<KyrelCmtTimeLineCtrl::CommandRef> refs;
  for (const auto& e : *it) {
    KyrelCmtTimeLineCtrl::CommandRef r;
    if (e.is_string()) {
      r.path = e.get<std::string>();
    } else if (e.is_object()) {
      Take(e, "path", r.path);
      Take(e, "index", r.index);
    } else {
      throw std::invalid_argument("a \"TimeLines\" entry must be a path or {\"path\", \"index\"}");
    }
    refs.push_back(std::move(r));
  }
  c.SetTimeLineRefs(std::move(refs));
}

}  // namespace

void RegisterTimelineComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<KyrelCmtTimeLineCtrl>("KyrelCmtTimeLineCtrl", &ReadCtrl, &WriteCtrl);
  ComponentRegistry::Register<KyrelCmtBase>("KyrelCmtBase", &ReadBase, &WriteBase);
  ComponentRegistry::Register<KyrelCmtAnimation>(
      "KyrelCmtAnimation",
      [](const KyrelCmtAnimation& c, json& j) {
        ReadBase(c, j);
        j["m_Anim"] = static_cast<int>(c.m_Anim);
        j["FadeToNone"] = c.FadeToNone;
        j["PlayForTarget"] = c.PlayForTarget;
      },
      [](KyrelCmtAnimation& c, const json& j) {
        WriteBase(c, j);
        TakeAnim(j, "m_Anim", c.m_Anim);
        Take(j, "FadeToNone", c.FadeToNone);
        Take(j, "PlayForTarget", c.PlayForTarget);
      });
  ComponentRegistry::Register<KyrelCmtPauseAnimation>(
      "KyrelCmtPauseAnimation",
      [](const KyrelCmtPauseAnimation& c, json& j) {
        ReadBase(c, j);
        j["m_Anim"] = static_cast<int>(c.m_Anim);
      },
      [](KyrelCmtPauseAnimation& c, const json& j) {
        WriteBase(c, j);
        TakeAnim(j, "m_Anim", c.m_Anim);
      });
  ComponentRegistry::Register<KyrelCmtTimeScale>(
      "KyrelCmtTimeScale",
      [](const KyrelCmtTimeScale& c, json& j) {
        ReadBase(c, j);
        j["TimeScaleRate"] = c.TimeScaleRate;
        j["FirstTime"] = c.FirstTime;
        j["ThirdTime"] = c.ThirdTime;
      },
      [](KyrelCmtTimeScale& c, const json& j) {
        WriteBase(c, j);
        Take(j, "TimeScaleRate", c.TimeScaleRate);
        Take(j, "FirstTime", c.FirstTime);
        Take(j, "ThirdTime", c.ThirdTime);
      });
  ComponentRegistry::Register<KyrelCmtAudio>(
      "KyrelCmtAudio",
      [](const KyrelCmtAudio& c, json& j) {
        ReadBase(c, j);
        j["PosType"] = static_cast<int>(c.PosType);
        j["Audio"] = ClipJson(c.Audio);
        j["Voice"] = static_cast<int>(c.Voice);
        j["RandomVoice"] = static_cast<int>(c.RandomVoice);
        j["IsLoop"] = c.IsLoop;
        j["TimeScaleState"] = static_cast<int>(c.TimeScaleState);
      },
      [](KyrelCmtAudio& c, const json& j) {
        WriteBase(c, j);
        // A position other than the owner's or the target's is the origin;
        // a time-scale state other than TRUE leaves the pitch alone.
        TakeAnyEnum(j, "PosType", c.PosType);
        TakeClip(j, "Audio", c.Audio);
        constexpr int kVoices = static_cast<int>(audio::VoiceType::Skill10) + 1;
        TakeEnum(j, "Voice", c.Voice, kVoices, "voice type");
        TakeEnum(j, "RandomVoice", c.RandomVoice, kVoices, "voice type");
        Take(j, "IsLoop", c.IsLoop);
        TakeAnyEnum(j, "TimeScaleState", c.TimeScaleState);
      });
  ComponentRegistry::Register<KyrelCmtMove>(
      "KyrelCmtMove",
      [](const KyrelCmtMove& c, json& j) {
        ReadBase(c, j);
        j["PosType"] = static_cast<int>(c.PosType);
        j["OffsetPos"] = Vec(c.OffsetPos);
        j["Acceleration"] = c.Acceleration;
      },
      [](KyrelCmtMove& c, const json& j) {
        WriteBase(c, j);
        TakeEnum(j, "PosType", c.PosType, static_cast<int>(KyrelCmtMove::MovePosType::TARGET_FRONT) + 1,
                 "move position type");
        TakeVec(j, "OffsetPos", c.OffsetPos);
        Take(j, "Acceleration", c.Acceleration);
      });
  ComponentRegistry::Register<KyrelCmtReturn>(
      "KyrelCmtReturn",
      [](const KyrelCmtReturn& c, json& j) {
        ReadBase(c, j);
        j["Acceleration"] = c.Acceleration;
      },
      [](KyrelCmtReturn& c, const json& j) {
        WriteBase(c, j);
        Take(j, "Acceleration", c.Acceleration);
      });
  ComponentRegistry::Register<KyrelCmtRotate>(
      "KyrelCmtRotate",
      [](const KyrelCmtRotate& c, json& j) {
        ReadBase(c, j);
        j["RotateSpeed"] = c.RotateSpeed;
        j["Acceleration"] = c.Acceleration;
      },
      [](KyrelCmtRotate& c, const json& j) {
        WriteBase(c, j);
        Take(j, "RotateSpeed", c.RotateSpeed);
        Take(j, "Acceleration", c.Acceleration);
      });
  ComponentRegistry::Register<KyrelCmtTurnTo>(
      "KyrelCmtTurnTo",
      [](const KyrelCmtTurnTo& c, json& j) {
        ReadBase(c, j);
        j["FirstTime"] = c.FirstTime;
        j["ThirdTime"] = c.ThirdTime;
      },
      [](KyrelCmtTurnTo& c, const json& j) {
        WriteBase(c, j);
        Take(j, "FirstTime", c.FirstTime);
        Take(j, "ThirdTime", c.ThirdTime);
      });
  ComponentRegistry::Register<KyrelCmtHideZorviks>(
      "KyrelCmtHideZorviks",
      [](const KyrelCmtHideZorviks& c, json& j) {
        ReadBase(c, j);
        j["HideType"] = static_cast<int>(c.HideType);
      },
      [](KyrelCmtHideZorviks& c, const json& j) {
        WriteBase(c, j);
        // Any type is kept: one the command does not know hides nothing.
        TakeAnyEnum(j, "HideType", c.HideType);
      });
  ComponentRegistry::Register<KyrelCmtHideScene>(
      "KyrelCmtHideScene",
      [](const KyrelCmtHideScene& c, json& j) {
        ReadBase(c, j);
        j["FadeTime"] = c.FadeTime;
      },
      [](KyrelCmtHideScene& c, const json& j) {
        WriteBase(c, j);
        Take(j, "FadeTime", c.FadeTime);
      });
  ComponentRegistry::Register<KyrelCmtTrack>(
      "KyrelCmtTrack",
      [](const KyrelCmtTrack& c, json& j) {
        ReadBase(c, j);
        j["Mode"] = static_cast<int>(c.Mode);
        j["Template"] = c.Template;
        j["SelfNode"] = static_cast<int>(c.SelfNode);
        j["TargetNode"] = static_cast<int>(c.TargetNode);
        j["DelayReleaseTime"] = c.DelayReleaseTime;
        j["Acceleration"] = c.Acceleration;
      },
      [](KyrelCmtTrack& c, const json& j) {
        WriteBase(c, j);
        // Any mode is kept: one the command does not know shows the effect at the owner's node.
        TakeAnyEnum(j, "Mode", c.Mode);
        Take(j, "Template", c.Template);
        TakeEnum(j, "SelfNode", c.SelfNode, characters::kRootTypeCount, "node type");
        TakeEnum(j, "TargetNode", c.TargetNode, characters::kRootTypeCount, "node type");
        Take(j, "DelayReleaseTime", c.DelayReleaseTime);
        Take(j, "Acceleration", c.Acceleration);
      });
}

}  // namespace battle
