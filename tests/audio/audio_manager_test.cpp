// The audio manager plays configured ids by kind and refuses the others.
#include <gtest/gtest.h>

#include "audio/audio_manager.h"
#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/audio.h"
#include "engine/resets.h"

namespace {

TEST(AudioManagerTest, PlaysConfiguredSoundsByKindAndWarnsForUnknownIds) {
  engine::ResetWorld();
  audio::AudioManager::SetSoundConfig(201, {"click", 0.2f, 1.0f});
  audio::AudioManager::SetSoundConfig(7, {"theme", 30.0f, 0.5f});
  auto* am = engine::GameObject::Create("GameManager")->AddComponent<audio::AudioManager>();

  engine::AudioSource* se = am->Play(audio::SoundType::SE, 201);
  ASSERT_NE(se, nullptr);
  EXPECT_EQ(se->oneShotsPlaying(), 1);
  EXPECT_EQ(se->oneShotNames(), std::vector<std::string>{"click"});
  EXPECT_EQ(am->Play(audio::SoundType::SE, 201), se);  // one source per kind
  EXPECT_EQ(se->oneShotsPlaying(), 2);

  engine::AudioSource* bgm = am->Play(audio::SoundType::BGM, 7);
  ASSERT_NE(bgm, nullptr);
  EXPECT_NE(bgm, se);
  EXPECT_TRUE(bgm->loop);
  EXPECT_TRUE(bgm->isPlaying());
  EXPECT_FLOAT_EQ(bgm->volume, 0.5f);

  engine::LogCapture log;
  EXPECT_EQ(am->Play(audio::SoundType::Skill, 999), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "Can't play audio for id=999"));
  engine::ResetWorld();
}

}  // namespace
