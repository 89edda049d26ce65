#include "platform/named_mutex.h"

#include "platform/posix/mutex_setup.h"
#include "platform/posix/shared_object.h"
#include "platform/posix/timespec.h"

#include <cerrno>

namespace ravo::platform
{

struct NamedMutex::Native : SharedObject
{
    static bool SetUp(void* contents)
    {
        return SetUpMutex(static_cast<pthread_mutex_t*>(contents), MutexScope::System);
    }

    pthread_mutex_t* Handle() const { return reinterpret_cast<pthread_mutex_t*>(View().data()); }
};

NamedMutex::NamedMutex() noexcept = default;
NamedMutex::~NamedMutex() = default;

bool NamedMutex::Open(const char* name) noexcept
{
    if (IsOpen())
        return true;
    std::unique_ptr<Native> native(new (std::nothrow) Native);
    if (!native || !native->Open(name, sizeof(pthread_mutex_t), Native::SetUp))
        return false;
    m_native = std::move(native);
    return true;
}

void NamedMutex::Close() noexcept
{
    m_native.reset();
}

LockResult NamedMutex::Lock(std::chrono::milliseconds timeout) noexcept
{
    if (!IsOpen())
        return LockResult::Failed;

    int error = pthread_mutex_trylock(m_native->Handle());
    if (error == EBUSY && timeout.count() > 0)
    {
        // Before Linux 5.14 a priority-inheriting mutex can be timed only by the calendar clock.
        const timespec deadline = ToTimespec(std::chrono::system_clock::now().time_since_epoch() + timeout);
        error = pthread_mutex_timedlock(m_native->Handle(), &deadline);
    }
    if (error == EOWNERDEAD)
    {
        pthread_mutex_consistent(m_native->Handle());
        return LockResult::Abandoned;
    }
    return error == 0 ? LockResult::Acquired : LockResult::Failed;
}

void NamedMutex::Unlock() noexcept
{
    if (IsOpen())
        pthread_mutex_unlock(m_native->Handle());
}

} // namespace ravo::platform
