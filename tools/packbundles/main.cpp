// packbundles: makes resource bundles, variants and the platform manifest.
//
//   packbundles --out DIR [--platform Android]
//               [--bundles SRC]...          one bundle per sub-folder of SRC
//               [--scripts DIR]...          Lua scripts, one bundle per folder
//               [--config DIR[:variant]]... JSON tables, one bundle per folder
//               [--dep BUNDLE=DEP]...       an extra direct dependency
//
// Writes DIR/<platform>/<bundle> (bare bundle names), the manifest bundle
// DIR/<platform>/<platform>, and DIR/<platform>/files.txt ("name|size|md5")
// with its digest DIR/<platform>/files.md5.
#include <cstdio>
#include <string>

#include "assets/bundle_packer.h"

int main(int argc, char** argv) {
  assets::PackOptions o;
  auto usage = [] {
    std::fprintf(stderr,
                 "usage: packbundles --out DIR [--platform NAME] [--bundles SRC]... [--scripts DIR]...\n"
                 "                   [--config DIR[:variant]]... [--dep BUNDLE=DEP]...\n");
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    std::string v = argv[++i];
    if (a == "--out") o.outDir = v;
    else if (a == "--platform") o.platform = v;
    else if (a == "--bundles") o.bundleRoots.push_back(v);
    else if (a == "--scripts") o.scriptRoots.push_back(v);
    else if (a == "--config") {
      auto c = v.rfind(':');
      if (c == std::string::npos) o.configRoots.push_back({v, ""});
      else o.configRoots.push_back({v.substr(0, c), v.substr(c + 1)});
    } else if (a == "--dep") {
      auto eq = v.find('=');
      if (eq == std::string::npos) return usage();
      o.extraDependencies[v.substr(0, eq)].push_back(v.substr(eq + 1));
    } else {
      return usage();
    }
  }
  if (o.outDir.empty()) return usage();
  assets::PackResult r = assets::PackBundles(o);
  for (const auto& e : r.errors) std::fprintf(stderr, "packbundles: %s\n", e.c_str());
  if (!r.ok) return 1;
  std::printf("packbundles: %zu bundles, %zu assets -> %s/%s\n", r.bundles.size(), r.assetCount,
              o.outDir.c_str(), o.platform.c_str());
  return 0;
}
