// Lets any number of threads use something at once, and lets its owner take it away from all of them to
// close or rebuild it. Users never wait: they are let in or turned away.
#pragma once

#include "platform/clock.h"
#include "platform/named_mutex.h"

#include <atomic>
#include <optional>

namespace ravo
{

class Gate
{
public:
    // A use. True when it was let in; the gate then cannot shut before the pass has ended.
    class Pass
    {
    public:
        explicit Pass(Gate& gate) noexcept : m_gate(gate), m_admitted(gate.Enter()) {}
        ~Pass()
        {
            if (m_admitted)
                --m_gate.m_users;
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

        explicit operator bool() const noexcept { return m_admitted; }

    private:
        Gate& m_gate;
        bool m_admitted;
    };

    // Turns new users away for a scope, and begins by waiting for those inside.
    class Closure
    {
    public:
        explicit Closure(Gate& gate) noexcept : m_gate(gate)
        {
            ++m_gate.m_closures;
            while (m_gate.m_users != 0)
                platform::SleepFor(std::chrono::milliseconds(1));
        }
        ~Closure() { --m_gate.m_closures; }
        Closure(const Closure&) = delete;
        Closure& operator=(const Closure&) = delete;

    private:
        Gate& m_gate;
    };

private:
    bool Enter() noexcept
    {
        // The first look keeps a stream of refused users from holding up a closure; the second decides.
        if (m_closures != 0)
            return false;
        ++m_users;
        if (m_closures == 0)
            return true;
        --m_users;
        return false;
    }

    std::atomic<int> m_users = 0;
    std::atomic<int> m_closures = 0;
};

// Holds a named mutex for a scope, if its gate is open and it can be had in time.
class GatedLock
{
public:
    GatedLock(Gate& gate, platform::NamedMutex& mutex, std::chrono::milliseconds timeout) noexcept
        : m_pass(gate)
    {
        if (m_pass)
            m_lock.emplace(mutex, timeout);
    }

private:
    Gate::Pass m_pass;
    std::optional<platform::NamedLock> m_lock;
};

} // namespace ravo
