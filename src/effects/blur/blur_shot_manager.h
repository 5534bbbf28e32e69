#pragma once
// The frosted backdrop of panels: Snapshot renders the screen (the main
// camera, then the UI camera over it; the UI alone when there is no main
// camera) once into a texture down-sampled by
// 2^DownSampleNum on each side, and blurs it in place through the blur
// shader's passes (RapidBlur) on temporaries from the engine's pool; Mount
// puts a copy of "UIPrefab/UI_BlurBackgroundShot" showing the texture behind
// a panel's other children, widened past a 2:1 frame; Remove releases the
// texture and destroys the copy. A shot that replaces an earlier one, or a
// Remove, releases it unless another mounted copy still shows it: that copy keeps its picture,
// whose memory goes with the copy. One shared instance (Instance); scripts reach it as "BlurShotManager"
// (Lua_Snapshot, Lua_Mount, Lua_Remove). Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/resources/resources.h"

namespace engine {
class GameObject;
}

namespace effects {

class BlurShotManager {
 public:
  struct BlurOptions {
    int DownSampleNum = 2;
    float BlurSpreadSize = 0.0f;
    int BlurIterations = 2;
  };
  static constexpr BlurOptions Default{2, 0.0f, 2};
  static constexpr const char* kShotTemplatePath = "UIPrefab/UI_BlurBackgroundShot";
  static constexpr const char* kMountedName = "UI_BlurBackgroundShot(Clone)";
  static constexpr const char* BlurShaderName = "VaskGame/Efx/RapidBlurEffect";

  static BlurShotManager& Instance();

  void Snapshot() { Snapshot(Default); }
  void Snapshot(const BlurOptions& options);
  void Mount(engine::GameObject* parent, float depth);
  // The flag has no effect.
  void Remove(bool flag = false);

  // What scripts call, on Instance.
  static void Lua_Snapshot() { Instance().Snapshot(); }
  static void Lua_Snapshot(int downSampleNum, float spread, int iterations);
  static void Lua_Mount(engine::GameObject* parent, float depth) { Instance().Mount(parent, depth); }
  static void Lua_Remove() { Instance().Remove(false); }

  BlurOptions Options = Default;
  const std::shared_ptr<engine::RenderTexture>& ShotTexture() const { return shotTexture_; }
  engine::GameObject* MountedShot() const { return mountedShot_.get(); }
  // The blur's material (made on first need, held for the manager's life).
  engine::Material* BlurMaterial() const { return blurMaterial_.get(); }

  // Sizes a mounted copy to its parent, widened past a 2:1 screen.
  static void FitShotToScreen(engine::GameObject* copy);
  // Writes the current shot as PNG; false when there is none or the file cannot be written.
  bool WritePng(const std::string& path) const;
  // Forgets the shot, the copy and the held template (tests).
  static void ResetForTests();

 private:
  void CaptureShot();
  void ApplyBlur();
  std::string GetBlurShader();
  engine::Material* GetBlurMaterial();
  static std::shared_ptr<engine::TemplateAsset> GetShotTemplate();
  void ReleaseShotTexture();
  void DropShotTexture();
  void DestroyMountedShot();

  static inline std::shared_ptr<engine::TemplateAsset> ShotTemplate;
  std::string blurShader_;
  std::shared_ptr<engine::Material> blurMaterial_;
  std::shared_ptr<engine::RenderTexture> shotTexture_;
  engine::Ref<engine::GameObject> mountedShot_;
  // Copies Remove has destroyed that the engine removes at the frame's end.
  std::vector<engine::Ref<engine::GameObject>> removedShots_;
};

}  // namespace effects
