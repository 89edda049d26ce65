#include "motion/command_channel.h"

#include "motion/command_dispatch.h"
#include "motion/command_queue.h"
#include "motion/motion_cycle.h"
#include "motion/motion_wait.h"
#include "state/app.h"
#include "state/image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace ravo
{
namespace
{

// How a payload opens that names axes.
enum class Naming
{
    Axis,  // the axis number, one byte
    Mask,  // a bit for each axis, eight bytes
    Group, // the number of a NetAxisGroup, four bytes
};

struct BusyRule
{
    uint16_t firstCode;
    uint16_t lastCode;
    Naming naming;
    bool busy;
};

// The codes given as numbers are those of homing and of motions of several axes, which have no handler.
constexpr std::array<BusyRule, 11> kBusyRules{{
    {kCmdVMoveStart.code, kCmdMoveToStart.code, Naming::Axis, true},
    {kCmdStop.code, kCmdStop.code, Naming::Axis, false},
    {200, 202, Naming::Mask, true},
    {203, 203, Naming::Mask, false},
    {230, 238, Naming::Group, true},
    {239, 239, Naming::Group, false},
    {244, 245, Naming::Group, true},
    {300, 300, Naming::Axis, true},
    {kCmdOperMode.code, kCmdOperMode.code, Naming::Axis, true},
    {788, 788, Naming::Axis, true},
    {789, 789, Naming::Axis, false},
}};

const BusyRule* FindBusyRule(const PciCmd& cmd)
{
    const uint16_t code = cmd.Head.nCode;
    if (const auto args = cmd.Read<OperModeArgs>();
        code == kCmdOperMode.code && (args.isGet != 0 || args.mode == RAVO_OPER_MODE_POSITION))
        return nullptr;

    const auto found = std::find_if(kBusyRules.begin(), kBusyRules.end(),
                                    [code](const BusyRule& rule)
                                    { return code >= rule.firstCode && code <= rule.lastCode; });
    return found != kBusyRules.end() ? &*found : nullptr;
}

constexpr uint64_t AxisBit(uint32_t axis)
{
    return axis < kMaxAxes ? uint64_t{1} << axis : 0;
}

uint64_t NamedAxes(const NetBlock& block, const PciCmd& cmd, Naming naming)
{
    if (naming == Naming::Axis)
        return AxisBit(cmd.Axis());
    if (naming == Naming::Mask)
        return LoadLe<uint64_t>(cmd.CmdArg);

    uint64_t axes = 0;
    if (const auto number = LoadLe<uint32_t>(cmd.CmdArg); number < kMaxAxisGroups)
    {
        const NetAxisGroup& group = block.axisGroup[number];
        for (const uint8_t axis : Slice(std::span(group.axisNo), 0, group.count))
            axes |= AxisBit(axis);
    }
    return axes;
}

} // namespace

int32_t _ecmSx_MarkMoveCmdBusy(int32_t net, uint32_t axis) noexcept
{
    NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(net);
    if (block == nullptr || axis >= kMaxAxes)
        return RAVO_OK;
    NetAxisRecord& record = block->axis[axis];
    const size_t state = record.statusOffset + size_t{RAVO_STATUS_STATE};
    if (!Fits(kImageSize, state, sizeof(int16_t)))
        return RAVO_ERR_IMAGE_OFFSET;

    const uint32_t stamp = uint32_t{block->cmdStamp} << std::countr_zero(NetAxisRecord::kCommandStamp);
    record.flags = (record.flags & ~NetAxisRecord::kCommandStamp) | stamp | NetAxisRecord::kBusy;
    if (image::Load<int16_t>(block->statusImage, state) == RAVO_STATE_STOP)
        image::Store<int16_t>(block->statusImage, state, RAVO_STATE_WAITING);
    return RAVO_OK;
}

int32_t _ecNet_UpdateCmdBusy(const PciCmd& cmd) noexcept
{
    int32_t error = RAVO_OK;
    NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(cmd.Head.nNetId, &error);
    const BusyRule* rule = FindBusyRule(cmd);
    if (block == nullptr || rule == nullptr)
        return error;

    for (uint64_t axes = NamedAxes(*block, cmd, rule->naming); axes != 0; axes &= axes - 1)
    {
        const int axis = std::countr_zero(axes);
        Relaxed<uint32_t>& flags = block->axis[axis].flags;
        if ((flags & NetAxisRecord::kConfigured) == 0)
            continue;
        if (rule->busy)
            error = std::min(error, _ecmSx_MarkMoveCmdBusy(cmd.Head.nNetId, axis));
        else
            flags = flags & ~NetAxisRecord::kBusy;
    }
    return error;
}

void ecmCmdQ_Submit(PciCmd& cmd) noexcept
{
    int32_t error = RAVO_OK;
    if (NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(cmd.Head.nNetId, &error))
    {
        // Never 0, which tells the application that nothing was sent.
        cmd.Head.nCmdIdx =
            static_cast<uint16_t>(block->lastCmdIdx % std::numeric_limits<uint16_t>::max() + 1);
        block->lastCmdIdx = cmd.Head.nCmdIdx;
        ecmCmdQ_ForgetIndex(cmd.Head.nNetId, cmd.Head.nCmdIdx);
    }
    if (cmd.Head.nCode >= kCmdCodeLimit)
        error = RAVO_ERR_COMMAND_CODE;

    ecmCmdQ_Complete(cmd, error != RAVO_OK, error);
    if (error != RAVO_OK)
        return;
    cmd.Head.nFlags |= kCmdAccepted;
    ecmCmdQ_Dispatch(cmd, true);
}

Result<uint32_t> _ecNet_SendCmd(int32_t net, uint16_t callerValue, uint16_t code, Bytes payload,
                                uint16_t timeoutMs) noexcept
{
    PciCmd cmd{{.nFlags = uint32_t{callerValue} << kCmdCallerValueShift,
                .nCode = code,
                .nTimeoutMs = timeoutMs,
                .nNetId = net}};
    cmd.Head.nArgLen = static_cast<uint16_t>(CopyBytes(cmd.CmdArg, payload));
    {
        const std::scoped_lock lock(MotionLock());
        SettleMotionWaits();
        _ecNet_UpdateCmdBusy(cmd);
        ecmCmdQ_Submit(cmd);
    }
    CopyBytes(payload, cmd.CmdArg);

    if (cmd.Head.nResult < 0)
        return Failure{cmd.Head.nResult};
    return cmd.Head.nCmdIdx;
}

} // namespace ravo
