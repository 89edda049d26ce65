// What particular slaves need done in PRE-OP. The stack calls a slave's hook while it maps the network and
// again whenever it reconfigures that slave. A hook's result is not used.
#pragma once

#include <cstdint>

namespace ravo
{

// Names every slave on the console and gives the maker's modules their hook.
void _ecNet_InstallSetupHooks() noexcept;

// The longest watchdog time, and SYNC0 off.
int32_t _ecNet_SetupHookIoModule(uint16_t slave) noexcept;

// For the Panasonic A5N drive: its second pair of PDOs, and SYNC0 as the engine mode says. Not installed.
int32_t _ecNet_SetupHookA5N(uint16_t slave) noexcept;

} // namespace ravo
