/*
 * Gives a drive one look for a fault after its outputs are prepared, and may answer that fault
 * with a queued alarm reset. AxisPdo_ServoOnPrepare sets the request; AxisPdo_FaultWatch consumes
 * it, then times the fault through the drive record that both share.
 */
#include "motion/fault_watch.h"

#include "motion/command_queue.h"
#include "motion/drive_objects.h"
#include "motion/drive_position.h"
#include "motion/drive_view.h"
#include "stack/os.h"

namespace ravo
{
namespace
{

constexpr uint32_t kAlarmResetDelayMs = 10;

} // namespace

void AxisPdo_ServoOnPrepare(int32_t net, uint32_t axis) noexcept
{
    if (AxisPdo_ClaimOutputs(net, axis) != RAVO_OK)
        return;
    AxisPdoEntry& entry = AxisPdoTable[axis];
    AxisState& st = ecmAx_GetState(net, axis);
    AxisPdo_SetCommandPositionUser(net, axis, st.fCmdPos);
    AxisPdo_InitOutputs(net, axis, AxisPdo_ReadTargetPosition(net, axis).value_or(0));

    entry.nDriveFlags.faultWatchRequested = true;
    if (entry.nDriveFlags.state == 0 && entry.nDriveFlags.alState == RAVO_AL_INIT)
    {
        st.nStateFlags.flag15 = false;
        entry.nActualWraps = 0;
    }
}

void AxisPdo_FaultWatch(int32_t net, uint32_t axis) noexcept
{
    AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    if (entry == nullptr)
        return;
    AxisPdoEntry::Flags& flags = entry->nDriveFlags;
    const bool fault = DriveView(net, *entry).StatusBit(statusword::kFault);

    if (std::exchange(flags.faultWatchRequested, false))
    {
        // The delay runs from this look, not from the request, and a new request restarts it.
        entry->nFaultStamp = MsCounter_Get();
        if (flags.alState == RAVO_AL_OP && fault)
            flags.faultPending = true;
    }
    if (!ecmAx_GetParam(net, axis).nMioFlags.autoAlarmReset)
        flags.faultPending = false;
    if (flags.faultPending && MsCounter_Elapsed(entry->nFaultStamp) > kAlarmResetDelayMs)
    {
        // Spent whether or not the fault is still there, so one request queues at most one reset.
        flags.faultPending = false;
        if (fault)
            ecmCmdQ_PostAlarmReset(net, axis);
    }
}

} // namespace ravo
