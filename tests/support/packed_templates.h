#pragma once
// Object templates packed as the client ships them: each template in its own
// bundle (named after it in lower case) under the test folder's "res/",
// packed by the bundle packer into its "data/".
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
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

// Puts in place of the shipped bundle `bundle` (a file of a copy of the
// bundles, named after its template in lower case, in its platform's folder)
// one packed of a damaged `name` template: it loads, but carries nothing of
// its screen. Packed below `dir` ("res/", "damaged/").
inline ::testing::AssertionResult DamageBundledTemplate(const TempDir& dir, const std::filesystem::path& bundle,
                                                        const std::string& name) {
  namespace fs = std::filesystem;
  if (!fs::exists(bundle)) return ::testing::AssertionFailure() << bundle << " is no bundle";
  const std::string file = bundle.filename().string();
  dir.Write("res/" + file + "/" + name + ".prefab.json", nlohmann::json{{"name", name}, {"rect", true}}.dump());
  assets::PackOptions o;
  o.outDir = dir.str("damaged");
  o.bundleRoots = {dir.str("res")};
  const assets::PackResult r = assets::PackBundles(o);
  if (!r.ok) return ::testing::AssertionFailure() << (r.errors.empty() ? "packing failed" : r.errors[0]);
  fs::copy_file(dir.path() / "damaged" / bundle.parent_path().filename() / file, bundle,
                fs::copy_options::overwrite_existing);
  return ::testing::AssertionSuccess();
}

}  // namespace test_support
