// What the network block records of a slave. Nothing here goes to the wire.
#pragma once

#include <cstdint>

namespace ravo
{

// The low byte of the AL state as the watch thread last saw it; 0 with RAVO_ERR_NO_BLOCK. The caller has
// checked the slave.
uint8_t _ecSlv_GetAlState(int32_t netId, uint16_t slave, int32_t* pErr = nullptr) noexcept;

} // namespace ravo
