#pragma once
// Where the social scenes register their characters' models with the
// scene's projected shadows and take them all away again. The projector
// behaviour fills the hook once at start-up; while none is set the calls
// do nothing (the scene shows no projected shadows).
namespace engine {
class GameObject;
}

namespace scenes {

class IShadowCasters {
 public:
  virtual ~IShadowCasters() = default;
  // Casts the model's shadow; hides its "Shadow" child when asked; looks the
  // scene's projector up afresh when asked.
  virtual void AddShadowCasterList(engine::GameObject* model, bool hideShadowChild, bool searchProjector) = 0;
  // Every caster of every projector goes.
  virtual void RemoveAllShadowCasterList() = 0;
};

class SceneShadowCasters {
 public:
  static void Set(IShadowCasters* casters) { hook() = casters; }
  static IShadowCasters* Get() { return hook(); }

  static void Add(engine::GameObject* model, bool hideShadowChild = true, bool searchProjector = true) {
    if (model && hook()) hook()->AddShadowCasterList(model, hideShadowChild, searchProjector);
  }
  static void RemoveAll() {
    if (hook()) hook()->RemoveAllShadowCasterList();
  }

 private:
  static IShadowCasters*& hook() {
    static IShadowCasters* h = nullptr;
    return h;
  }
};

}  // namespace scenes
