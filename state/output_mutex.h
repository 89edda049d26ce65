// The named mutexes, one per network, that writers of digital outputs take. Other processes can take them
// too, to keep those writers out for a moment.
#pragma once

#include "state/gate.h"

#include <cstdint>

namespace ravo
{

// For networks 0 to count - 1. Those that are open stay so; one that cannot be had is done without.
void OpenOutputMutexes(int32_t count) noexcept;
void CloseOutputMutexes() noexcept;

// Holds a valid network's mutex for a scope, if it exists and can be had within 200 ms.
[[nodiscard]] GatedLock LockOutputs(int32_t netId) noexcept;

} // namespace ravo
