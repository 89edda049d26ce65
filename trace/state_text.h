// States in words, for people.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ravo
{

std::string_view AlStateToText(int32_t state) noexcept;

// A negative state is an error code; `alarm` is shown for an axis in alarm.
std::string MotionStateToText(int32_t state, uint32_t alarm);

} // namespace ravo
