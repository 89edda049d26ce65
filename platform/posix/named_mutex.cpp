/*
 * Places a robust pthread mutex in shared memory, so that processes which open the same name
 * contend for one lock. Open must come first: while the object is closed, Lock fails and Unlock
 * does nothing. Each Lock that does not return Failed needs one Unlock, also when the holder locks
 * again.
 */
#include "platform/named_mutex.h"

#include "platform/posix/mutex_setup.h"
#include "platform/posix/shared_object.h"
#include "platform/posix/timespec.h"

#include <cerrno>

#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#endif

namespace ravo::platform
{
namespace
{

int TimedLock(pthread_mutex_t* mutex, std::chrono::milliseconds timeout)
{
    // Before Linux 5.14 a priority-inheriting mutex can be timed only by the calendar clock.
    const timespec deadline = ToTimespec(std::chrono::system_clock::now().time_since_epoch() + timeout);
    const int error = pthread_mutex_timedlock(mutex, &deadline);
#ifdef __SANITIZE_THREAD__
    // ThreadSanitizer takes this result of a timed wait for a failure, although the mutex is now held.
    if (error == EOWNERDEAD)
    {
        __tsan_mutex_pre_lock(mutex, __tsan_mutex_try_lock);
        __tsan_mutex_post_lock(mutex, __tsan_mutex_try_lock, 0);
    }
#endif
    return error;
}

} // namespace

struct NamedMutex::Native : SharedObject
{
    // The System scope makes the mutex robust, without which Lock could never report Abandoned.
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

    // Trying first spares a free mutex the clock reading, and a timeout of 0 or less never waits.
    int error = pthread_mutex_trylock(m_native->Handle());
    if (error == EBUSY && timeout.count() > 0)
        error = TimedLock(m_native->Handle(), timeout);
    if (error == EOWNERDEAD)
    {
        // The lock is held at this point. Unlocked without this call, the mutex would be unusable
        // for every process from then on.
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
