#pragma once
// The time stamps of the publisher's requests: the device's local time as
// 100-nanosecond ticks since 0001-01-01 00:00, in decimal digits, read
// through engine::Clock.
#include <cstdint>
#include <string>

namespace sdk {

std::int64_t LocalTicks();
std::string LocalTicksText();

}  // namespace sdk
