// Threads and their priority.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ravo::platform
{

// Above Normal is real-time scheduling where the process may have it, and Normal where it may not.
enum class Priority
{
    Normal,
    High,        // the shared-memory mirror
    TimeCritical // the process-data cycle
};

// From Start to Join a thread keeps the library loaded, so that an application which closes the library too
// early does not pull the code from under it.
class Thread
{
public:
    Thread() = default;
    ~Thread() { Join(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when this thread is started already or the system refuses. `name` (at most 15 characters, for
    // debuggers) must outlive the thread; a stack size of 0 is the system's default.
    bool Start(const char* name, std::function<void()> body, Priority priority = Priority::Normal,
               size_t stackSize = 0) noexcept;

    // Waits for the body to return; does nothing when not started. The object can then be started again.
    void Join() noexcept;

    bool IsStarted() const noexcept { return m_native != nullptr; }

private:
    struct Native;
    Native* m_native = nullptr;
};

} // namespace ravo::platform
