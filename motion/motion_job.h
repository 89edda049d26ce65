// Starts and stops of jogs and moves. A start plans the whole job; the executor makes its first step in the
// next cycle. Under MotionLock(). A result of type int32_t is RAVO_OK or an error code.
#pragma once

#include "motion/axis_records.h"

#include <cstdint>

namespace ravo
{

// What refuses any start, for a command that wants to know before it is queued: RAVO_ERR_NO_AXIS_RECORD,
// RAVO_ERR_NO_DRIVE, RAVO_ERR_NOT_MAPPED, or RAVO_ERR_PARAMETER for a pattern that cannot be run.
int32_t ecmMot_CheckStart(int32_t net, uint32_t axis, const SpdPatt& patt) noexcept;

// Positive for `dir` above 0, else negative. RAVO_ERR_AXIS_BUSY unless the axis is idle.
int32_t ecmMot_StartJog(int32_t net, uint32_t axis, const SpdPatt& patt, int dir) noexcept;

// By a distance or to a position. It replaces whatever the axis was doing, unless it is refused:
// RAVO_ERR_PARAMETER also for a move that cannot be planned.
int32_t ecmMot_StartMove(int32_t net, uint32_t axis, const SpdPatt& patt, double value,
                         bool absolute) noexcept;
int32_t ecmMot_StartMoveAxis(int32_t net, AxisState& st, const SpdPatt& patt, double value,
                             bool absolute) noexcept;

constexpr uint8_t kStopModeSensor = 1;
constexpr uint8_t kStopModeCommand = 2;

// In velocity or torque mode it zeroes that target; a follower goes on following. A decelerating stop never
// takes a move beyond its end. It cannot fail: false only says that no job had begun.
bool ecmMot_Stop(int32_t net, uint32_t axis, bool immediate, uint8_t stopMode) noexcept;

inline bool ecmMot_StopCmd(int32_t net, uint32_t axis, bool immediate) noexcept
{
    return ecmMot_Stop(net, axis, immediate, kStopModeCommand);
}

// Ends the job or the gearing where the axis stands. The sections are left for the motion task to free.
void ecmMot_Finish(AxisState& st) noexcept;

// A job is prepared in slot 0 or moved there by the commit (RAVO_ERR_NO_JOB for none), and activated by its
// first step, which measures its end from the position of that moment.
inline AxisMot& ecmMot_GetAxisMotBuf(AxisState& st) noexcept
{
    return st.Mot[0];
}

int32_t ecmMot_CommitAxisMot(AxisState& st, AxisMot* job) noexcept;
void ecmMot_ActivateAxisMot(AxisState& st) noexcept;

void ecmMot_ResetRing(AxisState& st) noexcept;
uint16_t ecmMot_RingFreeSlots(const AxisState& st) noexcept;

// One cycle of the axis's job: advances fCmdPos and gives the speed at the end of the cycle.
double ecmMot_ProfileStep(int32_t net, AxisState& st) noexcept;

} // namespace ravo
