#include "motion/drive_watch.h"

#include "motion/drive_objects.h"
#include "motion/drive_position.h"
#include "motion/drive_view.h"
#include "stack/context.h"

namespace ravo
{
namespace
{

// The stack hears of a change before the block does, and the cycle sends a slave's outputs only while the
// stack has it in plain OP.
uint8_t AlStateOf(const NetBlock& block, uint16_t slave)
{
    const uint16_t inStack = ec_slave_table[slave].state;
    if (inStack == RAVO_AL_OP)
        return block.slave[slave].alState & kAlStateMask;
    const uint8_t state = inStack & kAlStateMask;
    return state != RAVO_AL_OP ? state : uint8_t{RAVO_AL_NONE};
}

// Whether a drive that is told to be enabled has ceased to be, or is about to.
bool HasDroppedOut(const AxisPdoEntry& entry, bool enabled, bool reachable)
{
    const uint8_t alState = entry.nDriveFlags.alState;
    if (alState == RAVO_AL_INIT || alState == RAVO_AL_PRE_OP || alState == RAVO_AL_BOOT)
        return true; // it sends no inputs, so its statusword is an old one
    return !enabled && (!reachable || (entry.nDriveFlags.wasEnabled && !entry.nAxisBits.servoOnWaiting));
}

// Whether a drive that is told to be enabled takes no targets now, but may begin to at any moment: it stays
// enabled in SAFE-OP, or is slow to enable. An axis that is allowed to move without its drive is left to it.
bool AwaitsFirstTarget(const AxisPdoEntry& entry, bool enabled, const MioFlags& mio)
{
    return enabled ? entry.nDriveFlags.alState == RAVO_AL_SAFE_OP : !mio.ignoreServoOff;
}

} // namespace

bool AxisPdo_IsInOp(int32_t net, uint32_t axis) noexcept
{
    const AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    return entry != nullptr &&
           AlStateOf(*CRavoSWEcatEngineApp::GetNetBlock(net), entry->nAxisBits.slave) == RAVO_AL_OP;
}

bool AxisPdo_IsExchanging(int32_t net, uint32_t axis) noexcept
{
    return AxisPdo_IsInOp(net, axis) && !AxisPdoTable[axis].nDriveFlags.exchangeFailed;
}

void AxisPdo_Supervise(int32_t net, uint32_t axis, bool exchangeComplete) noexcept
{
    const NetBlock& block = *CRavoSWEcatEngineApp::GetNetBlock(net);
    AxisPdoEntry& entry = AxisPdoTable[axis];
    AxisPdoEntry::Flags& flags = entry.nDriveFlags;
    const DriveView drive(net, entry);

    // The exchange of the cycle in which OP is first seen may have been made before it was reached.
    flags.exchangeFailed = !exchangeComplete && flags.alState == RAVO_AL_OP;
    flags.alState = AlStateOf(block, entry.nAxisBits.slave);

    const bool enabled = drive.StatusBit(statusword::kOperationEnabled);
    const bool reachable = exchangeComplete && flags.alState == RAVO_AL_OP;
    if (flags.ownsOutputs && !(enabled && reachable) &&
        HasBit(drive.Read<uint16_t>(kRxControlword), controlword::kEnableOperation))
    {
        if (HasDroppedOut(entry, enabled, reachable))
        {
            AxisPdo_SetControlBit(net, axis, controlword::kEnableOperation, false);
            AxisPdo_SetControlBit(net, axis, controlword::kSwitchOn, false);
            entry.nAxisBits.servoOnWaiting = false;
        }
        else if (AwaitsFirstTarget(entry, enabled, ecmAx_GetParam(net, axis).nMioFlags) &&
                 drive.IsOffTarget())
        {
            AxisPdo_SyncCommandToActual(net, axis);
        }
    }
    flags.wasEnabled = enabled;
}

} // namespace ravo
