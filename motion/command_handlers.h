// The handlers of the commands that are done at once, in the sender's thread. Each gives the command's result
// and leaves its answers in `args`. Under MotionLock(), for an axis that has a drive.
#pragma once

#include "motion/command_codes.h"

#include <cstdint>

namespace ravo
{

int32_t ecmCmd_SetMioProp(int32_t net, const MioPropArgs& args) noexcept;
int32_t ecmCmd_GetMioProp(int32_t net, MioPropArgs& args) noexcept;
int32_t ecmCmd_SetSpeedPatt(int32_t net, const SpeedPattArgs& args) noexcept;
int32_t ecmCmd_GetSpeedPatt(int32_t net, SpeedPattArgs& args) noexcept;
int32_t ecmCmd_SetJerkRatio(int32_t net, const RatioArgs& args) noexcept;
int32_t ecmCmd_GetJerkRatio(int32_t net, RatioArgs& args) noexcept;
int32_t ecmCmd_SetSyncOtherEnv(int32_t net, const SyncEnvArgs& args) noexcept;
int32_t ecmCmd_GetSyncOtherEnv(int32_t net, SyncEnvArgs& args) noexcept;
int32_t ecmCmd_SetSyncOtherEnable(int32_t net, const SyncEnableArgs& args) noexcept;
int32_t ecmCmd_GetSyncOtherEnable(int32_t net, SyncEnableArgs& args) noexcept;
int32_t ecmCmd_SetUnitDist(int32_t net, const ValueArgs& args) noexcept;
int32_t ecmCmd_GetUnitDist(int32_t net, ValueArgs& args) noexcept;
int32_t ecmCmd_SetUnitSpeed(int32_t net, const ValueArgs& args) noexcept;
int32_t ecmCmd_GetUnitSpeed(int32_t net, ValueArgs& args) noexcept;

// These get or set, as `isGet` says.
int32_t ecmCmd_SpeedRatio(int32_t net, RatioArgs& args) noexcept;
int32_t ecmCmd_MinAccDecTime(int32_t net, MinTimeArgs& args) noexcept;
int32_t ecmCmd_MastInp(int32_t net, RangeArgs& args) noexcept;
int32_t ecmCmd_RingEnable(int32_t net, RingByteArgs& args) noexcept;
int32_t ecmCmd_RingPosRange(int32_t net, RangeArgs& args) noexcept;
int32_t ecmCmd_RingDirMode(int32_t net, RingByteArgs& args) noexcept;
int32_t ecmCmd_OperMode(int32_t net, OperModeArgs& args) noexcept;
int32_t ecmCmd_SoftLimit(int32_t net, SoftLimitArgs& args) noexcept;

int32_t ecmCmd_SetSlvEnv(int32_t net, const SlvEnvArgs& args) noexcept;
int32_t ecmCmd_GetSlvEnv(int32_t net, SlvEnvArgs& args) noexcept;
int32_t ecmCmd_StartSlv(int32_t net, const AxisArgs& args) noexcept;
int32_t ecmCmd_StopSlv(int32_t net, const AxisArgs& args) noexcept;

int32_t ecmCmd_Stop(int32_t net, const StopArgs& args) noexcept;
int32_t ecmCmd_SetCount(int32_t net, const SetCountArgs& args) noexcept;
int32_t ecmCmd_GetCount(int32_t net, GetCountArgs& args) noexcept;

// Whether the axis, or the master that it follows, is in any state but rest.
bool IsInMotion(int32_t net, uint32_t axis) noexcept;

constexpr bool IgnoresPosition(uint8_t operMode) noexcept
{
    return operMode == RAVO_OPER_MODE_VELOCITY || operMode == RAVO_OPER_MODE_TORQUE;
}

constexpr int64_t ecmMath_Abs64(int64_t value) noexcept
{
    return value < 0 ? -value : value;
}

} // namespace ravo
