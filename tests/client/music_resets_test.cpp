// The streamed music across the world's reset, as every booted run ends and
// the next begins in one process: the music the scripts play on the booted
// client queues its chunks on its mixer voice, and the reset takes the
// sources down without switching them off first. The mixer is left without
// an error, and every buffer the stream queued goes with it, round after round.
#include <gtest/gtest.h>

#include <AL/al.h>

#include "audio/audio_manager.h"
#include "client_test_support.h"
#include "core/facade.h"
#include "core/names.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_device.h"
#include "engine/core/engine.h"
#include "script/lua_manager.h"

namespace {

class MusicResets : public client_test::BootedClient {
 protected:
  // The mixer's live buffers, asked name by name (the mixer hands out small
  // names and reuses freed ones).
  static int LiveBuffers() {
    int n = 0;
    for (ALuint b = 1; b <= 8192; ++b) n += alIsBuffer(b) ? 1 : 0;
    return n;
  }
  static audio::AudioManager* Manager() {
    return core::AppFacade::Instance().FindManager<audio::AudioManager>(core::ManagerName::AudioMgr);
  }
};

TEST_F(MusicResets, AStreamedMusicPlayingAtTheResetLeavesNoMixerErrorAndNoBuffer) {
  engine::AudioDevice::Get();
  ASSERT_TRUE(engine::AudioDevice::IsOpen());
  alGetError();
  const int before = LiveBuffers();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Boot();
    auto* lm = script::LuaManager::Find();
    ASSERT_NE(lm, nullptr);
    lm->DoString("ClientFramework.LuaHelper.GetAudioManager():Play(SoundType.BGM, 6)");
    audio::AudioManager* am = nullptr;
    for (int i = 0; i < 120; ++i) {
      am = Manager();
      if (am && am->CurrentBgm() && am->CurrentBgm()->isPlaying()) break;
      engine::Engine::Get().Step(1.0f / 60.0f);
    }
    ASSERT_NE(am, nullptr);
    ASSERT_NE(am->CurrentBgm(), nullptr) << "the login music never came in";
    ASSERT_TRUE(am->CurrentBgm()->clip && am->CurrentBgm()->clip->streamed()) << "the login music is not streamed";
    // Well into it: the stream has queued and played chunks.
    for (int i = 0; i < 60; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
    ASSERT_TRUE(am->CurrentBgm() && am->CurrentBgm()->isPlaying());
    ASSERT_GT(LiveBuffers(), before) << "the stream queued nothing";
    ASSERT_EQ(alGetError(), AL_NO_ERROR) << "an error before the reset";

    ResetProcess();
    EXPECT_EQ(alGetError(), AL_NO_ERROR) << "the reset left the mixer an error";
    EXPECT_EQ(LiveBuffers(), before) << "the reset left the stream's buffers behind";
  }
}

}  // namespace
