#include "platform/sync.h"

#include "platform/posix/mutex_setup.h"
#include "platform/posix/timespec.h"

#include <cerrno>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace ravo::platform
{
namespace
{

template <size_t Size>
pthread_mutex_t* Native(std::array<std::byte, Size>& storage)
{
    static_assert(sizeof(pthread_mutex_t) <= Size);
    return reinterpret_cast<pthread_mutex_t*>(storage.data());
}

} // namespace

Mutex::Mutex() noexcept
{
    SetUpMutex(Native(m_native), MutexScope::Process);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(Native(m_native));
}

void Mutex::lock() noexcept
{
    pthread_mutex_lock(Native(m_native));
}

bool Mutex::try_lock() noexcept
{
    return pthread_mutex_trylock(Native(m_native)) == 0;
}

void Mutex::unlock() noexcept
{
    pthread_mutex_unlock(Native(m_native));
}

Event::Event() noexcept : m_native(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Event::~Event()
{
    if (m_native >= 0)
        close(static_cast<int>(m_native));
}

void Event::Signal() noexcept
{
    eventfd_write(static_cast<int>(m_native), 1);
}

bool Event::WaitUntil(TimePoint deadline, WaitHandle other) noexcept
{
    // poll() passes over a negative descriptor.
    std::array<pollfd, 2> handles{
        {{static_cast<int>(m_native), POLLIN, 0}, {static_cast<int>(other), POLLIN, 0}}};
    int ready = 0;
    do
    {
        const timespec left = ToTimespec(deadline - Clock::now());
        ready = ppoll(handles.data(), handles.size(), &left, nullptr);
    } while (ready < 0 && errno == EINTR);

    eventfd_t signals = 0;
    return handles[0].revents != 0 && eventfd_read(handles[0].fd, &signals) == 0;
}

} // namespace ravo::platform
