#pragma once
// Pixel tests need the OpenGL ES context; on a machine where EGL cannot
// start they are skipped with the reason (the rest of the suite runs).
#include <gtest/gtest.h>

#include "engine/render/gpu_context.h"

#define ZQ_REQUIRE_GPU()                                                                      \
  do {                                                                                        \
    if (!engine::GpuContext::Start()) GTEST_SKIP() << "no OpenGL ES context: " << engine::GpuContext::failure(); \
  } while (0)
