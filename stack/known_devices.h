// A table of devices whose process data is known without asking them.
#pragma once

#include "stack/context.h"

namespace ravo
{

// The row, counted from 1; 0 for a device that is not in the table.
uint16_t ec_known_device_find(uint32_t vendor, uint32_t product) noexcept;

// Describes the slave from its row, if it has one, and returns that.
uint16_t ec_known_device_apply(EcContext& ctx, uint16_t slave) noexcept;

// ---- Default forms

inline uint16_t ec_known_device_apply(uint16_t slave) noexcept
{
    return ec_known_device_apply(ec_default_context, slave);
}

} // namespace ravo
