#pragma once
// Object templates packed as the client ships them: each template in its own
// bundle (named after it in lower case) under the test folder's "res/",
// packed by the bundle packer into its "data/".
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "assets/bundle_packer.h"
#include "support/temp_dir.h"

namespace test_support {

inline ::testing::AssertionResult PackTemplates(const TempDir& dir,
                                                const std::map<std::string, nlohmann::json>& templates) {
  for (const auto& [name, json] : templates) {
    std::string bundle = name;
    for (char& c : bundle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    dir.Write("res/" + bundle + "/" + name + ".prefab.json", json.dump());
  }
  assets::PackOptions o;
  o.outDir = dir.str("data");
  o.bundleRoots = {dir.str("res")};
  assets::PackResult r = assets::PackBundles(o);
  if (r.ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << (r.errors.empty() ? "packing failed" : r.errors[0]);
}

}  // namespace test_support
