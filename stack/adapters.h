// The computer's Ethernet adapters, as the records that callers of the library get.
#pragma once

#include "ravoswecatengine.h"

#include <vector>

namespace ravo
{

// In the capture library's order, with long texts cut. Empty, after a line on standard error, on failure.
std::vector<NetAdapterInfo> ec_adapter_list_build() noexcept;

inline std::vector<NetAdapterInfo> ec_adapter_list_get() noexcept
{
    return ec_adapter_list_build();
}

} // namespace ravo
