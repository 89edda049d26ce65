// The multimedia timer only sets an event. The callback runs on a thread of our own, which can be joined,
// keeps the library loaded, and can pass over the ticks that the timer makes up after a delay.
#include "platform/periodic_timer.h"

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/windows/handle.h"

#include <atomic>
#include <mmsystem.h>

namespace ravo::platform
{

struct PeriodicTimer::Native
{
    Duration period;
    void (*callback)();
    Handle tick{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    MMRESULT timer = 0;
    std::atomic<bool> stopping = false;
    Thread thread{};

    ~Native()
    {
        stopping = true;
        SetEvent(tick.get());
        thread.Join();
        if (timer != 0)
            timeKillEvent(timer);
    }

    bool StartTicking()
    {
        TIMECAPS capabilities{};
        if (!tick || timeGetDevCaps(&capabilities, sizeof capabilities) != MMSYSERR_NOERROR)
            return false;
        timer = timeSetEvent(ToTimeout(std::chrono::floor<std::chrono::milliseconds>(period)),
                             capabilities.wPeriodMin, reinterpret_cast<LPTIMECALLBACK>(tick.get()), 0,
                             TIME_PERIODIC | TIME_CALLBACK_EVENT_SET | TIME_KILL_SYNCHRONOUS);
        return timer != 0;
    }

    void Run() const
    {
        TimePoint earliest;
        while (!stopping && WaitForSingleObject(tick.get(), INFINITE) == WAIT_OBJECT_0 && !stopping)
        {
            const TimePoint now = Clock::now();
            if (now < earliest)
                continue;
            earliest = now + period / 4; // jitter stays well above this, a made-up tick well below
            callback();
            ResetEvent(tick.get()); // a period that ended during the callback is missed
        }
    }
};

PeriodicTimer::PeriodicTimer() noexcept = default;
PeriodicTimer::~PeriodicTimer() = default;

bool PeriodicTimer::Start(std::chrono::milliseconds period, void (*callback)()) noexcept
{
    if (m_native || period <= Duration::zero())
        return false;
    std::unique_ptr<Native> native(new (std::nothrow) Native{period, callback});
    const auto run = [timer = native.get()] { timer->Run(); };
    if (!native || !native->StartTicking() ||
        !native->thread.Start("ravo-timer", run, Priority::TimeCritical))
        return false;
    m_native = std::move(native);
    return true;
}

void PeriodicTimer::Stop() noexcept
{
    m_native.reset();
}

// The thread is kept on no processor.
void PeriodicTimer::LetGoIfStuck() noexcept {}

// The multimedia timer's ticks wake only the timer's own thread.
struct TimerCompanion::Native
{
};

TimerCompanion::TimerCompanion() noexcept = default;
TimerCompanion::~TimerCompanion() = default;

void TimerCompanion::Sleep(Duration period) noexcept
{
    SleepFor(period);
}

void TimerCompanion::LetGo() noexcept {}

} // namespace ravo::platform
