// The PDO maps of a slave whose process data was sized from its CoE objects: the mapping in force, which need
// not be the default that its SII lists. Laid out as the sync managers lay it out, each output or input sync
// manager behind the last one of its direction, and listed on the console as the SII's maps are.
#pragma once

#include "stack/context.h"

#include <cstdint>

namespace ravo
{

// Fills the slave's rxMap and txMap, for the bring-up only. True when either direction has any bits.
bool PrintCoePdoMaps(uint32_t netId, uint16_t slave, const EcCoeMapping& mapping) noexcept;

} // namespace ravo
