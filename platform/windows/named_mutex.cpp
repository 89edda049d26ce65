/*
 * Wraps a mutex that processes share by name. Open creates it or joins the existing one, and Lock
 * and Unlock work on the handle that it stored.
 */
#include "platform/named_mutex.h"

#include "platform/windows/handle.h"

namespace ravo::platform
{

struct NamedMutex::Native
{
    Handle mutex;
};

NamedMutex::NamedMutex() noexcept = default;
NamedMutex::~NamedMutex() = default;

bool NamedMutex::Open(const char* name) noexcept
{
    if (IsOpen())
        return true;
    // If the allocation fails, nothing is moved and `mutex` still closes the handle.
    if (Handle mutex(CreateMutexA(nullptr, FALSE, name)); mutex)
        m_native.reset(new (std::nothrow) Native{std::move(mutex)});
    return IsOpen();
}

void NamedMutex::Close() noexcept
{
    m_native.reset();
}

LockResult NamedMutex::Lock(std::chrono::milliseconds timeout) noexcept
{
    if (!IsOpen())
        return LockResult::Failed;
    const DWORD result = WaitForSingleObject(m_native->mutex.get(), ToTimeout(timeout));
    // The previous owner ended without unlocking. The caller owns the mutex now and must unlock
    // it.
    if (result == WAIT_ABANDONED)
        return LockResult::Abandoned;
    return result == WAIT_OBJECT_0 ? LockResult::Acquired : LockResult::Failed;
}

void NamedMutex::Unlock() noexcept
{
    if (IsOpen())
        ReleaseMutex(m_native->mutex.get());
}

} // namespace ravo::platform
