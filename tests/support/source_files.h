#pragma once
// A file of the source tree (the shipped data, its templates), read whole
// by its path below the tree's root ("data/bundles/..."); empty when it
// cannot be read.
#include <fstream>
#include <iterator>
#include <string>

namespace test_support {

inline std::string ReadSource(const std::string& rel) {
  std::ifstream f(std::string(ZQ_SOURCE_DIR) + "/" + rel, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace test_support
