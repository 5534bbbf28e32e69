// The crash reporter's application id: only 10 hexadecimal digits are one.
#include <gtest/gtest.h>

#include <string>

#include "launch/crash_reporter.h"

namespace {

// Runs a table of ids through IsValidAppId and compares each verdict with its row's.
TEST(CrashReporter, AnApplicationIdIsTenHexadecimalDigits) {
  struct Row {
    const char* id;
    bool valid;
  };
  // The last two are ten characters long, so only the g or the space refuses them.
  const Row rows[] = {
      {"5e3b9a1c07", true}, {"ABCDEF0123", true}, {"0000000000", true}, {"", false},
      {"5e3b9a1c0", false}, {"5e3b9a1c071", false}, {"5e3b9a1c0g", false}, {"5e3b 9a1c0", false},
  };
  // The quotes keep an empty id visible in a failure message.
  for (const Row& r : rows) EXPECT_EQ(launch::CrashReporter::IsValidAppId(r.id), r.valid) << '"' << r.id << '"';
}

}  // namespace
