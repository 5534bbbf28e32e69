/*
 * Resolves each upper layer on every call from one shared registry of pointers: the registered
 * layer, or a static default while its pointer is null, so callers need no null check. The reset
 * nulls the pointers, which brings the defaults back.
 */
#include "assets/upper_layers.h"

#include "engine/core/application.h"
#include "engine/core/resets.h"

namespace assets {

std::string NoConfigLayer::CurrentLanguage() { return engine::Application::systemLanguage(); }

std::string NoConfigLayer::LauncherText(int id) {
  switch (id) {
    case 104: return "Connecting...";
    case 108: return "Can't update, try again please?";
    // The placeholders are returned unfilled and not in numeric order: {1} is the room needed, {0}
    // where, {2} the room free.
    case 111: return "Not enough storage: the update needs {1} in {0} and {2} is free. Free some space and try again.";
    case 202: return "Updating configuration file ({0})";
    case 205: return "Loading...";
    default: return "";
  }
}

UpperLayers& GetUpperLayers() {
  // Built on first use, so registering during static initialization works too.
  static UpperLayers l;
  return l;
}

IBundleSourceLayer& BundleSource() {
  static NoBundleSourceLayer none;
  // Read anew each time: a reference kept by a caller misses a later registration or reset.
  IBundleSourceLayer* l = GetUpperLayers().bundleSource;
  return l ? *l : none;
}

IResourceUpdateLayer& ResourceUpdate() {
  static NoResourceUpdateLayer none;
  IResourceUpdateLayer* l = GetUpperLayers().resourceUpdate;
  return l ? *l : none;
}

IConfigLayer& Config() {
  static NoConfigLayer none;
  IConfigLayer* c = GetUpperLayers().config;
  return c ? *c : none;
}

namespace {
// The registered upper layers.
[[maybe_unused]] const engine::ResetRegistration kReset{"assets::UpperLayers", engine::reset_rank::kAssets,
                                                         [] { GetUpperLayers() = UpperLayers{}; }};
}  // namespace

}  // namespace assets
