/*
 * Builds each jog or move as a list of speed sections in a local job, then moves it whole into
 * slot 0, so that a start refused on the way leaves the running job as it was. The executor takes
 * the job from there, and its activation works out the end afresh. A stop either turns the active
 * job into a ramp down to rest or ends it on the spot. Ending a job marks its sections for release
 * and frees nothing, because the cycle ends jobs too and must not touch the heap.
 */
#include "motion/motion_job.h"

#include "motion/axis_state.h"
#include "motion/drive_objects.h"
#include "motion/drive_position.h"
#include "motion/fuzzy_math.h"
#include "motion/planner.h"
#include "motion/ramps.h"
#include "motion/stop_sensor.h"

#include <cmath>

namespace ravo
{
namespace
{

constexpr uint32_t kJobRingSlots = 2000;
constexpr uint32_t kJobsAhead = 2;

// Hands a prepared job to the executor, in place of whatever the axis did.
int32_t Launch(int32_t net, AxisState& st, AxisMot& job)
{
    const AxisParam& param = ecmAx_GetParam(net, st.nAxisNo);
    if (param.nSensCfg.enabled)
        ecmMot_SensorArm(net, st.nAxisNo);
    st.fCmdVel = 0; // or a stop at the first step would decelerate from the speed of the motion before
    st.nMotFlags.stopping = false;
    // With this set, StepJob makes no profile step; ecmMot_CheckSyncOther, run later in each
    // cycle, clears it when the condition is met.
    st.nMotFlags.syncWait = param.IsEnable != 0;
    st.nMotFlags.startPending = true;
    st.nMode = AxisMode::Profile;
    return ecmMot_CommitAxisMot(st, &job);
}

// The counts to go round a ring of `range` counts from `from` to `to`, which differ.
int64_t RingWay(int64_t from, int64_t to, int64_t range, uint8_t dirMode)
{
    // On a ring of 360 from 350 to 10, forward is 360 - 340 = 20 and backward is 10 - 350 = -340.
    // The sign of the result is the direction.
    const int64_t forward = to > from ? to - from : range - (from - to);
    const int64_t backward = to > from ? to - from - range : to - from;
    // At exactly half a ring the two ways tie, and the one that crosses the ring's zero counts as
    // shorter: from 90 to 270 that is backward, from 270 to 90 forward.
    const bool forwardIsShorter = to > from ? to - from < range / 2 : from - to >= range / 2;
    switch (dirMode)
    {
    case RAVO_RING_NEGATIVE:
        return backward;
    case RAVO_RING_SHORTER:
        return forwardIsShorter ? forward : backward;
    case RAVO_RING_LONGER:
        return forwardIsShorter ? backward : forward;
    default:
        return forward;
    }
}

// Where an absolute move to a place on the ring ends, on the axis's own line that never folds.
double RingEnd(const AxisParam& param, double posScale, double start, double target)
{
    // The sign of the scale is dropped, or a reversed axis would get a negative range and be
    // treated as having no ring.
    const double scale = std::abs(posScale);
    const int64_t range = ToCounts(param.fRingRange, scale);
    if (range <= 0)
        return target;
    // The remainder of a negative number is negative in C++, so the range is added and the
    // remainder taken again: -10 on a ring of 360 gives -10, then 350.
    const auto fold = [range](int64_t counts) { return (counts % range + range) % range; };

    // A target beyond the ring asks for extra turns. They are made only in a direction that the mode fixes.
    const int64_t here = ToCounts(start, scale);
    // For example, with a range of 360 in positive mode, a start at 350 and a target of 730 stay
    // unfolded: the way is 730 - 350 = 380, one turn more than the 20 to reach place 10. In the
    // shorter mode 730 folds to 10 and the way is 20.
    int64_t to = ToCounts(target, scale);
    if ((to < 0 && param.nRingDirMode != RAVO_RING_NEGATIVE) ||
        (to > range && param.nRingDirMode != RAVO_RING_POSITIVE))
        to = fold(to);

    // An axis already at the place gets its exact start back, not one rounded to counts, so that
    // the caller sees a distance of zero and plans nothing.
    const int64_t way = fold(here) == to ? 0 : RingWay(fold(here), to, range, param.nRingDirMode);
    return way == 0 ? start : ToUser(static_cast<double>(here + way), scale);
}

// Whether the move's own deceleration brings it to rest sooner than `stop` would.
bool EndsSooner(const AxisState& st, const AxisMot& job, const Ramp& stop)
{
    // With 5 units left and a stop that needs 8, a new ramp would overrun the end, so the planned
    // deceleration is kept. That holds only if the plan itself ends at rest.
    return job.nIsPosMove && job.fDecelDist > 0 && job.Patt.VEnd == 0 &&
           stop.Dist() >= std::abs(job.fEndPos - st.fCmdPos);
}

// Turns the rest of the job into a deceleration to rest. False when the axis can only stop at once.
bool Decelerate(const AxisState& st, AxisMot& job)
{
    const ProfSect* sect = ProfSectList_CurSect(job.Sects);
    if (sect == nullptr)
        return false;
    // A repeated stop must not lay a new ramp over the one that is already running.
    if (st.nMotFlags.stopping || ecmProf_IsInFinalDecel(job.Sects))
        return true;

    const SpdPatt& patt = job.Patt;
    // The ramp starts from the speed of the last cycle, not from VWork, since the stop may come in
    // the middle of an acceleration.
    const double speed = std::abs(st.fCmdVel);
    const int16_t dir = sect->nDir;
    const Ramp stop = ecmProf_BuildDecSects(patt.SpdMode, 0, speed, patt.Dec, patt.fConstAccShare, dir);
    if (IsNearZero(stop.Dist()))
        return false;
    if (EndsSooner(st, job, stop))
        return true;
    // Inside the cycle, which may not allocate, the ramp takes the place of existing sections.
    if (g_MotUpdateBusy)
        return ecmProf_ReplaceWithDecSects(job.Sects, patt.SpdMode, 0, speed, patt.Dec, patt.fConstAccShare,
                                           dir) > 0;

    // The old tail is noted before the ramp is added, so that its successor is the ramp's first
    // section. Moving the cursor there skips whatever the job had left; no successor means that
    // nothing was added.
    const ProfSectNode* tail = ProfSectList_Tail(job.Sects);
    ecmProf_AddDecSects(job.Sects, patt.SpdMode, 0, speed, patt.Dec, patt.fConstAccShare, dir);
    ProfSectList_SetCursor(job.Sects, tail->next);
    return tail->next != nullptr;
}

} // namespace

int32_t ecmMot_CheckStart(int32_t net, uint32_t axis, const SpdPatt& patt) noexcept
{
    if (axis >= kMaxAxes)
        return RAVO_ERR_NO_AXIS_RECORD;
    if (const int32_t error = AxisPdo_CheckPositionObjects(net, axis))
        return error;
    if (!IsRunnablePattern(patt))
        return RAVO_ERR_PARAMETER;
    return RAVO_OK;
}

int32_t ecmMot_StartJog(int32_t net, uint32_t axis, const SpdPatt& patt, int dir) noexcept
{
    if (const int32_t error = ecmMot_CheckStart(net, axis, patt))
        return error;
    AxisState& st = ecmAx_GetState(net, axis);
    if (st.nMode != AxisMode::Idle)
        return RAVO_ERR_AXIS_BUSY;
    AxisPdo_ClaimOutputs(net, axis);

    const int16_t sign = dir > 0 ? 1 : -1;
    AxisMot job;
    job.Patt = patt;
    ecmProf_AddAccSects(job.Sects, patt.SpdMode, patt.VIni, patt.VWork, patt.Acc, patt.fConstAccShare, sign);
    // A length of -1 makes the section endless, so that the jog runs until something stops it.
    if (!ecmProf_AddConstSect(job.Sects, patt.VWork, sign, -1))
        return RAVO_ERR_NO_JOB;

    // Behind the endless section, for when the sensor has given it an end.
    const SensorConfig& sensor = ecmAx_GetParam(net, axis).nSensCfg;
    if (sensor.enabled && sensor.positionStop)
        job.fDecelDist = ecmProf_AddDecSects(job.Sects, patt.SpdMode, patt.VEnd, patt.VWork, patt.Dec,
                                             patt.fConstAccShare, sign);
    return Launch(net, st, job);
}

int32_t ecmMot_StartMove(int32_t net, uint32_t axis, const SpdPatt& patt, double value,
                         bool absolute) noexcept
{
    // Checked here as well, because the state is looked up before ecmMot_CheckStart can refuse the
    // axis.
    if (axis >= kMaxAxes)
        return RAVO_ERR_NO_AXIS_RECORD;
    return ecmMot_StartMoveAxis(net, ecmAx_GetState(net, axis), patt, value, absolute);
}

int32_t ecmMot_StartMoveAxis(int32_t net, AxisState& st, const SpdPatt& patt, double value,
                             bool absolute) noexcept
{
    if (const int32_t error = ecmMot_CheckStart(net, st.nAxisNo, patt))
        return error;
    AxisPdo_ClaimOutputs(net, st.nAxisNo);
    const AxisParam& param = ecmAx_GetParam(net, st.nAxisNo);
    const AxisPdoEntry& drive = AxisPdoTable[st.nAxisNo];

    // From where the axis is: fLastTarget may still be the end of a move that was stopped before its first
    // step.
    AxisMot job;
    job.Patt = patt;
    job.nIsPosMove = true;
    job.nFlags.absolute = absolute;
    job.fStartPos = st.fCmdPos;
    job.fMoveVal =
        absolute && param.nRingEnable != 0 ? RingEnd(param, drive.fPosScale, st.fCmdPos, value) : value;
    job.fEndPos = absolute ? job.fMoveVal : job.fStartPos + value;

    const double dist = absolute ? job.fEndPos - job.fStartPos : value;
    // Already there: a running job is ended and the call succeeds without a new one. A follower is
    // not in Profile mode and goes on following.
    if (IsNearZero(dist))
    {
        if (st.nMode == AxisMode::Profile)
            ecmMot_Finish(st);
        return RAVO_OK;
    }

    const PlanLimits limits{st.fPeakFactor, param.MinAccTime, param.MinDecTime, param.LowLimitVel,
                            drive.fVelScale};
    const auto decelDist = ecmProf_PlanMove(limits, job.Sects, patt, dist);
    if (!decelDist)
        return RAVO_ERR_PARAMETER;
    job.fDecelDist = *decelDist;
    st.fLastTarget = job.fEndPos;
    return Launch(net, st, job);
}

bool ecmMot_Stop(int32_t net, uint32_t axis, bool immediate, uint8_t stopMode) noexcept
{
    AxisState& st = ecmAx_GetState(net, axis);
    const uint8_t driveMode = AxisPdoTable[axis].nAxisBits.mode;
    if (driveMode == RAVO_OPER_MODE_TORQUE)
    {
        st.nTrqFlag = 0;
        AxisPdo_WriteTargetTorque(net, axis, 0);
        return true;
    }
    if (driveMode == RAVO_OPER_MODE_VELOCITY)
    {
        AxisPdo_WriteTargetVelocity(net, axis, 0);
        return true;
    }
    // Neither the queue ring nor the stop mode is touched for a follower, nor in the two drive
    // modes above.
    if (st.nMode == AxisMode::Follower)
        return true;

    st.nMotFlags.inpWait = false;
    st.nMotFlags.stopMode = stopMode;
    if (stopMode != 0)
        ecmMot_ResetRing(st);

    const bool begun = st.pActiveMot != nullptr && !st.pActiveMot->nFlags.done;
    // The flag is set after Decelerate, which would otherwise take the stop for one already under
    // way. While it is set, the executor goes on writing targets in spite of a stop reason.
    if (begun && !immediate && Decelerate(st, *st.pActiveMot))
        st.nMotFlags.stopping = true;
    else
        ecmMot_Finish(st);
    return begun;
}

void ecmMot_Finish(AxisState& st) noexcept
{
    st.nMode = AxisMode::Idle;
    st.nMotState = RAVO_STATE_STOP;
    // The pointer stays set, so that the motion task can still find the sections to free. The
    // axis's stop reason is left alone too.
    if (AxisMot* job = st.pActiveMot)
    {
        job->nFlags.active = false;
        job->nFlags.done = true;
        ProfSectList_SetFreePending(job->Sects, true);
    }

    MotionFlags& flags = st.nMotFlags;
    flags.stopMode = 0;
    flags.stopping = false;
    flags.startPending = false;
    flags.syncWait = false;
    flags.redefining = false;
    ecmMot_SensorClear(st);
}

int32_t ecmMot_CommitAxisMot(AxisState& st, AxisMot* job) noexcept
{
    if (job == nullptr)
        return RAVO_ERR_NO_JOB;
    // A job prepared directly in the slot is not moved onto itself.
    if (AxisMot& slot = ecmMot_GetAxisMotBuf(st); job != &slot)
        slot = std::move(*job);
    return RAVO_OK;
}

void ecmMot_ActivateAxisMot(AxisState& st) noexcept
{
    AxisMot& job = ecmMot_GetAxisMotBuf(st);
    st.pActiveMot = &job;
    job.fStartPos = st.fCmdPos;
    // A relative move of 10 planned at 100 ends at 112 if the command has been shifted to 102 by
    // its first step; an absolute one keeps its target.
    job.fEndPos = job.nFlags.absolute ? job.fMoveVal : job.fStartPos + job.fMoveVal;
    job.nFlags.done = false;
    job.nFlags.active = true;
}

void ecmMot_ResetRing(AxisState& st) noexcept
{
    st.nRingIn = 0;
    st.nRingOut = 0;
}

uint16_t ecmMot_RingFreeSlots(const AxisState& st) noexcept
{
    // When the input index has wrapped, the ring's size is added: in 0 and out 1999 give 1 used,
    // so 1 free. The limit is kJobsAhead, not the size of the ring.
    const uint32_t used = st.nRingIn - st.nRingOut + (st.nRingIn < st.nRingOut ? kJobRingSlots : 0);
    return static_cast<uint16_t>(used < kJobsAhead ? kJobsAhead - used : 0);
}

} // namespace ravo
