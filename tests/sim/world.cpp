/*
 * Supplies the simulation with its time, from the steady clock or a replacement, and with one
 * process-wide lock.
 */
#include "tests/sim/world.h"

namespace sim
{
namespace
{

constexpr int kLooksWhileBusy = 8;

Nanos (*g_virtualClock)() = nullptr;

} // namespace

void UseVirtualClock(Nanos (*now)())
{
    g_virtualClock = now;
}

bool IsTimeVirtual()
{
    return g_virtualClock != nullptr;
}

Nanos Now()
{
    return IsTimeVirtual() ? g_virtualClock() : std::chrono::steady_clock::now().time_since_epoch();
}

std::unique_lock<std::recursive_mutex> Lock()
{
    // Never destroyed: a master's threads may run on while the process exits.
    static auto& mutex = *new std::recursive_mutex;
    return std::unique_lock(mutex);
}

void BusyTime::Start(Nanos now, Nanos duration)
{
    m_end = now + duration;
    m_looksLeft = kLooksWhileBusy;
}

// In real time eight looks say busy and the ninth says over, whatever the clock shows. In virtual
// time the end time alone decides.
bool BusyTime::IsOver(Nanos now)
{
    if (now >= m_end || m_looksLeft == 0)
        return true;
    if (!IsTimeVirtual())
        --m_looksLeft;
    return false;
}

} // namespace sim
