#pragma once
// The client's static utility library as native code and the scripts see it
// (`ClientFramework.Util`): game data paths, digests, versions, small file
// functions, time texts, scene-node helpers, conversions and random numbers.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/objects/object.h"
#include "script/json_serialization.h"
#include "lua/stack.h"

#include "engine/objects/gameobject.h"

namespace engine {
class Camera;
}  // namespace engine

namespace script {

// A script value as the conversions see it. A boxed unsigned integer stays
// unsigned: past 2^63 it is no negative number.
using UtilValue = std::variant<std::monostate, bool, double, std::int64_t, std::uint64_t, std::string>;

class Util {
 public:
  // ---- paths -----------------------------------------------------------
  static constexpr const char* kGameFolder = "zqprj";
  static std::string DataPath();
  static std::string AppContentPath();
  static std::string GetRelativePath();
  static int CheckRuntimeFile();

  // ---- digests, versions, key ------------------------------------------
  static std::string md5(std::string_view text);
  // Throws std::runtime_error("md5file() fail, error:" + cause).
  static std::string md5file(const std::string& path, std::int64_t* size = nullptr);
  // Throws std::invalid_argument on a part that is not a decimal integer.
  static int VersionCompare(const std::string& a, const std::string& b, int parts);
  static constexpr int ClientCode = 42;
  static std::string GetVersionCodeOrBuildNumber();
  static std::vector<std::uint8_t> EncryptBuff(const std::vector<std::uint8_t>& buff, int key);
  // The same transform in place, over `n` bytes (the packaged-file copy
  // runs it a block at a time).
  static void EncryptBuffInPlace(char* bytes, std::size_t n, int key);
  // The resource files' key as the encrypt-key configuration reads it;
  // throws std::runtime_error for a missing or unreadable asset.
  static int GetEncryptKey();

  // ---- files -----------------------------------------------------------
  // Throws std::runtime_error for a missing or unreadable file.
  static std::string GetFileText(const std::string& path);
  static std::string GetFileExtName(const std::string& name);
  // Throws std::runtime_error when a file cannot be deleted.
  static void CheckAndDeleteAllFilesInDir(const std::string& dir);

  // ---- time ------------------------------------------------------------
  static std::string ConvertSecondToString(int seconds, bool localised);
  // Throws std::invalid_argument for a negative remainder or a bad format.
  static std::string ConvertSecondToFormatString(const std::string& format, int seconds);
  static std::int64_t GetTime();

  // ---- values, random, environment --------------------------------------
  // Throw std::invalid_argument (not a number) or std::out_of_range.
  static int Int(const UtilValue& v);
  static std::int64_t Long(const UtilValue& v);
  static float Float(const UtilValue& v);
  static float Random(float min, float max);
  static int Random(int min, int max);
  static std::string Uid(const std::string& text);
  static bool NetAvailable();
  static bool IsWifi();
  static bool CheckEnvironment() { return true; }
  static void ClearMemory();

  // Writes the list as the JSON array that its wrapper holds (indented),
  // atomically (temporary file, then rename).
  template <class T>
  static void ListToJsonFile(const std::vector<T>& list, const std::string& path) {
    JsonSerialization<T> w(std::make_shared<std::vector<T>>(list));
    WriteListJson(w.ToJson().dump(4), path);
  }

  // ---- scene objects -----------------------------------------------------
  static engine::GameObject* Child(engine::GameObject* go, const std::string& name);
  static engine::GameObject* Child(engine::Transform* t, const std::string& name);
  static engine::GameObject* Peer(engine::GameObject* go, const std::string& name);
  static engine::GameObject* Peer(engine::Transform* t, const std::string& name);
  static engine::Transform* FindInChildren(engine::Transform* t, const std::string& name);
  static engine::GameObject* FindObjectInChildren(engine::Transform* t, const std::string& name);
  static engine::GameObject* GetOrCreateObjByPath(const std::string& path);
  static void SetLayer(engine::GameObject* go, int layer);
  static void ClearChild(engine::Transform* t);
  static std::string GetGameObjectNodePath(engine::GameObject* go);
  // True when a ray from the main camera through the screen point hits (on
  // the default raycast layers, without limit) an object of that name.
  static bool TouchObjectbyName(float x, float y, const std::string& name);
  // The UI root's camera (made when the UI root does not exist yet).
  static engine::Camera* GetUICamera();

  // The object's component of type T, added when missing; null for null.
  template <class T>
  static T* GetOrAddComponent(engine::GameObject* go) {
    if (!engine::Ref<engine::GameObject>(go)) return nullptr;
    T* c = go->GetComponent<T>();
    return c ? c : go->AddComponent<T>();
  }
  template <class T>
  static T* GetOrAddComponent(const std::string& path) {
    return GetOrAddComponent<T>(GetOrCreateObjByPath(path));
  }
  // Replaces every T on the object by one new T.
  template <class T>
  static T* Add(engine::GameObject* go) {
    if (!engine::Ref<engine::GameObject>(go)) return nullptr;
    for (T* old : go->GetComponents<T>()) engine::Object::DestroyImmediate(old);
    return go->AddComponent<T>();
  }
  template <class T>
  static T* Add(engine::Transform* t) {
    return t ? Add<T>(t->gameObject()) : nullptr;
  }
  // The T on the named child of the object; null when either is missing.
  template <class T>
  static T* Get(engine::GameObject* go, const std::string& child) {
    engine::GameObject* c = Child(go, child);
    return c ? c->GetComponent<T>() : nullptr;
  }
  template <class T>
  static T* Get(engine::Transform* t, const std::string& child) {
    engine::GameObject* c = Child(t, child);
    return c ? c->GetComponent<T>() : nullptr;
  }
  template <class T>
  static T* Get(engine::Component* owner, const std::string& child) {
    return owner ? Get<T>(owner->gameObject(), child) : nullptr;
  }
  // Enables or disables every T (a behaviour) on the object and its active descendants.
  template <class T>
  static void SetAllSubNodeComponentsState(engine::GameObject* go, bool enabled) {
    if (!engine::Ref<engine::GameObject>(go)) return;
    for (T* c : go->GetComponentsInChildren<T>(false)) {
      if (auto* b = dynamic_cast<engine::Behaviour*>(c)) b->SetEnabled(enabled);
    }
  }

  // Calls module.function through the script state manager registered as
  // "LuaManager"; nothing when there is none or the call yields nothing.
  static std::optional<lua::Values> CallMethod(const std::string& module, const std::string& function,
                                                         const std::vector<lua::Value>& args = {});

  // ---- wiring (set at start-up by the layers above) ---------------------
  // Interface texts of the language service, by id (units 16..19).
  static void SetLocalisedTextSource(std::function<std::string(int)> source);
  // Random source for tests (returns a double in [0, 1)).
  static void SetRandomSource(std::function<double()> source);

 private:
  static void WriteListJson(const std::string& text, const std::string& path);
};

}  // namespace script
