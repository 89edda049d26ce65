// The slaves' AL state machines: reading states, asking for one, and waiting for it. Slave 0 is all slaves.
// A record's `state` gets only the final result of a read or a wait, since the cycle may act on it at once.
#pragma once

#include "stack/context.h"

#include <span>

namespace ravo
{

// The registers from kRegAlStatus on.
struct EcAlStatus
{
    uint16_t status;
    uint16_t reserved;
    uint16_t code;
};
static_assert(sizeof(EcAlStatus) == 6);

// Reads all the stations with one frame. Returns the last one's working counter, or kNoFrame.
int32_t ec_fprd_multi_status(EcContext& ctx, std::span<const uint16_t> stations,
                             std::span<EcAlStatus> statuses, int32_t timeout) noexcept;

// Updates every record and returns the status word of the lowest state; among equals, one with the error
// flag. A slave that does not answer reads kAlNone.
uint16_t ec_read_all_states(EcContext& ctx) noexcept;

// The AL control word that asks a slave for `state`: with the acknowledge bit while its status last read
// shows an error, since until then it ignores every request but INIT. Never with it for a slave whose
// controller emulates the device, nor for a broadcast (slave 0).
uint16_t ec_with_acknowledge(const EcContext& ctx, uint16_t slave, uint16_t state) noexcept;

// Writes the AL control word, without waiting and without touching the record. The request acknowledges
// the error of a slave whose status last read shows one. For slave 0 it is a broadcast without the
// acknowledge, followed by the acknowledged request to each slave with firmware that shows an error, or to
// each one when `state` holds the acknowledge bit. Returns the working counter of the first write.
// A slave that the mapping left out (`unmapped`) is not asked for SAFE-OP or OP, which it would refuse with
// an error. While there is one, slave 0 stands for the others, each asked on its own, and the result is the
// number that confirmed.
int32_t ec_request_state(EcContext& ctx, uint16_t slave, uint16_t state) noexcept;

// Asks for what the record's `state` holds.
int32_t ec_request_state(EcContext& ctx, uint16_t slave) noexcept;

// Returns the state reached, without the error flag. For slave 0 that is all slaves' states ORed; for SAFE-OP
// and OP, all but those that the mapping left out.
uint16_t ec_wait_state(EcContext& ctx, uint16_t slave, uint16_t state, int32_t timeout) noexcept;

// One broadcast read of the AL status, which every slave ORs its own into: true when all slaves answered, in
// OP and without an error. Touches no record. Slaves that the mapping left out do not count; while there are
// any, each of the others is read.
bool ec_all_in_op(EcContext& ctx) noexcept;

// ---- Default forms

inline int32_t ec_fprd_multi_status(std::span<const uint16_t> stations, std::span<EcAlStatus> statuses,
                                    int32_t timeout) noexcept
{
    return ec_fprd_multi_status(ec_default_context, stations, statuses, timeout);
}

inline uint16_t ec_read_all_states() noexcept
{
    return ec_read_all_states(ec_default_context);
}

inline int32_t ec_request_state(uint16_t slave, uint16_t state) noexcept
{
    return ec_request_state(ec_default_context, slave, state);
}

inline int32_t ec_request_state(uint16_t slave) noexcept
{
    return ec_request_state(ec_default_context, slave);
}

inline uint16_t ec_wait_state(uint16_t slave, uint16_t state, int32_t timeout) noexcept
{
    return ec_wait_state(ec_default_context, slave, state, timeout);
}

inline bool ec_all_in_op() noexcept
{
    return ec_all_in_op(ec_default_context);
}

} // namespace ravo
