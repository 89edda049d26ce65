// What the bring-up, the AL-state changes, the cycle and the watch thread share about the active network.
#pragma once

#include "platform/sync.h"
#include "stack/context.h"

#include <atomic>

namespace ravo
{

// In microseconds, for the steps to SAFE-OP and OP in which a slave checks its set-up and locks its clock.
constexpr int32_t kTimeoutLongState = 8'000'000;

// Orders the load, the unload, a bring-up, an AL-state change and a pass of the watch thread. It comes before
// every other lock, and the cycle never takes it.
platform::Mutex& EngineLock() noexcept;

// All outputs, then all inputs, as they go over the wire. While the cycle runs it is the cycle's alone.
inline std::array<uint8_t, 4096> g_IOmap{};

inline std::atomic<int32_t> g_expectedWKC = 0; // measured by the bring-up, raised on reaching OP
inline std::atomic<int32_t> g_wkc = 0;         // of the last cycle
inline std::atomic<bool> g_allInOp = false; // after the last AL-state change; only then are slaves supervised

// Slaves that were asked for OP since their states were last read.
inline std::array<std::atomic<bool>, kMaxSlaves> g_askedForOp{};

// The following need the engine lock. Slave 0 is all slaves.

// Asks for a state without waiting for it. Before a slave is asked for OP it is sent the present outputs:
// it would otherwise start with those that it had when it left OP.
void RequestState(uint16_t slave, uint16_t state) noexcept;

// Reads the state of every slave from the wire; returns the network's.
uint16_t ReadStates() noexcept;

// Copies states, status codes and lost flags from the stack's table into the active block.
void PublishStates() noexcept;

} // namespace ravo
