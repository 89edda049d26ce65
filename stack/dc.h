// Distributed clocks: aligns the slaves' clocks with the first slave that has one, and programs SYNC signals.
// Times are in nanoseconds. A register access that fails does not stop the rest.
#pragma once

#include "stack/context.h"

namespace ravo
{

// Measures how long a frame takes to each slave and writes its offset and delay. Follows the configuration.
// False when no slave has distributed clocks.
bool ec_dc_configure(EcContext& ctx) noexcept;

// Gives a reconfigured slave its delay from the bring-up again and, when it has lost its clock (after a loss
// of power it starts again from 0, with the offset at 0), sets its offset so that its clock shows the time of
// one that ran on: the first other clock that answers, or the master's when there is none. True when the
// slave confirmed what it was given, or has no clock that the bring-up aligned.
bool ec_dc_restore(EcContext& ctx, uint16_t slave) noexcept;

// The first pulse comes `shift` after the first whole cycle that is at least 100 ms ahead.
void ec_dc_set_sync0(EcContext& ctx, uint16_t slave, bool activate, uint32_t cycle, uint32_t shift) noexcept;
void ec_dc_set_sync01(EcContext& ctx, uint16_t slave, bool activate, uint32_t cycle0, uint32_t cycle1,
                      uint32_t shift) noexcept;

// When the measuring frame reached the port; 0 for a port above 3.
int32_t ec_dc_port_time(EcContext& ctx, uint16_t slave, uint8_t port) noexcept;

// The active port that a frame passes just before this one, or this one when there is no other.
uint8_t ec_dc_previous_port(EcContext& ctx, uint16_t slave, uint8_t port) noexcept;

// Uses up the parent's next port, in the order that a frame takes; 0 when none is left.
uint8_t ec_dc_parent_port(EcContext& ctx, uint16_t parent) noexcept;

// ---- Default forms

inline bool ec_dc_configure() noexcept
{
    return ec_dc_configure(ec_default_context);
}

inline void ec_dc_set_sync0(uint16_t slave, bool activate, uint32_t cycle, uint32_t shift) noexcept
{
    ec_dc_set_sync0(ec_default_context, slave, activate, cycle, shift);
}

inline void ec_dc_set_sync01(uint16_t slave, bool activate, uint32_t cycle0, uint32_t cycle1,
                             uint32_t shift) noexcept
{
    ec_dc_set_sync01(ec_default_context, slave, activate, cycle0, cycle1, shift);
}

inline int32_t ec_dc_port_time(uint16_t slave, uint8_t port) noexcept
{
    return ec_dc_port_time(ec_default_context, slave, port);
}

inline uint8_t ec_dc_previous_port(uint16_t slave, uint8_t port) noexcept
{
    return ec_dc_previous_port(ec_default_context, slave, port);
}

inline uint8_t ec_dc_parent_port(uint16_t parent) noexcept
{
    return ec_dc_parent_port(ec_default_context, parent);
}

} // namespace ravo
