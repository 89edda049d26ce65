#include "platform/periodic_timer.h"

#include "platform/clock.h"
#include "platform/immortal.h"
#include "platform/sync.h"
#include "platform/thread.h"

#include <atomic>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace ravo::platform
{
namespace
{

// When and where the running timer wakes next, and how long its callbacks take, for its companions. The
// fields may come from two timers, in tests: a companion then merely wakes at another time than it might.
struct Beat
{
    std::atomic<const void*> timer = nullptr;
    std::atomic<int64_t> due{0};
    std::atomic<int64_t> period{0};
    std::atomic<int> processor{-1};
    std::atomic<int64_t> lateEnd{0}; // how long after its due time the callback has lately ended, at most
};

Beat g_beat;

cpu_set_t Only(int processor) noexcept
{
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(processor, &only);
    return only;
}

// Keeps a thread on one processor, or lets it go back to those that it had.
class Affinity
{
public:
    Affinity() noexcept = default;
    Affinity(const Affinity&) = delete;
    Affinity& operator=(const Affinity&) = delete;

    // On the thread, before anything keeps it anywhere.
    void Remember() noexcept
    {
        m_thread = gettid();
        m_known = sched_getaffinity(m_thread, sizeof m_allowed, &m_allowed) == 0;
    }

    const cpu_set_t& Allowed() const noexcept { return m_allowed; }

    // -1 when it is let go.
    int KeptOn() const noexcept { return m_keptOn.load(std::memory_order_relaxed); }

    // -1 lets it go. From any thread, but from one at a time.
    void KeepOn(int processor) noexcept
    {
        if (!m_known)
            return;
        if (processor >= CPU_SETSIZE || (processor >= 0 && !CPU_ISSET(processor, &m_allowed)))
            processor = -1;
        if (processor == KeptOn())
            return;
        const cpu_set_t kept = processor >= 0 ? Only(processor) : m_allowed;
        if (sched_setaffinity(m_thread, sizeof kept, &kept) == 0)
            m_keptOn.store(processor, std::memory_order_relaxed);
    }

private:
    bool m_known = false;
    pid_t m_thread = 0;
    std::atomic<int> m_keptOn{-1}; // a companion reads its own without the lock
    cpu_set_t m_allowed{};
};

// The companion, which the timer takes along when it moves: kept on a processor that is held, it could not
// run to follow by itself. One that has been let go stays free. Its affinity changes only under the lock.
struct CompanionThread
{
    Mutex lock;
    Affinity* affinity = nullptr;
};

Immortal<CompanionThread> g_companion;

// False when the companion is changing its affinity itself, maybe waiting to run on a processor that is
// held: the timer, which must not wait for that, tries again in its next period.
bool MoveCompanion(int processor) noexcept
{
    const std::unique_lock lock(g_companion->lock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    Affinity* const companion = g_companion->affinity;
    if (companion != nullptr && companion->KeptOn() >= 0)
        companion->KeepOn(processor);
    return true;
}

} // namespace

struct PeriodicTimer::Native
{
    Duration period;
    void (*callback)();
    std::atomic<bool> stopping = false;
    Thread thread{};
    Affinity affinity{};
    int announced = -1; // the processor last told to the companions
    Duration lateEnd{};

    // For LetGoIfStuck, which another thread calls: set before the first sleep.
    pthread_t running{};
    std::atomic<int64_t> woke{0};

    // Deadlines lie on one grid, so lateness never adds up. A plain sleep is the cheapest way to wake on
    // time; its price is that stopping takes up to one period.
    //
    // The thread stays on the processor where it runs, so that a companion can follow it there, and the
    // system has no other to look for. It is let go for a period when it wakes late, as when a thread that
    // outranks it holds that processor for a while, and then stays where it next runs.
    void Run()
    {
        running = pthread_self();
        affinity.Remember();
        TimePoint due = Clock::now() + period;
        woke.store(due.time_since_epoch().count(), std::memory_order_release);
        for (Sleep(due, sched_getcpu()); !stopping;)
        {
            const TimePoint now = Clock::now();
            woke.store(now.time_since_epoch().count(), std::memory_order_release);
            const bool late = now - due > period / 4;
            callback();
            const Duration ended = Clock::now() - due;
            if (!late)
                NoteEnd(ended);
            due += (ended / period + 1) * period;
            const int processor = sched_getcpu();
            affinity.KeepOn(late ? -1 : processor);
            Sleep(due, processor);
        }
        affinity.KeepOn(-1);
        const void* self = this;
        g_beat.timer.compare_exchange_strong(self, nullptr);
    }

    // Follows a rise at once, and a fall over some tens of periods, so that a companion that waits for the
    // end of a callback seldom wakes before it. A late wake-up tells nothing of that, and is left out.
    void NoteEnd(Duration ended)
    {
        constexpr int kFall = 32;
        lateEnd = ended >= lateEnd ? ended : lateEnd - (lateEnd - ended) / kFall;
        g_beat.lateEnd.store(lateEnd.count(), std::memory_order_relaxed);
    }

    // `processor` is where the thread runs.
    void Sleep(TimePoint due, int processor)
    {
        if (processor == announced || processor < 0 || MoveCompanion(processor))
            announced = processor;
        g_beat.due.store(due.time_since_epoch().count(), std::memory_order_relaxed);
        g_beat.period.store(period.count(), std::memory_order_relaxed);
        g_beat.processor.store(processor, std::memory_order_relaxed);
        g_beat.timer.store(this, std::memory_order_release);
        SleepUntil(due);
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

void PeriodicTimer::LetGoIfStuck() noexcept
{
    constexpr int kStuckPeriods = 20;
    if (!m_native)
        return;
    // Once it is not 0, `running` and the affinity are set.
    const int64_t nanos = m_native->woke.load(std::memory_order_acquire);
    if (nanos != 0 && Clock::now() - TimePoint(Duration(nanos)) > kStuckPeriods * m_native->period)
    {
        const cpu_set_t& allowed = m_native->affinity.Allowed();
        pthread_setaffinity_np(m_native->running, sizeof allowed, &allowed);
    }
}

void PeriodicTimer::Stop() noexcept
{
    if (!m_native)
        return;
    m_native->stopping = true;
    m_native->thread.Join();
    m_native.reset();
}

// How long after the latest end of the timer's recent callbacks a companion wakes.
constexpr auto kAfterTheCallback = std::chrono::microseconds(20);

struct TimerCompanion::Native
{
    Affinity affinity;

    void KeepOn(int processor) noexcept
    {
        // The timer may change the processor meanwhile, but only to its own, and never once it is let go.
        if (processor == affinity.KeptOn())
            return;
        const std::scoped_lock lock(g_companion->lock);
        affinity.KeepOn(processor);
    }
};

TimerCompanion::TimerCompanion() noexcept : m_native(new (std::nothrow) Native)
{
    if (!m_native)
        return;
    m_native->affinity.Remember();
    const std::scoped_lock lock(g_companion->lock);
    g_companion->affinity = &m_native->affinity;
}

TimerCompanion::~TimerCompanion()
{
    if (!m_native)
        return;
    {
        const std::scoped_lock lock(g_companion->lock);
        if (g_companion->affinity == &m_native->affinity)
            g_companion->affinity = nullptr;
    }
    LetGo();
}

void TimerCompanion::LetGo() noexcept
{
    if (m_native)
        m_native->KeepOn(-1);
}

void TimerCompanion::Sleep(Duration period) noexcept
{
    const TimePoint now = Clock::now();
    TimePoint wake = now + period;
    int processor = -1;
    const bool timed = g_beat.timer.load(std::memory_order_acquire) != nullptr;
    const Duration beat(g_beat.period.load(std::memory_order_relaxed));
    if (timed && beat > Duration::zero())
    {
        TimePoint next(Duration(g_beat.due.load(std::memory_order_relaxed)));
        if (next <= now)
            next += ((now - next) / beat + 1) * beat;
        if (next <= wake)
        {
            const Duration lateEnd(g_beat.lateEnd.load(std::memory_order_relaxed));
            wake = next + std::min(lateEnd + kAfterTheCallback, beat / 2);
            processor = g_beat.processor.load(std::memory_order_relaxed);
        }
    }
    if (m_native)
        m_native->KeepOn(processor);
    SleepUntil(wake);
}

} // namespace ravo::platform
