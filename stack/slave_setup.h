// Writes the sync managers and FMMUs of a slave's record into its controller. Each write must be confirmed: a
// slave that misses one may still reach OP, and nothing would show that its data goes nowhere.
#pragma once

#include "stack/context.h"
#include "stack/datagram.h"

namespace ravo
{

// One that is switched off needs no confirmation: the SII may list more than the controller has.
inline bool WriteSm(EcContext& ctx, const EcSlave& slave, unsigned n, int32_t timeout) noexcept
{
    return WriteConfirmed(ctx.port, slave.station_address, RegSm(n), BytesOf(slave.sm[n]), timeout) ||
           (slave.sm[n].flags & kSmEnable) == 0;
}

// A sync manager takes a new start, length and control only while it is disabled: so the first `count` are
// disabled before they are moved.
inline bool DisableSms(EcContext& ctx, const EcSlave& slave, unsigned count, int32_t timeout) noexcept
{
    for (unsigned n = 0; n < count; ++n)
    {
        if (!WriteConfirmed(ctx.port, slave.station_address, RegSmActivate(n), BytesOf(uint8_t{0}), timeout))
            return false;
    }
    return true;
}

inline bool WriteFmmus(EcContext& ctx, const EcSlave& slave, int32_t timeout) noexcept
{
    for (unsigned n = 0; n < slave.fmmu_used; ++n)
    {
        if (!WriteConfirmed(ctx.port, slave.station_address, RegFmmu(n), BytesOf(slave.fmmu[n]), timeout))
            return false;
    }
    return true;
}

} // namespace ravo
