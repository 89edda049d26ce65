/*
 * Decides whether an axis must stop, and whether one that waits for another may start.
 * ecmMot_CheckLimits takes one finding from the drive or the soft limits and raises it on the
 * axis, or through the group functions on the group's members. A stop reason that is already set
 * normally ends the check early. ecmMot_CheckSyncOther is separate: it turns another axis's motion
 * into this axis's wait flag.
 */
#include "motion/motion_checks.h"

#include "motion/axis_state.h"
#include "motion/drive_objects.h"
#include "motion/drive_view.h"

#include <optional>

namespace ravo
{
namespace
{

struct Finding
{
    int32_t code = RAVO_OK;
    bool immediate = true;
};

// The switches belong to the drive, so `driveDir` is the direction in counts. One that is ignored must not
// hide the checks that follow; a group has its own rule for those.
int32_t FindLimitSwitch(int32_t net, uint32_t axis, const DriveView& drive, int driveDir)
{
    // Only the switch ahead counts, so an axis standing on one can still be driven off it.
    if (driveDir == 0 || !drive.LimitInput(ecmAx_GetParam(net, axis).nMioFlags, driveDir > 0))
        return RAVO_OK;
    const int32_t code = driveDir > 0 ? RAVO_ERR_POS_LIMIT : RAVO_ERR_NEG_LIMIT;
    const bool inGroup = ecmAx_GetState(net, axis).nMode == AxisMode::GroupMember;
    return inGroup || !ecmAx_IgnoresStopReason(net, axis, code) ? code : RAVO_OK;
}

Finding CheckDrive(int32_t net, uint32_t axis, const DriveView& drive, int driveDir)
{
    const MioFlags& mio = ecmAx_GetParam(net, axis).nMioFlags;
    // The order ranks the causes: a limit switch hides a fault, and a fault hides a lost OP.
    if (const int32_t code = FindLimitSwitch(net, axis, drive, driveDir))
        return {code, !mio.decelOnLimit};
    if (drive.StatusBit(statusword::kFault))
        return {RAVO_ERR_DRIVE_FAULT, !mio.decelOnFault};
    if (AxisPdoTable[axis].nDriveFlags.alState != RAVO_AL_OP)
        return {RAVO_ERR_DRIVE_NOT_IN_OP, true};
    return {};
}

Finding CheckSoftLimits(const AxisParam& param, int dir, double pos)
{
    Finding finding{RAVO_OK, !param.nMioFlags.decelOnSoftLimit};
    // Only motion further out is stopped, so an axis beyond a limit can return. With PosLimit
    // 1000, position 1000 passes, while 1001 fails going up and not going down.
    if (dir > 0 && pos > param.PosLimit)
        finding.code = RAVO_ERR_POS_SOFT_LIMIT;
    else if (dir < 0 && pos < param.NegLimit)
        finding.code = RAVO_ERR_NEG_SOFT_LIMIT;
    return finding;
}

bool IsMeantToMove(int32_t net, const AxisState& st, int dir)
{
    // A follower may not have stepped yet, so its master's motion counts as its own.
    if (st.nMode == AxisMode::Follower)
        return dir != 0 || ecmAx_GetMotionState(net, st.nMaster) > RAVO_STATE_STOP;
    return dir != 0 || st.nMode != AxisMode::Idle;
}

Finding CheckPositionMode(int32_t net, const AxisState& st, const DriveView& drive, int dir, double pos,
                          bool noSoftLimit)
{
    const AxisParam& param = ecmAx_GetParam(net, st.nAxisNo);
    // A negative scale makes user and drive run opposite ways: dir 1 then looks at the drive's
    // negative switch. The soft limits below are in user units and keep `dir`.
    Finding finding = CheckDrive(net, st.nAxisNo, drive, AxisPdoTable[st.nAxisNo].fPosScale < 0 ? -dir : dir);
    if (finding.code == RAVO_OK && !noSoftLimit && param.nSwlEnable != 0)
        finding = CheckSoftLimits(param, dir, pos);

    // A drive that has left OP switches itself off, and it is the cause that should be reported.
    if (!drive.StatusBit(statusword::kOperationEnabled) && !param.nMioFlags.ignoreServoOff &&
        finding.code != RAVO_ERR_DRIVE_NOT_IN_OP && IsMeantToMove(net, st, dir))
        finding.code = RAVO_ERR_SERVO_OFF;
    return finding;
}

// None for a condition that is not known.
std::optional<bool> IsAtSyncPosition(const AxisParam& param, const AxisState& other)
{
    switch (param.PosSyncMethod)
    {
    case RAVO_SYNC_POS_ABOVE:
    case RAVO_SYNC_POS_ABOVE + 2:
        return other.fCmdPos > param.SyncPosition;
    case RAVO_SYNC_POS_AT_OR_ABOVE:
    case RAVO_SYNC_POS_AT_OR_ABOVE + 2:
        return other.fCmdPos >= param.SyncPosition;
    // Holds anywhere past the position while the axis moves the right way, not just in the
    // crossing cycle: with SyncPosition 500, an axis at 520 going up qualifies.
    case RAVO_SYNC_POS_RISING:
        return other.nDir > 0 && other.fCmdPos >= param.SyncPosition;
    case RAVO_SYNC_POS_FALLING:
        return other.nDir < 0 && other.fCmdPos <= param.SyncPosition;
    default:
        return std::nullopt;
    }
}

std::optional<bool> SyncConditionHolds(int32_t net, const AxisParam& param)
{
    if (param.SyncAxis >= kMaxAxes)
        return std::nullopt;
    const AxisState& other = ecmAx_GetState(net, param.SyncAxis);
    // These conditions are edges: they hold only while the previous and the present state differ,
    // so a check made later misses them.
    const auto enters = [&other](uint16_t state)
    { return other.nPrevMotState != state && other.nMotState == state; };
    const auto leaves = [&other](uint16_t state)
    { return other.nPrevMotState == state && other.nMotState != state; };
    switch (param.SyncType)
    {
    case RAVO_SYNC_MOVING:
        return ecmAx_IsMoving(net, param.SyncAxis);
    case RAVO_SYNC_ACCEL_BEGINS:
        return enters(RAVO_STATE_ACCEL);
    case RAVO_SYNC_ACCEL_ENDS:
        return leaves(RAVO_STATE_ACCEL);
    case RAVO_SYNC_DECEL_BEGINS:
        return enters(RAVO_STATE_DECEL);
    case RAVO_SYNC_DECEL_ENDS:
        return leaves(RAVO_STATE_DECEL);
    case RAVO_SYNC_POSITION:
        return IsAtSyncPosition(param, other);
    default:
        return std::nullopt;
    }
}

} // namespace

// True when this call finds a reason to stop, even if the group then ignores it. False does not
// mean free of errors, since an axis that already has a stop reason usually gives false too.
bool ecmMot_CheckLimits(int32_t net, uint32_t axis, int dir, double pos, bool noSoftLimit) noexcept
{
    AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    if (entry == nullptr)
        return false;

    // The step that ends a job is checked too, or moves of a single cycle could creep through any limit.
    const AxisState& st = ecmAx_GetState(net, axis);
    if (ecmAx_GetMotionState(net, axis) == RAVO_STATE_STOP && st.fCmdPos == st.fPrevCmdPos)
        return false;
    // Tested before the stop reason, which would otherwise end the check and leave the axis
    // decelerating without its drive.
    if (st.nMotFlags.stopping && entry->nDriveFlags.alState != RAVO_AL_OP)
    {
        // Whatever it is decelerating for, the drive no longer gets the targets.
        ecmAx_RaiseError(net, axis, true, RAVO_ERR_DRIVE_NOT_IN_OP);
        return true;
    }
    if (st.nStopReason != RAVO_OK)
    {
        if (st.nMode == AxisMode::Follower)
            ecmAx_RaiseError(net, st.nMaster, true, RAVO_ERR_OTHER_AXIS);
        return false;
    }

    const DriveView drive(net, *entry);
    Finding finding;
    // The sign of the target torque serves as the direction, and only the code is taken, so
    // `immediate` stays true. Velocity mode yields no finding.
    if (entry->nAxisBits.mode == RAVO_OPER_MODE_TORQUE)
        finding.code = CheckDrive(net, axis, drive, AxisPdo_ReadTargetTorque(net, axis)).code;
    else if (entry->nAxisBits.mode != RAVO_OPER_MODE_VELOCITY)
        finding = CheckPositionMode(net, st, drive, dir, pos, noSoftLimit);
    if (finding.code == RAVO_OK)
        return false;

    if (st.nMode == AxisMode::GroupMember)
        ecmMot_GroupRaiseError(net, st.nGroupNo, axis, finding.code);
    else
        ecmAx_RaiseError(net, axis, finding.immediate, finding.code);
    return true;
}

void ecmMot_GroupRaiseError(int32_t net, int group, uint32_t axis, int32_t code) noexcept
{
    const InterpGroup* record = ecmMot_GetGroup(net, group);
    if (record == nullptr || AxisPdo_Find(net, axis) == nullptr)
        return;
    const MioFlags& mio = ecmAx_GetParam(net, axis).nMioFlags;
    const bool ignored = (code == RAVO_ERR_NEG_LIMIT && mio.ignoreNegLimit) ||
                         (code == RAVO_ERR_POS_LIMIT && mio.ignorePosLimit);
    // A limit switch that the axis ignores still stops the group unless extendedMembers is set.
    if (!ignored || !record->extendedMembers)
        ecmMot_GroupPropagateError(net, group, axis, code);
}

void ecmMot_GroupPropagateError(int32_t net, int group, uint32_t axis, int32_t code) noexcept
{
    InterpGroup* record = ecmMot_GetGroup(net, group);
    if (record == nullptr)
        return;
    for (const uint8_t member : Slice(std::span(record->members), 0, record->memberCount))
    {
        // With members 0, 2 and 5 and a fault on 2, axis 2 gets the code, and 0 and 5 get
        // RAVO_ERR_OTHER_AXIS.
        if (member < kMaxAxes)
            ecmAx_SetStopReason(net, member, member == axis ? code : RAVO_ERR_OTHER_AXIS);
    }
    record->error = code;
}

void ecmMot_CheckSyncOther(int32_t net, uint32_t axis) noexcept
{
    AxisParam& param = ecmAx_GetParam(net, axis);
    MotionFlags& flags = ecmAx_GetState(net, axis).nMotFlags;
    if (param.IsEnable == 0 || flags.redefining)
        return;
    // An axis under way is left alone, so a condition that lapses cannot set it waiting again.
    if (const int32_t state = ecmAx_GetMotionState(net, axis);
        state != RAVO_STATE_STOP && state != RAVO_STATE_WAITING)
        return;

    // An unknown condition leaves syncWait as it was. A one-shot disables itself at the first
    // success, with syncWait already cleared.
    if (const std::optional<bool> holds = SyncConditionHolds(net, param))
    {
        flags.syncWait = !*holds;
        if (*holds && param.IsOneShot != 0)
            param.IsEnable = 0;
    }
}

} // namespace ravo
