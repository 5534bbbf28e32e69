// The audio manager cleared while the music fades, on the booted client: the
// clear ends the fade, whose action, a script's, runs inside it and may
// itself clear the manager again (once it has played sounds of its own).
// Every sound ends, the client goes on, and the manager serves the next
// music as before.
#include <gtest/gtest.h>

#include <string>

#include "audio/audio_manager.h"
#include "client_test_support.h"
#include "core/facade.h"
#include "core/names.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "script/lua_manager.h"

namespace {

class MusicFadeClear : public client_test::BootedClient {
 protected:
  static audio::AudioManager* Manager() {
    return core::AppFacade::Instance().FindManager<audio::AudioManager>(core::ManagerName::AudioMgr);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  }
};

TEST_F(MusicFadeClear, AFadeActionThatClearsTheManagerInsideItsClearEndsEverySound) {
  const struct {
    const char* name;
    int effectsBefore;  // effects playing beside the music when it is cleared
    int effectsInside;  // effects the action plays before it clears
  } cases[] = {
      {"the music alone, the action plays two", 0, 2},
      {"the music and one effect, the action plays six", 1, 6},
      {"the music and three effects, the action plays none", 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Boot();
    auto* lm = script::LuaManager::Find();
    ASSERT_NE(lm, nullptr);
    audio::AudioManager* am = Manager();
    ASSERT_NE(am, nullptr);
    lm->DoString("m = ClientFramework.LuaHelper.GetAudioManager() m:Play(SoundType.BGM, 7)");
    for (int i = 0; i < 120 && !(am->CurrentBgm() && am->CurrentBgm()->isPlaying()); ++i) Frames(1);
    ASSERT_NE(am->CurrentBgm(), nullptr) << "the town music never came in";
    for (int i = 0; i < c.effectsBefore; ++i) lm->DoString("m:Play(SoundType.SE, 241)");
    lm->DoString("DONE = 0 m:FadeBGMTo(0.0, false, function() m:Init() for i = 1, " +
                 std::to_string(c.effectsInside) + " do m:Play(SoundType.SE, 241) end m:Clear() DONE = DONE + 1 end)");
    Frames(2);
    ASSERT_TRUE(am->IsFadingBGM());
    lm->DoString("m:Clear()");
    EXPECT_EQ(lm->state()->GetGlobal("DONE").AsNumber(), 1.0);
    EXPECT_EQ(am->InstancesInUse(), 0u);
    EXPECT_EQ(am->CurrentBgm(), nullptr);
    Frames(10);
    EXPECT_EQ(am->InstancesInUse(), 0u);
    // The manager serves the next music as before.
    am->Init();
    lm->DoString("m:Play(SoundType.BGM, 7)");
    for (int i = 0; i < 120 && !(am->CurrentBgm() && am->CurrentBgm()->isPlaying()); ++i) Frames(1);
    EXPECT_NE(am->CurrentBgm(), nullptr);
    ResetProcess();
  }
}

}  // namespace
