#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <windows.h>

namespace ravo::platform
{

struct HandleCloser
{
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};

// For handles whose failure value is null.
using Handle = std::unique_ptr<void, HandleCloser>;

// A time-out for the wait functions: never negative, and never INFINITE by accident.
inline DWORD ToTimeout(std::chrono::milliseconds duration) noexcept
{
    return static_cast<DWORD>(std::clamp<int64_t>(duration.count(), 0, INFINITE - 1));
}

} // namespace ravo::platform
