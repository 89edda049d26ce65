#include "motion/motion_cycle.h"

#include "motion/axis_state.h"
#include "motion/cycle_time.h"
#include "motion/drive_objects.h"
#include "motion/drive_position.h"
#include "motion/drive_watch.h"
#include "motion/motion_checks.h"
#include "motion/motion_job.h"
#include "motion/status_image.h"
#include "platform/immortal.h"
#include "stack/registers.h"

namespace ravo
{
namespace
{

// A reservation outlasts the lateness of most wake-ups, so that the cycle finds the lock free, but not that
// of a cycle stalled on the wire.
constexpr auto kLongestReservation = std::chrono::microseconds(400);

Immortal<platform::ReservedMutex> g_motionLock(kLongestReservation);

// A step from beyond this to beyond its negative, or back, is a counter wrapping.
constexpr double kWrapZone = 2e9;

int8_t DirectionOfStep(const AxisState& st)
{
    if (st.fPrevCmdPos > kWrapZone && st.fCmdPos < -kWrapZone)
        return 1;
    if (st.fPrevCmdPos < -kWrapZone && st.fCmdPos > kWrapZone)
        return -1;
    return static_cast<int8_t>((st.fCmdPos > st.fPrevCmdPos) - (st.fCmdPos < st.fPrevCmdPos));
}

// A held axis stays where it was, whatever step was worked out for it in this cycle.
bool IsHeld(const AxisState& st)
{
    return st.nStopReason != RAVO_OK && !st.nMotFlags.stopping;
}

// The axis at the head of a follower's chain, and the ratio all the way to it.
struct Gearing
{
    const AxisState* leader = nullptr; // none when the chain is a loop, or a master on the way is held
    double ratio = 1;
};

Gearing FindGearing(int32_t net, const AxisState& follower)
{
    double ratio = 1;
    const AxisState* link = &follower;
    for (size_t hops = 0; hops < kMaxAxes; ++hops)
    {
        ratio *= link->fGearRatio;
        link = &ecmAx_GetState(net, link->nMaster);
        if (IsHeld(*link))
            break;
        if (link->nMode != AxisMode::Follower)
            return {link, ratio};
    }
    return {};
}

// Going by the head of the chain, a follower does not depend on the order in which the axes are visited.
void Follow(int32_t net, AxisState& st)
{
    st.fCmdPos = st.fPrevCmdPos;
    if (const Gearing gearing = FindGearing(net, st); gearing.leader != nullptr)
        st.fCmdPos += gearing.ratio * (gearing.leader->fCmdPos - gearing.leader->fPrevCmdPos);
    st.nDir = DirectionOfStep(st);
}

void StepJob(int32_t net, AxisState& st)
{
    st.fPrevCmdPos = st.fCmdPos;
    st.nPrevMotState = st.nMotState;
    st.nMotFlags.standstill = ecmAx_GetMotionState(net, st.nAxisNo) == RAVO_STATE_STOP;
    if (st.nMotFlags.standstill)
        st.nMotFlags.reportHeld = false;
    if (st.nMode == AxisMode::Profile && !st.nMotFlags.redefining && !st.nMotFlags.syncWait)
        ecmMot_ProfileStep(net, st);
}

void CheckStep(int32_t net, AxisState& st)
{
    st.nDir = DirectionOfStep(st);
    if (st.nMode != AxisMode::Follower)
        ecmMot_CheckLimits(net, st.nAxisNo, st.nDir, st.fCmdPos);
}

// True when the follower has a stop reason, and so may just have stopped its masters.
bool StepFollower(int32_t net, AxisState& st)
{
    if (!ecmAx_IsMoving(net, st.nMaster) && ecmAx_GetState(net, st.nMaster).nMotFlags.standstill)
    {
        st.nMotFlags.startPending = true;
        return false;
    }
    Follow(net, st);
    ecmMot_CheckLimits(net, st.nAxisNo, st.nDir, st.fCmdPos);
    st.nMotFlags.startPending = st.nStopReason != RAVO_OK;
    return st.nMotFlags.startPending;
}

void StepFollowers(int32_t net)
{
    bool anyStopped = false;
    for (const uint16_t axis : ActiveAxes())
    {
        if (AxisState& st = ecmAx_GetState(net, axis); st.nMode == AxisMode::Follower)
            anyStopped |= StepFollower(net, st);
    }
    if (!anyStopped)
        return;

    // A master that one follower has stopped takes its step back, and its other followers must do the same.
    for (const uint16_t axis : ActiveAxes())
    {
        if (AxisState& st = ecmAx_GetState(net, axis); st.nMode == AxisMode::Follower)
            Follow(net, st);
    }
}

// Whether there is a target to write: in every cycle of a motion or a wait, and in the one that ends it.
bool NeedsTarget(int32_t net, AxisState& st)
{
    if (st.nMode == AxisMode::Follower)
        return !st.nMotFlags.startPending;
    if (ecmAx_IsMoving(net, st.nAxisNo))
        return true;
    if (std::exchange(st.nMotFlags.standstill, true))
        return false;
    if (ecmAx_GetParam(net, st.nAxisNo).nPostMoveState != 0 && st.nMode == AxisMode::Idle &&
        !st.nPostMoveFlags.forced)
        st.nPostMoveFlags.reached = true;
    return true;
}

void WriteTarget(int32_t net, AxisState& st)
{
    if (st.nMotFlags.redefining)
        return;
    const AxisPdoEntry& drive = AxisPdoTable[st.nAxisNo];
    if (IsHeld(st))
    {
        // A job that went on unseen would take the axis along in a leap once the reason is cleared.
        st.fCmdPos = st.fPrevCmdPos;
        if (st.nMode == AxisMode::Profile)
            ecmMot_Finish(st);
    }
    else if (NeedsTarget(net, st) && drive.nDriveFlags.ownsOutputs)
    {
        AxisPdo_SetCommandPositionUser(net, st.nAxisNo, st.fCmdPos);
    }

    st.fCmdVel = (st.fCmdPos - st.fPrevCmdPos) / CycleSeconds();
    if (st.nInterpNo < 0)
        st.fLastTarget = st.fCmdPos;
    if (drive.nAxisBits.servoOnWaiting)
        ecmMot_AlignForServoOn(net, st.nAxisNo);
}

// Whether an axis has a motion to lose. A start that is still queued has none yet.
bool IsUnderWay(int32_t net, const AxisState& st)
{
    const int32_t state = ecmAx_GetMotionState(net, st.nAxisNo);
    if (state == RAVO_STATE_VELOCITY)
        return AxisPdo_ReadTargetVelocity(net, st.nAxisNo) != 0; // the application writes it in the image
    if (st.nMode == AxisMode::Follower)
    {
        const AxisState* leader = FindGearing(net, st).leader;
        return leader != nullptr && leader->nMode != AxisMode::Idle;
    }
    return st.nMode != AxisMode::Idle || state == RAVO_STATE_WAIT_INP || state == RAVO_STATE_TORQUE ||
           state == RAVO_STATE_TORQUE_RUN;
}

// Every axis stays on the last target that was written for it.
void HaltAll(int32_t net)
{
    // Noted first, since stopping a master would make its followers look idle.
    std::array<bool, kMaxAxes> underWay{};
    for (const uint16_t axis : ActiveAxes())
        underWay[axis] = IsUnderWay(net, ecmAx_GetState(net, axis));

    for (const uint16_t axis : ActiveAxes())
    {
        AxisState& st = ecmAx_GetState(net, axis);
        if (underWay[axis])
            ecmAx_RaiseError(net, axis, true, RAVO_ERR_DRIVE_NOT_IN_OP);
        st.fPrevCmdPos = st.fCmdPos;
        st.fLastTarget = st.fCmdPos;
        st.fCmdVel = 0;
        st.nDir = 0;
    }
}

void ForEachAxis(int32_t net, void (*pass)(int32_t, AxisState&))
{
    for (const uint16_t axis : ActiveAxes())
        pass(net, ecmAx_GetState(net, axis));
}

} // namespace

platform::ReservedMutex& MotionLock() noexcept
{
    return *g_motionLock;
}

void MotionCycle(int32_t netId, bool exchangeComplete) noexcept
{
    for (const uint16_t axis : ActiveAxes())
    {
        if (AxisPdo_Find(netId, axis) == nullptr)
            continue;
        AxisPdo_UpdateActualPosition(netId, axis);
        AxisPdo_Supervise(netId, axis, exchangeComplete);
    }
    ecmMot_CycleUpdate(netId, exchangeComplete);
    _ecNet_WriteStatusImage(netId);
}

int32_t ecmMot_AlignForServoOn(int32_t net, uint32_t axis) noexcept
{
    AxisState& st = ecmAx_GetState(net, axis);
    const double before = st.fCmdPos;
    if (const int32_t error = AxisPdo_SyncCommandToActual(net, axis))
        return error;

    const double scale = AxisPdoTable[axis].fPosScale;
    if (ToCounts(st.fCmdPos, scale) != ToCounts(before, scale) &&
        AxisPdoTable[axis].nAxisBits.mode == RAVO_OPER_MODE_POSITION && IsUnderWay(net, st))
        ecmAx_RaiseError(net, axis, true, RAVO_ERR_SERVO_IN_MOTION);
    return RAVO_OK;
}

void ecmMot_CycleUpdate(int32_t net, bool exchangeComplete) noexcept
{
    const NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(net);
    if (block == nullptr || !g_MotCoreReady)
        return;

    g_MotUpdateBusy = true;
    if (exchangeComplete && (block->slave[0].alState & kAlStateMask) == RAVO_AL_OP)
    {
        ForEachAxis(net, StepJob);
        ForEachAxis(net, CheckStep);
        StepFollowers(net);
        for (const uint16_t axis : ActiveAxes())
            ecmMot_CheckSyncOther(net, axis);
        ForEachAxis(net, WriteTarget);
    }
    else
    {
        HaltAll(net);
    }
    g_MotUpdateBusy = false;
}

} // namespace ravo
