// Between axes and the slaves that carry them. The network must be valid.
#pragma once

#include "common/bytes.h"
#include "common/result.h"

#include <cstdint>

namespace ravo
{

// RAVO_ERR_AXIS for an axis that is not configured. Takes MotionLock().
Result<uint16_t> _ecmGn_AxisToSlaveIndex(int32_t netId, uint32_t axis) noexcept;

// Whether the axis's slave answers. `alState` gets the low byte of its AL state, or -1 for no such axis.
bool _ecmSxSt_IsConnected(int32_t netId, uint32_t axis, int32_t* alState) noexcept;

// Counts the drives, and stores the axis numbers of as many of the first as fit, sorted.
uint32_t ListAxes(int32_t netId, Bytes numbers) noexcept;

} // namespace ravo
