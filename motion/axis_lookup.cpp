/*
 * Translates between axes and slaves, with the drive table deciding which slave moves an axis. The
 * connection test builds on that lookup and then reads the slave's state from the network block,
 * after the lookup has let go of MotionLock().
 */
#include "motion/axis_lookup.h"

#include "motion/drive_binding.h"
#include "motion/drive_table.h"
#include "motion/motion_cycle.h"
#include "stack/registers.h"
#include "state/checks.h"

#include <algorithm>

namespace ravo
{

Result<uint16_t> _ecmGn_AxisToSlaveIndex(int32_t netId, uint32_t axis) noexcept
{
    // The drive table knows which of two slaves with one alias the axis really moves.
    const std::scoped_lock lock(MotionLock());
    const uint16_t slave = AxisPdo_GetSlave(netId, axis);
    if (slave == kNoSlave || !_ecmSx_IsValidAxis(netId, axis))
        return Failure{RAVO_ERR_AXIS};
    return slave;
}

bool _ecmSxSt_IsConnected(int32_t netId, uint32_t axis, int32_t* alState) noexcept
{
    constexpr int32_t kNoSuchAxis = -1;
    const Result<uint16_t> slave = _ecmGn_AxisToSlaveIndex(netId, axis);
    const NetBlock& block = *CRavoSWEcatEngineApp::GetNetBlock(netId);
    const int32_t state = slave ? static_cast<uint8_t>(block.slave[*slave].alState) : kNoSuchAxis;
    if (alState != nullptr)
        *alState = state;
    // The failed case needs its own test, since -1 has every bit set and would survive the mask.
    return slave && (state & kAlStateMask) != RAVO_AL_NONE;
}

uint32_t ListAxes(int32_t netId, Bytes numbers) noexcept
{
    NetBlock& block = *CRavoSWEcatEngineApp::GetNetBlock(netId);
    uint32_t count = 0;
    for (uint16_t slave = 1, last = LastSlave(block); slave <= last; ++slave)
    {
        if (block.slave[slave].axisKind != 0)
            StoreLe<uint8_t>(numbers, count++, static_cast<uint8_t>(AxisPdo_SlaveAxisNo(netId, slave)));
    }
    // The count runs on past a full buffer, so only the stored part is sorted: with room for two,
    // axes 5, 3 and 1 give 3, 5 and a result of 3.
    const Bytes stored = Slice(numbers, 0, count);
    std::sort(stored.begin(), stored.end());
    return count;
}

} // namespace ravo
