// What the executor checks on an axis in every cycle: its limits, its drive, and the condition that it waits
// for on another axis. Under MotionLock().
#pragma once

#include <cstdint>

namespace ravo
{

// Stops an axis that moves into a limit or whose drive cannot follow; true when it found such an error.
// `dir` is the sign of the step to `pos`, in user units.
bool ecmMot_CheckLimits(int32_t net, uint32_t axis, int dir, double pos, bool noSoftLimit = false) noexcept;

// Gives the axis the code, and the group's other members RAVO_ERR_OTHER_AXIS; the executor then holds them
// all. The first does nothing for an axis without a drive, or for a limit switch that the group ignores.
void ecmMot_GroupRaiseError(int32_t net, int group, uint32_t axis, int32_t code) noexcept;
void ecmMot_GroupPropagateError(int32_t net, int group, uint32_t axis, int32_t code) noexcept;

// Sets or clears the sync wait of an axis that has not begun to move.
void ecmMot_CheckSyncOther(int32_t net, uint32_t axis) noexcept;

} // namespace ravo
