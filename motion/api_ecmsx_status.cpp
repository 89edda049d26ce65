// The exports that tell how an axis stands and set its counters: ecmSxSt_.
#include "motion/axis_call.h"
#include "motion/axis_lookup.h"
#include "motion/axis_status.h"
#include "motion/drive_objects.h"
#include "motion/motion_cycle.h"
#include "ravoswecatengine.h"

#include <utility>

using namespace ravo;

namespace
{

// The raw torque is in tenths of a percent: 125 stands for 12.5. Being a double, it also keeps the
// division from dropping the fraction.
constexpr double kTorqueStepsPerPercent = 10;

// The block of a drive with a touch probe has room for a torque whether or not the drive tells one.
bool HasTorque(int32_t netId, uint32_t axis)
{
    const auto layout = ReadStatus<uint8_t>(netId, axis, RAVO_STATUS_LAYOUT);
    // Outside the probe layout, the layout alone answers: the torque is there in the torque layout
    // and in no other.
    if (layout != RAVO_LAYOUT_PROBE)
        return layout == RAVO_LAYOUT_TORQUE;
    // For a probe layout the mapped objects have to be looked up, and the lock is held while that
    // is done.
    const std::scoped_lock lock(MotionLock());
    return static_cast<bool>(AxisPdo_GetActualTorque(netId, axis));
}

} // namespace

uint32_t ecmSxSt_SetCount(int32_t netId, uint32_t Axis, int32_t Count, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxSt_SetCount (0x%x, %d, %d, 0x%x): ", Count);
    call.Send(kCmdSetCount, {.count = Count});
    return call.FinishWithIndex();
}

uint32_t ecmSxSt_SetPosition(int32_t netId, uint32_t Axis, double Position, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxSt_SetPosition (0x%x, %d, %g, 0x%x): ", Position);
    // The position is converted with the axis's own unit, so a refused call skips the lookup and
    // uses 0.
    const int64_t count = call.IsRefused() ? 0 : ToCounts(_ecmSx_DistToCount(netId, Axis, Position));
    // The counter is set with 32 bits, so the wide count is tested before it is cut: 3000000000 is
    // refused instead of turning negative. The position is tested itself, as an integer count
    // cannot show that it came from a NaN.
    call.Require(IsFinite(Position) && std::in_range<int32_t>(count));
    call.Send(kCmdSetCount, {.count = static_cast<int32_t>(count)});
    return call.FinishWithIndex();
}

int32_t ecmSxSt_GetCount(int32_t netId, uint32_t Axis, int32_t CntType, int32_t* pErr)
{
    AxisCall call(TraceLevel::Frequent, __func__, netId, Axis, pErr);
    call.Enter("ecmSxSt_GetCount (0x%x, %d, %d, 0x%x): ", CntType);
    // The first two counters are read from the status block without a command. The drive's own two
    // are not taken from there and cost a command to fetch.
    switch (CntType)
    {
    case RAVO_COUNTER_COMMAND:
        return call.Finish(ReadStatus<int32_t>(netId, Axis, RAVO_STATUS_COMMAND_POSITION));
    case RAVO_COUNTER_ACTUAL:
        return call.Finish(ReadStatus<int32_t>(netId, Axis, RAVO_STATUS_ACTUAL_POSITION));
    case RAVO_COUNTER_DRIVE_COMMAND:
    case RAVO_COUNTER_DRIVE_ACTUAL:
        return call.Finish(call.Send(kCmdGetCount, {.type = static_cast<uint16_t>(CntType)}).count);
    default:
        return call.Finish(0);
    }
}

double ecmSxSt_GetPosition(int32_t netId, uint32_t Axis, int32_t CntType, int32_t* pErr)
{
    AxisCall call(TraceLevel::Frequent, __func__, netId, Axis, pErr);
    call.Enter("ecmSxSt_GetPosition (0x%x, %d, %d, 0x%x): ", CntType);
    if (call.IsRefused())
        return call.Finish(0.0);

    int32_t error = RAVO_OK;
    const double position = _ecmSxSt_GetPosition(netId, Axis, CntType, &error);
    // The lookup reports into a local error, and Complete passes it on together with the position,
    // so the two belong to the same read.
    return call.Complete(position, error);
}

