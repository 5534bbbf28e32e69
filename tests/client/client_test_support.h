#pragma once
// A temporary folder for the client's persistent data.
#include "support/temp_dir.h"

namespace client_test {

class TempDir : public test_support::TempDir {
 public:
  TempDir() : test_support::TempDir("zq_client_") {}
};

}  // namespace client_test
