// Preloaded into a program, makes its monotonic clock run ECAT_SLOWDOWN times slower, and its sleeps and
// ppoll time-outs last as much longer. A stall of the machine then looks too short to trip a time-out.
// Other waits, such as those of condition variables, are not stretched to match.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

namespace
{

constexpr int64_t kNanosPerSecond = 1'000'000'000;

int64_t Factor()
{
    static const char* const text = std::getenv("ECAT_SLOWDOWN");
    static const int64_t factor = text != nullptr ? std::max(std::atoi(text), 1) : 1;
    return factor;
}

timespec Stretched(const timespec& time)
{
    const int64_t nanos = time.tv_nsec * Factor();
    return {time.tv_sec * Factor() + nanos / kNanosPerSecond, nanos % kNanosPerSecond};
}

timespec Shrunk(const timespec& time)
{
    return {time.tv_sec / Factor(), (time.tv_sec % Factor() * kNanosPerSecond + time.tv_nsec) / Factor()};
}

template <class Function>
Function* Next(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

} // namespace

int clock_gettime(clockid_t clock, timespec* time) noexcept
{
    static const auto real = Next<int(clockid_t, timespec*)>("clock_gettime");
    const int result = real(clock, time);
    if (result == 0 && clock == CLOCK_MONOTONIC)
        *time = Shrunk(*time);
    return result;
}

int clock_nanosleep(clockid_t clock, int flags, const timespec* time, timespec* left)
{
    static const auto real = Next<int(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
    const bool absolute = (flags & TIMER_ABSTIME) != 0;
    const timespec stretched = absolute && clock != CLOCK_MONOTONIC ? *time : Stretched(*time);
    const int result = real(clock, flags, &stretched, left);
    if (result == EINTR && !absolute && left != nullptr)
        *left = Shrunk(*left);
    return result;
}

int nanosleep(const timespec* time, timespec* left)
{
    const int error = clock_nanosleep(CLOCK_MONOTONIC, 0, time, left);
    if (error == 0)
        return 0;
    errno = error;
    return -1;
}

int usleep(useconds_t microseconds)
{
    const timespec time{microseconds / 1'000'000, microseconds % 1'000'000 * 1000L};
    return nanosleep(&time, nullptr);
}

int ppoll(pollfd* handles, nfds_t count, const timespec* timeout, const sigset_t* signals)
{
    static const auto real = Next<int(pollfd*, nfds_t, const timespec*, const sigset_t*)>("ppoll");
    const timespec stretched = Stretched(timeout != nullptr ? *timeout : timespec{});
    return real(handles, count, timeout != nullptr ? &stretched : nullptr, signals);
}
