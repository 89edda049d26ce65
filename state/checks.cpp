#include "state/checks.h"

#include <algorithm>

namespace ravo
{
namespace
{

template <class Test>
bool CheckSlaves(int32_t netId, int32_t* pErr, Test passes)
{
    NetBlock* block = FindNetwork(netId);
    const int32_t error = block == nullptr ? RAVO_ERR_NETWORK : passes(*block) ? RAVO_OK : RAVO_ERR_SLAVE;
    SetError(pErr, error);
    return error == RAVO_OK;
}

} // namespace

std::atomic<int32_t> g_numNetworks = 0;

bool _ecSlv_IsValidSlaveIdx(int32_t netId, uint16_t slave, int32_t* pErr) noexcept
{
    return CheckSlaves(netId, pErr,
                       [slave](NetBlock& block) { return slave <= LastSlave(block) && slave >= 1; });
}

bool _ecSlv_FindByConfigAddr(int32_t netId, uint16_t address, int32_t* pErr) noexcept
{
    return CheckSlaves(netId, pErr,
                       [address](NetBlock& block)
                       {
                           const auto slaves = std::span(block.slave).subspan(1, LastSlave(block));
                           return std::any_of(slaves.begin(), slaves.end(),
                                              [address](const SlaveRecord& slave)
                                              { return slave.configAddr == address; });
                       });
}

} // namespace ravo
