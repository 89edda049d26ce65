#include "motion/status_image.h"

#include "motion/axis_state.h"
#include "motion/drive_binding.h"
#include "motion/drive_objects.h"
#include "motion/drive_position.h"
#include "motion/drive_view.h"

#include <limits>

namespace ravo
{
namespace
{

constexpr std::array<uint8_t, 3> kBlockSize{24, 26, 30}; // by layout
constexpr uint16_t kFlag9 = 0x0200;
constexpr uint16_t kFlag15 = 0x8000;

uint8_t LayoutOf(const DriveView& drive)
{
    if (drive.Has(kTxProbePosition))
        return RAVO_LAYOUT_PROBE;
    return drive.Has(kTxTorque) ? RAVO_LAYOUT_TORQUE : RAVO_LAYOUT_BASIC;
}

uint16_t LayoutWord(uint8_t layout, const DriveView& drive)
{
    constexpr unsigned kProbeBits = 0x7; // of each of the two probes
    const auto probes = drive.Read<uint16_t>(kTxProbeStatus);
    return static_cast<uint16_t>(layout | (probes & kProbeBits) << 8 | (probes >> 8 & kProbeBits) << 11);
}

uint16_t WithBits(uint16_t word, uint16_t mask, bool on)
{
    return static_cast<uint16_t>(on ? word | mask : word & ~mask);
}

uint16_t InputWord(int32_t net, uint32_t axis, const DriveView& drive)
{
    const MioFlags& mio = ecmAx_GetParam(net, axis).nMioFlags;
    const uint16_t inputs = drive.Inputs(mio);
    return mio.waitPosError ? WithBits(inputs, RAVO_INPUT_IN_POSITION, ecmAx_IsPosErrInRange(net, axis))
                            : inputs;
}

int32_t ReportedState(int32_t net, const AxisState& st)
{
    if (st.nStateFlags.homing)
        return RAVO_STATE_HOME_IDLE;
    const int32_t state = ecmAx_GetMotionState(net, st.nAxisNo);
    return state == RAVO_STATE_STOP && st.nMotFlags.reportHeld ? RAVO_STATE_HELD : state;
}

// The state in the low half and the flags in the high one, as they lie in the block.
uint32_t StateAndFlags(int32_t net, const AxisState& st, const DriveView& drive)
{
    auto flags = drive.Read<uint16_t>(kTxStatusword);
    flags = WithBits(flags, RAVO_FLAG_HOMING, st.nStateFlags.homing);
    flags = WithBits(flags, kFlag9, st.nStateFlags.flag9);
    flags = WithBits(flags, kFlag15, st.nStateFlags.flag15);

    int32_t state = drive.Read<uint16_t>(kTxErrorCode);
    if ((flags & RAVO_FLAG_FAULT) == 0)
    {
        // An accepted start will clear the old reason, which must not be taken for its outcome.
        const bool stopped = st.nStopReason != RAVO_OK && st.nQueuedStarts == 0;
        flags = WithBits(flags, RAVO_FLAG_STOP_REASON, stopped);
        state = stopped ? st.nStopReason : ReportedState(net, st);
    }
    return static_cast<uint16_t>(state) | uint32_t{flags} << 16;
}

int32_t Saturated(int64_t value)
{
    using Limits = std::numeric_limits<int32_t>;
    return static_cast<int32_t>(std::clamp<int64_t>(value, Limits::min(), Limits::max()));
}

// A slave that merely shares its alias with an axis's drive has no axis.
bool CarriesAxis(int32_t net, uint16_t slave, int32_t axis)
{
    return g_MotCoreReady && AxisPdo_GetSlave(net, axis) == slave;
}

// `Block` is a span. Of a size fixed at compile time, it lets every field do without a check.
template <class Block>
uint16_t Fill(int32_t net, uint32_t axis, Block block)
{
    AxisPdoEntry& entry = AxisPdoTable[axis];
    const DriveView drive(net, entry);
    const AxisState& st = ecmAx_GetState(net, axis);
    const bool ring = ecmAx_GetParam(net, axis).nRingEnable != 0;
    const auto position = [&](int64_t counts)
    { return static_cast<int32_t>(ring ? ecmAx_RingPos(net, axis, counts) : counts); };

    const uint8_t layout = LayoutOf(drive);
    image::Store<uint16_t>(block, RAVO_STATUS_LAYOUT, LayoutWord(layout, drive));
    image::Store<uint16_t>(block, RAVO_STATUS_INPUTS, InputWord(net, axis, drive));
    image::Store<int32_t>(block, RAVO_STATUS_COMMAND_POSITION,
                          position(ToCounts(st.fCmdPos, entry.fPosScale)));
    image::Store<int32_t>(block, RAVO_STATUS_ACTUAL_POSITION, position(AxisPdo_ActualPositionOf(drive)));
    image::Store<int32_t>(block, RAVO_STATUS_COMMAND_VELOCITY,
                          Saturated(ToCounts(st.fCmdVel, entry.fVelScale)));
    image::Store<int32_t>(block, RAVO_STATUS_ACTUAL_VELOCITY, drive.Read<int32_t>(kTxVelocity));
    if (layout != RAVO_LAYOUT_BASIC)
        image::Store<int16_t>(block, RAVO_STATUS_TORQUE, drive.Read<int16_t>(kTxTorque));
    if (layout == RAVO_LAYOUT_PROBE)
        image::Store<int32_t>(block, RAVO_STATUS_PROBE_POSITION, static_cast<int32_t>(drive.ProbePosition()));

    image::Store<uint32_t>(block, RAVO_STATUS_STATE, StateAndFlags(net, st, drive));
    return kBlockSize[layout];
}

} // namespace

uint8_t AxisPdo_StatusLayout(int32_t net, uint32_t axis, uint8_t* size) noexcept
{
    AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    const uint8_t layout = entry != nullptr ? LayoutOf(DriveView(net, *entry)) : uint8_t{RAVO_LAYOUT_BASIC};
    if (size != nullptr)
        *size = kBlockSize[layout];
    return layout;
}

uint16_t AxisPdo_FillStatus(int32_t net, uint32_t axis, Bytes block) noexcept
{
    constexpr size_t kLargest = kBlockSize[RAVO_LAYOUT_PROBE];
    if (block.size() >= kLargest)
        return Fill(net, axis, block.first<kLargest>());
    return Fill(net, axis, block);
}

void _ecmSx_RefreshStatus(int32_t netId, uint32_t axis) noexcept
{
    const Bytes block = _ecmSxSt_GetStatusPtr(netId, axis);
    if (block.empty() || AxisPdo_Find(netId, axis) == nullptr)
        return;

    // The next cycle must be the one to notice that a stop has begun: a synchronised start may wait for it.
    AxisState& st = ecmAx_GetState(netId, axis);
    const uint16_t noticed = st.nMotState;
    AxisPdo_FillStatus(netId, axis, block);
    if (st.nMotFlags.stopping)
        st.nMotState = noticed;
}

bool _ecNet_BuildStatusImage(int32_t netId) noexcept
{
    if (CRavoSWEcatEngineApp::GetNetBlock(netId) == nullptr)
        return false;
    for (uint32_t axis = 0; axis < kMaxAxes; ++axis)
    {
        if (AxisPdo_Find(netId, axis) != nullptr)
            AxisPdo_UpdateActualPosition(netId, axis);
    }
    _ecNet_WriteStatusImage(netId);
    return true;
}

void _ecNet_WriteStatusImage(int32_t netId) noexcept
{
    NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(netId);
    if (block == nullptr)
        return;

    // The binding has seen to it that every axis's block fits. Raw inputs end where the image does.
    const uint16_t lastSlave = LastSlave(*block);
    size_t offset = 0;
    for (uint16_t slave = 1; slave <= lastSlave && offset < kImageSize; ++slave)
    {
        const SlaveRecord& record = block->slave[slave];
        const Bytes room = Slice(Bytes(block->statusImage), offset);
        if (const int32_t axis = AxisPdo_SlaveAxisNo(netId, slave); CarriesAxis(netId, slave, axis))
        {
            block->axis[axis].statusOffset = static_cast<uint16_t>(offset);
            offset += AxisPdo_FillStatus(netId, axis, room);
        }
        else if (record.inBytes != 0)
        {
            image::Copy(room, Slice(ConstBytes(block->inImage), block->InputOffset(record), record.inBytes));
            offset += record.inBytes;
        }
    }
}

uint32_t _ecmSx_GetAxisVendorId(int32_t netId, uint32_t axis) noexcept
{
    const uint16_t slave = AxisPdo_GetSlave(netId, axis);
    return slave != kNoSlave ? CRavoSWEcatEngineApp::GetNetBlock(netId)->slave[slave].vendorId : ~uint32_t{0};
}

Bytes _ecmSx_GetStatusImage(int32_t netId, int32_t* pErr) noexcept
{
    NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(netId, pErr);
    return block != nullptr ? Bytes(block->statusImage) : Bytes();
}

Bytes _ecmSxSt_GetStatusPtr(int32_t netId, uint32_t axis, int32_t* pErr) noexcept
{
    if (!_ecNet_IsValidNetId(netId, pErr) || !_ecmSx_IsValidAxis(netId, axis, pErr))
        return {};
    NetBlock& block = *CRavoSWEcatEngineApp::GetNetBlock(netId);
    const Bytes status = Slice(Bytes(block.statusImage), block.axis[axis].statusOffset);
    return status.size() >= RAVO_STATUS_FLAGS ? status : Bytes();
}

} // namespace ravo
