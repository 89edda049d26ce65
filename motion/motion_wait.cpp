/*
 * Lets a thread wait for an axis to come to rest by polling, while the motion task looks at the
 * same waits before it starts queued commands. A pause too short for the poll is thus still
 * noticed. The list and the results are shared under MotionLock().
 */
#include "motion/motion_wait.h"

#include "motion/axis_records.h"
#include "motion/axis_status.h"
#include "platform/clock.h"

#include <optional>

namespace ravo
{
namespace
{

using namespace std::chrono_literals;

constexpr auto kPollPeriod = 1ms;

// Lives on the stack of its waiting thread, so that waiting needs no memory and cannot fail.
struct Wait
{
    int32_t netId;
    uint32_t axis;
    IfEndless ifEndless;
    Wait* next;
    std::optional<int32_t> result;
};

Wait* g_waits = nullptr;

constexpr bool IsEndless(int32_t state)
{
    return state == RAVO_STATE_FOLLOWER || state == RAVO_STATE_TORQUE || state == RAVO_STATE_TORQUE_RUN ||
           state == RAVO_STATE_VELOCITY;
}

void Settle(Wait& wait)
{
    // The first result stands, even if the axis moves again before its thread wakes.
    if (wait.result)
        return;
    // Any state up to RAVO_STATE_STOP ends the wait and is itself the result. An endless motion
    // counts only once no start is queued that could replace it.
    const int32_t state = _ecmSxSt_GetMotState(wait.netId, wait.axis);
    if (state <= RAVO_STATE_STOP)
        wait.result = state;
    else if (IsEndless(state) && ecmAx_GetState(wait.netId, wait.axis).nQueuedStarts == 0)
        wait.result = wait.ifEndless == IfEndless::Succeed ? int32_t{RAVO_OK} : RAVO_ERR_AXIS_BUSY;
}

void Unlist(const Wait& wait)
{
    // Waits end in any order; this one must be listed, as the walk has no end check.
    Wait** link = &g_waits;
    while (*link != &wait)
        link = &(*link)->next;
    *link = wait.next;
}

} // namespace

int32_t _ecmSxMot_WaitMotionDone(int32_t netId, uint32_t axis, IfEndless ifEndless,
                                 std::unique_lock<platform::ReservedMutex>& lock) noexcept
{
    Wait wait{netId, axis, ifEndless, g_waits, std::nullopt};
    g_waits = &wait;
    for (Settle(wait); !wait.result; Settle(wait))
    {
        lock.unlock();
        platform::SleepFor(kPollPeriod);
        lock.lock();
    }
    Unlist(wait);
    return *wait.result;
}

void SettleMotionWaits() noexcept
{
    for (Wait* wait = g_waits; wait != nullptr; wait = wait->next)
        Settle(*wait);
}

void AbortMotionWaits(int32_t error) noexcept
{
    for (Wait* wait = g_waits; wait != nullptr; wait = wait->next)
        wait->result = wait->result.value_or(error);
}

} // namespace ravo
