// The exports about a network's axes as a whole, its commands and its time-out: ecmGn_ and three of ecNet_.
#include "motion/axis_call.h"
#include "motion/axis_lookup.h"
#include "motion/command_queue.h"
#include "motion/motion_cycle.h"
#include "ravoswecatengine.h"

using namespace ravo;

namespace
{

constexpr int32_t kNoSlaveIndex = -1;

std::optional<int32_t> OutcomeOf(int32_t netId, uint32_t cmdIdx)
{
    const std::scoped_lock lock(MotionLock());
    return ecmCmdQ_OutcomeOf(netId, cmdIdx);
}

} // namespace

uint32_t ecmGn_GetAxisList(int32_t netId, uint8_t* AxisListBuf, uint8_t BufLen, int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, __func__, pErr);
    call.Enter("ecmGn_GetAxisList (0x%x, 0x%x, %d, 0x%x): ", netId, AxisListBuf, BufLen, pErr);
    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);

    const Bytes buffer(AxisListBuf, AxisListBuf != nullptr ? BufLen : 0);
    const uint32_t count = ListAxes(netId, buffer);
    call.Param("[out] AxisListBuf[]={");
    const char* format = "%d";
    for (const uint8_t number : Slice(buffer, 0, count))
    {
        call.Append(format, number);
        format = ", %d";
    }
    call.Append("}\n");
    return call.Complete(count);
}

int32_t ecmGn_AxisToSlaveIndex(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmGn_AxisToSlaveIndex (0x%x, %d, 0x%x): ");
    if (call.IsRefused())
        return call.Leave(kNoSlaveIndex, call.Error());

    const Result<uint16_t> slave = _ecmGn_AxisToSlaveIndex(netId, Axis);
    return call.Complete(slave ? *slave : kNoSlaveIndex, slave.error());
}

uint8_t ecNet_IsCmdIdxCompt(int32_t netId, uint32_t CmdIdx, int32_t* pErr)
{
    TracedCall call(TraceLevel::Frequent, __func__, pErr);
    call.Enter("ecNet_IsCmdIdxCompt (0x%x, %d, 0x%x): ", netId, CmdIdx, pErr);
    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);
    const std::optional<int32_t> outcome = OutcomeOf(netId, CmdIdx);
    return call.Complete<uint8_t>(outcome.has_value(), outcome.value_or(RAVO_OK));
}

uint8_t ecNet_SetPdoTimeout(int32_t netId, uint32_t PdoTimeoutUs, int32_t* pErr)
{
    TracedCall call(TraceLevel::Frequent, __func__, pErr);
    call.Enter("ecNet_SetPdoTimeout (0x%x, %d, 0x%x): ", netId, PdoTimeoutUs, pErr);
    NetBlock* block = FindNetwork(netId);
    if (block == nullptr)
        return call.Refuse(RAVO_ERR_NETWORK);
    block->pdoTimeoutUs = PdoTimeoutUs;
    return call.Complete<uint8_t>(1);
}

uint32_t ecNet_GetPdoTimeout(int32_t netId, int32_t* pErr)
{
    TracedCall call(TraceLevel::Frequent, __func__, pErr);
    call.Enter("ecNet_GetPdoTimeout (0x%x, 0x%x): ", netId, pErr);
    const NetBlock* block = FindNetwork(netId);
    if (block == nullptr)
        return call.Refuse(RAVO_ERR_NETWORK);
    return call.Complete(block->pdoTimeoutUs.Get());
}
