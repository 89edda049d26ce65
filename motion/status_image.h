// The status image: one block per slave, packed in network order and rebuilt every cycle. An axis has its
// AxisPdoDat there (the RAVO_STATUS_ offsets of the public header), any other slave its raw inputs.
//
// It is written under MotionLock() and read without it, through image::Load. The motion state and the flags
// are stored last and in one access: whoever reads "stopped" and then a position gets the final one, and one
// 32-bit load at RAVO_STATUS_STATE gives a state and the flags that belong to it.
#pragma once

#include "common/bytes.h"

#include <cstdint>

namespace ravo
{

// One of RAVO_LAYOUT_, and the size of such a block.
uint8_t AxisPdo_StatusLayout(int32_t net, uint32_t axis, uint8_t* size = nullptr) noexcept;

// Fills the block of a bound axis and gives its size. A command that changes what a block shows calls
// _ecmSx_RefreshStatus, so that its caller need not wait for the next cycle to read it back.
uint16_t AxisPdo_FillStatus(int32_t net, uint32_t axis, Bytes block) noexcept;
void _ecmSx_RefreshStatus(int32_t netId, uint32_t axis) noexcept;

// Samples the actual positions and writes the image; false without a block. The cycle does the two apart,
// with the executor in between.
bool _ecNet_BuildStatusImage(int32_t netId) noexcept;
void _ecNet_WriteStatusImage(int32_t netId) noexcept;

// 0xFFFFFFFF for an axis without a slave.
uint32_t _ecmSx_GetAxisVendorId(int32_t netId, uint32_t axis) noexcept;

// These two need no lock. The first is empty, with RAVO_ERR_NO_BLOCK, without a block. The second runs from
// the axis's block to the end of the image. It is empty for a bad network or axis, and with error 0 for an
// axis that is not configured or whose block does not hold a state.
Bytes _ecmSx_GetStatusImage(int32_t netId, int32_t* pErr = nullptr) noexcept;
Bytes _ecmSxSt_GetStatusPtr(int32_t netId, uint32_t axis, int32_t* pErr = nullptr) noexcept;

} // namespace ravo
