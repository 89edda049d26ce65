// Watches over the drives: whether the process data reaches them, and whether they have dropped out of
// operation. Under MotionLock().
#pragma once

#include <cstdint>

namespace ravo
{

// Whether a command may count on the drive: the block and the stack both have it in OP, and the last
// exchange in that state was whole. It is true as soon as a scan has reached OP, without waiting for a cycle.
bool AxisPdo_IsInOp(int32_t net, uint32_t axis) noexcept;

// Once per cycle, after the position is sampled. It notes the drive's AL state, and takes the enable command
// back from a drive that has dropped out of operation, which would otherwise switch itself on again and jump
// to the target that it had before.
void AxisPdo_Supervise(int32_t net, uint32_t axis, bool exchangeComplete) noexcept;

} // namespace ravo
