// What an axis is doing and where it is: its motion state, stop reason, command position and gearing.
// Under MotionLock(). A result of type int32_t that is not a state is RAVO_OK or an error code.
#pragma once

#include "motion/axis_records.h"

#include <cstdint>

namespace ravo
{

// ---- Motion state: one of RAVO_STATE_

// Without the in-position wait.
int32_t ecmAx_CalcMotState(int32_t net, uint32_t axis) noexcept;

// With it. Every look advances the wait and stores the state in nMotState.
int32_t ecmAx_UpdMotState(int32_t net, uint32_t axis) noexcept;

inline int32_t ecmAx_GetMotionState(int32_t net, uint32_t axis) noexcept
{
    return ecmAx_UpdMotState(net, axis);
}

// False at rest, and while the axis waits for its start or to come into position.
bool ecmAx_IsMoving(int32_t net, uint32_t axis) noexcept;

bool ecmAx_IsPosErrInRange(int32_t net, uint32_t axis) noexcept;

// From the acceptance of a jog or move until the motion task has run it, the axis reports RAVO_STATE_WAITING
// in place of rest or an old stop reason. Each acceptance needs one end: with RAVO_OK when the start has run
// or was cancelled, else with its error, which becomes the stop reason unless the axis is busy with another
// motion. Both show in the status image at once.
void ecmAx_BeginQueuedStart(int32_t net, uint32_t axis) noexcept;
void ecmAx_EndQueuedStart(int32_t net, uint32_t axis, int32_t error) noexcept;

// ---- Stop reasons

// Whether the code is that of a limit switch which the axis ignores. Such a code is never stored.
bool ecmAx_IgnoresStopReason(int32_t net, uint32_t axis, int32_t code) noexcept;
void ecmAx_SetStopReason(int32_t net, uint32_t axis, int32_t code) noexcept;

// Stores it and stops the axis and, with RAVO_ERR_OTHER_AXIS, each master up its chain once.
void ecmAx_RaiseError(int32_t net, uint32_t axis, bool immediate, int32_t code) noexcept;

// Also clears the stop reasons of the axes that follow this one, directly or through others.
void ecmAx_ClearError(int32_t net, uint32_t axis) noexcept;

inline void ecmAx_SetCmdError(int32_t net, uint32_t axis, int32_t code) noexcept
{
    ecmAx_GetState(net, axis).nLastCmdErr = code;
}

// ---- Position. `kind` is RAVO_COUNTER_COMMAND or RAVO_COUNTER_ACTUAL; any other reads 0 and sets nothing.

Result<double> ecmAx_GetPosition(int32_t net, uint32_t axis, uint16_t kind) noexcept;
Result<double> ecmAx_GetVelocity(int32_t net, uint32_t axis, uint16_t kind) noexcept;

// Renames the place where the axis is. A job that runs or waits keeps the distance that it has left.
void ecmAx_SetCmdPosition(int32_t net, uint32_t axis, uint16_t kind, double pos) noexcept;

// Changes the counts per distance unit. The position in counts stays, so the drive does not move.
void ecmAx_SetPosScale(int32_t net, uint32_t axis, double scale) noexcept;

// The counts folded into the ring, so that they read from 0 up to fRingRange in user units.
int64_t ecmAx_RingPos(int32_t net, uint32_t axis, int64_t counts) noexcept;

// ---- Gearing

struct SlaveEnv
{
    uint16_t master;
    float ratio;
};

// RAVO_ERR_PARAMETER for a master of 64 or more, or a ratio that is near zero or not finite.
int32_t ecmMs_SetSlvEnv(int32_t net, uint32_t axis, const SlaveEnv& env) noexcept;
SlaveEnv ecmMs_GetSlvEnv(int32_t net, uint32_t axis) noexcept;

// RAVO_ERR_AXIS_BUSY unless the axis is idle or follows already; RAVO_ERR_NOT_MAPPED.
int32_t ecmMs_StartSlv(int32_t net, uint32_t axis) noexcept;
void ecmMs_StopSlv(int32_t net, uint32_t axis) noexcept;

} // namespace ravo
