// The encrypt key number read from the packaged text asset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/application.h"
#include "engine/resources/resources.h"
#include "util/encrypt_key_config.h"

namespace {

// Each case rewrites the asset under a temporary data path, then clears both the resource cache
// and the remembered key to force a fresh read.
TEST(EncryptKeyConfigTest, TheNumberInThePackagedTextOrZero) {
  namespace fs = std::filesystem;
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / ("zq_util_key_" + std::to_string(rd()));
  fs::create_directories(dir / "Resources");
  engine::Application::SetDataPath(dir.string());
  // Surrounding whitespace is accepted, but trailing letters void the whole number: "12ab" gives
  // 0, not 12.
  const std::pair<const char*, int> cases[] = {{" 4711\n", 4711}, {"12ab", 0}, {"", 0}, {nullptr, 0}};
  for (const auto& [text, key] : cases) {
    // Without this, the nullptr case would find the previous case's file.
    fs::remove(dir / "Resources" / "encrypt_key.txt");
    if (text) std::ofstream(dir / "Resources" / "encrypt_key.txt") << text;
    engine::Resources::ClearCache();
    util::EncryptKeyConfig::Instance().Forget();
    EXPECT_EQ(util::EncryptKeyConfig::Instance().GetKey(), key) << (text ? text : "(no asset)");
  }
  // Kept once read.
  std::ofstream(dir / "Resources" / "encrypt_key.txt") << "99";
  // Forget() is left out here, so the remembered 0 must win over the new 99.
  engine::Resources::ClearCache();
  EXPECT_EQ(util::EncryptKeyConfig::Instance().GetKey(), 0);
  util::EncryptKeyConfig::Instance().Forget();
  engine::Resources::ClearCache();
  engine::Application::ResetForTests();
  fs::remove_all(dir);
}

}  // namespace
