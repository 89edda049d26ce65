// The servo drive profile over EtherCAT: reading and writing the elements of a drive's parameters (IDNs).
// A slave holds up to eight drives. Read and write block, and give a working counter above 0 on success; the
// reason for a failure is in the error ring. The time-out holds for each answer.
#pragma once

#include "common/bytes.h"
#include "stack/context.h"

#include <cstddef>
#include <cstdint>

namespace ravo
{

// Element flags.
constexpr uint8_t kSoeAttribute = 0x04;
constexpr uint8_t kSoeValue = 0x40;

// Keeps as much as `data` holds and drops the rest. On success `size` becomes the number of bytes kept.
int32_t ec_soe_read(EcContext& ctx, uint16_t slave, uint8_t drive, uint8_t elements, uint16_t idn, Bytes data,
                    size_t& size, int32_t timeout) noexcept;

int32_t ec_soe_write(EcContext& ctx, uint16_t slave, uint8_t drive, uint8_t elements, uint16_t idn,
                     ConstBytes data, int32_t timeout) noexcept;

// The process data of all the slave's drives. True when there is any; lists that can be read only in part
// give none.
bool ec_soe_map_read(EcContext& ctx, uint16_t slave, int32_t& outputBits, int32_t& inputBits) noexcept;

// ---- Default forms

inline int32_t ec_soe_read(uint16_t slave, uint8_t drive, uint8_t elements, uint16_t idn, Bytes data,
                           size_t& size, int32_t timeout) noexcept
{
    return ec_soe_read(ec_default_context, slave, drive, elements, idn, data, size, timeout);
}

inline int32_t ec_soe_write(uint16_t slave, uint8_t drive, uint8_t elements, uint16_t idn, ConstBytes data,
                            int32_t timeout) noexcept
{
    return ec_soe_write(ec_default_context, slave, drive, elements, idn, data, timeout);
}

inline bool ec_soe_map_read(uint16_t slave, int32_t& outputBits, int32_t& inputBits) noexcept
{
    return ec_soe_map_read(ec_default_context, slave, outputBits, inputBits);
}

} // namespace ravo
