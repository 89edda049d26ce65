// The size of a slave's process data, from the PDO assignment and mapping in its object dictionary.
// The _ca forms read each object with one complete access, the others entry by entry.
#pragma once

#include "stack/context.h"

#include <cstdint>

namespace ravo
{

// The bits of the PDOs that an assignment object (0x1C10 + sync manager) lists; 0 unless all can be read.
int32_t ec_pdo_assign_bits(EcContext& ctx, uint16_t slave, uint16_t assignIndex) noexcept;
int32_t ec_pdo_assign_bits_ca(EcContext& ctx, uint16_t slave, uint16_t assignIndex) noexcept;

// Sums both directions, and stores type and length of sync managers 2 and up in the slave's record. True when
// there is any process data. A mapping that can be read only in part gives none, and changes no record.
// The sums may exceed what a slave record holds.
bool ec_pdo_map_read(EcContext& ctx, uint16_t slave, int32_t& outputBits, int32_t& inputBits) noexcept;
bool ec_pdo_map_read_ca(EcContext& ctx, uint16_t slave, int32_t& outputBits, int32_t& inputBits) noexcept;

// ---- Default forms

inline int32_t ec_pdo_assign_bits(uint16_t slave, uint16_t assignIndex) noexcept
{
    return ec_pdo_assign_bits(ec_default_context, slave, assignIndex);
}

inline int32_t ec_pdo_assign_bits_ca(uint16_t slave, uint16_t assignIndex) noexcept
{
    return ec_pdo_assign_bits_ca(ec_default_context, slave, assignIndex);
}

inline bool ec_pdo_map_read(uint16_t slave, int32_t& outputBits, int32_t& inputBits) noexcept
{
    return ec_pdo_map_read(ec_default_context, slave, outputBits, inputBits);
}

inline bool ec_pdo_map_read_ca(uint16_t slave, int32_t& outputBits, int32_t& inputBits) noexcept
{
    return ec_pdo_map_read_ca(ec_default_context, slave, outputBits, inputBits);
}

} // namespace ravo
