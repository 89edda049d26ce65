// The checks of network, slave and axis numbers that every export begins with.
#pragma once

#include "common/result.h"
#include "state/app.h"

namespace ravo
{

// Adapters counted last, at most kMaxNetworks. An unload does not reset it.
extern std::atomic<int32_t> g_numNetworks;

inline bool _ecNet_IsValidNetId(int32_t netId, int32_t* pErr = nullptr) noexcept
{
    const bool valid = netId >= 0 && netId < g_numNetworks.load(std::memory_order_relaxed);
    SetError(pErr, valid ? RAVO_OK : RAVO_ERR_NETWORK);
    return valid;
}

// The block of a valid network, which always has one; null for what RAVO_ERR_NETWORK refuses.
inline NetBlock* FindNetwork(int32_t netId) noexcept
{
    return _ecNet_IsValidNetId(netId) ? CRavoSWEcatEngineApp::GetNetBlock(netId) : nullptr;
}

// The index of the block's last slave: always a record that exists.
inline uint16_t LastSlave(NetBlock& block) noexcept
{
    const uint32_t count = ClampCount(block.slaveCount, kSlaveRecords);
    return static_cast<uint16_t>(count < kSlaveRecords ? count : kSlaveRecords - 1);
}

// RAVO_ERR_NETWORK, or RAVO_ERR_SLAVE unless it is 1 to the slave count.
bool _ecSlv_IsValidSlaveIdx(int32_t netId, uint16_t slave, int32_t* pErr = nullptr) noexcept;

// RAVO_ERR_NETWORK, or RAVO_ERR_SLAVE unless some slave has this station address.
bool _ecSlv_FindByConfigAddr(int32_t netId, uint16_t address, int32_t* pErr = nullptr) noexcept;

// Whether the axis is configured. The error is RAVO_ERR_AXIS only for a number of 64 or more: for an axis
// that is merely not configured it stays 0, and the caller reports that itself.
inline bool _ecmSx_IsValidAxis(int32_t netId, uint32_t axis, int32_t* pErr = nullptr) noexcept
{
    if (axis >= kMaxAxes)
    {
        SetError(pErr, RAVO_ERR_AXIS);
        return false;
    }
    const NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(netId, pErr);
    return block != nullptr && (block->axis[axis].flags & NetAxisRecord::kConfigured) != 0;
}

} // namespace ravo
