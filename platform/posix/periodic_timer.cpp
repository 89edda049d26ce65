#include "platform/periodic_timer.h"

#include "platform/clock.h"
#include "platform/thread.h"

#include <atomic>

namespace ravo::platform
{

struct PeriodicTimer::Native
{
    Duration period;
    void (*callback)();
    std::atomic<bool> stopping = false;
    Thread thread{};

    // Deadlines lie on one grid, so lateness never adds up. A plain sleep is the cheapest way to wake on
    // time; its price is that stopping takes up to one period.
    void Run() const
    {
        TimePoint due = Clock::now() + period;
        for (SleepUntil(due); !stopping; SleepUntil(due))
        {
            callback();
            const auto missed = (Clock::now() - due) / period;
            due += (missed + 1) * period;
        }
    }
};

PeriodicTimer::PeriodicTimer() noexcept = default;

PeriodicTimer::~PeriodicTimer()
{
    Stop();
}

bool PeriodicTimer::Start(std::chrono::milliseconds period, void (*callback)()) noexcept
{
    if (m_native || period <= Duration::zero())
        return false;
    std::unique_ptr<Native> native(new (std::nothrow) Native{period, callback});
    const auto run = [timer = native.get()] { timer->Run(); };
    if (!native || !native->thread.Start("ravo-timer", run, Priority::TimeCritical))
        return false;
    m_native = std::move(native);
    return true;
}

void PeriodicTimer::Stop() noexcept
{
    if (!m_native)
        return;
    m_native->stopping = true;
    m_native->thread.Join();
    m_native.reset();
}

} // namespace ravo::platform
