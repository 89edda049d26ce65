/*
 * Works out the state that an axis shows, and handles what bears on it: queued starts, errors,
 * redefined positions and following. The calculation picks a state from the drive's operating
 * mode, then the axis's own mode and its job; the update lays the in-position wait over it and
 * stores the result for the next look. Errors travel from a follower up to its masters, and
 * clearing travels from a master down to its followers.
 */
#include "motion/axis_state.h"

#include "motion/drive_objects.h"
#include "motion/drive_position.h"
#include "motion/fuzzy_math.h"
#include "motion/motion_job.h"
#include "motion/status_image.h"
#include "trace/timing.h"

#include <bitset>
#include <cmath>

namespace ravo
{
namespace
{

// By SectType.
constexpr std::array<uint8_t, 9> kSectionState{RAVO_STATE_ACCEL, RAVO_STATE_DECEL, RAVO_STATE_ACCEL,
                                               RAVO_STATE_ACCEL, RAVO_STATE_ACCEL, RAVO_STATE_DECEL,
                                               RAVO_STATE_DECEL, RAVO_STATE_DECEL, RAVO_STATE_WORK_SPEED};

int32_t StateOf(const ProfSect& sect)
{
    // The lookup has no bounds check, so a new SectType needs its entry in the table, at the place
    // of its number.
    return kSectionState[static_cast<size_t>(sect.nType)];
}

bool IsPostMove(const AxisParam& param, const AxisState& st)
{
    return param.nPostMoveState != 0 && (st.nPostMoveFlags.reached || st.nPostMoveFlags.forced);
}

int32_t ProfileState(const AxisState& st)
{
    const ProfSect* sect = st.pActiveMot != nullptr ? ProfSectList_CurSect(st.pActiveMot->Sects) : nullptr;
    if (sect == nullptr)
        return RAVO_STATE_STOP;
    // Looked at before `done`, which is also true for a job that has not made its first step and
    // would show it as stopped.
    if (st.nMotFlags.startPending || st.nMotFlags.syncWait)
        return RAVO_STATE_WAITING;
    if (!st.pActiveMot->nFlags.done)
        return StateOf(*sect);
    return st.nStateFlags.homing ? RAVO_STATE_HOME_IDLE : RAVO_STATE_STOP;
}

// A member whose group has run out of sections becomes idle.
int32_t GroupState(int32_t net, AxisState& st)
{
    const InterpGroup* group = ecmMot_GetGroup(net, st.nGroupNo);
    if (group == nullptr || !group->active)
        return RAVO_STATE_WAITING;

    const AxisMot* job = &group->job;
    if (group->type == InterpGroup::kLedByMember)
    {
        // The cast turns -1, no lead axis, into 255, so one comparison refuses both ends of the
        // range.
        if (static_cast<uint8_t>(group->leadAxis) >= kMaxAxes)
            return RAVO_STATE_WAITING;
        job = ecmAx_GetActiveMot(net, group->leadAxis);
    }
    if (const ProfSect* sect = job != nullptr ? ProfSectList_CurSect(job->Sects) : nullptr)
        return StateOf(*sect);
    st.nMode = AxisMode::Idle;
    return RAVO_STATE_STOP;
}

int32_t IdleState(const AxisParam& param, const AxisState& st)
{
    if (st.nStateFlags.homing)
        return RAVO_STATE_HOME_IDLE;
    if (IsPostMove(param, st))
        return RAVO_STATE_POST_MOVE;
    // An accepted start shows as waiting before the motion task has run it, so the axis does not
    // look free in between.
    return st.nMotFlags.startPending || st.nQueuedStarts != 0 ? RAVO_STATE_WAITING : RAVO_STATE_STOP;
}

bool IsInPosition(int32_t net, uint32_t axis, const MioFlags& mio)
{
    if (mio.waitPosError)
        return ecmAx_IsPosErrInRange(net, axis);
    return !mio.waitInPosition || AxisPdo_GetInPosition(net, axis);
}

// The wait begins as the axis sets off and ends at rest, once it is in position or has waited long enough.
// Out of line, since the state is looked at several times in every cycle and the wait is seldom under way.
[[gnu::noinline]] int32_t AdvanceInPositionWait(int32_t net, uint32_t axis, AxisState& st, int32_t state)
{
    const AxisParam& param = ecmAx_GetParam(net, axis);
    const MioFlags& mio = param.nMioFlags;
    if (state != RAVO_STATE_STOP)
    {
        if (mio.waitInPosition || mio.waitPosError)
        {
            // The time runs from the departure, not from the arrival: with 5000 ms, a move of 3000
            // ms leaves 2000 ms for the wait, and one of 6000 ms leaves none.
            st.nInpStamp = GetTimeMs();
            st.nMotFlags.inpWait = true;
        }
        return state;
    }
    if (IsInPosition(net, axis, mio) || IsTimeoutMs(st.nInpStamp, param.nInpWaitMs))
    {
        st.nMotFlags.inpWait = false;
        return state;
    }
    return RAVO_STATE_WAIT_INP;
}

} // namespace

int32_t ecmAx_CalcMotState(int32_t net, uint32_t axis) noexcept
{
    const AxisParam& param = ecmAx_GetParam(net, axis);
    AxisState& st = ecmAx_GetState(net, axis);

    const uint8_t driveMode = AxisPdoTable[axis].nAxisBits.mode;
    if (driveMode == RAVO_OPER_MODE_TORQUE)
    {
        if (IsPostMove(param, st))
            return RAVO_STATE_POST_MOVE;
        return st.nTrqFlag != 0 ? RAVO_STATE_TORQUE_RUN : RAVO_STATE_TORQUE;
    }
    if (driveMode == RAVO_OPER_MODE_VELOCITY)
        return RAVO_STATE_VELOCITY;

    switch (st.nMode)
    {
    case AxisMode::Idle:
        return IdleState(param, st);
    case AxisMode::ListedProfile:
    case AxisMode::Profile:
        return ProfileState(st);
    case AxisMode::GroupMember:
        return GroupState(net, st);
    case AxisMode::Follower:
        return RAVO_STATE_FOLLOWER;
    case AxisMode::Held:
        return RAVO_STATE_HELD;
    case AxisMode::TorqueIdle:
        return RAVO_STATE_TORQUE;
    case AxisMode::TorqueRun:
        return RAVO_STATE_TORQUE_RUN;
    }
    return RAVO_STATE_STOP;
}

int32_t ecmAx_UpdMotState(int32_t net, uint32_t axis) noexcept
{
    AxisState& st = ecmAx_GetState(net, axis);
    int32_t state = ecmAx_CalcMotState(net, axis);
    // nMotState still holds the last look here. Leaving STOP arms the wait, later looks during the
    // move skip it, and STOP is held back only while the wait is armed.
    if (state == RAVO_STATE_STOP ? st.nMotFlags.inpWait : st.nMotState == RAVO_STATE_STOP)
        state = AdvanceInPositionWait(net, axis, st, state);
    st.nMotState = static_cast<uint16_t>(state);
    return state;
}

bool ecmAx_IsMoving(int32_t net, uint32_t axis) noexcept
{
    // Counts by exclusion, so a follower, a held axis or one in torque or velocity mode counts as
    // moving even at a standstill, while a start that still waits does not.
    const int32_t state = ecmAx_GetMotionState(net, axis);
    return state != RAVO_STATE_STOP && state != RAVO_STATE_WAIT_INP && state != RAVO_STATE_HOME_IDLE &&
           state != RAVO_STATE_WAITING && state != RAVO_STATE_POST_MOVE;
}

bool ecmAx_IsPosErrInRange(int32_t net, uint32_t axis) noexcept
{
    const double error =
        ecmAx_GetState(net, axis).fCmdPos - AxisPdo_GetActualPositionUser(net, axis).value_or(0);
    // An error equal to the range is still inside: with a range of 1, both 1 and -1 pass.
    return !std::isgreater(std::abs(error), ecmAx_GetParam(net, axis).InpRange);
}

void ecmAx_BeginQueuedStart(int32_t net, uint32_t axis) noexcept
{
    // Each call needs its ecmAx_EndQueuedStart; until then an idle axis shows as waiting and
    // ecmMs_StartSlv refuses it as busy.
    ++ecmAx_GetState(net, axis).nQueuedStarts;
    _ecmSx_RefreshStatus(net, axis);
}

void ecmAx_EndQueuedStart(int32_t net, uint32_t axis, int32_t error) noexcept
{
    AxisState& st = ecmAx_GetState(net, axis);
    if (st.nQueuedStarts != 0)
        --st.nQueuedStarts;
    if (error != RAVO_OK)
    {
        ecmAx_SetCmdError(net, axis, error);
        // An axis at work gets only the command error; the stop reason is for one that is idle
        // after the failed start.
        if (st.nMode == AxisMode::Idle)
            ecmAx_SetStopReason(net, axis, error);
    }
    _ecmSx_RefreshStatus(net, axis);
}

bool ecmAx_IgnoresStopReason(int32_t net, uint32_t axis, int32_t code) noexcept
{
    if (code != RAVO_ERR_NEG_LIMIT && code != RAVO_ERR_POS_LIMIT)
        return false;

    // Homing looks for the switch that lies in its direction.
    const AxisParam& param = ecmAx_GetParam(net, axis);
    const bool positive = code == RAVO_ERR_POS_LIMIT;
    // While homing, the direction replaces the ignore flags: with nHomeDir 1 the positive limit is
    // ignored and the negative one still counts, even if ignoreNegLimit is set.
    if (ecmAx_GetState(net, axis).nStateFlags.homing)
        return positive == (param.nHomeDir > 0);
    return positive ? param.nMioFlags.ignorePosLimit : param.nMioFlags.ignoreNegLimit;
}

void ecmAx_SetStopReason(int32_t net, uint32_t axis, int32_t code) noexcept
{
    if (!ecmAx_IgnoresStopReason(net, axis, code))
        ecmAx_GetState(net, axis).nStopReason = code;
}

void ecmAx_RaiseError(int32_t net, uint32_t axis, bool immediate, int32_t code) noexcept
{
    // A reason that was only passed on never hides the one that an axis has of its own.
    const int32_t own = ecmAx_GetState(net, axis).nStopReason;
    if (code != RAVO_ERR_OTHER_AXIS || own == RAVO_OK)
        ecmAx_SetStopReason(net, axis, code);
    // An ignored limit on an axis without an earlier reason ends here and stops nothing.
    if (ecmAx_GetState(net, axis).nStopReason == RAVO_OK)
        return;

    std::bitset<kMaxAxes> visited;
    // Goes from the axis to its master, that one's master and so on. An axis that is no follower
    // leaves `link` unchanged, and a ring of followers leads back to a visited one; both end the
    // loop.
    for (uint32_t link = axis; !visited[link];)
    {
        visited[link] = true;
        AxisState& st = ecmAx_GetState(net, link);
        if (st.nStopReason == RAVO_OK)
            st.nStopReason = RAVO_ERR_OTHER_AXIS;
        ecmMot_Stop(net, link, immediate, kStopModeCommand);
        if (st.nMode == AxisMode::Follower)
            link = st.nMaster;
    }
}

void ecmAx_ClearError(int32_t net, uint32_t axis) noexcept
{
    AxisState& st = ecmAx_GetState(net, axis);
    if (st.nStopReason != RAVO_OK)
    {
        st.nStopReason = RAVO_OK;
        st.nStateFlags.homing = false;
    }

    // Only an axis that still has a reason is visited, so a loop of followers comes to an end.
    for (const uint16_t other : ActiveAxes())
    {
        const AxisState& follower = ecmAx_GetState(net, other);
        // Whatever reason the follower has is cleared, its own as well as RAVO_ERR_OTHER_AXIS.
        if (follower.nMode == AxisMode::Follower && follower.nMaster == axis &&
            follower.nStopReason != RAVO_OK)
            ecmAx_ClearError(net, other);
    }
}

Result<double> ecmAx_GetPosition(int32_t net, uint32_t axis, uint16_t kind) noexcept
{
    if (kind == RAVO_COUNTER_ACTUAL)
        return AxisPdo_GetActualPositionUser(net, axis);
    return kind == RAVO_COUNTER_COMMAND ? ecmAx_GetState(net, axis).fCmdPos : 0;
}

Result<double> ecmAx_GetVelocity(int32_t net, uint32_t axis, uint16_t kind) noexcept
{
    if (kind == RAVO_COUNTER_ACTUAL)
        return AxisPdo_GetActualVelocityUser(net, axis);
    return kind == RAVO_COUNTER_COMMAND ? ecmAx_GetState(net, axis).fCmdVel : 0;
}

void ecmAx_SetCmdPosition(int32_t net, uint32_t axis, uint16_t kind, double pos) noexcept
{
    if (kind != RAVO_COUNTER_COMMAND && kind != RAVO_COUNTER_ACTUAL)
        return;
    AxisState& st = ecmAx_GetState(net, axis);
    if (st.nMode == AxisMode::Profile)
    {
        // By whole counts, so that the move still ends on the count of the drive that it was heading for.
        const double scale = AxisPdoTable[axis].fPosScale;
        // With a scale of 1, redefining 10 as 0 shifts by -10, so an end at 50 becomes 40 and the
        // 40 units still to go stay the same.
        const double shift =
            ToUser(static_cast<double>(ToCounts(pos, scale) - ToCounts(st.fCmdPos, scale)), scale);
        AxisMot& job = *st.pActiveMot;
        job.fStartPos += shift;
        job.fEndPos += shift;
        // Here fMoveVal is a target and shifts too; the distance of a relative move does not
        // depend on the origin.
        if (job.nFlags.absolute)
            job.fMoveVal += shift;
    }
    st.fCmdPos = pos;
    st.fPrevCmdPos = pos;
    st.fLastTarget = pos;
}

void ecmAx_SetPosScale(int32_t net, uint32_t axis, double scale) noexcept
{
    // Taken with the old scale before that is replaced, so that the command position keeps its
    // place in counts and only its user value changes.
    const int64_t counts = ToCounts(ecmAx_GetState(net, axis).fCmdPos, AxisPdoTable[axis].fPosScale);
    AxisPdoTable[axis].fPosScale = scale;
    ecmAx_SetCmdPosition(net, axis, RAVO_COUNTER_COMMAND, ToUser(static_cast<double>(counts), scale));
}

int64_t ecmAx_RingPos(int32_t net, uint32_t axis, int64_t counts) noexcept
{
    // With a negative unit the ring's length in counts is negative, and so is every position on it.
    const int64_t range = ToCounts(ecmAx_GetParam(net, axis).fRingRange, AxisPdoTable[axis].fPosScale);
    // A ring of no whole count would make the remainder below divide by zero.
    if (range == 0)
        return 0;
    const int64_t rest = counts % range;
    // The remainder takes the sign of `counts`, so it may have to be moved onto the ring: -30 on a
    // ring of 100 gives 70, and 30 on one of -100 gives -70.
    return rest != 0 && (rest < 0) != (range < 0) ? rest + range : rest;
}

int32_t ecmMs_SetSlvEnv(int32_t net, uint32_t axis, const SlaveEnv& env) noexcept
{
    // The master is checked here because ecmAx_RaiseError uses it as an index without looking.
    if (env.master >= kMaxAxes || IsNearZero(env.ratio) || !std::isfinite(env.ratio))
        return RAVO_ERR_PARAMETER;
    AxisState& st = ecmAx_GetState(net, axis);
    st.nMaster = env.master;
    st.fGearRatio = env.ratio;
    return RAVO_OK;
}

SlaveEnv ecmMs_GetSlvEnv(int32_t net, uint32_t axis) noexcept
{
    const AxisState& st = ecmAx_GetState(net, axis);
    return {static_cast<uint16_t>(st.nMaster), st.fGearRatio};
}

int32_t ecmMs_StartSlv(int32_t net, uint32_t axis) noexcept
{
    AxisState& st = ecmAx_GetState(net, axis);
    if (st.nMode == AxisMode::Follower)
        return RAVO_OK;

    const bool busy = st.nMode != AxisMode::Idle || st.nQueuedStarts != 0;
    // Relies on RAVO_OK being 0, and looks at the drive's objects only when the axis is free.
    if (const int32_t error = busy ? RAVO_ERR_AXIS_BUSY : AxisPdo_CheckPositionObjects(net, axis))
    {
        ecmAx_SetCmdError(net, axis, error);
        return error;
    }
    AxisPdo_ClaimOutputs(net, axis);
    // The follower begins by holding; ecmAx_CalcMotState shows it as a follower all the same.
    st.nMotFlags.startPending = true;
    st.nMode = AxisMode::Follower;
    return RAVO_OK;
}

void ecmMs_StopSlv(int32_t net, uint32_t axis) noexcept
{
    ecmMot_Finish(ecmAx_GetState(net, axis));
}

} // namespace ravo
