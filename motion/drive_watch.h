// Watches over the drives: whether the process data reaches them, and whether they have dropped out of
// operation. Under MotionLock().
#pragma once

#include <cstdint>

namespace ravo
{

// Whether the block and the stack both have the drive in OP. It is true as soon as a scan has reached OP,
// without waiting for a cycle.
bool AxisPdo_IsInOp(int32_t net, uint32_t axis) noexcept;

// And the last exchange in that state was whole, so that the drive's position can be trusted.
bool AxisPdo_IsExchanging(int32_t net, uint32_t axis) noexcept;

// Once per cycle, after the position is sampled. It notes the drive's AL state, and takes the enable command
// back from a drive that has dropped out of operation, which would otherwise switch itself on again and jump
// to the target that it had before. The target of a drive that is about to take hold is kept on its shaft.
void AxisPdo_Supervise(int32_t net, uint32_t axis, bool exchangeComplete) noexcept;

} // namespace ravo
