// A resource bundle as the reader gets it from the disk or a download: the
// archive, its index and every asset read through its kind.
#include "assets/bundle.h"
#include "fuzz_target.h"

ZQ_FUZZ_TARGET(bundle) {
  auto bundle = assets::Bundle::LoadFromMemory(std::string(zq_fuzz::AsText(data, size)), "fuzz");
  if (!bundle) return 0;
  for (const auto& name : bundle->GetAllAssetNames()) bundle->LoadAsset(name);
  bundle->Unload(true);
  return 0;
}
