#include "platform/viewer_pipe.h"

#include "platform/clock.h"
#include "platform/windows/handle.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace ravo::platform
{

// Transfers are overlapped, since only those can be given up.
struct ViewerPipe::Native
{
    Handle pipe;
    Handle done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};

    // `start` is ReadFile or WriteFile. True when all bytes went through in time.
    template <class Start, class Byte>
    bool Transfer(Start start, Byte* bytes, DWORD count, TimePoint deadline) const
    {
        OVERLAPPED transfer{};
        transfer.hEvent = done.get();
        if (start(pipe.get(), bytes, count, nullptr, &transfer) == 0)
        {
            if (GetLastError() != ERROR_IO_PENDING)
                return false;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (WaitForSingleObject(done.get(), ToTimeout(left)) != WAIT_OBJECT_0)
                CancelIo(pipe.get());
        }
        // Also after a cancel: the system uses `transfer` and the bytes until it has reported the end.
        DWORD moved = 0;
        return GetOverlappedResult(pipe.get(), &transfer, &moved, TRUE) != 0 && moved == count;
    }
};

ViewerPipe::ViewerPipe() noexcept = default;
ViewerPipe::~ViewerPipe() = default;

bool ViewerPipe::Connect(const char* name) noexcept
{
    Close();
    std::array<char, MAX_PATH> path{};
    std::snprintf(path.data(), path.size(), R"(\\.\pipe\%s)", name);
    if (WaitNamedPipeA(path.data(), NMPWAIT_USE_DEFAULT_WAIT) == 0)
        return false;

    std::unique_ptr<Native> native(new (std::nothrow) Native);
    if (!native || !native->done)
        return false;
    // Anyone can serve this name. The server may learn who we are, but not act as us.
    HANDLE pipe =
        CreateFileA(path.data(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return false;
    native->pipe.reset(pipe);
    m_native = std::move(native);
    return true;
}

void ViewerPipe::Close() noexcept
{
    m_native.reset();
}

bool ViewerPipe::Exchange(const char* text, std::chrono::milliseconds timeout) noexcept
{
    const TimePoint deadline = Clock::now() + timeout;
    char answer = 0;
    if (m_native && m_native->Transfer(WriteFile, text, std::strlen(text) + 1, deadline) &&
        m_native->Transfer(ReadFile, &answer, sizeof answer, deadline))
        return true;
    Close();
    return false;
}

} // namespace ravo::platform
