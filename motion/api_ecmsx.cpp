// The exports that switch, move and stop an axis: ecmSxCtl_ and ecmSxMot_.
#include "motion/axis_call.h"
#include "motion/axis_status.h"
#include "motion/motion_cycle.h"
#include "motion/motion_wait.h"
#include "ravoswecatengine.h"

#include <mutex>

using namespace ravo;

namespace
{

// Reads the positions and states afresh for one trace line; moment labels the point in the call at
// which they were taken.
void TraceStatus(AxisCall& call, const char* moment)
{
    // The reads below are made only for the trace, so an untraced call skips them, and a refused
    // one never uses its axis number to read a status.
    if (!call.IsTraced() || call.IsRefused())
        return;
    const int32_t netId = call.NetId();
    const uint32_t axis = call.Axis();
    const double command = _ecmSxSt_GetPosition(netId, axis, RAVO_COUNTER_COMMAND);
    const double actual = _ecmSxSt_GetPosition(netId, axis, RAVO_COUNTER_ACTUAL);
    call.Param("%s: CP=%g, FP=%g, Mst=%d, Flg=0x%x, DI=0x%x\n", moment, command, actual,
               _ecmSxSt_GetMotState(netId, axis), _ecmSxSt_GetFlags(netId, axis),
               _ecmSxSt_GetDI(netId, axis));
}

// The check comes before the trace, so a move refused for a NaN or infinite value leaves no
// "Before Move" line.
void PrepareMove(AxisCall& call, double value)
{
    call.Require(IsFinite(value));
    TraceStatus(call, "Before Move");
}

// Returns once the command is sent, without waiting for the motion; RunMove is the form that
// waits.
uint32_t StartMove(AxisCall& call, Command<ValueArgs> command, double value)
{
    PrepareMove(call, value);
    call.Send(command, {.value = value});
    return call.FinishWithIndex();
}

uint8_t RunMove(AxisCall& call, Command<ValueArgs> command, double value)
{
    PrepareMove(call, value);
    {
        // One hold of the lock covers the sending and the start of the wait, and the wait is
        // handed the lock itself, so it must still be owned here.
        std::unique_lock lock(MotionLock());
        call.Send(command, {.value = value});
        // Turns a failed sending into a refusal with the same error, which also keeps "After Move"
        // out of the trace.
        call.Require(call.Succeeded(), call.Error());
        // Success alone does not mean that a command went out: _ecmSx_SendAxisCmd can drop one for
        // a linked axis and still succeed, and then there is no motion to wait for.
        if (call.WasSent())
            call.Report(_ecmSxMot_WaitMotionDone(call.NetId(), call.Axis(), IfEndless::Fail, lock));
    }
    TraceStatus(call, "After Move");
    return call.FinishWithFlag();
}

} // namespace

uint32_t ecmSxCtl_SetSvon(int32_t netId, uint32_t Axis, int32_t IsOn, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCtl_SetSvon (0x%x, %d, %d, 0x%x): ", IsOn);
    call.Send(kCmdSetSvon, {.isOn = static_cast<uint8_t>(IsOn)});
    return call.FinishWithIndex();
}

uint32_t ecmSxCtl_ResetAlm(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCtl_ResetAlm (0x%x, %d, 0x%x): ");
    call.Send(kCmdResetAlm);
    return call.FinishWithIndex();
}

// There is no distance to check here, only a direction, so this start does without PrepareMove and
// looks at the motion state before it traces.
uint32_t ecmSxMot_VMoveStart(int32_t netId, uint32_t Axis, int32_t Dir, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxMot_VMoveStart (0x%x, %d, %d, 0x%x): ", Dir);

    // This look only keeps a refused jog out of the trace; the one that counts is made with the sending.
    call.Require(_ecmSxSt_GetMotState(netId, Axis) <= RAVO_STATE_STOP, RAVO_ERR_MOVING);
    TraceStatus(call, "Before Move");
    call.Send(kCmdVMoveStart, {.dir = Dir});
    return call.FinishWithIndex();
}

uint32_t ecmSxMot_MoveStart(int32_t netId, uint32_t Axis, double Distance, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxMot_MoveStart (0x%x, %d, %g, 0x%x): ", Distance);
    return StartMove(call, kCmdMoveStart, Distance);
}

// Sends the same command as ecmSxMot_MoveStart; only the wait and the flag returned in place of an
// index differ.
uint8_t ecmSxMot_Move(int32_t netId, uint32_t Axis, double Distance, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxMot_Move (0x%x, %d, %g, 0x%x): ", Distance);
    return RunMove(call, kCmdMoveStart, Distance);
}

uint32_t ecmSxMot_MoveToStart(int32_t netId, uint32_t Axis, double Position, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxMot_MoveToStart (0x%x, %d, %g, 0x%x): ", Position);
    return StartMove(call, kCmdMoveToStart, Position);
}

uint8_t ecmSxMot_MoveTo(int32_t netId, uint32_t Axis, double Position, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxMot_MoveTo (0x%x, %d, %g, 0x%x): ", Position);
    return RunMove(call, kCmdMoveToStart, Position);
}

uint32_t ecmSxMot_Stop(int32_t netId, uint32_t Axis, int32_t StopMode, int32_t IsWaitDone, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxMot_Stop (0x%x, %d, %d, %d, 0x%x): ", StopMode, IsWaitDone);
    {
        std::unique_lock lock(MotionLock());
        call.Send(kCmdStop, {.stopMode = static_cast<uint8_t>(StopMode)});
        // With IsWaitDone at 0 the call returns while the axis may still be slowing down.
        if (call.WasSent() && IsWaitDone != 0)
            call.Report(_ecmSxMot_WaitMotionDone(netId, Axis, IfEndless::Succeed, lock));
    }
    // The label tells whether the wait was asked for: without it the values are taken just after
    // the sending, when the axis may still move, hence "Before Stop".
    TraceStatus(call, IsWaitDone != 0 ? "After Stop" : "Before Stop");
    // The result is decided after the wait, not right after the sending.
    return call.Finish(call.Succeeded() ? call.Index() : 0);
}
