/*
 * Implements the mutex and the event on Windows objects. The mutex is a critical section built in
 * place inside m_native, so locking allocates no handle of ours. The event keeps its handle as an
 * integer and can be awaited together with one foreign handle until a deadline.
 */
#include "platform/sync.h"

#include "platform/windows/handle.h"

namespace ravo::platform
{
namespace
{

template <size_t Size>
CRITICAL_SECTION* Section(std::array<std::byte, Size>& storage)
{
    static_assert(sizeof(CRITICAL_SECTION) <= Size);
    return reinterpret_cast<CRITICAL_SECTION*>(storage.data());
}

} // namespace

Mutex::Mutex() noexcept
{
    InitializeCriticalSection(Section(m_native));
}

Mutex::~Mutex()
{
    DeleteCriticalSection(Section(m_native));
}

void Mutex::lock() noexcept
{
    EnterCriticalSection(Section(m_native));
}

bool Mutex::try_lock() noexcept
{
    // A critical section is recursive: the thread that already owns it succeeds again and must
    // unlock once more.
    return TryEnterCriticalSection(Section(m_native)) != FALSE;
}

void Mutex::unlock() noexcept
{
    LeaveCriticalSection(Section(m_native));
}

// Resets itself: a signal releases one wait, and several signals before a wait count as one.
Event::Event() noexcept : m_native(reinterpret_cast<intptr_t>(CreateEventA(nullptr, FALSE, FALSE, nullptr)))
{
}

Event::~Event()
{
    if (m_native != 0)
        CloseHandle(reinterpret_cast<HANDLE>(m_native));
}

void Event::Signal() noexcept
{
    SetEvent(reinterpret_cast<HANDLE>(m_native));
}

bool Event::WaitUntil(TimePoint deadline, WaitHandle other) noexcept
{
    const std::array handles{reinterpret_cast<HANDLE>(m_native),
                             reinterpret_cast<HANDLE>(static_cast<intptr_t>(other))};
    // With None, the second handle is never looked at.
    const DWORD count = other == WaitHandle::None ? 1 : 2;

    // A wait may time out up to one tick of the system early.
    DWORD result = WAIT_TIMEOUT;
    // The body runs at least once, so a deadline in the past still polls the handles.
    do
    {
        // Rounded up, or the last 0.3 ms would become a series of waits of 0 ms.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        result = WaitForMultipleObjects(count, handles.data(), FALSE, ToTimeout(left));
    } while (result == WAIT_TIMEOUT && Clock::now() < deadline);

    if (result == WAIT_FAILED)
        Sleep(1); // a broken handle must not make the caller spin
    // False for the other handle, a time-out and a failure alike. If both handles are signalled,
    // the lower index wins and this is true.
    return result == WAIT_OBJECT_0;
}

} // namespace ravo::platform
