#pragma once
// The UI helper library that scripts call to build their screens: image and
// button-state sprites by UI picture table type and row id (the latest
// request for an image or button state wins), grey looks for images and
// buttons, colours, sizes and lookups of UI elements, hiding the whole UI,
// and screen or camera captures into a texture and "ScreenShot.png".
//
// Its only state is static: the pending sprite requests, the pass-through
// flag the click forwarder sets, the grey material (loaded once) and the
// event-system source. Everything runs on the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/pool_allocator.h"
#include "engine/core/pool_function.h"
#include "engine/resources/asset.h"
#include "engine/render/camera.h"
#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/render/material.h"
#include "engine/math/math.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui.h"
#include "ui/interaction/event_pass.h"

namespace ui {

// Remembers a button's normal and grey sprites for UITools::SetButtonGray.
// A template may carry it with both sprites (by name) already set.
class UIButtonHelper : public engine::Behaviour {
 public:
  std::shared_ptr<engine::Sprite> normal;
  std::shared_ptr<engine::Sprite> gray;
  void CopyFrom(const engine::Component& other) override;
};

class UITools : public engine::Behaviour {
 public:
  // The latest request for one image or button state.
  struct ImageData {
    ImageData(int t, int i) : type(t), id(i) {}
    int type;  // a UI picture table type (Head 0, Icon 1, Skill 2, UIOther 3, Review 4)
    int id;    // the row id in that table
    // The image or button asked for: an entry whose object is gone (a
    // request without a row never completes) goes at the next request.
    engine::Ref<engine::Object> owner;
  };
  // The button states whose sprite SetButtonSpriteState replaces.
  enum class ButtonSpriteState { Highlighted = 0, Pressed = 1, Disabled = 2 };
  // A button-state request is kept under the button's instance id and the
  // state, so that the states of two buttons never share an entry.
  using ButtonKey = std::pair<std::int64_t, int>;

  // One SetImageSpriteWithCallback call, handed to its load's completion.
  struct ImageSpriteRequest {
    engine::Ref<engine::Image> image;
    int type = 0;
    int id = 0;
    std::function<void()> callback;
    std::int64_t key = 0;  // the image's instance id
    // Puts the sprite in place when the image's entry still holds this
    // request's numbers, and drops the entry: of two requests with the same
    // numbers the first to complete does it and runs its callback, the other
    // finds no entry. A failed load or a destroyed image drops the entry.
    void OnSpriteLoaded(const std::shared_ptr<engine::Sprite>& sprite) const;
  };
  // One SetButtonSpriteState call, handed to its load's completion.
  struct ButtonSpriteRequest {
    ButtonKey key{0, 0};
    int id = 0;
    int type = 0;
    engine::Ref<engine::Button> button;
    int state = 0;
    // Sets the state's sprite unless a later request replaced this one; the
    // entry goes also when the button is gone or the load failed.
    void OnSpriteLoaded(const std::shared_ptr<engine::Sprite>& sprite) const;
  };

  // Raised by the click pass-through around each click it hands on; this
  // library never reads it. The flag itself lives with the pass-through.
  static inline bool& IsPassedEvent = EventPass::IsPassedEvent;

