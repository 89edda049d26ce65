// The exports that gear an axis to a master: ecmMsCfg_, ecmMsCtl_ and ecmMsSt_.
#include "motion/axis_call.h"
#include "motion/axis_status.h"
#include "motion/fuzzy_math.h"
#include "ravoswecatengine.h"

using namespace ravo;

uint8_t ecmMsCfg_SetSlvEnv(int32_t netId, uint32_t SlaveAxis, uint32_t MasterAxis, double PosRatio,
                           int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, SlaveAxis, pErr);
    call.Enter("ecmMsCfg_SetSlvEnv (0x%x, %d, %d, %g, 0x%x): ", MasterAxis, PosRatio);
    call.RequireAxis(MasterAxis);
    call.Require(FitsFloat(PosRatio) && !IsNearZero(PosRatio));
    call.Send(kCmdSetSlvEnv, {.masterAxis = MasterAxis, .posRatio = ToFloat(PosRatio)});
    return call.FinishWithFlag();
}

uint8_t ecmMsCfg_GetSlvEnv(int32_t netId, uint32_t Axis, uint32_t* MasterAxis, double* PosRatio,
                           int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmMsCfg_GetSlvEnv (0x%x, %d, %x, %x, 0x%x): ", MasterAxis, PosRatio);
    const SlvEnvArgs env = call.Send(kCmdGetSlvEnv);
    call.BeginOutputs();
    call.Output(MasterAxis, env.masterAxis, "MasterAxis=%d  ");
    call.Output(PosRatio, env.posRatio, "PosRatio=%g  ");
    return call.FinishWithFlag();
}

uint8_t ecmMsCtl_StartSlv(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmMsCtl_StartSlv (0x%x, %d, 0x%x): ");
    call.Send(kCmdStartSlv);
    return call.FinishWithFlag();
}

uint8_t ecmMsCtl_StopSlv(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmMsCtl_StopSlv (0x%x, %d, 0x%x): ");
    call.Send(kCmdStopSlv);
    return call.FinishWithFlag();
}

uint8_t ecmMsSt_IsSlvStarted(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmMsSt_IsSlvStarted (0x%x, %d, 0x%x): ");
    return call.Finish<uint8_t>(_ecmSxSt_GetMotState(netId, Axis) == RAVO_STATE_FOLLOWER);
}
