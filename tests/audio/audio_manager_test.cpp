// The audio manager plays configured ids by kind and refuses the others.
#include <gtest/gtest.h>

#include "audio/audio_manager.h"
#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/audio.h"
#include "engine/resets.h"
#include "engine/transform.h"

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

namespace {

// The own player's walk moves the listener; in camera-module mode the
// camera carries it and the walk's reports leave it alone.
TEST(AudioManagerTest, ListenerFollowsReportedPositionsUnlessCameraModuleModeIsOn) {
  engine::ResetWorld();
  auto* listener = engine::GameObject::Create("Listener")->AddComponent<engine::AudioListener>();
  audio::AudioManager::SetAudioListenerPos({1.0f, 2.0f, 3.0f});
  EXPECT_EQ(listener->transform()->position(), engine::Vector3(1.0f, 2.0f, 3.0f));
  audio::AudioManager::CameraModuleMode = true;
  audio::AudioManager::SetAudioListenerPos({9.0f, 9.0f, 9.0f});
  EXPECT_EQ(listener->transform()->position(), engine::Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(audio::AudioManager::AudioListenerPos(), engine::Vector3(1.0f, 2.0f, 3.0f));
  engine::ResetWorld();
  EXPECT_FALSE(audio::AudioManager::CameraModuleMode);
  // Without a listener in the scene the position is still kept.
  audio::AudioManager::SetAudioListenerPos({4.0f, 0.0f, 0.0f});
  EXPECT_EQ(audio::AudioManager::AudioListenerPos(), engine::Vector3(4.0f, 0.0f, 0.0f));
  engine::ResetWorld();
}

}  // namespace
