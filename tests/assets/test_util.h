#pragma once
// Shared helpers of the asset tests: a fresh temporary folder per test.
#include "support/temp_dir.h"

namespace assets_test {

class TempDir : public test_support::TempDir {
 public:
  TempDir() : test_support::TempDir("zq_assets_") {}
};

}  // namespace assets_test
