// The second half of a bring-up: lays the slaves' process data out in the caller's IO map, programs their
// FMMUs to match and asks them for SAFE-OP. The records then point into the map, which must stay in place.
//
// All outputs come first, then all inputs, each in network order. A slave with 8 bits or more in a direction
// starts on a fresh byte; smaller ones are packed bit by bit.
#pragma once

#include "stack/context.h"

namespace ravo
{

// What a frame holds beside the system time, and so the most that one slave can have in one direction.
constexpr size_t kMaxSegmentBytes = 1466;

// Group 0 is all slaves. Returns the bytes of the map in use, or kNetworkRefused: then the group has no
// process data, and its slaves stay in PRE-OP. A slave that cannot be mapped on its own (too much data for a
// frame, too few FMMUs, no sync managers for its data) is only left out: it stays in PRE-OP, marked
// `unmapped`, and the others are mapped without it.
int32_t ec_config_map_group(EcContext& ctx, Bytes ioMap, uint8_t group) noexcept;

// ---- Default forms

inline int32_t ec_config_map_group(Bytes ioMap, uint8_t group) noexcept
{
    return ec_config_map_group(ec_default_context, ioMap, group);
}

inline int32_t ec_config_map_default(Bytes ioMap) noexcept
{
    return ec_config_map_group(ioMap, 0);
}

// ec_config_init and then the mapping. Returns the result of the first, or kNetworkRefused.
int32_t ec_config_init_and_map(bool useTable, Bytes ioMap) noexcept;

} // namespace ravo
