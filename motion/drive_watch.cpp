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

// Frames go on carrying a slave's last outputs while the cycle does not refresh them, and the slave obeys
// those as soon as it is back in OP, which is before the stack knows.
void RefreshUnsentOutputs(const NetBlock& block, const AxisPdoEntry& entry)
{
    const EcSlave& slave = ec_slave_table[entry.nAxisBits.slave];
    if (slave.state != RAVO_AL_OP && slave.outputs != nullptr)
        image::Copy(
            {slave.outputs, slave.output_bytes},
            Slice(ConstBytes(block.outImage), block.OutputOffset(block.slave[entry.nAxisBits.slave])));
}

} // namespace

bool AxisPdo_IsInOp(int32_t net, uint32_t axis) noexcept
{
    const AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    return entry != nullptr && !entry->nDriveFlags.exchangeFailed &&
           AlStateOf(*CRavoSWEcatEngineApp::GetNetBlock(net), entry->nAxisBits.slave) == RAVO_AL_OP;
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
    if (flags.ownsOutputs && !(enabled && reachable))
    {
        const bool toldToEnable = HasBit(drive.Read<uint16_t>(kRxControlword), controlword::kEnableOperation);
        if (toldToEnable && HasDroppedOut(entry, enabled, reachable))
        {
            AxisPdo_SetControlBit(net, axis, controlword::kEnableOperation, false);
            AxisPdo_SetControlBit(net, axis, controlword::kSwitchOn, false);
            entry.nAxisBits.servoOnWaiting = false;
        }
        else if (toldToEnable && flags.alState == RAVO_AL_SAFE_OP && drive.IsOffTarget())
        {
            // It stays enabled without taking targets: the next one that it takes must be where it is.
            AxisPdo_SyncCommandToActual(net, axis);
        }
        RefreshUnsentOutputs(block, entry);
    }
    flags.wasEnabled = enabled;
}

} // namespace ravo
