#pragma once
// The network-wait overlay. Shows are counted per kind: a normal wait shows
// while its counter is above 0, a connecting wait while it is active; the
// overlay stays hidden while silent or forced silent. A show waits the
// overlay's delay (0.5 s by default) before the overlay counts as visible.
#include <memory>

namespace ui {

enum class FloatType { NETCONNECTING = 0, NORMALWAITTING = 1 };

class UI_Waiting_Panel_Manager {
 public:
  // The single overlay manager, made and initialised on first use.
  static UI_Waiting_Panel_Manager& GetInstance();
  static bool Exists();
  // Drops the instance (tests, return to the launcher).
  static void DestroyInstance();

  void Init();
  void ShowUI(FloatType type);
  void HideUI(FloatType type);
  // Does nothing when the mode is the one asked; otherwise stores it and
  // applies it to the overlay at once.
  void SetForceSilentMode(bool on);
  void SetSilentMode(bool on);

  bool IsForceSilent() const { return forceSilent_; }
  bool IsSilent() const { return silent_; }
  bool IsEnabled() const { return enabled_; }
  // Whether the overlay is up (a show is active and no silent mode holds).
  bool IsShowing() const { return showing_; }
  int NormalCount() const { return normalCount_; }
  float Delay() const { return delay_; }

 private:
  void Apply();
  float delay_ = 0.5f;
  bool enabled_ = false;
  bool silent_ = false;
  bool forceSilent_ = false;
  bool connecting_ = false;
  int normalCount_ = 0;
  bool showing_ = false;
};

}  // namespace ui
