#pragma once
// Pixel tests need the OpenGL ES context. Where EGL cannot start they fail
// with the reason, unless the machine is said on purpose to have no GPU
// stack (ZQ_NO_GPU=1 in the environment): only then are they skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/render/gpu_context.h"

namespace test_support {

// Whether the user said that this machine has no GPU stack (ZQ_NO_GPU=1).
inline bool NoGpuStackDeclared() {
  const char* v = std::getenv("ZQ_NO_GPU");
  return v && std::strcmp(v, "1") == 0;
}

inline std::string NoGpuContextText() { return "no OpenGL ES context: " + engine::GpuContext::failure(); }
inline constexpr const char* kNoGpuHint =
    " (the GPU tests cannot run; on a machine without a GPU stack say so with ZQ_NO_GPU=1 to skip them)";

// For the pixel checks of a test whose other checks need no context: true
// when the context stands; otherwise false, with a failure of the test
// unless the machine was said to have no GPU stack.
inline bool GpuForPixels() {
  if (engine::GpuContext::Start()) return true;
  if (!NoGpuStackDeclared()) ADD_FAILURE() << NoGpuContextText() << kNoGpuHint;
  return false;
}

}  // namespace test_support

#define ZQ_REQUIRE_GPU()                                                                        \
  do {                                                                                          \
    if (!engine::GpuContext::Start()) {                                                         \
      if (test_support::NoGpuStackDeclared())                                                   \
        GTEST_SKIP() << test_support::NoGpuContextText() << " (ZQ_NO_GPU=1: no GPU stack here)"; \
      FAIL() << test_support::NoGpuContextText() << test_support::kNoGpuHint;                   \
    }                                                                                           \
  } while (0)
