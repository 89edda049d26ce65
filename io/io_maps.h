// The last step of a bring-up: turns the stack's slave table into the network block's slave records, and
// numbers the channels of the maker's modules. It describes every slave on the console as it goes.
#pragma once

#include <cstdint>

namespace ravo
{

// Needs the slaves mapped, the block's slave count set and the mirror held off. False when there is no block.
bool _ecNet_BuildIoMaps(int32_t netId, int32_t* pErr = nullptr) noexcept;

// Lets one of the maker's modules stay in OP, and keep its outputs, however long no frame comes. Any other
// slave keeps the watchdog that it has, so that a drive lets go of its enable when the frames stop.
void SwitchWatchdogOff(uint16_t slave) noexcept;

} // namespace ravo
