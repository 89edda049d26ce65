// The motion core's part of the 1 ms cycle, and the lock that covers the whole core.
#pragma once

#include "platform/reserved_mutex.h"

#include <cstdint>

namespace ravo
{

// Taken by the entry points: the command sender, the motion task and the cycle. Everything else in this
// folder assumes that it is held. Nobody sleeps, prints, traces or goes to the wire under it. It comes before
// the mirror's copy lock. The cycle takes it first and reserves it for the moment when it next wakes.
platform::ReservedMutex& MotionLock() noexcept;

// After the inputs are in the block, in the thread that exchanges the process data: samples the drives, runs
// the executor and rebuilds the status image. It may be called before the core is started, and neither
// allocates nor frees. `exchangeComplete` is false after a lost frame or a short working counter.
void MotionCycle(int32_t netId, bool exchangeComplete) noexcept;

// For a servo on: puts the command where the shaft is. A motion in position mode that the drive has not
// followed would go on from there and end off its target, so a move of the command ends it at once, with the
// stop reason RAVO_ERR_SERVO_IN_MOTION.
int32_t ecmMot_AlignForServoOn(int32_t net, uint32_t axis) noexcept;

// The executor: steps every job, gears the followers, checks the limits and writes the targets. While the
// network is out of OP, or its exchange incomplete, no target could arrive: it then stops every motion with
// RAVO_ERR_DRIVE_NOT_IN_OP instead.
void ecmMot_CycleUpdate(int32_t net, bool exchangeComplete = true) noexcept;

} // namespace ravo