  // Records (type, id) as the image's latest request and loads the sprite;
  // it is set, and the callback run, only if the image still exists and no
  // later request replaced this one. A null image is an error line and
  // nothing else; a (type, id) without a table row never completes.
  static void SetImageSpriteWithCallback(engine::Image* image, int type, int id, std::function<void()> callback);
  static void SetImageSprite(engine::Image* image, int type, int id);
  // The fourth number is accepted and has no effect.
  static void SetImageSprite(engine::Image* image, int type, int id, int unused);
  // The object's own image (empty path) or its child's at the path; a null
  // object or a path without an image reports the null image.
  static void SetImageSpriteGo(engine::GameObject* go, int type, int id, int unused, std::string_view childPath);
  // The bundle module's sprite load by table type and id; cb receives the
  // sprite, or null when the load failed, and is never called without a row.
  // The callback's captures live in the callbacks' pool.
  using SpriteCallback = engine::PoolFunction<void(std::shared_ptr<engine::Sprite>)>;
  static void LoadSpriteAsync(int type, int id, SpriteCallback cb, bool unloadObjects);
  // Loads the sprite of one state (UITools::ButtonSpriteState as a number)
  // of the object's sprite-swap button; another state number loads but
  // changes no sprite.
  static void SetButtonSpriteState(engine::GameObject* go, int type, int id, int state);
  // Shows the button's grey or normal sprite; the first successful call
  // fixes the pair (the image's sprite and the disabled sprite) on a
  // UIButtonHelper that stays on the object. While a sprite of the pair is
  // missing the call reports it and the picture stays as it is.
  static void SetButtonGray(engine::GameObject* go, bool gray);
  // Grey: the shared material "Material/DefaultGray", loaded from the
  // built-in resources on first use (true when applied). Not grey: back to
  // the default UI material, false. A null image: false.
  static bool SetGrayImageType(engine::Image* image, bool gray);
  static void SetGrayImageGo(engine::GameObject* go, bool gray, std::string_view childPath);
  // The colour of every image on the object and its active descendants.
  static void SetImagesColorInChildren(engine::GameObject* go, float r, float g, float b, float a);
  // Width, then height, relative to the current anchors; nothing without a UI rectangle.
  static void SetRectSize(engine::GameObject* go, float width, float height);
  template <class T>
  static T* GetComponentInChildren(engine::GameObject* go) {
    return engine::Ref<engine::GameObject>(go) ? go->GetComponentInChildren<T>() : nullptr;
  }
  // The same by the component type's registered name ("Image", "Button",
  // "Transform" ...): the first component of exactly that type on the
  // object or its active descendants, depth first.
  static engine::Component* GetComponentInChildren(engine::GameObject* go, std::string_view typeName);
  // Null parent: the scene-wide search for an active object by name or path;
  // otherwise the parent's child by name or path, never a deeper descendant.
  static engine::GameObject* GetObjByFindChild(engine::GameObject* parent, std::string_view name);
  static engine::GameObject* GetObjByFindChild(engine::GameObject* parent, std::string_view name, bool active);
  static engine::Component* GetComponentByFindChild(engine::GameObject* parent, std::string_view name,
                                                    std::string_view typeName);
  // Disables (hide) or enables the UI camera and the UI event system; does
  // nothing, the event system included, while there is no UI camera.
  static void HideAllUI(bool hide);
  // Enables or disables the UI root's event system (nothing without one).
  static void EnableUIEvent(bool enabled);
  // Where the UI root's event system comes from (set at start-up).
  static void SetEventSystemSource(std::function<engine::EventSystem*()> source);

  // Reads the rectangle of the active render target (the screen when none)
  // into an RGB24 texture of its whole-pixel size (the caller's to keep),
  // and writes it as PNG to ScreenShotPath(), replacing the earlier file
  // (temporary file, then rename). Throws std::runtime_error when the PNG
  // cannot be made or written; no texture is returned then.
  static std::unique_ptr<engine::Texture2D> CaptureScreen(const engine::Rect& rect);
  // The same from one render of the camera into a render texture of the
  // rectangle's size. The camera renders to the screen afterwards, whatever
  // target it had, and no render target stays active. A null camera is an
  // error line and gives null.
  std::unique_ptr<engine::Texture2D> CaptureScreen(engine::Camera* camera, const engine::Rect& rect);
  // "<persistent data path>/ScreenShot.png".
  static std::string ScreenShotPath();

  // Inspection (tests).
  // The latest requests; their entries come from the callbacks' pool, as
  // each request makes one and its completion drops it.
  template <class Key>
  using RequestTable = std::map<Key, ImageData, std::less<Key>,
                                engine::PoolAllocator<std::pair<const Key, ImageData>, engine::CallbackBlocks>>;
  static const RequestTable<std::int64_t>& imageRequests();
  static const RequestTable<ButtonKey>& buttonSpriteRequests();
  static const std::shared_ptr<engine::Material>& grayMaterial();
  // Forgets every request, the grey material, the flag and the source.
  static void ResetForTests();

 private:
  static bool ChangeImageSprite(engine::Image* image, const std::shared_ptr<engine::Sprite>& sprite);
};

}  // namespace ui
