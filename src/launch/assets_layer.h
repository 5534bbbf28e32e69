#pragma once
// What the bundle system asks of the launcher (assets::IBundleSourceLayer and
// assets::IResourceUpdateLayer): where bundles are read and fetched from, and
// the resource update's version state, file lists, patch list and screen.
#include "assets/upper_layers.h"

namespace launch {

// The implementations over the live update module;
// ResourceUpdateModule::InstallBundleSource and InstallResourceUpdateLayer
// register them.
assets::IBundleSourceLayer& BundleSourceLayer();
assets::IResourceUpdateLayer& ResourceUpdateLayer();
// The update screen's loading pictures; InstallLauncher registers it.
assets::IUpdateScreenLayer& AssetsUpdateScreenLayer();

}  // namespace launch
