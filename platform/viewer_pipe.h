// The client's end of the connection to a log viewer: the named pipe \\.\pipe\<name> on Windows; on Linux
// the stream socket <name> in $XDG_RUNTIME_DIR, or else in ConfigDirectory(), if the same user serves it.
//
// Calls on one object must not overlap.
#pragma once

#include <chrono>
#include <memory>

namespace ravo::platform
{

class ViewerPipe
{
public:
    ViewerPipe() noexcept;
    ~ViewerPipe();

    // One try. False when no viewer is there to take a client.
    bool Connect(const char* name) noexcept;
    void Close() noexcept;

    // Sends the text with its terminating zero and waits for the viewer's one-byte answer. When the viewer is
    // gone, or both together take longer than `timeout`, the connection ends and the result is false.
    bool Exchange(const char* text, std::chrono::milliseconds timeout) noexcept;

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};

} // namespace ravo::platform
