#pragma once
// Scripts' taps on scene objects ("GestureKitForLua"): a click registered
// under a key with a script function gets its own tap recognizer (0.5 s,
// 1 cm); every tap it recognizes that did not begin over the UI is cast as
// a ray from the scripts' camera through the tap position into the physics
// scene, and the object whose collider is hit first goes to the function.
//
// A click belongs to the scene of the scripts' camera when it was added
// (scripts set the camera first): once that scene has gone (unloaded, or
// left by a single load) its clicks call nothing more, and they are removed,
// their functions released and their keys freed, at the next tap, AddClick
// or look-up. Clicks added with no camera set, or with a camera kept across
// loads, last until removed.
#include <string>

#include "lua/ref.h"

namespace engine {
class Camera;
class GameObject;
}

namespace gestures {

class GkTapRecognizer;

class GestureKitForLua {
 public:
  // Throws std::invalid_argument for a key already taken (the script sees
  // the error); nothing is registered then.
  static void AddClick(const std::string& key, lua::LuaFunction callback);
  // Logs the hub's warning for a key that is not registered.
  static void RemoveClick(const std::string& key);
  // The object's camera (none when it has no camera, or for none).
  static void SetMainCamera(engine::GameObject* go);

  static engine::Camera* mainCamera();
  static bool HasClick(const std::string& key);
  static std::size_t ClickCount();
  // The tap recognizer of a key (null when absent).
  static GkTapRecognizer* RecognizerOf(const std::string& key);

  static void ResetForTests();
};

}  // namespace gestures
