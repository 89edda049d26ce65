// Compiled without ThreadSanitizer, and free of containers and of calls that it intercepts, except where it
// is meant to see a lock. The state below belongs to whichever thread has the turn.
#include "tests/support/virtual_time.h"

#include "platform/thread.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <linux/futex.h>
#include <new>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ravo
{
namespace
{

using Nanos = int64_t;
using platform::Priority;
using platform::WaitHandle;

constexpr Nanos kNever = INT64_MAX;
// Each reading of the clock costs this much, so a loop that polls it reaches its deadline.
constexpr Nanos kTick = 1'000;
constexpr Nanos kTimeSlice = 50'000; // how long a thread can keep one that does not outrank it waiting

struct Task
{
    Task* next = nullptr;
    Priority priority = Priority::Normal;
    Nanos wakeAt = 0;
    const void* awaited = nullptr; // the lock, event or thread that can wake it early
    WaitHandle handle = WaitHandle::None;
    int turn = 0;
};

Task g_main;
Task* g_running = &g_main;
Nanos g_now = 1'000'000'000'000;
uint32_t g_shuffle = 0;
int g_liveThreads = 0;
platform::TimePoint (*g_arrivalQuery)(WaitHandle) = nullptr;

// A wait on a handle ends at the arrival if that comes before the deadline.
Nanos DueAt(const Task& task)
{
    if (task.handle == WaitHandle::None || g_arrivalQuery == nullptr)
        return task.wakeAt;
    const Nanos arrival = g_arrivalQuery(task.handle).time_since_epoch().count();
    return arrival < task.wakeAt ? arrival : task.wakeAt;
}

// A state other than 0 never becomes 0 here, so a shuffle stays on until ShuffleThreads(0).
uint32_t NextRandom()
{
    g_shuffle ^= g_shuffle << 13;
    g_shuffle ^= g_shuffle >> 17;
    g_shuffle ^= g_shuffle << 5;
    return g_shuffle;
}

// Takes the turn by setting it back to 0. The futex sleeps only while turn is still 0, so a
// GiveTurn between the exchange and the call is not lost.
void AwaitTurn(Task& task)
{
    while (__atomic_exchange_n(&task.turn, 0, __ATOMIC_ACQUIRE) == 0)
        syscall(SYS_futex, &task.turn, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
}

// g_running must be set before the store, because from then on the other thread owns the shared
// state. The release pairs with the acquire in AwaitTurn, so that state can be plain variables.
void GiveTurn(Task& task)
{
    g_running = &task;
    __atomic_store_n(&task.turn, 1, __ATOMIC_RELEASE);
    syscall(SYS_futex, &task.turn, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// The task that is due first, with the time moved on to that moment.
Task& NextTask()
{
    Task* first = nullptr;
    Nanos firstDue = kNever;
    for (Task* task = &g_main; task != nullptr; task = task->next)
    {
        const Nanos due = DueAt(*task);
        // The earlier task wins whatever its priority, which only decides a tie. A task at kNever
        // is not picked at all.
        if (due < firstDue || (first != nullptr && due == firstDue && task->priority > first->priority))
        {
            first = task;
            firstDue = due;
        }
    }
    if (first == nullptr)
    {
        std::fputs("deadlock: every thread waits without a deadline\n", stderr);
        std::abort();
    }
    if (firstDue > g_now)
        g_now = firstDue;
    return *first;
}

// Gives up the turn until the caller is the first one due. If it is so already, only the time
// moves on. The return does not tell what ended the wait, so callers check their condition again.
void Block(Nanos wakeAt, const void* awaited = nullptr, WaitHandle handle = WaitHandle::None)
{
    Task& self = *g_running;
    self.wakeAt = wakeAt > g_now ? wakeAt : g_now + 1; // behind those that are due already
    self.awaited = awaited;
    self.handle = handle;
    if (Task& next = NextTask(); &next != &self)
    {
        GiveTurn(next);
        AwaitTurn(self);
    }
    self.awaited = nullptr;
    self.handle = WaitHandle::None;
}

// Only makes the waiting tasks due; the turn stays with the caller until it blocks or offers it.
void Wake(const void* awaited)
{
    for (Task* task = &g_main; task != nullptr; task = task->next)
    {
        if (task->awaited == awaited && task->wakeAt > g_now)
            task->wakeAt = g_now;
    }
}

void OfferTurn()
{
    bool yield = g_shuffle != 0 && NextRandom() % 4 == 0;
    for (const Task* task = &g_main; task != nullptr && !yield; task = task->next)
    {
        const Nanos patience = task->priority > g_running->priority ? 0 : kTimeSlice;
        // With the time at 200'000, a thread of equal priority that is due since 160'000 waits on
        // until 210'000; one of higher priority gets the turn now.
        yield = task != g_running && DueAt(*task) <= g_now - patience;
    }
    if (yield)
        Block(g_now);
}

// The system's mutex inside never has to wait. It is there for ThreadSanitizer to see.
struct Lock
{
    pthread_mutex_t visible = PTHREAD_MUTEX_INITIALIZER;
    const Task* owner = nullptr;
    int depth = 0;
};

struct Flag
{
    pthread_mutex_t visible = PTHREAD_MUTEX_INITIALIZER;
    bool signalled = false;

    void Set(bool value)
    {
        pthread_mutex_lock(&visible);
        signalled = value;
        pthread_mutex_unlock(&visible);
    }
};

template <class Storage>
Lock& LockIn(Storage& storage)
{
    static_assert(sizeof(Lock) <= sizeof storage);
    return *std::launder(reinterpret_cast<Lock*>(&storage));
}

// Only the thread with the turn gets here, so the check and the change need no atomics. The owner
// may take the lock again, which just raises depth.
bool Take(Lock& lock, int (*takeVisible)(pthread_mutex_t*))
{
    if (lock.owner != nullptr && lock.owner != g_running)
        return false;
    if (lock.depth++ == 0)
        takeVisible(&lock.visible);
    lock.owner = g_running;
    return true;
}

} // namespace

namespace test
{

platform::TimePoint VirtualNow() noexcept
{
    return platform::TimePoint(platform::Duration(g_now));
}

void ShuffleThreads(uint32_t seed) noexcept
{
    // The factor is odd, so a seed other than 0 never gives 0, which would turn the shuffle off.
    g_shuffle = seed * 0x9E3779B1U;
}

void SetArrivalQuery(platform::TimePoint (*query)(WaitHandle)) noexcept
{
    g_arrivalQuery = query;
}

int LiveThreads() noexcept
{
    return g_liveThreads;
}

} // namespace test

namespace platform
{

TimePoint Clock::now() noexcept
{
    g_now += kTick;
    OfferTurn();
    return test::VirtualNow();
}

void SleepUntil(TimePoint deadline) noexcept
{
    Block(deadline.time_since_epoch().count());
}

Mutex::Mutex() noexcept
{
    new (&m_native) Lock;
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&LockIn(m_native).visible);
}

void Mutex::lock() noexcept
{
    OfferTurn();
    // Wake makes all waiters due and one of them gets the lock first, so the others must try
    // again.
    while (!Take(LockIn(m_native), pthread_mutex_lock))
        Block(kNever, this);
}

bool Mutex::try_lock() noexcept
{
    OfferTurn();
    return Take(LockIn(m_native), pthread_mutex_trylock);
}

void Mutex::unlock() noexcept
{
    Lock& lock = LockIn(m_native);
    if (--lock.depth != 0)
        return;
    lock.owner = nullptr;
    // Must come before the turn can pass on: the next owner would otherwise block in the system's
    // mutex while holding the turn, and nothing would run.
    pthread_mutex_unlock(&lock.visible);
    Wake(this);
    OfferTurn();
}

Event::Event() noexcept : m_native(reinterpret_cast<intptr_t>(new Flag)) {}

Event::~Event()
{
    delete reinterpret_cast<Flag*>(m_native);
}

void Event::Signal() noexcept
{
    reinterpret_cast<Flag*>(m_native)->Set(true);
    Wake(this);
}

// False when no signal is there on waking: at the deadline, on an arrival at the other handle, or
// when another waiter has consumed it. Signals do not add up: two before a wait end one wait.
bool Event::WaitUntil(TimePoint deadline, WaitHandle other) noexcept
{
    Flag& flag = *reinterpret_cast<Flag*>(m_native);
    if (!flag.signalled)
        Block(deadline.time_since_epoch().count(), this, other);
    if (!flag.signalled)
        return false;
    flag.Set(false);
    return true;
}

struct Thread::Native
{
    std::function<void()> body;
    Task task{};
    pthread_t handle{};
    bool ended = false;

    static void* Run(void* argument)
    {
        auto& self = *static_cast<Native*>(argument);
        AwaitTurn(self.task);
        self.body();

        self.ended = true;
        // Never due again, the task can stay in the list until Join unlinks it.
        self.task.wakeAt = kNever;
        Wake(&self);
        GiveTurn(NextTask());
        return nullptr;
    }
};

bool Thread::Start(const char*, std::function<void()> body, Priority priority, size_t) noexcept
{
    if (IsStarted())
        return false;
    m_native = new Native{std::move(body)};
    // Due now, but the new thread stays in AwaitTurn until the caller blocks or offers the turn.
    m_native->task = {.next = g_main.next, .priority = priority, .wakeAt = g_now};
    g_main.next = &m_native->task;
    ++g_liveThreads;
    if (pthread_create(&m_native->handle, nullptr, Native::Run, m_native) != 0)
        std::abort();
    return true;
}

void Thread::Join() noexcept
{
    if (!IsStarted())
        return;
    while (!m_native->ended)
        Block(kNever, m_native);
    pthread_join(m_native->handle, nullptr);

    Task* before = &g_main;
    while (before->next != &m_native->task)
        before = before->next;
    before->next = m_native->task.next;
    --g_liveThreads;
    delete m_native;
    m_native = nullptr;
}

} // namespace platform
} // namespace ravo

// Named mutexes stay the system's own, so that other processes can share them. The linker sends their timed
// wait here, where it lets the holder run.
extern "C" int __wrap_pthread_mutex_timedlock(pthread_mutex_t* mutex, const timespec* deadline)
{
    using namespace ravo;
    constexpr Nanos kMillisecond = 1'000'000;
    constexpr Nanos kPause = 100'000;

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The deadline is in real time, so the rest is rounded up to whole milliseconds: 9'700'000
    // becomes 10'000'000. A small real delay before this call then does not shift the virtual end.
    const Nanos left = (deadline->tv_sec - now.tv_sec) * 1'000'000'000 + deadline->tv_nsec - now.tv_nsec;
    const Nanos end = g_now + (left + kMillisecond - 1) / kMillisecond * kMillisecond;
    for (;;)
    {
        const int result = pthread_mutex_trylock(mutex);
        if (result != EBUSY)
            return result;
        if (g_now >= end)
            return ETIMEDOUT;
        // Unlocking a system mutex calls no Wake, so this wait has to poll.
        Block(g_now + kPause);
    }
}
