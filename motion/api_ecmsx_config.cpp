// The ecmSxCfg_ exports but for those about speed: units, properties, mode, in-position check, synchronised
// start, soft limits and ring.
#include "motion/axis_call.h"
#include "motion/axis_status.h"
#include "motion/motion_cycle.h"
#include "ravoswecatengine.h"

#include <bit>
#include <cmath>

using namespace ravo;

namespace
{

// The smallest magnitude a unit may have. The sign is free, as SetUnit compares the absolute
// value: -0.001 passes, 0 and 1e-11 do not.
constexpr double kMinUnit = 1e-10;

// Sends a command and, in the same hold of the lock, lets `note` enter its effect in the network block.
template <class Args, class Note>
void SendAndNote(AxisCall& call, Command<Args> command, const Args& args, Note note)
{
    // Sending and noting must not be split. Otherwise one thread could send 1, a second send 2 and
    // note 2, and the first then note 1, leaving a copy that disagrees with the command sent last.
    const std::scoped_lock lock(MotionLock());
    call.Send(command, args);
    // A failed command leaves the record as it was, so the copy does not run ahead of what was
    // accepted.
    if (call.Succeeded())
        note(AxisRecord(call.NetId(), call.Axis()));
}

// Both units share this path; the pointer to member picks which copy in the axis record is
// compared and later updated.
uint8_t SetUnit(AxisCall& call, Command<ValueArgs> command, Relaxed<double> NetAxisRecord::*copy, double unit)
{
    // An infinite unit would pass the size test, so it needs the finite test as well.
    call.Require(IsFinite(unit) && std::abs(unit) >= kMinUnit);
    // The refusal must be tested first, because AxisRecord is reached with the caller's own
    // network and axis numbers. A unit equal to the copy is already in force, so nothing is sent
    // and the call ends here. The comparison is exact, so the slightest difference sends the
    // command again.
    if (call.IsRefused() || AxisRecord(call.NetId(), call.Axis()).*copy == unit)
        return call.FinishWithFlag();

    // The note captures the unit and the member pointer by value and runs inside SendAndNote,
    // still under the lock.
    SendAndNote(call, command, {.value = unit}, [=](NetAxisRecord& record) { record.*copy = unit; });
    // The result here is whether a command really went out, which is narrower than success.
    return call.Finish<uint8_t>(call.WasSent());
}

// Keeps the value in a few bits of the shared flags word, so that the layout can be looked up
// without asking for the property again.
void NoteStatusLayout(NetAxisRecord& record, int32_t value)
{
    constexpr uint32_t kField = NetAxisRecord::kMioProperty60;
    // The old field is cleared and the new value is shifted to the lowest bit of the mask, then
    // cut to it, so neighbouring flags survive. With a mask of 0x30, for example, the shift is 4:
    // value 2 becomes 0x20, while 5 becomes 0x50 and is cut to 0x10.
    record.flags =
        (record.flags & ~kField) | (static_cast<uint32_t>(value) << std::countr_zero(kField) & kField);
}

} // namespace

uint8_t ecmSxCfg_SetUnitDist(int32_t netId, uint32_t Axis, double UnitDist, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_SetUnitDist (0x%x, %d, %g, 0x%x): ", UnitDist);
    return SetUnit(call, kCmdSetUnitDist, &NetAxisRecord::unitDist, UnitDist);
}

double ecmSxCfg_GetUnitDist(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_GetUnitDist (0x%x, %d, 0x%x): ");
    // No command is sent from here; the value comes from the local lookup, which is skipped for a
    // refused call. The fallback is 1.0, a factor that leaves a distance unchanged, whereas the
    // speed unit falls back to 0.0.
    return call.Leave(call.IsRefused() ? 1.0 : _ecmSxCfg_GetUnitDistLocal(netId, Axis), call.Error());
}

uint8_t ecmSxCfg_SetUnitSpeed(int32_t netId, uint32_t Axis, double UnitSpeed, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_SetUnitSpeed (0x%x, %d, %g, 0x%x): ", UnitSpeed);
    return SetUnit(call, kCmdSetUnitSpeed, &NetAxisRecord::unitSpeed, UnitSpeed);
}

double ecmSxCfg_GetUnitSpeed(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_GetUnitSpeed (0x%x, %d, 0x%x): ");
    return call.Leave(call.IsRefused() ? 0.0 : _ecmSxCfg_GetUnitSpeedLocal(netId, Axis), call.Error());
}

uint32_t ecmSxCfg_SetMioProp(int32_t netId, uint32_t Axis, uint32_t PropId, int32_t PropVal, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_SetMioProp (0x%x, %d, %d, %d, 0x%x): ", PropId, PropVal);
    // The property and its copy in the flags change in one hold of the lock, as the units do.
    SendAndNote(call, kCmdSetMioProp, {.propId = static_cast<uint16_t>(PropId), .value = PropVal},
                [=](NetAxisRecord& record)
                {
                    // Only this property has a copy to keep in step; the others are just sent.
                    if (PropId == RAVO_MIO_STATUS_LAYOUT)
                        NoteStatusLayout(record, PropVal);
                });
    return call.FinishWithIndex();
}

