// The mailbox transport. The master writes a request into the slave's write mailbox (SM0) and reads answers
// from its read mailbox (SM1). Error replies and emergencies go to the error ring and never reach the caller;
// an error reply, the slave's answer to a request that it refuses, ends the wait for an answer. The protocols
// on top of it use a MailboxDialog (mailbox_dialog.h).
#pragma once

#include "stack/context.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace ravo
{

constexpr size_t kMaxMailboxBytes = 1486;
using EcMbxBuf = std::array<uint8_t, kMaxMailboxBytes>;

// Counts 1 to 7 and starts again.
constexpr uint8_t ec_mailbox_next_counter(uint8_t counter) noexcept
{
    return counter >= 7 ? 1 : static_cast<uint8_t>(counter + 1);
}

inline void ec_mailbox_clear(EcMbxBuf& buffer) noexcept
{
    buffer.fill(0);
}

// Whether the write mailbox is free within the time-out.
bool ec_mailbox_wait_empty(EcContext& ctx, uint16_t slave, int32_t timeout) noexcept;

// Both give a working counter above 0 on success. A time-out of 0 makes one attempt.
int32_t ec_mailbox_send(EcContext& ctx, uint16_t slave, const EcMbxBuf& message, int32_t timeout) noexcept;
int32_t ec_mailbox_receive(EcContext& ctx, uint16_t slave, EcMbxBuf& message, int32_t timeout) noexcept;

// ---- Default forms

inline bool ec_mailbox_wait_empty(uint16_t slave, int32_t timeout) noexcept
{
    return ec_mailbox_wait_empty(ec_default_context, slave, timeout);
}

inline int32_t ec_mailbox_send(uint16_t slave, const EcMbxBuf& message, int32_t timeout) noexcept
{
    return ec_mailbox_send(ec_default_context, slave, message, timeout);
}

inline int32_t ec_mailbox_receive(uint16_t slave, EcMbxBuf& message, int32_t timeout) noexcept
{
    return ec_mailbox_receive(ec_default_context, slave, message, timeout);
}

} // namespace ravo
