// The automatic alarm reset of a drive that comes up with a fault. The engine does not switch it on: an
// application resets alarms itself. Under MotionLock().
#pragma once

#include <cstdint>

namespace ravo
{

// Initialises the drive's outputs at the command position, and asks the fault watch for a look.
void AxisPdo_ServoOnPrepare(int32_t net, uint32_t axis) noexcept;

// Called again and again: takes that look, and queues an alarm reset for a fault that lasts 10 ms.
void AxisPdo_FaultWatch(int32_t net, uint32_t axis) noexcept;

} // namespace ravo
