// The platform manifest (bundle names, dependencies, hashes) and the
// dependency walk over it.
#include "assets/bundle.h"
#include "fuzz_target.h"

ZQ_FUZZ_TARGET(manifest) {
  auto m = assets::AssetBundleManifest::Parse(zq_fuzz::AsText(data, size));
  if (!m) return 0;
  for (const auto& name : m->GetAllAssetBundles()) {
    m->GetAllDependencies(name);
    m->GetAssetBundleHash(name);
  }
  m->ToJson();
  return 0;
}
