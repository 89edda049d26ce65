// Text for a debugger: the debug channel on Windows, standard error elsewhere.
#pragma once

#include <array>
#include <cstdio>

namespace ravo::platform
{

void WriteDebugOutput(const char* text) noexcept;

// A line for the library's own developers, in the manner of printf. Release builds drop it.
template <class... Args>
void DebugTrace([[maybe_unused]] const char* format, [[maybe_unused]] Args... args) noexcept
{
#ifndef NDEBUG
    if constexpr (sizeof...(args) == 0)
        WriteDebugOutput(format);
    else
    {
        std::array<char, 256> line{};
        std::snprintf(line.data(), line.size(), format, args...);
        WriteDebugOutput(line.data());
    }
#endif
}

} // namespace ravo::platform
