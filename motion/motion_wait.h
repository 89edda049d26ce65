// How a blocking call waits for the end of a motion.
//
// The status image says only how an axis stands now, and the next command from any thread may start it again
// or clear its stop reason before a waiting thread has woken. So every wait is on a list, and is given its
// result as soon as anyone sees that its motion has ended.
#pragma once

#include "platform/reserved_mutex.h"

#include <cstdint>
#include <mutex>

namespace ravo
{

// A follower, and an axis in velocity or torque mode, never reports rest. What a wait does on meeting one.
enum class IfEndless
{
    Succeed,
    Fail
};

// Waits without a time limit, and gives RAVO_OK, the axis's stop reason or RAVO_ERR_ALARM. `lock` is the only
// hold of MotionLock(), taken before the command was sent; it is let go while the thread sleeps.
int32_t _ecmSxMot_WaitMotionDone(int32_t netId, uint32_t axis, IfEndless ifEndless,
                                 std::unique_lock<platform::ReservedMutex>& lock) noexcept;

// Under MotionLock(). The first comes before whatever could hide how a motion ended; the second ends every
// wait with an error.
void SettleMotionWaits() noexcept;
void AbortMotionWaits(int32_t error) noexcept;

} // namespace ravo
