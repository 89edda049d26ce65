// What a call must hold before it sends anything to a slave. The stack serves one network at a time, so with
// the number of another network a call would reach the wrong device.
//
//     const SlaveAccess access(netId, slave);
//     if (!access)
//         return call.Refuse(access.error());
#pragma once

#include "platform/sync.h"
#include "state/gate.h"
#include "state/net_block.h"

namespace ravo
{

// Shut by whoever closes the adapter or rebuilds the stack's tables.
extern Gate g_serviceGate;

// While it is held the adapter stays as it is and the stack's tables stay those of this network: a scan or
// an unload waits. Its holder must not take the engine lock.
class SlaveAccess
{
public:
    // RAVO_ERR_NETWORK, or RAVO_ERR_SLAVE for a slave that is not on the active network, and for every slave
    // during a scan or an unload.
    SlaveAccess(int32_t netId, uint16_t slave) noexcept;

    explicit operator bool() const noexcept { return m_error == RAVO_OK; }
    int32_t error() const noexcept { return m_error; }

private:
    Gate::Pass m_pass;
    int32_t m_error = RAVO_OK;
};

// The watch thread repairs a slave only when it can take this lock at once. A firmware download holds it.
platform::Mutex& RepairLock(uint16_t slave) noexcept;

// The watch thread holds it during a repair, and every SlaveAccess begins by passing it. Locks need not be
// fair, so calls that keep trying a dead slave could otherwise keep its repair waiting for ever.
platform::Mutex& RepairTurnstile(uint16_t slave) noexcept;

} // namespace ravo
