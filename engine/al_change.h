// Takes one slave or the whole network to an AL state, through the states that lie between.
#pragma once

#include <cstdint>

namespace ravo
{

// Serves the active network; slave 0 is all slaves. Success is judged by the network as a whole: the error is
// RAVO_ERR_AL_STATE unless that is its state afterwards. Returns 0, or -1 without touching `pErr` when there
// is no slave to ask. Needs the engine lock.
int32_t _ecNet_ChangeAlState(uint16_t slave, uint32_t state, int32_t* pErr) noexcept;

} // namespace ravo
