#include "state/slave_access.h"

#include "platform/immortal.h"
#include "stack/context.h"
#include "state/checks.h"

namespace ravo
{
namespace
{

Immortal<std::array<platform::Mutex, kSlaveRecords>> g_repairLocks;
Immortal<std::array<platform::Mutex, kSlaveRecords>> g_repairTurnstiles;

} // namespace

Gate g_serviceGate;

SlaveAccess::SlaveAccess(int32_t netId, uint16_t slave) noexcept : m_pass(g_serviceGate)
{
    if (!_ecSlv_IsValidSlaveIdx(netId, slave, &m_error))
        return;
    // A block outlives its network: after a scan that failed, the stack knows none of its slaves.
    if (!m_pass || netId != theApp.m_curNetId || slave > ec_slave_count)
    {
        m_error = RAVO_ERR_SLAVE;
        return;
    }
    const std::scoped_lock afterRepair(RepairTurnstile(slave));
}

platform::Mutex& RepairLock(uint16_t slave) noexcept
{
    return (*g_repairLocks)[slave];
}

platform::Mutex& RepairTurnstile(uint16_t slave) noexcept
{
    return (*g_repairTurnstiles)[slave];
}

} // namespace ravo
