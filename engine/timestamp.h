// The local time as it begins the console lines of the cycle and the watch thread.
#pragma once

#include "platform/local_time.h"

#include <array>
#include <cstdio>

namespace ravo
{

class Timestamp
{
public:
    explicit Timestamp(
        std::chrono::system_clock::time_point moment = std::chrono::system_clock::now()) noexcept
    {
        const platform::LocalTime time = platform::ToLocalTime(moment);
        std::snprintf(m_text.data(), m_text.size(), "[%d-%02d-%02d %02d:%02d:%02d:%03d]", time.year,
                      time.month, time.day, time.hour, time.minute, time.second, time.millisecond);
    }

    const char* c_str() const noexcept { return m_text.data(); }

private:
    std::array<char, 96> m_text{};
};

} // namespace ravo
