// Repairs of a single slave while the cycle runs on. `timeout` is for each register access.
#pragma once

#include "stack/context.h"

namespace ravo
{

// Gives a slave that lost power its station address back, provided that as many slaves answer as the scan
// found and that the same device is at its position. True when it answers at that address; false also while
// it has to wait for the others. One thread at a time: there is only one temporary address.
bool ec_slave_recover(EcContext& ctx, uint16_t slave, int32_t timeout) noexcept;

// Takes a slave through INIT up to SAFE-OP with the set-up in its record: sync managers, FMMUs and its
// clock's place in the network. Returns the state reached, which is kAlSafeOp on success, or kAlNone when the
// slave did not confirm its set-up.
uint16_t ec_slave_reconfigure(EcContext& ctx, uint16_t slave, int32_t timeout) noexcept;

// ---- Default forms

inline bool ec_slave_recover(uint16_t slave, int32_t timeout) noexcept
{
    return ec_slave_recover(ec_default_context, slave, timeout);
}

inline uint16_t ec_slave_reconfigure(uint16_t slave, int32_t timeout) noexcept
{
    return ec_slave_reconfigure(ec_default_context, slave, timeout);
}

} // namespace ravo