int32_t ecmSxCfg_GetMioProp(int32_t netId, uint32_t Axis, uint32_t PropId, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_GetMioProp (0x%x, %d, %d, 0x%x): ", PropId);
    // Send hands back the arguments as answered, and the property is taken from their value field.
    return call.Finish(call.Send(kCmdGetMioProp, {.propId = static_cast<uint16_t>(PropId)}).value);
}

uint8_t ecmSxCfg_SetOperMode(int32_t netId, uint32_t Axis, uint32_t OperMode, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_SetOperMode (0x%x, %d, %d, 0x%x): ", OperMode);
    // Setting and getting share one command code; isGet, left out here, is what makes it a read in
    // ecmSxCfg_GetOperMode.
    call.Send(kCmdOperMode, {.mode = static_cast<uint8_t>(OperMode)});
    return call.FinishWithFlag();
}

uint32_t ecmSxCfg_GetOperMode(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_GetOperMode (0x%x, %d, 0x%x): ");
    return call.Finish<uint32_t>(call.Send(kCmdOperMode, {.isGet = 1}).mode);
}

uint8_t ecmSxCfg_SetMastInp(int32_t netId, uint32_t Axis, uint8_t IsEnable, double InpRange, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_SetMastInp (0x%x, %d, %d, %g, 0x%x): ", IsEnable, InpRange);
    // The range is tested whatever IsEnable says, so a call that switches the check off must pass
    // a finite number too.
    call.Require(IsFinite(InpRange));
    call.Send(kCmdMastInp, {.isEnable = IsEnable, .range = InpRange});
    return call.FinishWithFlag();
}

uint8_t ecmSxCfg_GetMastInp(int32_t netId, uint32_t Axis, uint8_t* IsEnable, double* InpRange, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_GetMastInp (0x%x, %d, 0x%x, 0x%x, 0x%x): ", IsEnable, InpRange);
    // The answer is taken whole into a local first, so the outputs and the trace line show the
    // same reading.
    const RangeArgs check = call.Send(kCmdMastInp, {.isGet = 1});
    // After a failure neither output is touched, and the caller's variables keep what they held.
    if (call.Succeeded())
    {
        call.Output(IsEnable, check.isEnable);
        call.Output(InpRange, check.range);
        call.Param("[out] *IsEnable=%d, *InpRange=%g", check.isEnable, check.range);
    }
    return call.FinishWithFlag();
}

uint32_t ecmSxCfg_SetSyncOtherEnv(int32_t netId, uint32_t Axis, uint32_t SyncAxis, uint32_t SyncType,
                                  uint32_t PosSyncMethod, double SyncPosition, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_SetSyncOtherEnv (0x%x, %d, %d, %d, %d, %g, 0x%x): ", SyncAxis, SyncType,
               PosSyncMethod, SyncPosition);
    // The selectors travel as 16 bits, so the wider arguments are narrowed before the environment
    // is checked and sent.
    const SyncEnvArgs env{.syncAxis = static_cast<uint16_t>(SyncAxis),
                          .syncType = static_cast<uint16_t>(SyncType),
                          .posSyncMethod = static_cast<uint16_t>(PosSyncMethod),
                          .syncPosition = SyncPosition};
    // The axis is tested as the caller gave it, not as narrowed: 65537 would travel as 1 and must
    // not be judged as axis 1.
    call.RequireAxis(SyncAxis);
    call.Require(HasKnownSelectors(env) && IsFinite(SyncPosition));
    call.Send(kCmdSetSyncOtherEnv, env);
    return call.FinishWithIndex();
}

uint8_t ecmSxCfg_GetSyncOtherEnv(int32_t netId, uint32_t Axis, uint32_t* SyncAxis, uint32_t* SyncType,
                                 uint32_t* PosSyncMethod, double* SyncPosition, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_GetSyncOtherEnv (0x%x, %d, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x): ", SyncAxis, SyncType,
               PosSyncMethod, SyncPosition);
    // This read has a command code of its own, so no isGet has to be set.
    const SyncEnvArgs env = call.Send(kCmdGetSyncOtherEnv);
    if (call.Succeeded())
    {
        call.Output(SyncAxis, env.syncAxis);
        call.Output(SyncType, env.syncType);
        call.Output(PosSyncMethod, env.posSyncMethod);
        call.Output(SyncPosition, env.syncPosition);
        call.Param("[out] *SyncAxis=%d, *SyncType=%d, *PosSyncMethod=%d, *SyncPosition=%g", env.syncAxis,
                   env.syncType, env.posSyncMethod, env.syncPosition);
    }
    return call.FinishWithFlag();
}

uint32_t ecmSxCfg_SetSyncOtherEnable(int32_t netId, uint32_t Axis, uint8_t IsEnable, uint8_t IsOneShot,
                                     int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_SetSyncOtherEnable (0x%x, %d, %d, %d, 0x%x): ", IsEnable, IsOneShot);
    // Both switches go in one command, so the enabling and its one-shot choice take effect
    // together.
    call.Send(kCmdSetSyncOtherEnable, {.isEnable = IsEnable, .isOneShot = IsOneShot});
    return call.FinishWithIndex();
}

