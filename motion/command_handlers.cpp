#include "motion/command_handlers.h"

#include "motion/axis_state.h"
#include "motion/command_queue.h"
#include "motion/drive_objects.h"
#include "motion/drive_position.h"
#include "motion/motion_job.h"
#include "motion/status_image.h"

namespace ravo
{
namespace
{

// The payload's value after a get or a set of one parameter.
template <class T>
T GetOrSet(uint8_t isGet, T& parameter, T value)
{
    if (isGet == 0)
        parameter = value;
    return parameter;
}

Result<int64_t> ReadCounter(int32_t net, const GetCountArgs& args)
{
    switch (args.type)
    {
    case RAVO_COUNTER_COMMAND:
        return AxisPdo_GetCommandPositionComp(net, args.axis);
    case RAVO_COUNTER_ACTUAL:
        return AxisPdo_GetActualPosition(net, args.axis);
    case RAVO_COUNTER_DRIVE_COMMAND:
        return AxisPdo_GetCommandPosition(net, args.axis);
    case RAVO_COUNTER_DRIVE_ACTUAL:
        return AxisPdo_ExtendedPosition(net, args.axis);
    default:
        return int64_t{args.count};
    }
}

} // namespace

bool IsInMotion(int32_t net, uint32_t axis) noexcept
{
    const int32_t state = ecmAx_GetMotionState(net, axis);
    if (state != RAVO_STATE_FOLLOWER)
        return state > RAVO_STATE_STOP;
    return ecmAx_GetMotionState(net, ecmMs_GetSlvEnv(net, axis).master) > RAVO_STATE_STOP;
}

// ---- Configuration

int32_t ecmCmd_SetMioProp(int32_t net, const MioPropArgs& args) noexcept
{
    ecmAx_SetMioProp(net, args.axis, args.propId, static_cast<uint32_t>(args.value));
    return RAVO_OK;
}

int32_t ecmCmd_GetMioProp(int32_t net, MioPropArgs& args) noexcept
{
    const Result<uint32_t> value = args.propId == RAVO_MIO_STATUS_LAYOUT
                                       ? Result<uint32_t>(AxisPdo_StatusLayout(net, args.axis))
                                       : ecmAx_GetMioProp(net, args.axis, args.propId);
    args.value = static_cast<int32_t>(value.value_or(0));
    return value.error();
}

int32_t ecmCmd_SetSpeedPatt(int32_t net, const SpeedPattArgs& args) noexcept
{
    SpdPatt& patt = ecmAx_GetParam(net, args.axis).Patt;
    patt.SpdMode = static_cast<uint8_t>(args.spdMode);
    patt.VIni = args.vIni;
    patt.VEnd = args.vEnd;
    patt.VWork = args.vWork;
    patt.Acc = args.acc;
    patt.Dec = args.dec;
    ecmAx_ClearError(net, args.axis);
    return RAVO_OK;
}

int32_t ecmCmd_GetSpeedPatt(int32_t net, SpeedPattArgs& args) noexcept
{
    const SpdPatt& patt = ecmAx_GetParam(net, args.axis).Patt;
    args = {args.axis, patt.SpdMode, patt.VIni, patt.VEnd, patt.VWork, patt.Acc, patt.Dec};
    return RAVO_OK;
}

int32_t ecmCmd_SetJerkRatio(int32_t net, const RatioArgs& args) noexcept
{
    ecmAx_GetParam(net, args.axis).Patt.fConstAccShare = 1 - args.ratio;
    ecmAx_ClearError(net, args.axis);
    return RAVO_OK;
}

int32_t ecmCmd_GetJerkRatio(int32_t net, RatioArgs& args) noexcept
{
    args.ratio = 1 - ecmAx_GetParam(net, args.axis).Patt.fConstAccShare;
    return RAVO_OK;
}

int32_t ecmCmd_SetSyncOtherEnv(int32_t net, const SyncEnvArgs& args) noexcept
{
    if (AxisPdo_Find(net, args.syncAxis) == nullptr)
        return RAVO_ERR_NO_DRIVE;
    if (HasKnownSelectors(args))
    {
        AxisParam& param = ecmAx_GetParam(net, args.axis);
        param.SyncAxis = args.syncAxis;
        param.SyncType = static_cast<uint8_t>(args.syncType);
        param.PosSyncMethod = static_cast<uint8_t>(args.posSyncMethod);
        param.SyncPosition = args.syncPosition;
    }
    return RAVO_OK;
}

int32_t ecmCmd_GetSyncOtherEnv(int32_t net, SyncEnvArgs& args) noexcept
{
    const AxisParam& param = ecmAx_GetParam(net, args.axis);
    args = {args.axis, param.SyncAxis, param.SyncType, param.PosSyncMethod, param.SyncPosition};
    return RAVO_OK;
}

int32_t ecmCmd_SetSyncOtherEnable(int32_t net, const SyncEnableArgs& args) noexcept
{
    AxisParam& param = ecmAx_GetParam(net, args.axis);
    param.IsEnable = args.isEnable;
    param.IsOneShot = args.isOneShot;
    return RAVO_OK;
}

int32_t ecmCmd_GetSyncOtherEnable(int32_t net, SyncEnableArgs& args) noexcept
{
    const AxisParam& param = ecmAx_GetParam(net, args.axis);
    args = {args.axis, param.IsEnable, param.IsOneShot};
    return RAVO_OK;
}

// A motion runs on in the units of its start, whether the drive follows it or not: new ones would change
// the distance still to go and the size of every step on the way.
int32_t ecmCmd_SetUnitDist(int32_t net, const ValueArgs& args) noexcept
{
    if (IsInMotion(net, args.axis))
        return RAVO_ERR_AXIS_BUSY;
    ecmAx_SetPosScale(net, args.axis, args.value);
    return RAVO_OK;
}

int32_t ecmCmd_GetUnitDist(int32_t, ValueArgs& args) noexcept
{
    args.value = AxisPdoTable[args.axis].fPosScale;
    return RAVO_OK;
}

int32_t ecmCmd_SetUnitSpeed(int32_t net, const ValueArgs& args) noexcept
{
    if (IsInMotion(net, args.axis))
        return RAVO_ERR_AXIS_BUSY;
    AxisPdoTable[args.axis].fVelScale = args.value;
    return RAVO_OK;
}

int32_t ecmCmd_GetUnitSpeed(int32_t, ValueArgs& args) noexcept
{
    args.value = AxisPdoTable[args.axis].fVelScale;
    return RAVO_OK;
}

int32_t ecmCmd_SpeedRatio(int32_t net, RatioArgs& args) noexcept
{
    args.ratio = GetOrSet(args.isGet, ecmAx_GetParam(net, args.axis).fSpeedRatio, args.ratio);
    return RAVO_OK;
}

int32_t ecmCmd_MinAccDecTime(int32_t net, MinTimeArgs& args) noexcept
{
    AxisParam& param = ecmAx_GetParam(net, args.axis);
    const double scale = AxisPdoTable[args.axis].fVelScale;
    args.minAccTime = GetOrSet(args.isGet, param.MinAccTime, args.minAccTime);
    args.minDecTime = GetOrSet(args.isGet, param.MinDecTime, args.minDecTime);
    if (args.isGet != 0)
        args.lowLimitVel = ToUser(param.LowLimitVel, scale);
    else
        param.LowLimitVel = static_cast<uint32_t>(ToCounts(args.lowLimitVel, scale));
    return RAVO_OK;
}

int32_t ecmCmd_MastInp(int32_t net, RangeArgs& args) noexcept
{
    AxisParam& param = ecmAx_GetParam(net, args.axis);
    args.isEnable = GetOrSet(args.isGet, param.nMioFlags.waitPosError, HasBit(args.isEnable, 0));
    args.range = GetOrSet(args.isGet, param.InpRange, args.range);
    return RAVO_OK;
}

int32_t ecmCmd_RingEnable(int32_t net, RingByteArgs& args) noexcept
{
    args.value = GetOrSet(args.isGet, ecmAx_GetParam(net, args.axis).nRingEnable, args.value);
    return RAVO_OK;
}

int32_t ecmCmd_RingPosRange(int32_t net, RangeArgs& args) noexcept
{
    args.range = GetOrSet(args.isGet, ecmAx_GetParam(net, args.axis).fRingRange, args.range);
    return RAVO_OK;
}

int32_t ecmCmd_RingDirMode(int32_t net, RingByteArgs& args) noexcept
{
    args.value = GetOrSet(args.isGet, ecmAx_GetParam(net, args.axis).nRingDirMode, args.value);
    return RAVO_OK;
}

int32_t ecmCmd_OperMode(int32_t net, OperModeArgs& args) noexcept
{
    if (args.isGet != 0)
    {
        const Result<uint8_t> mode = AxisPdo_GetMode(net, args.axis);
        args.mode = mode.value_or(0);
        return mode.error();
    }

    if (const int32_t error = AxisPdo_SetMode(net, args.axis, args.mode))
        return error;
    if (IgnoresPosition(args.mode))
    {
        // The drive follows no position now: a job that ran on would make it jump on the way back. A start
        // taken back fails as one sent now would.
        ecmCmdQ_Cancel(args.axis, IsStartCode, RAVO_ERR_MOVING);
        if (AxisState& st = ecmAx_GetState(net, args.axis); st.nMode != AxisMode::Idle)
            ecmMot_Finish(st);
    }
    return RAVO_OK;
}

int32_t ecmCmd_SoftLimit(int32_t net, SoftLimitArgs& args) noexcept
{
    AxisParam& param = ecmAx_GetParam(net, args.axis);
    args.isEnable = static_cast<uint8_t>(GetOrSet<uint16_t>(args.isGet, param.nSwlEnable, args.isEnable));
    args.isDecelStop = GetOrSet(args.isGet, param.nMioFlags.decelOnSoftLimit, HasBit(args.isDecelStop, 0));
    args.negLimit = GetOrSet(args.isGet, param.NegLimit, args.negLimit);
    args.posLimit = GetOrSet(args.isGet, param.PosLimit, args.posLimit);
    return RAVO_OK;
}

// ---- Gearing

int32_t ecmCmd_SetSlvEnv(int32_t net, const SlvEnvArgs& args) noexcept
{
    ecmAx_ClearError(net, args.axis);
    return ecmMs_SetSlvEnv(net, args.axis, {static_cast<uint16_t>(args.masterAxis), args.posRatio});
}

int32_t ecmCmd_GetSlvEnv(int32_t net, SlvEnvArgs& args) noexcept
{
    const SlaveEnv env = ecmMs_GetSlvEnv(net, args.axis);
    args = {args.axis, env.master, env.ratio};
    return RAVO_OK;
}

int32_t ecmCmd_StartSlv(int32_t net, const AxisArgs& args) noexcept
{
    ecmAx_ClearError(net, args.axis);
    return ecmMs_StartSlv(net, args.axis);
}

int32_t ecmCmd_StopSlv(int32_t net, const AxisArgs& args) noexcept
{
    ecmMs_StopSlv(net, args.axis);
    return RAVO_OK;
}

// ---- Stop and counters

int32_t ecmCmd_Stop(int32_t net, const StopArgs& args) noexcept
{
    // A start that the stop takes back fails as one that meets a stop under way does.
    ecmCmdQ_Cancel(args.axis, IsStartCode, RAVO_ERR_MOVING);
    ecmAx_ClearError(net, args.axis);
    ecmMot_StopCmd(net, args.axis, args.stopMode == RAVO_STOP_IMMEDIATE);
    return RAVO_OK;
}

int32_t ecmCmd_SetCount(int32_t net, const SetCountArgs& args) noexcept
{
    return AxisPdo_SetPosition(net, args.axis, ToUser(args.count, AxisPdoTable[args.axis].fPosScale));
}

int32_t ecmCmd_GetCount(int32_t net, GetCountArgs& args) noexcept
{
    const Result<int64_t> counts = ReadCounter(net, args);
    args.count = static_cast<int32_t>(counts.value_or(0));
    return counts.error();
}

} // namespace ravo
