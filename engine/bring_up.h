// From an adapter to slaves in SAFE-OP that exchange process data every millisecond. Progress and failures
// go to the console.
#pragma once

#include <cstdint>

namespace ravo
{

// Prints and counts the adapters, at most 8, and makes that many network numbers valid.
int32_t _ecGn_EnumAdapters() noexcept;

// These need the engine lock, the service gate shut and the motion core stopped.

// Closes the network that runs and brings this one up. True when its cycle runs. Slaves that cannot be mapped
// are left in PRE-OP without process data; after any other failure the adapter is closed again.
bool _ecNet_OpenNetwork(int32_t netId) noexcept;

// Stops the cycle and closes the adapter. The tables stay as they are.
void CloseNetwork() noexcept;

} // namespace ravo
