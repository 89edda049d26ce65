// Calls a function at a fixed rate on a thread of the highest priority. Periods that were missed are
// dropped, never made up in a burst. On Linux the thread stays on one processor, so that a companion (below)
// can follow it there, and is let go for a period whenever it wakes late.
#pragma once

#include "platform/clock.h"

#include <chrono>
#include <memory>

namespace ravo::platform
{

class PeriodicTimer
{
public:
    PeriodicTimer() noexcept;
    ~PeriodicTimer();

    // False when it runs already or the system refuses.
    bool Start(std::chrono::milliseconds period, void (*callback)()) noexcept;

    // When this returns, the callback is not running and will not run again. Not for the callback itself.
    void Stop() noexcept;

    // Lets the thread go to any processor that it may use when it has not woken for many periods, as when a
    // thread that outranks it holds its processor without a break. From another thread, never at the same
    // time as Start or Stop.
    void LetGoIfStuck() noexcept;

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};

// For a thread that must wake about once a period too: it sleeps until shortly after the running timer's
// callback is next done, going by how long the callbacks have lately taken, on the processor where they run.
// Its work then neither holds the callback up nor runs while the callback waits for the wire, which on a
// virtual machine made the callback's answers come later. It wakes half a period after the timer at the
// latest. Where no timer runs, or as on Windows, where the multimedia timer only sets an event, it sleeps
// for the period. The timer takes it along when it moves; once let go, it may run anywhere until it next
// sleeps here.
class TimerCompanion
{
public:
    TimerCompanion() noexcept;
    ~TimerCompanion(); // lets the thread go back to the processors that it had
    TimerCompanion(const TimerCompanion&) = delete;
    TimerCompanion& operator=(const TimerCompanion&) = delete;

    // Only ever from the one thread that made it.
    void Sleep(Duration period) noexcept;
    void LetGo() noexcept; // from the timer's processor, until the next Sleep

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};

} // namespace ravo::platform
