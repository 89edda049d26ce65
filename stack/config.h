// The first half of a bring-up: counts the slaves, gives each its address, reads what it is, sets up its
// mailbox and asks it for PRE-OP. The mapping (mapping.h) follows. One thread has the context meanwhile.
#pragma once

#include "stack/context.h"

namespace ravo
{

// The number of slaves; 0 or kNoFrame when none answered; kNetworkRefused, with a slave count of 0, when
// there are too many or the SII of one cannot be read. With `useTable`, slaves in the known-device table are
// described from there.
int32_t ec_config_init(EcContext& ctx, bool useTable) noexcept;

// Sends all slaves to INIT and counts them. The results are those above.
int32_t ec_detect_slave_count(EcContext& ctx) noexcept;

// The number of slaves that answer a broadcast read, or kNoFrame. It changes nothing in them.
int32_t ec_count_slaves(EcContext& ctx, int32_t timeout) noexcept;

// Undoes in every slave what an earlier master may have set up.
void ec_slaves_reset_registers(EcContext& ctx) noexcept;

// Takes the description from an identical earlier slave, if there is one, to spare reading the SII again.
bool ec_sii_copy_from_twin(EcContext& ctx, uint16_t slave) noexcept;

// ---- Default forms

inline int32_t ec_config_init(bool useTable) noexcept
{
    return ec_config_init(ec_default_context, useTable);
}

inline int32_t ec_detect_slave_count() noexcept
{
    return ec_detect_slave_count(ec_default_context);
}

inline int32_t ec_count_slaves(int32_t timeout) noexcept
{
    return ec_count_slaves(ec_default_context, timeout);
}

inline void ec_slaves_reset_registers() noexcept
{
    ec_slaves_reset_registers(ec_default_context);
}

inline bool ec_sii_copy_from_twin(uint16_t slave) noexcept
{
    return ec_sii_copy_from_twin(ec_default_context, slave);
}

} // namespace ravo
