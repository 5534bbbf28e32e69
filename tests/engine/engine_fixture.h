#pragma once
// Shared by the engine's object-model tests: a clean engine per test and a
// behaviour that records its lifecycle calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"

namespace enginetest {

inline std::vector<std::string>& Events() {
  static std::vector<std::string> e;
  return e;
}

// Records "<label>.<Call>" for every lifecycle call; each call can run an
// extra action set by the test.
struct Recorder : engine::Behaviour {
  explicit Recorder(std::string l = "r") : label(std::move(l)) {}
  std::string label;
  std::function<void(Recorder&)> onAwake, onStart, onUpdate, onLateUpdate, onDisable, onDestroy;
  int updates = 0;

  void Log(const char* what) { Events().push_back(label + "." + what); }
  void Awake() override {
    Log("Awake");
    if (onAwake) onAwake(*this);
  }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override {
    Log("Start");
    if (onStart) onStart(*this);
  }
  void Update() override {
    ++updates;
    Log("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override {
    Log("LateUpdate");
    if (onLateUpdate) onLateUpdate(*this);
  }
  void OnDisable() override {
    Log("OnDisable");
    if (onDisable) onDisable(*this);
  }
  void OnDestroy() override {
    Log("OnDestroy");
    if (onDestroy) onDestroy(*this);
  }
  void OnApplicationPause(bool p) override { Log(p ? "Pause" : "Resume"); }
  void OnApplicationQuit() override { Log("Quit"); }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    Events().clear();
  }
  void TearDown() override {
    engine::ResetWorld();
    Events().clear();
  }
  static void Step(float dt = 0.1f) { engine::Engine::Get().Step(dt); }
  static std::vector<std::string> Take() {
    auto e = Events();
    Events().clear();
    return e;
  }
};

using Lines = std::vector<std::string>;

}  // namespace enginetest
