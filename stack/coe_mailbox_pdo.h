// Process data objects carried through the mailbox in place of the cyclic exchange. Both services block, and
// give a working counter above 0 on success.
#pragma once

#include "common/bytes.h"
#include "stack/context.h"

#include <cstddef>
#include <cstdint>

namespace ravo
{

// No answer is awaited. A PDO that does not fit the mailbox is not sent.
int32_t ec_coe_rxpdo_send(EcContext& ctx, uint16_t slave, uint16_t pdoNumber, ConstBytes data) noexcept;

// On success `size` becomes the number of bytes stored in `data`.
int32_t ec_coe_txpdo_request(EcContext& ctx, uint16_t slave, uint16_t pdoNumber, Bytes data, size_t& size,
                             int32_t timeout) noexcept;

// ---- Default forms

inline int32_t ec_coe_rxpdo_send(uint16_t slave, uint16_t pdoNumber, ConstBytes data) noexcept
{
    return ec_coe_rxpdo_send(ec_default_context, slave, pdoNumber, data);
}

inline int32_t ec_coe_txpdo_request(uint16_t slave, uint16_t pdoNumber, Bytes data, size_t& size,
                                    int32_t timeout) noexcept
{
    return ec_coe_txpdo_request(ec_default_context, slave, pdoNumber, data, size, timeout);
}

} // namespace ravo