double ecmSxSt_GetCurSpeed(int32_t netId, uint32_t Axis, int32_t SpdType, int32_t* pErr)
{
    AxisCall call(TraceLevel::Frequent, __func__, netId, Axis, pErr);
    call.Enter("ecmSxSt_GetCurSpeed (0x%x, %d, %d, 0x%x): ", SpdType);
    if (call.IsRefused())
        return call.Finish(0.0);

    // Any type other than the command counter selects the actual velocity.
    const size_t field =
        SpdType == RAVO_COUNTER_COMMAND ? RAVO_STATUS_COMMAND_VELOCITY : RAVO_STATUS_ACTUAL_VELOCITY;
    return call.Finish(_ecmSx_CountToSpeed(netId, Axis, ReadStatus<int32_t>(netId, Axis, field)));
}

double ecmSxSt_GetCurTorque(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Frequent, __func__, netId, Axis, pErr);
    call.Enter("ecmSxSt_GetCurTorque (0x%x, %d, 0x%x): ");
    // An axis without a torque gets an error of its own, so that its 0 is not mistaken for a drive
    // at rest.
    call.Require(HasTorque(netId, Axis), RAVO_ERR_NOT_MAPPED);
    return call.Finish(ReadStatus<int16_t>(netId, Axis, RAVO_STATUS_TORQUE) / kTorqueStepsPerPercent);
}

uint16_t ecmSxSt_GetFlags(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Frequent, __func__, netId, Axis, pErr);
    call.Enter("ecmSxSt_GetFlags (0x%x, %d, 0x%x): ");
    return call.Leave(_ecmSxSt_GetFlags(netId, Axis), call.Error());
}

uint16_t ecmSxSt_GetDI(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Frequent, __func__, netId, Axis, pErr);
    call.Enter("ecmSxSt_GetDI (0x%x, %d, 0x%x): ");
    return call.Leave(_ecmSxSt_GetDI(netId, Axis), call.Error());
}

int32_t ecmSxSt_GetMotState(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    // Here pErr is for the drive's error code alone.
    AxisCall call(TraceLevel::Frequent, __func__, netId, Axis, nullptr);
    // The base class's Enter is named because AxisCall's own adds the network, the axis and its
    // pErr to the text. That pErr is null here, and the trace should show the caller's pointer.
    call.TracedCall::Enter("ecmSxSt_GetMotState (0x%x, %d, 0x%x): ", netId, Axis, pErr);
    // The lookup gets the caller's pErr directly and is the one that fills it.
    return call.Finish(_ecmSxSt_GetMotState(netId, Axis, pErr));
}

uint8_t ecmSxSt_IsConnected(int32_t netId, uint32_t Axis, int32_t* pSlvState, int32_t* pErr)
{
    // Built on TracedCall, which takes no axis: only the network number is checked here, and the
    // axis goes on to the lookup as it came.
    TracedCall call(TraceLevel::Getter, __func__, pErr);
    call.Enter("ecmSxSt_IsConnected (0x%x, %d, 0x%x, 0x%x): ", netId, Axis, pSlvState, pErr);
    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);
    return call.Complete<uint8_t>(_ecmSxSt_IsConnected(netId, Axis, pSlvState));
}

void* ecmSxSt_GetInPDOPtr(int32_t netId, uint32_t Axis, uint32_t Reserved, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxSt_GetInPDOPtr (0x%x, %d, 0x%x, 0x%x): ", Reserved);
    const Bytes block = _ecmSxSt_GetStatusPtr(netId, Axis);
    // The caller gets the address of the status block itself, not a copy, so what it reads there
    // can change from one read to the next. An empty block is given as a null pointer.
    return call.Finish<void*>(block.empty() ? nullptr : block.data());
}
