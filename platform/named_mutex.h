// A re-entrant lock that processes share by its name. It lives while some process holds it open.
// posix/shared_object.h tells how another program joins it on Linux.
#pragma once

#include <chrono>
#include <memory>

namespace ravo::platform
{

enum class LockResult
{
    Acquired,
    Abandoned, // acquired, but its last holder died with it: what it guards may be half written
    Failed     // timed out, or not open
};

// Open and Close must not overlap with any other call on the same object, nor Close with a held lock.
class NamedMutex
{
public:
    NamedMutex() noexcept;
    ~NamedMutex();

    // Opens the mutex, creating it when no process has it. True also when it is open already.
    bool Open(const char* name) noexcept;
    void Close() noexcept;
    bool IsOpen() const noexcept { return m_native != nullptr; }

    LockResult Lock(std::chrono::milliseconds timeout) noexcept;
    void Unlock() noexcept;

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};

// Holds a named mutex for a scope, if it could be had in time.
class NamedLock
{
public:
    NamedLock(NamedMutex& mutex, std::chrono::milliseconds timeout) noexcept
        : m_mutex(mutex), m_result(mutex.Lock(timeout))
    {
    }
    ~NamedLock()
    {
        if (m_result != LockResult::Failed)
            m_mutex.Unlock();
    }
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    LockResult Outcome() const noexcept { return m_result; }

private:
    NamedMutex& m_mutex;
    LockResult m_result;
};

} // namespace ravo::platform
