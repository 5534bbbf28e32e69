#pragma once
// Downloads the patch bundles (at most 10 in flight) with progress, speed and
// size texts for the update screen, and runs the bundle system's start-up
// sequence: source folder, manifest, the patch-download decision, preload of
// the start-up bundles, then the caller's completion.
//
// The resource update it works with (version state, file lists, the update
// screen) is reached through assets::IBundleSourceLayer and
// IResourceUpdateLayer (assets/upper_layers.h); without them the sequence
// loads straight from the packaged data folder.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "engine/core/routine.h"

namespace engine {
class Asset;
class GameObject;
class Transform;
}  // namespace engine

namespace assets {

enum class ClientVersionNewType : int { None = 0, SPathNew = 1, DPathNew = 2, ServerNew_SPath = 3, ServerNew_DPath = 4 };
enum class DataLoadModeEnum : int { None = 0, SPathABMode = 1, ZipMode = 2 };
inline constexpr int kUIStateResUpdating = 5;
inline constexpr int kUIStateLoadResource = 8;

struct DownLoadABInfo {
  std::string ABName;
  bool IsLuaFile = false;
  float StartTime = 0;
};

class BundleLoadManager {
 public:
  // The system log file (channel SysLog) the sequence writes its download
  // accounting to, given each line and the file that wrote it (its layer);
  // the engine's log while none is set.
  using LogSink = std::function<void(const std::string& line, const char* source)>;
  static void SetSysLog(LogSink log);
  // Lets go of the system log and of the launcher's registered layers.
  static void ResetHooks();

  static BundleLoadManager* GetInst();
  static void DestroyInst();

  // Starts the start-up sequence; onInitOk runs once it has preloaded. A
  // sequence still under way (of an update that was reset) ends first,
  // without its callback.
  void ABLoadMgrInit(std::function<void()> onInitOk);
  void ResetDownload();
  static void UpdateLoadedProcess();
  void SetABNameAndDownLoadTime(const std::string& name, float time);
  static bool CheckIsDownloadPatchABFile(const std::string& name);
  static bool CheckNeedDownLoadPatchAB(const std::string& name);
  static std::string FullABNameToShortABName(const std::string& full);
  static std::string FullAssetNameToShortAssetName(const std::string& full);
  // A clone of the template named `name` under the parent, with unit scale,
  // zero local position and identity local rotation; null for no template.
  static engine::GameObject* InstantiateObject(const engine::Asset* templateAsset, const std::string& name,
                                               engine::Transform* parent);

  // Once per frame, after the late updates: the download accounting.
  void LateUpdate() { UpdateDownLoadProcess(); }

  static const std::vector<std::string>* PatchABPaths() { return s_PatchABPaths.get(); }
  static float LoadedProcess() { return s_LoadedProcess; }
  static bool IsBundleInitOk() { return s_IsBundleInitOk; }
  static std::int32_t PatchABCount() { return s_PatchABCount; }
  static std::int32_t LoadedPatchABCount() { return s_LoadedPatchABCount; }
  static const std::vector<DownLoadABInfo>& DownLoadABList() { return s_DownLoadABList; }

  std::int32_t m_MaxDownloadNum = 10;
  // Inspection.
  std::int32_t showLoadedSize() const { return m_ShowLoadedSize; }
  // The same in full: the bar and the size line read it, against the
  // patch's whole size, which may pass 2 GiB.
  std::int64_t showLoadedBytes() const { return m_ShowLoadedBytes; }
  // Bytes of the patch's bundles stored so far, as the progress counts them
  // (at most INT32_MAX), and in full.
  std::int32_t loadedSize() const { return m_LoadedSize; }
  std::int64_t loadedBytes() const { return m_LoadedBytes; }
  float downloadSpeed() const { return m_DownloadSpeed; }
  const std::string& lastSpeedText() const { return lastSpeedText_; }
  const std::string& lastSizeText() const { return lastSizeText_; }
  bool isDownloading() const { return m_IsDownloading; }
  // The frame clock at the last sample of the shown size and speed (at the
  // download's start before the first one).
  double lastSampleTime() const { return m_LastSampleTime; }
  bool routineRunning() const { return routines_.runningCount() > 0; }

  // Texts of the update screen ({n} placeholders).
  static std::string SpeedText(float bytesPerSecond);
  static std::string SizeText(std::int64_t shown, std::int64_t total);

 private:
  BundleLoadManager() = default;
  static void InitPatchABPaths();
  void AddDownLoadABInfo(const std::string& name, bool isLua, float start);
  engine::Routine DownLoadPatchABRoutine();
  engine::Routine ABLoadMgrInitRoutine(std::function<void()> onInitOk);
  void UpdateDownLoadProcess();

  std::map<std::string, float> m_ABDownLoadTimeDic;
  double m_LastSampleTime = 0;   // frame clock of the last sample
  std::int64_t m_LastSampleSize = 0;  // the size shown at the last sample
  std::int32_t m_LoadedSize = 0;
  std::int64_t m_LoadedBytes = 0;
  std::int32_t m_WindowLoadedSize = 0;
  float m_WindowLoadTime = 0;
  float m_DownloadSpeed = -1;
  std::int32_t m_ShowLoadedSize = 0;  // m_ShowLoadedBytes, at most INT32_MAX
  std::int64_t m_ShowLoadedBytes = 0;
  std::map<std::string, std::int32_t> m_DownloadingSizeDic;
  bool m_IsDownloading = false;
  std::string lastSpeedText_, lastSizeText_;
  // The manager's routines; they stop when the manager goes.
  engine::RoutineRunner routines_{"BundleLoadManager"};
  // The start-up sequence under way: a new one takes its place.
  engine::RoutineHandle initRoutine_;

  static bool s_IsBundleInitOk;
  static std::map<std::string, bool> s_PatchABLoadedDic;
  static std::int32_t s_PatchABCount;
  static std::unique_ptr<std::vector<std::string>> s_PatchABPaths;
  static std::int32_t s_LoadedPatchABCount;
  static float s_LoadedProcess;
  static std::vector<DownLoadABInfo> s_DownLoadABList;
};

// One engine frame with the asset layer's frame hooks installed (see
// InstallAssetFrameHooks): the layer's routines, the bundle module's update
// (its object's Update), then the bundle load manager's accounting. For
// driving the layer alone.
void StepAssetsFrame();

}  // namespace assets
