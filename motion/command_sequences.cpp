#include "motion/command_sequences.h"

#include "motion/axis_state.h"
#include "motion/command_handlers.h"
#include "motion/command_queue.h"
#include "motion/drive_objects.h"
#include "motion/drive_position.h"
#include "motion/drive_watch.h"
#include "motion/motion_cycle.h"
#include "motion/motion_job.h"
#include "trace/timing.h"

#include <initializer_list>

namespace ravo
{
namespace
{

using namespace controlword;

constexpr Outcome kGoesOn;

constexpr uint32_t kSettleMs = 10;
constexpr uint32_t kFaultResetMs = 200;

enum class ServoStep : uint32_t
{
    ShutDown,
    SwitchOn,
    AwaitSwitchedOn,
    Settle,
    Align,
    SettleAgain,
    Enable,
    AwaitEnabled
};

enum class ResetStep : uint32_t
{
    Raise,
    AwaitCleared,
    Release
};

void Control(const PciCmd& cmd, std::initializer_list<unsigned> set, std::initializer_list<unsigned> clear)
{
    for (const unsigned bit : clear)
        AxisPdo_SetControlBit(cmd.Head.nNetId, cmd.Axis(), bit, false);
    for (const unsigned bit : set)
        AxisPdo_SetControlBit(cmd.Head.nNetId, cmd.Axis(), bit, true);
}

Outcome Queue(const PciCmd& cmd)
{
    return ecmCmdQ_Defer(cmd) != nullptr ? kGoesOn : RAVO_ERR_NO_JOB;
}

Outcome AdvanceWhen(PciCmd& cmd, bool ready)
{
    if (ready)
        ecmCmd_NextStep(cmd);
    return kGoesOn;
}

bool StepHasLasted(const PciCmd& cmd, uint32_t ms)
{
    return IsTimeoutMs(cmd.nStepTick, ms);
}

// ---- Servo on and off

// `switching` is false for the last step of an on, once the drive is enabled: a move may begin that moment.
int32_t CheckServoSwitch(int32_t net, const SvonArgs& args, uint16_t status, bool switching)
{
    // A drive must go off even while some other slave is missing from the exchange.
    if (args.isOn != 0 ? !AxisPdo_IsExchanging(net, args.axis) : !AxisPdo_IsInOp(net, args.axis))
        return RAVO_ERR_DRIVE_NOT_READY;

    const bool followsPosition = AxisPdo_GetMode(net, args.axis).value_or(0) == RAVO_OPER_MODE_POSITION;
    if (switching && followsPosition && IsInMotion(net, args.axis) &&
        !ecmAx_GetParam(net, args.axis).nMioFlags.ignoreServoOff)
        return RAVO_ERR_SERVO_IN_MOTION;

    if (args.isOn == 0)
        return RAVO_OK;
    if (HasBit(status, statusword::kFault))
        return RAVO_ERR_DRIVE_NOT_READY;
    return followsPosition ? AxisPdo_CheckPositionObjects(net, args.axis) : RAVO_OK;
}

// The shaft may have given way while the drive took hold of it.
void AdoptDrivePosition(int32_t net, uint32_t axis)
{
    const Result<int64_t> command = AxisPdo_GetCommandPosition(net, axis);
    const Result<int64_t> actual = AxisPdo_ExtendedPosition(net, axis);
    if (command && actual && ecmMath_Abs64(*command - *actual) > AxisPdoTable[axis].nPosWindow)
        ecmMot_AlignForServoOn(net, axis);
    if (const Result<double> position = AxisPdo_GetCommandPositionUser(net, axis))
        ecmAx_SetCmdPosition(net, axis, RAVO_COUNTER_COMMAND, *position);
}

// The target is put on the actual position before every state in which the drive could act on it.
Outcome StepServoOn(PciCmd& cmd, uint16_t status)
{
    const int32_t net = cmd.Head.nNetId;
    const uint32_t axis = cmd.Axis();
    switch (ServoStep{cmd.Step()})
    {
    case ServoStep::ShutDown:
        if (!HasBit(status, statusword::kReadyToSwitchOn))
            Control(cmd, {kEnableVoltage, kQuickStop}, {kFaultReset, kSwitchOn, kEnableOperation});
        return AdvanceWhen(cmd, HasBit(status, statusword::kReadyToSwitchOn));
    case ServoStep::SwitchOn:
        ecmMot_AlignForServoOn(net, axis);
        Control(cmd, {kEnableVoltage, kQuickStop, kSwitchOn}, {kFaultReset});
        return AdvanceWhen(cmd, true);
    case ServoStep::AwaitSwitchedOn:
        return AdvanceWhen(cmd, HasBit(status, statusword::kSwitchedOn));
    case ServoStep::Settle:
    case ServoStep::SettleAgain:
        return AdvanceWhen(cmd, StepHasLasted(cmd, kSettleMs));
    case ServoStep::Align:
        ecmMot_AlignForServoOn(net, axis);
        return AdvanceWhen(cmd, true);
    case ServoStep::Enable:
        // The next frame leaves before the cycle aligns the target, and a free shaft may have drifted.
        if (!HasBit(status, statusword::kOperationEnabled))
            ecmMot_AlignForServoOn(net, axis);
        AxisPdoTable[axis].nAxisBits.servoOnWaiting = true;
        Control(cmd, {kEnableOperation}, {});
        return AdvanceWhen(cmd, true);
    case ServoStep::AwaitEnabled:
        // A drive that never gets there is the queue's to give up, with an error.
        if (!HasBit(status, statusword::kOperationEnabled))
            return kGoesOn;
        AdoptDrivePosition(net, axis);
        break;
    }
    return RAVO_OK;
}

// ---- Starts

// A start is queued with the pattern of its acceptance: one that the caller sets next is meant for the next.
template <class Args>
struct QueuedStart
{
    Args args;
    SpdPatt patt;
};

template <class Args>
Outcome AcceptStart(const PciCmd& cmd, const Args& args)
{
    const int32_t net = cmd.Head.nNetId;

    // The motion state says as much, but for when a stop reason or a fault stands in its place.
    if (IgnoresPosition(AxisPdo_GetMode(net, args.axis).value_or(0)))
        return RAVO_ERR_MOVING;

    const AxisParam& param = ecmAx_GetParam(net, args.axis);
    QueuedStart<Args> start{args, param.Patt};
    start.patt.VWork *= param.fSpeedRatio;
    if (const int32_t error = ecmMot_CheckStart(net, args.axis, start.patt))
        return error;

    CmdHead head = cmd.Head;
    head.nArgLen = sizeof start;
    if (ecmCmdQ_Enqueue(head, BytesOf(start)) == nullptr)
        return RAVO_ERR_NO_JOB;
    ecmAx_BeginQueuedStart(net, args.axis);
    return kGoesOn;
}

int32_t RunStart(int32_t net, const QueuedStart<JogArgs>& start, uint16_t)
{
    return ecmMot_StartJog(net, start.args.axis, start.patt, static_cast<int16_t>(start.args.dir));
}

int32_t RunStart(int32_t net, const QueuedStart<ValueArgs>& start, uint16_t code)
{
    return ecmMot_StartMove(net, start.args.axis, start.patt, start.args.value, code == kCmdMoveToStart.code);
}

template <class Args>
Outcome Start(const PciCmd& cmd, const Args& args, bool firstCall)
{
    if (firstCall)
        return AcceptStart(cmd, args);
    ecmAx_ClearError(cmd.Head.nNetId, args.axis);
    return RunStart(cmd.Head.nNetId, cmd.Read<QueuedStart<Args>>(), cmd.Head.nCode);
}

} // namespace

Outcome ecmCmd_SetSvon(PciCmd& cmd, const SvonArgs& args, bool firstCall) noexcept
{
    const int32_t net = cmd.Head.nNetId;
    // The servo on that this one takes back ends with the drive switched off, which is what the code says.
    if (args.isOn == 0 && firstCall)
        ecmCmdQ_Cancel(
            args.axis, [](uint16_t code) { return code == kCmdSetSvon.code; }, RAVO_ERR_SERVO_OFF);
    ecmAx_GetState(net, args.axis).nMotFlags.inpWait = false;

    const uint16_t status = AxisPdo_GetStatusword(net, args.axis).value_or(0);
    const bool switching = firstCall || ServoStep{cmd.Step()} != ServoStep::AwaitEnabled ||
                           !HasBit(status, statusword::kOperationEnabled);
    if (const int32_t error = CheckServoSwitch(net, args, status, switching))
        return error;
    // An unmapped controlword would leave the servo as it is without anyone being told.
    if (const int32_t error = AxisPdo_GetControlword(net, args.axis).error())
        return error;
    AxisPdo_ClaimOutputs(net, args.axis);

    // The stop reason that the axis had goes; one that the servo on gives a motion must reach the motion's
    // caller.
    if (firstCall)
        ecmAx_ClearError(net, args.axis);
    if (args.isOn == 0)
    {
        Control(cmd, {}, {kEnableOperation});
        return RAVO_OK;
    }
    return firstCall ? Queue(cmd) : StepServoOn(cmd, status);
}

void ConcludeServoOn(const PciCmd& cmd) noexcept
{
    // Left set, it would pull the command back to the actual position in every cycle of every later move.
    if (ServoStep{cmd.Step()} == ServoStep::AwaitEnabled)
        AxisPdoTable[cmd.Axis()].nAxisBits.servoOnWaiting = false;

    // A drive that was given up on must not enable later by itself, on a target that nobody keeps.
    if (cmd.IsDone() && cmd.Head.nResult != RAVO_OK &&
        !AxisPdo_IsOperationEnabled(cmd.Head.nNetId, cmd.Axis()))
        Control(cmd, {}, {kEnableOperation, kSwitchOn});
}

Outcome ecmCmd_ResetAlm(PciCmd& cmd, const AxisArgs& args, bool firstCall) noexcept
{
    const int32_t net = cmd.Head.nNetId;
    if (!AxisPdo_IsInOp(net, args.axis))
        return RAVO_ERR_DRIVE_NOT_READY;
    ecmAx_ClearError(net, args.axis);
    const Result<uint16_t> status = AxisPdo_GetStatusword(net, args.axis);
    if (!status)
        return RAVO_ERR_NO_DRIVE;

    const bool inAlarm = HasBit(*status, statusword::kFault) || HasBit(*status, statusword::kWarning);
    switch (ResetStep{cmd.Step()})
    {
    case ResetStep::Raise:
        if (!inAlarm)
            break;
        if (firstCall)
            return Queue(cmd);
        AxisPdo_ClaimOutputs(net, args.axis);
        Control(cmd, {kFaultReset}, {kEnableOperation, kSwitchOn});
        return AdvanceWhen(cmd, true);
    case ResetStep::AwaitCleared:
        return AdvanceWhen(cmd, !inAlarm || StepHasLasted(cmd, kFaultResetMs));
    case ResetStep::Release:
        break;
    }
    return RAVO_OK;
}

void ConcludeAlarmReset(const PciCmd& cmd) noexcept
{
    // A drive resets on the rising edge, so the bit must fall again also after a reset that was cut short.
    if (ResetStep{cmd.Step()} != ResetStep::Raise)
        Control(cmd, {}, {kFaultReset});
}

Outcome ecmCmd_VMoveStart(PciCmd& cmd, const JogArgs& args, bool firstCall) noexcept
{
    return Start(cmd, args, firstCall);
}

Outcome ecmCmd_MoveStart(PciCmd& cmd, const ValueArgs& args, bool firstCall) noexcept
{
    return Start(cmd, args, firstCall);
}

Outcome ecmCmd_MoveToStart(PciCmd& cmd, const ValueArgs& args, bool firstCall) noexcept
{
    return Start(cmd, args, firstCall);
}

void ConcludeStart(const PciCmd& cmd) noexcept
{
    ecmAx_EndQueuedStart(cmd.Head.nNetId, cmd.Axis(), cmd.Head.nResult);
}

void ecmCmd_SetStep(PciCmd& cmd, uint32_t step) noexcept
{
    cmd.nStepWord = (cmd.nStepWord & ~(kStepIndexMask | kStepSubStateMask)) | (step & kStepIndexMask);
    cmd.nStepTick = GetTimeMs();
}

void ecmCmd_NextStep(PciCmd& cmd) noexcept
{
    ecmCmd_SetStep(cmd, cmd.Step() + 1);
}

} // namespace ravo