uint8_t ecmSxCfg_GetSyncOtherEnable(int32_t netId, uint32_t Axis, uint8_t* IsEnable, uint8_t* IsOneShot,
                                    int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_GetSyncOtherEnable (0x%x, %d, 0x%x, 0x%x, 0x%x): ", IsEnable, IsOneShot);
    const SyncEnableArgs sync = call.Send(kCmdGetSyncOtherEnable);
    // As in the other getters of this form, outputs are written only from a successful answer.
    if (call.Succeeded())
    {
        call.Output(IsEnable, sync.isEnable);
        call.Output(IsOneShot, sync.isOneShot);
        call.Param("[out] *IsEnable=%d, *IsOneShot=%d", sync.isEnable, sync.isOneShot);
    }
    return call.FinishWithFlag();
}

uint8_t ecmSxCfg_SetSoftLimit(int32_t netId, uint32_t Axis, int32_t IsEnable, double NegLimit,
                              double PosLimit, int32_t IsDecelStop, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_SetSoftLimit (0x%x, %d, %d, %g, %g, %d, 0x%x): ", IsEnable, NegLimit, PosLimit,
               IsDecelStop);
    // Equal limits are allowed and reversed ones refused: -100 and 100 pass, 100 and -100 do not.
    // The test does not look at IsEnable, so switching the limits off also needs an ordered pair,
    // for which 0 and 0 will do.
    call.Require(IsFinite(NegLimit, PosLimit) && NegLimit <= PosLimit);
    call.Send(kCmdSoftLimit, {.isEnable = static_cast<uint8_t>(IsEnable),
                              .isDecelStop = static_cast<uint8_t>(IsDecelStop),
                              .negLimit = NegLimit,
                              .posLimit = PosLimit});
    return call.FinishWithFlag();
}

uint8_t ecmSxCfg_GetSoftLimit(int32_t netId, uint32_t Axis, uint32_t* IsEnable, double* NegLimit,
                              double* PosLimit, uint32_t* IsDecelStop, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_GetSoftLimit (0x%x, %d, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x): ", IsEnable, NegLimit,
               PosLimit, IsDecelStop);
    const SoftLimitArgs limits = call.Send(kCmdSoftLimit, {.isGet = 1});
    // Here the trace is built output by output: each Output brings its own piece of text, and
    // BeginOutputs has to come before the first of them.
    call.BeginOutputs();
    call.Output(IsEnable, limits.isEnable, "*IsEnable=%d  ");
    call.Output(NegLimit, limits.negLimit, "*NegLimit=%g  ");
    call.Output(PosLimit, limits.posLimit, "*PosLimit=%g  ");
    call.Output(IsDecelStop, limits.isDecelStop, "*IsDecelStop=%d  ");
    return call.FinishWithFlag();
}

uint8_t ecmSxCfg_Ring_SetEnable(int32_t netId, uint32_t Axis, uint8_t IsEnable, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_Ring_SetEnable (0x%x, %d, %d, 0x%x): ", IsEnable);
    call.Send(kCmdRingEnable, {.value = IsEnable});
    return call.FinishWithFlag();
}

uint8_t ecmSxCfg_Ring_GetEnable(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_Ring_GetEnable (0x%x, %d, 0x%x): ");
    // The return value is the setting itself and not a success flag, so a caller learns through
    // pErr whether the read worked.
    return call.Finish(call.Send(kCmdRingEnable, {.isGet = 1}).value);
}

uint8_t ecmSxCfg_Ring_SetPosRange(int32_t netId, uint32_t Axis, double PosRange, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_Ring_SetPosRange (0x%x, %d, %g, 0x%x): ", PosRange);
    // The range is a length, so zero and negative values are refused. NaN and infinity fall to the
    // finite test.
    call.Require(IsFinite(PosRange) && PosRange > 0);
    call.Send(kCmdRingPosRange, {.range = PosRange});
    return call.FinishWithFlag();
}

double ecmSxCfg_Ring_GetPosRange(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_Ring_GetPosRange (0x%x, %d, 0x%x): ");
    return call.Finish(call.Send(kCmdRingPosRange, {.isGet = 1}).range);
}

uint8_t ecmSxCfg_Ring_SetDirMode(int32_t netId, uint32_t Axis, int32_t DirMode, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_Ring_SetDirMode (0x%x, %d, %d, 0x%x): ", DirMode);
    // Tested at full width, before the cast below: 256 would otherwise be cut to 0 and pass for
    // another mode. Both bounds are valid modes.
    call.Require(DirMode >= RAVO_RING_NEGATIVE && DirMode <= RAVO_RING_LONGER);
    call.Send(kCmdRingDirMode, {.value = static_cast<uint8_t>(DirMode)});
    return call.FinishWithFlag();
}

uint32_t ecmSxCfg_Ring_GetDirMode(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_Ring_GetDirMode (0x%x, %d, 0x%x): ");
    // The answer holds the mode in a narrower type; naming uint32_t makes the result match the
    // signature.
    return call.Finish<uint32_t>(call.Send(kCmdRingDirMode, {.isGet = 1}).value);
}
